/*
 * Reads, sets and puts back the device's drawing state. Captured blend states become shared
 * records, replaced by a preset where one matches. state_stack_t logs each old value before
 * overwriting it and replays the log backwards, and the 2D, 3D and inverting scopes are built on
 * it, so scopes must end in the reverse order of their start. The rest builds the shared view and
 * projection matrices and copies rows between buffers of different stride. Device access goes
 * through device(), which gives null while there is no application, and the work on the device is
 * then skipped.
 */
#include "graphics/device/device_state_records.h"

#include <algorithm>
#include <cstring>

#include "core/draw_state.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/file_texture.h"

namespace vessik::graphic {

namespace {

// The value means something only when this returns true. A null device counts as a failed read, so
// callers can chain reads without a test of their own.
bool read_render(gpu::Device* d, std::uint32_t state, std::uint32_t& value) {
    return d != nullptr && gpu::Succeeded(d->GetRenderState(state, &value));
}

}  // namespace

gpu::Device* device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

void default_blend(blend_holder_t& holder) {
    holder = blend_preset(1);
}

void default_blend_ex(blend_ex_holder_t& holder) {
    holder = blend_ex_preset(1);
}

// Reads the three blend states and points the holder at the preset with equal states, or at a new
// record when none matches. On a failed read it returns false and leaves the holder as it was.
bool capture_blend(blend_holder_t& holder) {
    gpu::Device* d = device();
    raw_blend_t read;
    if (!read_render(d, gpu::kRsSrcBlend, read.source) ||
        !read_render(d, gpu::kRsDestBlend, read.destination) ||
        !read_render(d, gpu::kRsBlendOp, read.operation)) {
        return false;
    }
    // The search begins at 1, so slot 0 is never a match, and the lowest index wins if two presets
    // are equal.
    for (int index = 1; index < kBlendPresetCount; ++index) {
        if (blend_preset(index)->same_states(read)) {
            holder = blend_preset(index);
            return true;
        }
    }
    holder = std::make_shared<const raw_blend_t>(read);
    return true;
}

// Compares states only, not the index, so a record read from the device can still be recognised as
// a preset and share its object.
void share_blend_ex(blend_ex_holder_t& holder, const raw_blend_ex_t& record) {
    for (int index = 1; index < kBlendExPresetCount; ++index) {
        if (blend_ex_preset(index)->states() == record.states()) {
            holder = blend_ex_preset(index);
            return;
        }
    }
    auto copy = std::make_shared<raw_blend_ex_t>(record);
    // The copied record may carry an index from its source; -1 marks it as matching no preset.
    copy->index = -1;
    holder = std::move(copy);
}

bool capture_blend_ex(blend_ex_holder_t& holder) {
    gpu::Device* d = device();
    if (d == nullptr) return false;
    // The slots follow the order set_states takes: 0 to 7 are the render states, 8 to 13 stage 1,
    // 14 and 15 stage 2. Reordering a table below without set_states would put values into the
    // wrong fields.
    std::array<std::uint32_t, raw_blend_ex_t::kStateCount> v{};
    static constexpr std::uint32_t kRender[] = {gpu::kRsSeparateAlphaBlendEnable,
                                                gpu::kRsBlendOp,
                                                gpu::kRsSrcBlend,
                                                gpu::kRsDestBlend,
                                                gpu::kRsBlendOpAlpha,
                                                gpu::kRsSrcBlendAlpha,
                                                gpu::kRsDestBlendAlpha,
                                                gpu::kRsTextureFactor};
    static constexpr std::uint32_t kStage1[] = {gpu::kTssResultArg, gpu::kTssColorOp,
                                                gpu::kTssColorArg1, gpu::kTssColorArg2,
                                                gpu::kTssAlphaOp,   gpu::kTssAlphaArg1};
    bool ok = true;
    // Once one read fails, the && skips the remaining ones, and the holder is left untouched.
    for (int i = 0; i < 8; ++i) ok = ok && gpu::Succeeded(d->GetRenderState(kRender[i], &v[i]));
    for (int i = 0; i < 6; ++i)
        ok = ok && gpu::Succeeded(d->GetTextureStageState(1, kStage1[i], &v[8 + i]));
    ok = ok && gpu::Succeeded(d->GetTextureStageState(2, gpu::kTssColorOp, &v[14]));
    ok = ok && gpu::Succeeded(d->GetTextureStageState(2, gpu::kTssAlphaOp, &v[15]));
    if (!ok) return false;
    raw_blend_ex_t record;
    record.set_states(v);
    share_blend_ex(holder, record);
    return true;
}

void apply_blend(const raw_blend_t& record) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    d->SetRenderState(gpu::kRsSrcBlend, record.source);
    d->SetRenderState(gpu::kRsDestBlend, record.destination);
    d->SetRenderState(gpu::kRsBlendOp, record.operation);
}

