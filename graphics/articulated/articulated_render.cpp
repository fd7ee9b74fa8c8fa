/*
 * Draws 2D figures made of textured parts as pretransformed vertices through Direct3D 9, either at
 * a screen position or standing in the 3D world. A render preprocess captures the device states,
 * sets up shared ones and restores them on destruction, so it has to outlive the Draw calls made
 * with it; its caches let successive parts and figures skip repeated state changes. Draw places
 * the figure, and Update then brings the frame, root matrix and screen vertices up to date through
 * dirty flags. The parts next go through DrawPart, either straight in list order or in a depth and
 * stencil pass followed by a colour pass. Bounds are measured from the same screen vertices.
 */
#include "graphics/articulated/articulated_render.h"

#include <algorithm>
#include <cmath>

#include "app/settings_values.h"
#include "core/log.h"
#include "core/result_text.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"

namespace articulated {

namespace {

// Vertices carry final screen coordinates, so the device applies no transform. The member order of
// screen_vertex_t has to match this format.
constexpr std::uint32_t kFigureFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;
constexpr std::uint32_t kSilhouetteFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse;
// Corners 0 and 1 form one edge and 2 and 3 the opposite one; the two triangles share the diagonal
// 1-2.
constexpr std::uint16_t kQuadIndices[6] = {2, 0, 1, 1, 3, 2};
// A deformed part has a fifth vertex, 4, inside the quad. The four triangles join it to the
// outline 0-1-3-2, so the interior can bend where two triangles could not.
constexpr std::uint16_t kDeformedIndices[12] = {0, 1, 4, 1, 3, 4, 3, 2, 4, 2, 0, 4};

gpu::Device* Dev() {
    return d3d_app ? d3d_app->device : nullptr;
}

// The render states, sampler-0 states and texture-stage states a
// preprocess captures and restores.
constexpr std::uint32_t kSavedRenderStates[] = {gpu::kRsZWriteEnable,
                                                gpu::kRsZEnable,
                                                gpu::kRsZFunc,
                                                gpu::kRsSrcBlend,
                                                gpu::kRsDestBlend,
                                                gpu::kRsBlendOp,
                                                gpu::kRsSrcBlendAlpha,
                                                gpu::kRsDestBlendAlpha,
                                                gpu::kRsBlendOpAlpha,
                                                gpu::kRsAlphaBlendEnable,
                                                gpu::kRsSeparateAlphaBlendEnable,
                                                gpu::kRsAlphaTestEnable,
                                                gpu::kRsAlphaRef,
                                                gpu::kRsTextureFactor,
                                                gpu::kRsCullMode,
                                                gpu::kRsScissorTestEnable,
                                                gpu::kRsStencilEnable,
                                                gpu::kRsStencilRef,
                                                gpu::kRsStencilFunc,
                                                gpu::kRsStencilPass,
                                                gpu::kRsStencilZFail,
                                                gpu::kRsStencilFail,
                                                gpu::kRsStencilMask,
                                                gpu::kRsStencilWriteMask,
                                                gpu::kRsColorWriteEnable};
constexpr std::uint32_t kSavedSamplerStates[] = {gpu::kSampAddressU, gpu::kSampAddressV,
                                                 gpu::kSampMagFilter, gpu::kSampMinFilter,
                                                 gpu::kSampMipFilter};
// Pairs of stage and state. Stages 1 and 2 are here because SetStage1 changes them, stage 0
// because a silhouette may replace its colour and alpha sources.
constexpr std::pair<std::uint32_t, std::uint32_t> kSavedStageStates[] = {
    {0, gpu::kTssColorArg1}, {0, gpu::kTssAlphaArg1}, {1, gpu::kTssResultArg},
    {1, gpu::kTssColorOp},   {1, gpu::kTssColorArg1}, {1, gpu::kTssColorArg2},
    {1, gpu::kTssAlphaOp},   {1, gpu::kTssAlphaArg1}, {2, gpu::kTssColorOp},
    {2, gpu::kTssAlphaOp}};

// Version 0 stands for a camera that was never noted; NoteCamera steps over it when the counter
// wraps.
struct CameraRecord {
    gpu::Matrix matrix;
    std::uint32_t version = 0;
};

CameraRecord& Camera() {
    static CameraRecord record;
    return record;
}

// The camera matrix of the application object, noted with a new version
// when it changed.
void NoteCamera() {
    if (d3d_app == nullptr) return;
    CameraRecord& record = Camera();
    // The 16 floats are compared by value, so noting an unchanged camera keeps the version and
    // spares figures a vertex rebuild.
    if (std::equal(&record.matrix.m[0][0], &record.matrix.m[0][0] + 16, &d3d_app->camera.m[0][0]))
        return;
    record.matrix = d3d_app->camera;
    if (++record.version == 0) record.version = 1;
}

// Like the two setters below, does nothing without a device, so callers need no check of their
// own.
void SetRs(std::uint32_t state, std::uint32_t value) {
    if (gpu::Device* device = Dev()) device->SetRenderState(state, value);
}

void SetStage(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
    if (gpu::Device* device = Dev()) device->SetTextureStageState(stage, state, value);
}

void SetSampler(std::uint32_t state, std::uint32_t value) {
    if (gpu::Device* device = Dev()) device->SetSamplerState(0, state, value);
}

// Less-or-equal and greater-or-equal without their equality.
std::uint32_t Strict(std::uint32_t func) {
    if (func == gpu::kCmpLessEqual) return gpu::kCmpLess;
    if (func == gpu::kCmpGreaterEqual) return gpu::kCmpGreater;
    return func;
}

// Pixel centres: the integer part of x + 0.5, less half a pixel.
float Snap(float x) {
    // The negated test also catches NaN, whose conversion to an integer would be undefined. For
    // example, 10.3 becomes 10.8, is cut to 10 and gives 9.5.
    if (!(std::fabs(x) < 1e9f)) return x;
    return static_cast<float>(static_cast<std::int64_t>(x + 0.5f)) - 0.5f;
}

// Maps a blend id to device states: 1 and -1 mix by source alpha, 2 adds, 3 subtracts the source
// from the target, 4 multiplies the target by the source colour. Any other id leaves the states as
// they are, so a blend hook that returns one keeps whatever it set itself.
void SetBlendStates(std::int32_t k) {
    using namespace gpu;
    switch (k) {
        case 1:
        case -1:
            SetRs(kRsSeparateAlphaBlendEnable, 0);
            SetRs(kRsBlendOp, kBlendOpAdd);
            SetRs(kRsSrcBlend, kBlendSrcAlpha);
            SetRs(kRsDestBlend, kBlendInvSrcAlpha);
            break;
        case 2:
            SetRs(kRsSeparateAlphaBlendEnable, 0);
            SetRs(kRsBlendOp, kBlendOpAdd);
            SetRs(kRsSrcBlend, kBlendSrcAlpha);
            SetRs(kRsDestBlend, kBlendOne);
            break;
        case 3:
            // Subtracting and multiplying need an alpha equation different from the colour
            // equation, hence the separate alpha states here and in case 4. The other cases switch
            // the separation off again.
            SetRs(kRsSeparateAlphaBlendEnable, 1);
            SetRs(kRsBlendOp, kBlendOpRevSubtract);
            SetRs(kRsSrcBlend, kBlendSrcAlpha);
            SetRs(kRsDestBlend, kBlendOne);
            SetRs(kRsBlendOpAlpha, kBlendOpRevSubtract);
            SetRs(kRsSrcBlendAlpha, kBlendZero);
            SetRs(kRsDestBlendAlpha, kBlendDestAlpha);
            break;
        case 4:
            SetRs(kRsSeparateAlphaBlendEnable, 1);
            SetRs(kRsBlendOp, kBlendOpAdd);
            SetRs(kRsSrcBlend, kBlendZero);
            SetRs(kRsDestBlend, kBlendSrcColor);
            SetRs(kRsBlendOpAlpha, kBlendOpAdd);
            SetRs(kRsSrcBlendAlpha, kBlendInvSrcAlpha);
            SetRs(kRsDestBlendAlpha, kBlendOne);
            break;
        default:
            break;
    }
}

// Multiplying parts blend their colour toward white by their alpha on stage
// 1, so that transparent texels multiply by white.
void SetStage1(CRenderPreprocess& p, bool multiply) {
    using namespace gpu;
    // The cached flag is compared with 1 here and with 0 below, so any third value counts as
    // unknown and makes either branch write its states.
    if (multiply) {
        if (p.stage1_multiply == 1) return;
        SetStage(1, kTssResultArg, p.result_arg);
        // Gives current * alpha + factor * (1 - alpha) with a white factor. A channel of 0.2 at
        // alpha 0.25 becomes 0.05 + 0.75 = 0.8, and at alpha 0 it becomes 1, which leaves the
        // target unchanged when multiplied.
        SetStage(1, kTssColorOp, kTopBlendCurrentAlpha);
        SetStage(1, kTssColorArg1, kTaCurrent);
        SetStage(1, kTssColorArg2, kTaTFactor);
        SetStage(1, kTssAlphaOp, kTopSelectArg1);
        SetStage(1, kTssAlphaArg1, kTaCurrent);
        SetStage(2, kTssColorOp, kTopDisable);
        SetStage(2, kTssAlphaOp, kTopDisable);
        SetRs(kRsTextureFactor, 0xFFFFFFFF);
        p.stage1_multiply = 1;
    } else if (p.stage1_multiply != 0) {
        SetStage(1, kTssColorOp, kTopDisable);
        SetStage(1, kTssAlphaOp, kTopDisable);
        p.stage1_multiply = 0;
    }
}

// An empty filter lets every id through. Otherwise the filter must be sorted in ascending order,
// as the binary search relies on it.
bool InFilter(const part_filter_t& filter, std::int32_t id) {
    return filter.empty() || std::binary_search(filter.begin(), filter.end(), id);
}

float Distance(const gpu::Vector3& a, const gpu::Vector3& b) {
    return gpu::Vec3Length(a - b);
}

}  // namespace

// Without a device the result is a default-constructed camera.
camera_t CurrentDeviceCamera() {
    camera_t camera;
    if (gpu::Device* device = Dev()) {
        device->GetViewport(&camera.viewport);
        device->GetTransform(gpu::kTsView, &camera.view);
        device->GetTransform(gpu::kTsProjection, &camera.projection);
    }
    return camera;
}

// Draw compares this with the version a figure last used, to see whether vertices that depend on
// the application camera are out of date.
std::uint32_t articulated_camera_version() {
    return Camera().version;
}

void reset_articulated_camera_for_testing() {
    Camera() = {};
}

// Reads all states before changing any, since the destructor writes these values back. A state
// whose read fails is not recorded and therefore not restored.
CRenderPreprocess::CRenderPreprocess(const camera_t& camera, std::uint32_t alpha_ref)
    : alpha_reference(alpha_ref), camera_(camera) {
    using namespace gpu;
    if (Device* device = Dev()) {
        std::uint32_t value = 0;
        result_arg = Succeeded(device->GetTextureStageState(0, kTssResultArg, &value)) ? value : 1;
        default_mag = Succeeded(device->GetSamplerState(0, kSampMagFilter, &value)) ? value : 1;
        default_min = Succeeded(device->GetSamplerState(0, kSampMinFilter, &value)) ? value : 1;
        default_mip = Succeeded(device->GetSamplerState(0, kSampMipFilter, &value)) ? value : 0;
        for (std::uint32_t state : kSavedRenderStates)
            if (Succeeded(device->GetRenderState(state, &value)))
                saved_.push_back({0, 0, state, value});
        for (std::uint32_t state : kSavedSamplerStates)
            if (Succeeded(device->GetSamplerState(0, state, &value)))
                saved_.push_back({1, 0, state, value});
        for (const auto& [stage, state] : kSavedStageStates)
            if (Succeeded(device->GetTextureStageState(stage, state, &value)))
                saved_.push_back({2, stage, state, value});
        // GetTexture and GetIndices each add a reference to the object they return; the destructor
        // releases it after putting the object back.
        texture_saved_ = Succeeded(device->GetTexture(0, &saved_texture_));
        indices_saved_ = Succeeded(device->GetIndices(&saved_indices_));
        fvf_saved_ = Succeeded(device->GetFVF(&saved_fvf_));
        device->SetFVF(kFigureFvf);
    }
    // Magnification and minification are judged together: one filter below linear is enough to
    // count as point filtered.
    point_filtered = default_mag < kTexFLinear || default_min < kTexFLinear;
    mag_cache = default_mag;
    min_cache = default_min;
    SetRs(kRsZEnable, 1);
    SetRs(kRsZWriteEnable, 1);
    SetRs(kRsAlphaBlendEnable, 1);
    SetRs(kRsCullMode, kCullNone);
    // Blending between mip levels needs both the setting and a minification filter of at least
    // linear; otherwise mipmaps are off.
    SetSampler(kSampMipFilter,
               settings_values().MipMap && default_min >= kTexFLinear ? kTexFLinear : kTexFNone);
    // Noting the camera here means every figure drawn with this preprocess compares against the
    // camera current at its construction.
    NoteCamera();
}

CRenderPreprocess::~CRenderPreprocess() {
    gpu::Device* device = Dev();
    if (device == nullptr) return;
    for (const saved_t& s : saved_) {
        if (s.kind == 0) device->SetRenderState(s.state, s.value);
        if (s.kind == 1) device->SetSamplerState(0, s.state, s.value);
        if (s.kind == 2) device->SetTextureStageState(s.stage, s.state, s.value);
    }
    if (texture_saved_) {
        device->SetTexture(0, saved_texture_);
        if (saved_texture_) saved_texture_->Release();
    }
    // Drawing from user memory with indices clears the device's index buffer, so it has to be set
    // again even though nothing here replaces it directly.
    if (indices_saved_) {
        device->SetIndices(saved_indices_);
        if (saved_indices_) saved_indices_->Release();
    }
    if (fvf_saved_) device->SetFVF(saved_fvf_);
}

// Returns the value captured at construction, or the given one if the state is not in the list or
// could not be read.
std::uint32_t CRenderPreprocess::Saved(std::uint32_t state, std::uint32_t given) const {
    for (const saved_t& s : saved_)
        if (s.kind == 0 && s.state == state) return s.value;
    return given;
}

void CRenderPreprocess::SetToSaved(std::uint32_t state, std::uint32_t given) const {
    SetRs(state, Saved(state, given));
}

namespace detail {

// Widens the rectangle by two pixels on each side and clips it to the back buffer. For example,
// 10.4, -1, 50.6, 40 becomes 8, 0, 53, 42 on a large enough buffer.
CRenderPreprocess3D::CRenderPreprocess3D(const camera_t& camera, const std::array<float, 4>& rect,
                                         std::uint32_t alpha_ref)
    : CRenderPreprocess(camera, alpha_ref) {
    const std::int32_t width =
        d3d_app ? std::int32_t(d3d_app->present_parameters.back_buffer_width) : 0;
    const std::int32_t height =
        d3d_app ? std::int32_t(d3d_app->present_parameters.back_buffer_height) : 0;
    auto round = [](float v) {
        // NaN and huge values become 0, because their conversion to a 32-bit integer would have no
        // defined result.
        return std::fabs(v) < 1e9f ? static_cast<std::int32_t>(std::lround(v)) : 0;
    };
    rect_.left = std::max(round(rect[0]) - 2, 0);
    rect_.top = std::max(round(rect[1]) - 2, 0);
    rect_.right = std::min(round(rect[2]) + 2, width);
    rect_.bottom = std::min(round(rect[3]) + 2, height);
    rect_valid_ = true;
}

// Gives each figure its own stencil reference, so marks left by earlier figures do not match and
// the buffer need not be cleared every time.
void CRenderPreprocess3D::Begin() {
    using namespace gpu;
    SetRs(kRsStencilEnable, 1);
    SetRs(kRsStencilMask, 0xFFFFFFFF);
    SetRs(kRsStencilWriteMask, 0xFFFFFFFF);
    SetRs(kRsStencilFail, kStencilOpKeep);
    SetRs(kRsStencilZFail, kStencilOpKeep);
    if (begun_) {
        const Format format =
            d3d_app ? d3d_app->present_parameters.auto_depth_stencil_format : kFmtUnknown;
        const std::uint32_t mask = format == kFmtD24S8 || format == kFmtD24FS8 ? 255
                                   : format == kFmtD24X4S4                     ? 15
                                                                               : 1;
        // The counter wraps at the number of stencil bits. With 8 bits, references 1 to 255 follow
        // one clear, and the next step gives 0 and falls through to a new clear. With 1 bit, every
        // figure clears.
        counter_ = (counter_ + 1) & mask;
        if (counter_ != 0) {
            SetRs(kRsStencilRef, counter_);
            return;
        }
    }
    begun_ = true;
    // The buffer is cleared to 0, so references start at 1; a reference of 0 would match pixels no
    // part has touched.
    counter_ = 1;
    SetRs(kRsStencilRef, 1);
    if (Device* device = Dev())
        device->Clear(rect_valid_ ? 1 : 0, rect_valid_ ? &rect_ : nullptr, kClearStencil, 0, 1.0f,
                      0);
}

}  // namespace detail

// Only ids 1 to 4 can be replaced, and a zero entry means no replacement. With the table 0, 3, 0,
// 0, id 2 becomes 3 and id 1 stays 1.
std::int32_t CArticulated::RemapBlend(std::int32_t id) const {
    if (blend_remap == nullptr || id < 1 || id > 4) return id;
    const std::int32_t mapped = (*blend_remap)[id - 1];
    return mapped == 0 ? id : mapped;
}

// Matrices apply in the order they are multiplied: scale, rotate about the pivot, flip, then move
// to the screen position. Flipping before the move mirrors the figure about its own origin, not
// about the screen's.
void CArticulated::UpdateRoot() {
    using namespace gpu;
    Matrix r = MatrixScaling(scale_x, scale_y, 1);
    if (rotation != 0) {
        float h = scale_y * pivot_ratio;
        // A NaN ratio asks for half the figure's height. That height comes from the screen
        // vertices as they stand before this new root is applied to them.
        if (std::isnan(pivot_ratio)) {
            const auto bounds = VertexBounds({});
            h = (bounds[3] - bounds[1]) / 2;
        }
        // Moving by h, rotating and moving back by h makes the point (0, -h) the centre of
        // rotation.
        r = MatrixMultiply(r, MatrixTranslation(0, h, 0));
        r = MatrixMultiply(r, MatrixRotationZ(rotation));
        r = MatrixMultiply(r, MatrixTranslation(0, -h, 0));
    }
    if (flip_h) r = MatrixMultiply(r, MatrixScaling(-1, 1, 1));
    if (flip_v) r = MatrixMultiply(r, MatrixScaling(1, -1, 1));
    root = MatrixMultiply(
        r, MatrixTranslation(screen_position.x, screen_position.y, screen_position.z));
    root_dirty = false;
}

// Derives the screen position, scale and depth plane from the world position. It must run before
// Update, which turns root_dirty into new vertices.
void CArticulated::PlaceInWorld(const camera_t& camera) {
    using namespace gpu;
    const Matrix identity = MatrixIdentity();
    const Vector3 p = world_position;
    const Vector3 s0 = Vec3Project(p, camera.viewport, camera.projection, camera.view, identity);
    const Vector3 s1 = Vec3Project(p + Vector3{0, 1, 0}, camera.viewport, camera.projection,
                                   camera.view, identity);
    // The plane holds the projected world vertical and the screen's horizontal direction, so depth
    // varies with screen height as for an upright board. The fourth term makes the equation zero
    // at s0.
    const Vector3 normal = Vec3Cross(s1 - s0, Vector3{64, 0, 0});
    world_plane = {normal.x, normal.y, normal.z, -Vec3Dot(normal, s0)};
    // Measures how much world distance 64 pixels cover at the figure's depth. If they span 2 units
    // and reference_width is 1.5, the horizontal scale is 0.75.
    const Vector3 across = Vec3Unproject(s0 + Vector3{64, 0, 0}, camera.viewport, camera.projection,
                                         camera.view, identity);
    const Vector3 down = Vec3Unproject(s0 + Vector3{0, 64, 0}, camera.viewport, camera.projection,
                                       camera.view, identity);
    const float d1 = Distance(p, across), d2 = Distance(p, down);
    const float sx = d1 == 0 ? 0 : reference_width / d1;
    const float sy = d2 == 0 ? 0 : reference_height / d2;
    // Placing the figure again at the same scale and screen point leaves the root alone, so Update
    // can skip rebuilding it and the vertices.
    if (sy != scale_y || s0.x != screen_position.x || s0.y != screen_position.y ||
        s0.z != screen_position.z) {
        scale_x = sx;
        scale_y = sy;
        screen_position = s0;
        root_dirty = true;
    }
}

void CArticulated::UpdateScreenVertices() {
    using namespace gpu;
    // A NaN ground height turns the adjustment off. It also needs a camera that looks downward and
    // a valid inverse of its matrix.
    const bool ground = !std::isnan(ground_height) && d3d_app != nullptr &&
                        d3d_app->eye.y > d3d_app->at.y && d3d_app->camera_inverse_valid;
    for (part_state_t* state : draw_list) {
        const int count = state->deformed ? 5 : 4;
        for (int i = 0; i < count; ++i) {
            const Vector3 p = Vec3TransformCoord(state->corners[i], root);
            screen_vertex_t& v = state->vertices[i];
            v.x = p.x;
            v.y = p.y;
            v.rhw = 1;
            v.z = screen_position.z;
            // Solves the plane equation for z. If the plane's z term is 0, as when the world
            // vertical projects to no screen height, the vertex keeps the depth of the figure's
            // origin.
            if (world_mode && world_plane[2] != 0)
                v.z = -(world_plane[0] * p.x + world_plane[1] * p.y + world_plane[3]) /
                      world_plane[2];
            if (world_mode && ground) {
                const Vector3 eye = d3d_app->eye;
                const Vector3 through =
                    Vec3TransformCoord(Vector3{v.x, v.y, v.z}, d3d_app->inverse_camera);
                const Vector3 dir = through - eye;
                if (dir.y != 0) {
                    // Follows the sight line from the eye through the vertex down to the ground
                    // height. With the eye at 10, the ground at 0 and dir.y at -2, the factor is
                    // 5.
                    const Vector3 hit = eye + dir * ((ground_height - eye.y) / dir.y);
                    // Taking the smaller depth pulls a vertex that lies behind the ground forward
                    // to it, so the ground does not cover the figure's lower parts.
                    v.z = std::min(v.z, Vec3TransformCoord(hit, d3d_app->camera).z);
                }
            }
        }
    }
    vertices_stale = false;
}

// The order matters: a new root makes the vertices stale, and they are computed from it last. When
// no flag is set, nothing is recomputed.
void CArticulated::Update(const camera_t* /*camera*/) {
    if (needs_evaluation) EvaluateFrame();
    if (root_dirty) {
        UpdateRoot();
        vertices_stale = true;
    }
    if (vertices_stale) UpdateScreenVertices();
}

// Returns left, top, right and bottom over the parts of type 1 whose remapped blend id passes the
// filter. It reads the stored vertices without refreshing them, so callers wanting current bounds
// go through GetBounds.
std::array<float, 4> CArticulated::VertexBounds(const part_filter_t& filter) const {
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const part_state_t* state : draw_list) {
        if (state->part->type != 1 || !InFilter(filter, RemapBlend(state->blend_id))) continue;
        const int count = state->deformed ? 5 : 4;
        for (int i = 0; i < count; ++i) {
            const float x = std::round(state->vertices[i].x), y = std::round(state->vertices[i].y);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const float sx = std::round(screen_position.x), sy = std::round(screen_position.y);
    // Still infinite means no vertex was counted; the bounds then shrink to the rounded screen
    // position.
    if (std::isinf(left)) left = right = sx;
    if (std::isinf(top)) top = bottom = sy;
    return {left, top, right, bottom};
}

std::array<float, 4> CArticulated::GetBounds(const camera_t* camera, const part_filter_t& filter) {
    camera_t device_camera;
    if (camera == nullptr && world_mode) {
        device_camera = CurrentDeviceCamera();
        camera = &device_camera;
    }
    if (camera != nullptr && world_mode) PlaceInWorld(*camera);
    const float z = screen_position.z;
    // Outside the depth range, or with a NaN depth, the result is an empty rectangle at the screen
    // position. Draw rejects the same figures.
    if (!(z >= 0 && z <= 1))
        return {screen_position.x, screen_position.y, screen_position.x, screen_position.y};
    Update(camera);
    auto bounds = VertexBounds(filter);
    for (float& b : bounds) b += 0.5f;
    return bounds;
}

void CArticulated::RefreshColours() {
    for (part_state_t* state : draw_list) ComputeVertexColours(*this, *state);
}

// Returns whether the part was drawn. With blend off it uses id -1 and skips the blend hook, which
// suits the pass that writes depth and stencil but no colour; the filter still sees the part's
// real id.
bool CArticulated::DrawPart(part_state_t& s, CRenderPreprocess& p, const part_filter_t& filter,
                            bool blend, bool snap) {
    using namespace gpu;
    if (s.cell_map == nullptr) return false;
    std::int32_t k = RemapBlend(s.blend_id);
    if (!filter.empty() && !InFilter(filter, k)) return false;
    if (!blend) k = -1;
    if (k != p.blend_cache) {
        p.blend_cache = k;
        if (blend && blend_hook) {
            // Stage 1 goes back to plain before the hook runs. The hook is then called with 1 to
            // end the previous id and with 0 to begin the new one; the id it returns selects the
            // blend states, while the cache keeps the id that was asked for.
            if (p.stage1_multiply == 1) SetStage1(p, false);
            if (p.hook_blend != CRenderPreprocess::kNoBlend)
                blend_hook(*this, p.hook_blend, 1, hook_user);
            p.hook_blend = k;
            k = blend_hook(*this, k, 0, hook_user);
        }
        SetBlendStates(k);
        SetStage1(p, k == 4);
    }
    const SsCellMap& map = *s.cell_map;
    const std::uint32_t address = map.wrapMode == 0   ? kTAddressClamp
                                  : map.wrapMode == 2 ? kTAddressMirror
                                                      : kTAddressWrap;
    if (address != p.address_cache) {
        p.address_cache = address;
        SetSampler(kSampAddressU, address);
        SetSampler(kSampAddressV, address);
    }
    // A map's linear filter counts only together with its override flag; otherwise the filters
    // found on the device at construction apply.
    const bool linear = map.overrideTexSettings && map.filterMode == 1;
    const std::uint32_t mag = linear ? kTexFLinear : p.default_mag;
    const std::uint32_t min = linear ? kTexFLinear : p.default_min;
    if (mag != p.mag_cache || min != p.min_cache) {
        p.mag_cache = mag;
        p.min_cache = min;
        SetSampler(kSampMagFilter, mag);
        SetSampler(kSampMinFilter, min);
    }
    Device* device = Dev();
    if (device == nullptr) return false;
    BaseTexture* texture = map.texture ? map.texture->texture.Get() : nullptr;
    const Hresult hr = device->SetTexture(0, texture);
    if (Failed(hr)) log_printf("%s: %s", "IDirect3DDevice9::SetTexture", temp_string_pool(hr));
    const int count = s.deformed ? 5 : 4;
    // Snapping works on a copy, because the stored vertices also serve the bounds and later draws.
    std::array<screen_vertex_t, 5> vertices = s.vertices;
    if (snap && (mag < kTexFLinear || min < kTexFLinear))
        for (int i = 0; i < count; ++i) {
            vertices[i].x = Snap(vertices[i].x);
            vertices[i].y = Snap(vertices[i].y);
        }
    const std::uint16_t* indices = s.deformed ? kDeformedIndices : kQuadIndices;
    const std::uint32_t triangles = s.deformed ? 4 : 2;
    auto draw = [&] {
        device->DrawIndexedPrimitiveUP(PrimitiveType::kTriangleList, 0, count, triangles, indices,
                                       kFmtIndex16, vertices.data(), sizeof(screen_vertex_t));
    };
    std::uint32_t zwrite = 0;
    device->GetRenderState(kRsZWriteEnable, &zwrite);
    // One draw is enough when no alpha reference is given or depth is not being written.
    if (p.alpha_reference == 0 || zwrite == 0) {
        draw();
        return true;
    }
    // Opaque texels write depth in the first pass; the rest blends over them
    // without writing depth in the second.
    std::uint32_t ref = 0, func = kCmpAlways;
    device->GetRenderState(kRsAlphaRef, &ref);
    device->GetRenderState(kRsAlphaFunc, &func);
    device->SetRenderState(kRsAlphaRef, p.alpha_reference);
    draw();
    device->SetRenderState(kRsZWriteEnable, 0);
    // Direct3D numbers its comparisons so that 9 minus one gives its opposite: greater-or-equal,
    // 7, becomes less, 2. Each texel thus passes in exactly one of the two draws.
    device->SetRenderState(kRsAlphaFunc, 9 - func);
    draw();
    device->SetRenderState(kRsAlphaRef, ref);
    device->SetRenderState(kRsAlphaFunc, func);
    device->SetRenderState(kRsZWriteEnable, zwrite);
    return true;
}

// Takes the filter by value, so changes the draw hook makes to it do not reach the caller's own.
void CArticulated::Draw(CRenderPreprocess& p, part_filter_t filter) {
    using namespace gpu;
    bool drawable = draw_enabled && opacity > 0 && (colour >> 24) >= 1;
    if (draw_hook) {
        const std::shared_ptr<CArticulated> self = weak_from_this().lock();
        draw_hook(*this, drawable, filter, hook_user);
        // The hook may drop the last outside reference to this figure. The local pointer keeps it
        // alive through the call, and if that is the sole owner left, drawing stops before any
        // member is used again.
        if (self && self.use_count() == 1) return;
    }
    if (!drawable || animation == nullptr) return;
    // Ground depths depend on the application camera, so a camera change makes the vertices stale
    // even if the root stays the same.
    if (!std::isnan(ground_height) && camera_version != articulated_camera_version()) {
        camera_version = articulated_camera_version();
        vertices_stale = true;
    }
    if (world_mode) PlaceInWorld(p.camera());
    if (!(screen_position.z >= 0 && screen_position.z <= 1)) return;
    Update(&p.camera());
    // Forgetting the cached id makes the first part call the hook for this figure, even if the
    // previous figure ended with the same id.
    if (blend_hook) p.blend_cache = CRenderPreprocess::kNoBlend;
    auto normal = [](const part_state_t* s) { return s->part->type == 1; };
    if (!p.stencil_composition) {
        SetRs(kRsStencilEnable, 0);
        p.SetToSaved(kRsZFunc, kCmpLessEqual);
        p.SetToSaved(kRsAlphaTestEnable, 1);
        p.SetToSaved(kRsZWriteEnable, 1);
        p.SetToSaved(kRsZEnable, 1);
        for (part_state_t* s : draw_list)
            if (normal(s)) DrawPart(*s, p, filter, true, true);
    } else {
        p.Begin();
        // This pass runs from front to back. The strict test rejects a later part at equal depth,
        // so the frontmost part's depth stays.
        SetRs(kRsZFunc, Strict(p.Saved(kRsZFunc, kCmpLessEqual)));
        SetRs(kRsStencilFunc, kCmpAlways);
        SetRs(kRsStencilPass, kStencilOpReplace);
        p.SetToSaved(kRsAlphaRef, 0);
        p.SetToSaved(kRsAlphaTestEnable, 1);
        p.SetToSaved(kRsZEnable, 1);
        p.SetToSaved(kRsZWriteEnable, 1);
        SetRs(kRsColorWriteEnable, 0);
        for (auto it = draw_list.rbegin(); it != draw_list.rend(); ++it)
            if (normal(*it)) DrawPart(**it, p, filter, false, true);
        // The colour pass touches just the pixels marked above. Depth and alpha tests are off
        // because the mark already holds their outcome, and list order lets the parts blend over
        // each other.
        SetRs(kRsStencilFunc, kCmpEqual);
        SetRs(kRsStencilPass, kStencilOpKeep);
        SetRs(kRsAlphaTestEnable, 0);
        SetRs(kRsZEnable, 0);
        SetRs(kRsZWriteEnable, 0);
        p.SetToSaved(kRsColorWriteEnable, 0xF);
        bool second_pass = true;
        if (silhouette != 0) {
            if (const Rect* rect = p.FigureRect()) {
                DrawSilhouette(p, *rect);
                second_pass = false;
            } else {
                SetStage(0, kTssColorArg1, kTaTFactor);
                SetStage(0, kTssAlphaArg1, kTaTFactor);
                SetRs(kRsTextureFactor, silhouette);
                // Without a rectangle the parts themselves are filled with the silhouette colour.
                // Zeroing the stencil at each painted pixel stops overlapping parts from blending
                // there twice.
                SetRs(kRsStencilPass, kStencilOpZero);
            }
        }
        if (second_pass)
            for (part_state_t* s : draw_list)
                if (normal(s)) DrawPart(*s, p, filter, true, false);
    }
    // Ends the id the hook still has open. It is cleared first, so the same id is not ended again
    // later.
    if (p.hook_blend != CRenderPreprocess::kNoBlend) {
        const std::int32_t id = p.hook_blend;
        p.hook_blend = CRenderPreprocess::kNoBlend;
        if (blend_hook) blend_hook(*this, id, 1, hook_user);
    }
}

// Fills the rectangle with one colour; the stencil test set by Draw limits it to the figure's
// pixels, each painted once.
void CArticulated::DrawSilhouette(CRenderPreprocess& p, const gpu::Rect& rect) {
    using namespace gpu;
    Device* device = Dev();
    if (device == nullptr) return;
    // Combines three opacities. A silhouette alpha of 128, a colour alpha of 255 and an opacity of
    // 0.5 give about 0.251, stored as 64.
    const float alpha = float(silhouette >> 24) / 255 * float(colour >> 24) / 255 * opacity;
    const std::uint32_t a = std::uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    const std::uint32_t c = (silhouette & 0x00FFFFFF) | a << 24;
    struct fan_vertex_t {
        float x, y, z, rhw;
        std::uint32_t colour;
    };
    // Direct3D 9 puts pixel centres at whole coordinates, so edges half a pixel lower cover whole
    // pixels: 8 to 53 becomes 7.5 to 52.5 and fills pixels 8 to 52.
    const float l = float(rect.left) - 0.5f, t = float(rect.top) - 0.5f;
    const float r = float(rect.right) - 0.5f, b = float(rect.bottom) - 0.5f;
    const fan_vertex_t fan[4] = {
        {l, t, 0, 1, c}, {r, t, 0, 1, c}, {r, b, 0, 1, c}, {l, b, 0, 1, c}};
    SetRs(kRsAlphaBlendEnable, 1);
    SetRs(kRsSeparateAlphaBlendEnable, 0);
    SetRs(kRsBlendOp, kBlendOpAdd);
    SetRs(kRsSrcBlend, kBlendSrcAlpha);
    SetRs(kRsDestBlend, kBlendInvSrcAlpha);
    SetRs(kRsStencilPass, kStencilOpKeep);
    SetRs(kRsScissorTestEnable, 0);
    SetRs(kRsCullMode, kCullNone);
    // The blend states were set directly, so the cache no longer describes them and the next part
    // must set its own.
    p.blend_cache = CRenderPreprocess::kNoBlend;
    device->SetTexture(0, nullptr);
    device->SetFVF(kSilhouetteFvf);
    device->DrawPrimitiveUP(PrimitiveType::kTriangleFan, 2, fan, sizeof(fan_vertex_t));
    // The constructor sets the figure format once and DrawPart relies on it, so it has to be put
    // back here.
    device->SetFVF(kFigureFvf);
}

}  // namespace articulated