// Writes the same sixteen states that capture_blend_ex reads, so applying a captured record brings
// them all back. Others, such as the second alpha argument of stage 1, keep their current value.
void apply_blend_ex(const raw_blend_ex_t& r) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    d->SetRenderState(gpu::kRsSeparateAlphaBlendEnable, r.separate_alpha);
    d->SetRenderState(gpu::kRsBlendOp, r.operation);
    d->SetRenderState(gpu::kRsSrcBlend, r.source);
    d->SetRenderState(gpu::kRsDestBlend, r.destination);
    d->SetRenderState(gpu::kRsBlendOpAlpha, r.alpha_operation);
    d->SetRenderState(gpu::kRsSrcBlendAlpha, r.alpha_source);
    d->SetRenderState(gpu::kRsDestBlendAlpha, r.alpha_destination);
    d->SetRenderState(gpu::kRsTextureFactor, r.texture_factor);
    d->SetTextureStageState(1, gpu::kTssResultArg, r.stage1_result);
    d->SetTextureStageState(1, gpu::kTssColorOp, r.stage1_colour_op);
    d->SetTextureStageState(1, gpu::kTssColorArg1, r.stage1_colour_arg1);
    d->SetTextureStageState(1, gpu::kTssColorArg2, r.stage1_colour_arg2);
    d->SetTextureStageState(1, gpu::kTssAlphaOp, r.stage1_alpha_op);
    d->SetTextureStageState(1, gpu::kTssAlphaArg1, r.stage1_alpha_arg1);
    d->SetTextureStageState(2, gpu::kTssColorOp, r.stage2_colour_op);
    d->SetTextureStageState(2, gpu::kTssAlphaOp, r.stage2_alpha_op);
}

void apply_blend_preset(int index) {
    // An empty preset slot leaves the device's blending unchanged.
    if (const auto& preset = blend_preset(index)) apply_blend(*preset);
}

blend_guard_t::~blend_guard_t() {
    if (record) apply_blend(*record);
    record.reset();
}

namespace {
// Copy on write: afterwards the holder has an object of its own, so writing through the result
// does not change what other holders see. With three holders, this one moves to a copy and the
// other two keep the old object. The count is only a snapshot, so no other thread may copy the
// holder meanwhile.
template <class T>
T& unshare(std::shared_ptr<T>& holder) {
    if (!holder) {
        holder = std::make_shared<T>();
        // Wipes any default member values as well, so a new record starts as zero bytes. This
        // suits plain-data types only.
        std::memset(static_cast<void*>(holder.get()), 0, sizeof(T));
    } else if (holder.use_count() > 1) {
        holder = std::make_shared<T>(*holder);
    }
    return *holder;
}
}  // namespace

raw_camera_t& unshare_camera(std::shared_ptr<raw_camera_t>& holder) {
    return unshare(holder);
}
FLDPERS& unshare_projection(std::shared_ptr<FLDPERS>& holder) {
    return unshare(holder);
}
gpu::Light& unshare_light(std::shared_ptr<gpu::Light>& holder) {
    return unshare(holder);
}

// Sets a render state for as long as the log lasts. If the old value cannot be read, the new one
// is not set either, since it could not be undone; the guards in device_guard set it regardless.
void state_stack_t::render(std::uint32_t state, std::uint32_t value) {
    gpu::Device* d = device();
    std::uint32_t old = 0;
    if (!read_render(d, state, old)) return;
    // Logged before the change, so if the log cannot grow, the device is still as it was.
    saved_.push_back({kind_t::render, 0, state, old});
    d->SetRenderState(state, value);
}

void state_stack_t::sampler(std::uint32_t sampler, std::uint32_t type, std::uint32_t value) {
    gpu::Device* d = device();
    std::uint32_t old = 0;
    if (d == nullptr || gpu::Failed(d->GetSamplerState(sampler, type, &old))) return;
    saved_.push_back({kind_t::sampler, sampler, type, old});
    d->SetSamplerState(sampler, type, value);
}

void state_stack_t::stage(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
    gpu::Device* d = device();
    std::uint32_t old = 0;
    if (d == nullptr || gpu::Failed(d->GetTextureStageState(stage, type, &old))) return;
    saved_.push_back({kind_t::stage, stage, type, old});
    d->SetTextureStageState(stage, type, value);
}

void state_stack_t::modulating_stage(std::uint32_t unit) {
    stage(unit, gpu::kTssColorOp, gpu::kTopModulate);
    stage(unit, gpu::kTssColorArg1, gpu::kTaTexture);
    stage(unit, gpu::kTssColorArg2, gpu::kTaDiffuse);
    stage(unit, gpu::kTssAlphaOp, gpu::kTopModulate);
    stage(unit, gpu::kTssAlphaArg1, gpu::kTaTexture);
    stage(unit, gpu::kTssAlphaArg2, gpu::kTaDiffuse);
}

void state_stack_t::restore() {
    gpu::Device* d = device();
    if (d != nullptr) {
        // Newest first, because one state may be logged twice. Going from 1 to 2 and then to 3
        // logs 1 and 2; replayed backwards it ends at 1, while forwards it would end at 2.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            switch (it->kind) {
                case kind_t::render:
                    d->SetRenderState(it->type, it->value);
                    break;
                case kind_t::sampler:
                    d->SetSamplerState(it->unit, it->type, it->value);
                    break;
                case kind_t::stage:
                    d->SetTextureStageState(it->unit, it->type, it->value);
                    break;
            }
        }
    }
    // Emptying the log makes a second restore() do nothing. It happens without a device too, and
    // the old values are then dropped.
    saved_.clear();
}

// Binds the given texture, or unbinds the stage when it is null. If the current binding cannot be
// read, nothing is changed, because it could not be put back.
texture_stage_guard::texture_stage_guard(const D3DTexture* texture) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    read_ = gpu::Succeeded(d->GetTexture(stage_, &saved_));
    if (!read_) {
        saved_ = nullptr;
        return;
    }
    d->SetTexture(stage_, texture != nullptr ? texture->texture.Get() : nullptr);
}

// The tag argument selects this form, which goes through bind() and so may load the texture first.
texture_stage_guard::texture_stage_guard(binding_t, texture_t* texture) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    read_ = gpu::Succeeded(d->GetTexture(stage_, &saved_));
    if (!read_) {
        saved_ = nullptr;
        return;
    }
    bind(texture);
}

// Can be called repeatedly within the scope: it leaves saved_ alone, so the destructor still
// returns to the first binding. A null texture, or one that fails to load, unbinds the stage, so
// the picture bound before is not drawn in its place.
void texture_stage_guard::bind(texture_t* texture) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    gpu::BaseTexture* bound = nullptr;
    // ensure_loaded() has to come before texture(), which is asked only after loading has
    // succeeded.
    if (texture != nullptr && texture->ensure_loaded() && texture->texture() != nullptr)
        bound = texture->texture()->texture.Get();
    d->SetTexture(stage_, bound);
}

texture_stage_guard::~texture_stage_guard() {
    gpu::Device* d = device();
    if (read_ && d != nullptr) d->SetTexture(stage_, saved_);
    // The reference from GetTexture is dropped even when the device is gone or the binding was not
    // put back.
    if (saved_ != nullptr) saved_->Release();
}

fvf_guard::fvf_guard(std::uint32_t fvf) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    read_ = gpu::Succeeded(d->GetFVF(&saved_));
    if (read_) d->SetFVF(fvf);
}

fvf_guard::~fvf_guard() {
    if (gpu::Device* d = device(); read_ && d != nullptr) d->SetFVF(saved_);
}

// Stream and indices have separate flags, so a failed read of one does not stop the other from
// being restored. The stream stays bound; only the index buffer is taken off, and only if it was
// saved.
stream_guard::stream_guard() {
    gpu::Device* d = device();
    if (d == nullptr) return;
    stream_read_ = gpu::Succeeded(d->GetStreamSource(0, &buffer_, &offset_, &stride_));
    if (!stream_read_) buffer_ = nullptr;
    indices_read_ = gpu::Succeeded(d->GetIndices(&indices_));
    if (!indices_read_) indices_ = nullptr;
    if (indices_read_) d->SetIndices(nullptr);
}

stream_guard::~stream_guard() {
    gpu::Device* d = device();
    if (d != nullptr) {
        if (indices_read_) d->SetIndices(indices_);
        if (stream_read_) d->SetStreamSource(0, buffer_, offset_, stride_);
    }
    // Both Get calls handed over references, which are released after the buffers are bound again.
    if (indices_ != nullptr) indices_->Release();
    if (buffer_ != nullptr) buffer_->Release();
}

world_transform_saver_t::world_transform_saver_t() {
    gpu::Device* d = device();
    if (d == nullptr) return;
    read_ = gpu::Succeeded(d->GetTransform(gpu::kTsWorld, &saved_));
    // Without a saved matrix the world transform is left alone, and the destructor then does
    // nothing.
    if (!read_) return;
    const gpu::Matrix identity = gpu::MatrixIdentity();
    d->SetTransform(gpu::kTsWorld, &identity);
    if (d3d_app != nullptr) d3d_app->world = identity;
}

world_transform_saver_t::~world_transform_saver_t() {
    if (gpu::Device* d = device(); read_ && d != nullptr) d->SetTransform(gpu::kTsWorld, &saved_);
}

scoped_effect_pass_state::scoped_effect_pass_state() : texture_(nullptr) {}

scoped_effect_pass_state::~scoped_effect_pass_state() {
    gpu::Device* d = device();
    if (light_.read && d != nullptr) d->LightEnable(light_.index, light_.enabled);
}

// There is room for one saved light, so after the first successful call later ones return at once,
// even for another index. Otherwise the value the destructor needs would be overwritten.
void scoped_effect_pass_state::light_enable(std::uint32_t index, bool enable) {
    gpu::Device* d = device();
    if (d == nullptr || light_.read) return;
    std::int32_t enabled = 0;
    if (gpu::Failed(d->GetLightEnable(index, &enabled))) return;
    light_ = {index, enabled, true};
    d->LightEnable(index, enable ? 1 : 0);
}

// The vertex format takes positions already in screen space, so the device applies no transforms
// to them. The null texture leaves the stage unbound until one is bound.
scoped_2d_state::scoped_2d_state() : fvf_(gpu::kFvfXyzRhw | gpu::kFvfDiffuse), texture_(nullptr) {
    using namespace gpu;
    // The alpha test passes values greater than 0, so fully transparent pixels are dropped while
    // an alpha of 1 out of 255 is still drawn.
    for (auto [state, value] : {std::pair<std::uint32_t, std::uint32_t>{kRsCullMode, kCullCcw},
                                {kRsLighting, 0},
                                {kRsSpecularEnable, 0},
                                {kRsFogEnable, 0},
                                {kRsZEnable, 0},
                                {kRsZWriteEnable, 1},
                                {kRsZFunc, kCmpLessEqual},
                                {kRsDepthBias, 0},
                                {kRsSlopeScaleDepthBias, 0},
                                {kRsAlphaTestEnable, 1},
                                {kRsAlphaFunc, kCmpGreater},
                                {kRsAlphaRef, 0},
                                {kRsAlphaBlendEnable, 1}}) {
        states_.render(state, value);
    }
    const std::uint32_t filter = static_cast<std::uint32_t>(filter_2d());
    // Only sampler 0 takes the chosen 2D filter. It also clamps, so that filtering at a picture's
    // edge does not mix in the opposite edge, while sampler 1 uses point sampling and wraps.
    for (std::uint32_t s = 0; s < 2; ++s) {
        states_.sampler(s, kSampMinFilter, s == 0 ? filter : kTexFPoint);
        states_.sampler(s, kSampMagFilter, s == 0 ? filter : kTexFPoint);
        states_.sampler(s, kSampMipFilter, kTexFNone);
        states_.sampler(s, kSampMipMapLodBias, 0);
        states_.sampler(s, kSampMaxMipLevel, 0);
        states_.sampler(s, kSampMaxAnisotropy, 1);
        states_.sampler(s, kSampAddressU, s == 0 ? kTAddressClamp : kTAddressWrap);
        states_.sampler(s, kSampAddressV, s == 0 ? kTAddressClamp : kTAddressWrap);
        states_.sampler(s, kSampAddressW, kTAddressWrap);
        states_.sampler(s, kSampBorderColor, 0);
    }
    // The preset is applied only once the current blending has been captured, so there is always
    // something to go back to.
    if (blend_.capture()) apply_blend_ex(*blend_ex_preset(1));
}

scoped_2d_state::~scoped_2d_state() {
    // Members unwind in reverse: blend, states, streams, texture, format.
}

// Turns on lighting and depth testing for 3D drawing. Unlike the 2D scope, it captures the
// blending without setting a preset, so the caller's blending stays in force.
scoped_3d_state::scoped_3d_state() : texture_(nullptr) {
    using namespace gpu;
    for (auto [state, value] : {std::pair<std::uint32_t, std::uint32_t>{kRsCullMode, kCullCcw},
                                {kRsLighting, 1},
                                {kRsZEnable, 1},
                                {kRsZWriteEnable, 1},
                                {kRsZFunc, kCmpLessEqual},
                                {kRsDepthBias, 0},
                                {kRsSlopeScaleDepthBias, 0},
                                {kRsAlphaTestEnable, 1},
                                {kRsAlphaFunc, kCmpGreater},
                                {kRsAlphaRef, 0},
                                {kRsAlphaBlendEnable, 1}}) {
        states_.render(state, value);
    }
    // Sampler 0 keeps the caller's minifying and magnifying filters; the loop below changes only
    // its mipmap settings.
    states_.sampler(1, kSampMinFilter, kTexFPoint);
    states_.sampler(1, kSampMagFilter, kTexFPoint);
    for (std::uint32_t s = 0; s < 2; ++s) {
        states_.sampler(s, kSampMipFilter, kTexFNone);
        states_.sampler(s, kSampMipMapLodBias, 0);
        states_.sampler(s, kSampMaxMipLevel, 0);
    }
    states_.sampler(1, kSampMaxAnisotropy, 1);
    blend_.capture();
    if (gpu::Device* d = device()) {
        auto light = std::make_shared<gpu::Light>(*default_light());
        // light0_ is filled only after a successful read, so otherwise the destructor leaves light
        // 0 alone.
        if (gpu::Succeeded(d->GetLight(0, light.get()))) light0_ = std::move(light);
    }
    // The flag is read once, here. Inside an auto_invert_texture01_t, which sets it to 0, this
    // becomes false.
    pixel_shader_20 = use_shaders() != 0;
}

scoped_3d_state::~scoped_3d_state() {
    if (gpu::Device* d = device(); d != nullptr && light0_) d->SetLight(0, light0_.get());
}

// Returns a reference so that callers can change the flag. It starts at 1 on the first call,
// whatever the order in which other static objects are set up.
int& use_shaders() {
    static int flag = 1;
    return flag;
}

// Stage 0 subtracts the texture colour from constant white and passes its alpha through, then
// stage 1 multiplies both by the diffuse colour. A texture value of 0.25 becomes 0.75, and with a
// diffuse value of 0.5 the result is 0.375. Disabling stage 2 ends the chain there.
auto_invert_texture01_t::auto_invert_texture01_t() : use_shaders_(use_shaders()) {
    using namespace gpu;
    states_.stage(0, kTssConstant, 0xFFFFFFFFu);
    states_.stage(0, kTssColorArg1, kTaConstant);
    states_.stage(0, kTssColorOp, kTopSubtract);
    states_.stage(0, kTssColorArg2, kTaTexture);
    states_.stage(0, kTssAlphaArg1, kTaTexture);
    states_.stage(0, kTssAlphaOp, kTopSelectArg1);
    states_.stage(1, kTssColorArg1, kTaCurrent);
    states_.stage(1, kTssColorOp, kTopModulate);
    states_.stage(1, kTssColorArg2, kTaDiffuse);
    states_.stage(1, kTssAlphaArg1, kTaCurrent);
    states_.stage(1, kTssAlphaOp, kTopModulate);
    states_.stage(1, kTssAlphaArg2, kTaDiffuse);
    states_.stage(2, kTssColorOp, kTopDisable);
    states_.stage(2, kTssAlphaOp, kTopDisable);
    // A pixel shader takes the place of the texture stages, so drawing that obeys this flag must
    // go without one for the inversion to show.
    use_shaders() = 0;
}

auto_invert_texture01_t::~auto_invert_texture01_t() {
    states_.restore();
    // Puts back the value found at the start rather than 1, so an inner scope ending inside an
    // outer one leaves the flag at 0.
    use_shaders() = use_shaders_;
}

// Makes a callback that inverts drawing during certain phases. It holds the slot weakly, so it
// does not keep it alive, and once the slot is gone each call just returns 0.
std::function<int(int, bool)> invert_draw_hook(std::weak_ptr<invert_slot_t> slot) {
    return [slot = std::move(slot)](int phase, bool start) {
        auto guard = slot.lock();
        if (!guard) return 0;
        // Every call first ends the current inversion, so the next one saves plain states. The
        // start of phase 2 inverts, its end clears that, and the start of phase 5 leaves drawing
        // plain.
        guard->reset();
        const bool inverted_phase =
            phase == 1 || phase == 2 || phase == 3 || (phase >= 8 && phase <= 11);
        if (start && inverted_phase) guard->emplace();
        return 0;
    };
}

// The camera's x, y and z are the point looked at; the eye is derived by camera_eye. The eye must
// not be directly above or below that point, as the view direction would then be parallel to the
// fixed up axis.
gpu::Matrix camera_view(const raw_camera_t& camera) {
    const auto eye = camera_eye(camera);
    return gpu::MatrixLookAtLH({eye[0], eye[1], eye[2]}, {camera.x, camera.y, camera.z},
                               {0.0f, 1.0f, 0.0f});
}

gpu::Matrix normalise_projection(gpu::Matrix m) {
    const float w = m(2, 3);
    // Zero cannot be divided by, and one would change nothing. MatrixPerspectiveFovLH puts 1 here,
    // so its matrices come through unchanged.
    if (w != 0.0f && w != 1.0f) {
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col) m(row, col) /= w;
    }
    return m;
}

gpu::Matrix normalised_projection(const FLDPERS& p) {
    return normalise_projection(gpu::MatrixPerspectiveFovLH(p.fov, p.aspect, p.near_z, p.far_z));
}

// Built from the default camera on the first call and kept from then on. A later change to that
// camera arrives only through rebuild_view_matrix.
const std::shared_ptr<gpu::Matrix>& view_matrix() {
    static const auto matrix = std::make_shared<gpu::Matrix>(camera_view(*default_camera()));
    return matrix;
}

const std::shared_ptr<gpu::Matrix>& projection_matrix() {
    static const auto matrix =
        std::make_shared<gpu::Matrix>(normalised_projection(*field_perspective()));
    return matrix;
}

// Writes into the existing matrix instead of replacing it, so everyone holding the shared pointer
// sees the new view.
void rebuild_view_matrix(const raw_camera_t& camera) {
    *view_matrix() = camera_view(camera);
}

// Like the view matrix, this is overwritten in place, so pointers handed out earlier stay current.
void rebuild_projection_matrix(const FLDPERS& perspective) {
    *projection_matrix() = normalised_projection(perspective);
}

// Copies count rows, moving per row the smallest of the two strides and the row length. With a
// destination stride of 16, a source stride of 12 and a row length of 16, it copies 12 bytes and
// zeroes the other 4. The buffers must not overlap, since memcpy does the work.
void copy_rows(void* destination, const void* source, std::size_t count,
               std::size_t destination_stride, std::size_t source_stride, std::size_t row_length) {
    if (destination == source || count == 0) return;
    auto* out = static_cast<std::uint8_t*>(destination);
    const auto* in = static_cast<const std::uint8_t*>(source);
    // With both sides tightly packed there are no gaps, so a single copy covers all rows.
    if (destination_stride == row_length && source_stride == row_length) {
        std::memcpy(out, in, count * row_length);
        return;
    }
    const std::size_t copied = std::min({destination_stride, source_stride, row_length});
    // Padding stops at the row length. With a destination stride of 20 and rows of 16, the last 4
    // bytes of each destination row are not written.
    const std::size_t filled = std::min(destination_stride, row_length);
    const bool pad = source_stride == copied;
    for (std::size_t row = 0; row < count; ++row) {
        std::memcpy(out + row * destination_stride, in + row * source_stride, copied);
        if (pad && filled > copied)
            std::memset(out + row * destination_stride + copied, 0, filled - copied);
    }
}

}  // namespace vessik::graphic
