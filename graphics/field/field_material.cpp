/*
 * Draws the subsets of field models, with their scrolling and animated pictures, billboards,
 * fading and shadows. DrawFieldSubset is the main path: it filters by pass, sets device states,
 * draws with the shadow effect, the shading effect or the fixed stages, and undoes its states.
 * DrawSubsetWithStates, which it calls, puts the material's own depth and cull settings around
 * DrawRaw. UpdateSubsetFade sets the fade and render group that DrawFadingSubset goes by. The pass
 * flags and the shadow and shading records come from the shared field render state.
 */
#include "graphics/field/field_material.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/object_workers.h"
#include "graphics/field/field_device.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/field/field_scene.h"
#include "graphics/field/field_shading.h"
#include "graphics/field/field_shadow.h"
#include "graphics/field/field_view_reads.h"
#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/device.h"
#include "platform/gpu/vertex_declaration.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr std::uint32_t kTextureCount2 = 2;
constexpr std::uint32_t kTextureTransformDisable = 0;
// A depth bias of 1 pulls a subset one step of a 16-bit depth buffer nearer.
constexpr float kDepthBiasStep = 1.0f / 65536.0f;
// The fixed-function path has two texture stages, so two scroll layers.
constexpr std::uint32_t kMaxScrollLayers = 2;
// The shadow effect cuts out texels whose alpha lies below 0.375: 95 and
// lower.
constexpr std::uint8_t kShadowCutOutAlpha = 96;

// Render states are 32-bit integers, so a float state is passed as its bit pattern: 1.0f becomes
// 0x3F800000. A plain cast would send 1 instead.
std::uint32_t FloatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A null texture empties the stage. A failure is logged and the draw goes on.
void SetStage(std::uint32_t stage, D3DTexture* texture) {
    gpu::Device* d = FieldDevice();
    if (d == nullptr) return;
    if (gpu::Hresult hr =
            d->SetTexture(stage, texture != nullptr ? texture->texture.Get() : nullptr);
        gpu::Failed(hr))
        LogDeviceResult("D3D_SetTexture", hr);
}

bool Mirrored(const CModel* model) {
    // Mirroring turns the winding of the triangles round. A mirrored model in a mirrored pass is
    // turned twice, which leaves the usual winding, so exactly one of the two must hold.
    const bool pass = (field_render_state().pass_flags & kFieldPassMirrored) != 0;
    const bool mirrored_model = model != nullptr && (model->flags & kModelMirrored) != 0;
    return pass != mirrored_model;
}

// A subset past the list has no picture. No reference is added for the caller.
D3DTexture* SubsetTexture(const D3DMesh* c, const SMeshMaterial* r) {
    const auto subset = static_cast<std::size_t>(r->subset);
    return subset < c->textures.size() ? c->textures[subset] : nullptr;
}

void SetSubsetMaterial(const D3DMesh* c, const SMeshMaterial* r) {
    const auto subset = static_cast<std::size_t>(r->subset);
    // A subset without a material copy draws with whatever material the device had before.
    if (gpu::Device* d = FieldDevice(); d != nullptr && subset < c->material_copies.size())
        d->SetMaterial(&c->material_copies[subset].material);
}

// Slab test of the segment from `from` to `to` against the box.
bool SegmentMeetsBox(const gpu::Vector3& from, const gpu::Vector3& to, const gpu::Vector3& low,
                     const gpu::Vector3& high) {
    // t0 and t1 bound the part of the segment inside the slabs tested so far. From x = 0 to x = 10
    // against a box from 4 to 6 they become 0.4 and 0.6; once t0 passes t1 the slabs share no part
    // of the segment.
    float t0 = 0, t1 = 1;
    const float o[3] = {from.x, from.y, from.z};
    const float d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces there is no crossing to compute, and dividing would give
        // infinity or NaN; the start alone tells whether the segment lies between them.
        if (d[i] == 0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
        // Going towards smaller coordinates, the segment meets the high face first.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

// Moeller-Trumbore, limited to the segment (t in 0..1).
bool SegmentMeetsTriangle(const gpu::Vector3& from, const gpu::Vector3& dir, const gpu::Vector3& a,
                          const gpu::Vector3& b, const gpu::Vector3& c) {
    const gpu::Vector3 e1 = b - a, e2 = c - a;
    const gpu::Vector3 p = gpu::Vec3Cross(dir, e2);
    const float det = gpu::Vec3Dot(e1, p);
    // The determinant is near zero when the segment runs parallel to the triangle's plane or the
    // triangle has no area. Taking its absolute value lets both sides of a triangle count,
    // whatever its winding.
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const gpu::Vector3 s = from - a;
    const float u = gpu::Vec3Dot(s, p) * inv;
    if (u < 0 || u > 1) return false;
    const gpu::Vector3 q = gpu::Vec3Cross(s, e1);
    const float v = gpu::Vec3Dot(dir, q) * inv;
    if (v < 0 || u + v > 1) return false;
    const float t = gpu::Vec3Dot(e2, q) * inv;
    // dir is the whole segment and not a unit vector, so t = 1 is its far end.
    return t >= 0 && t <= 1;
}

// Whether a face of the subset lies on the segment.
bool SegmentMeetsSubset(D3DMesh* c, std::uint32_t subset, const gpu::Vector3& from,
                        const gpu::Vector3& to) {
    // The locks are nested so that each buffer taken is given back when a later lock fails. A
    // failed lock counts as no hit, which lets the subset fade back in.
    gpu::Mesh* mesh = c->mesh();
    if (mesh == nullptr) return false;
    void* vertices = nullptr;
    void* indices = nullptr;
    std::uint32_t* attributes = nullptr;
    bool hit = false;
    if (gpu::Succeeded(mesh->LockVertexBuffer(gpu::kLockReadOnly, &vertices))) {
        if (gpu::Succeeded(mesh->LockIndexBuffer(gpu::kLockReadOnly, &indices))) {
            if (gpu::Succeeded(mesh->LockAttributeBuffer(gpu::kLockReadOnly, &attributes))) {
                const std::uint32_t stride = mesh->GetNumBytesPerVertex();
                const std::uint32_t vertex_count = mesh->GetNumVertices();
                const auto* bytes = static_cast<const std::uint8_t*>(vertices);
                // Indices are read as 16 bits wide and the position as the first 12 bytes of a
                // vertex, so a mesh of another layout does not fit here.
                const auto* index = static_cast<const std::uint16_t*>(indices);
                const auto position = [&](std::uint16_t i) {
                    gpu::Vector3 p;
                    std::memcpy(&p, bytes + std::size_t{i} * stride, sizeof p);
                    return p;
                };
                const gpu::Vector3 dir = to - from;
                for (std::uint32_t f = 0; f < mesh->GetNumFaces() && !hit; ++f) {
                    if (attributes[f] != subset) continue;
                    const std::uint16_t i0 = index[f * 3], i1 = index[f * 3 + 1],
                                        i2 = index[f * 3 + 2];
                    // An index past the vertices would read outside the locked buffer, so its face
                    // is passed over.
                    if (i0 >= vertex_count || i1 >= vertex_count || i2 >= vertex_count) continue;
                    hit = SegmentMeetsTriangle(from, dir, position(i0), position(i1), position(i2));
                }
                mesh->UnlockAttributeBuffer();
            }
            mesh->UnlockIndexBuffer();
        }
        mesh->UnlockVertexBuffer();
    }
    return hit;
}

void WriteFadeAlpha(D3DMesh* c, const SMeshMaterial* r, std::uint32_t alpha) {
    gpu::Mesh* mesh = FieldVertexMesh(c);
    if (mesh == nullptr) return;
    // A skinned container passes the skinning barrier before its vertices are locked for writing;
    // WriteSubsetNormals keeps the same rule.
    if (c->skin_info != nullptr) SkinningBarrier();
    const std::int32_t offset = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
    void* data = nullptr;
    // Without vertex colours there is nothing to fade, and the mesh stays as it is.
    if (offset < 0 || gpu::Failed(mesh->LockVertexBuffer(0, &data))) return;
    auto* bytes = static_cast<std::uint8_t*>(data);
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    for (const std::uint16_t v : r->vertices) {
        if (v >= mesh->GetNumVertices()) continue;
        std::uint8_t* at = bytes + std::size_t{v} * stride + static_cast<std::uint32_t>(offset);
        std::uint32_t colour;
        std::memcpy(&colour, at, sizeof colour);
        // Replaces the top byte and keeps red, green and blue: 0xFF336699 with alpha 128 becomes
        // 0x80336699. An alpha above 255 would lose its upper bits in the shift, so the caller
        // clamps it.
        colour = (colour & 0x00FFFFFFu) | (alpha << 24);
        std::memcpy(at, &colour, sizeof colour);
    }
    mesh->UnlockVertexBuffer();
}

// What DrawFieldSubset changed for one subset, back as it was.
void UndoSubsetStates(gpu::Device* d, std::uint32_t layers, float bias, bool fog_off,
                      std::uint32_t fog, bool light_off, std::uint32_t lighting) {
    // The arguments must be those the states were set with. Fog and lighting go back to the values
    // read before, while the depth bias and the texture transforms go back to off.
    for (std::uint32_t i = 0; i < layers; ++i)
        d->SetTextureStageState(i, gpu::kTssTextureTransformFlags, kTextureTransformDisable);
    if (bias != 0) SetRs(gpu::kRsDepthBias, 0);
    if (fog_off) SetRs(gpu::kRsFogEnable, fog);
    if (light_off) SetRs(gpu::kRsLighting, lighting);
}

// The rotation of a billboard subset for the camera's view direction d:
// with 0x40000 a turn about Y by atan2(d.x, d.z), with 0x20000 then a tilt
// about up x d by acos(-d.y / |d|) - pi/2. A subset with only 0x80000 has
// no defined turn and keeps its world.
gpu::Matrix BillboardTurn(std::uint32_t flags) {
    const gpu::Vector3 dir = d3d_app->at - d3d_app->eye;
    gpu::Matrix turn = gpu::MatrixIdentity();
    // Looking along +Z needs no turn, and looking along +X gives a quarter turn.
    if ((flags & kExtendTrace2) != 0) turn = gpu::MatrixRotationY(std::atan2(dir.x, dir.z));
    const float length = gpu::Vec3Length(dir);
    if ((flags & kExtendTrace1) != 0 && length > 0) {
        const gpu::Vector3 axis = gpu::Vec3Cross({0, 1, 0}, dir);
        // Looking straight up or down, up x d is zero and names no axis, so the tilt is left out.
        if (gpu::Vec3Length(axis) > 0) {
            // A level view gives acos(0) - pi/2 = 0, and one 45 degrees downwards gives -pi/4. The
            // clamp keeps rounding from pushing the quotient outside the range of acos, which
            // would give NaN.
            const float tilt = std::acos(std::clamp(-dir.y / length, -1.0f, 1.0f)) - 1.5707964f;
            turn = gpu::MatrixMultiply(turn, gpu::MatrixRotationAxis(axis, tilt));
        }
    }
    return turn;
}

// The normal map of a normal-mapped subset in its second texture slot,
// loaded on first use at the field's reduced size; a map that cannot be
// loaded turns normal mapping off for the subset. Without the setting or the
// shading record the subset gives back the map it holds.
D3DTexture* PrepareNormalMap(D3DMesh* c, SMeshMaterial* r, const SFieldMaterialExtend* x,
                             D3DTexture* texture, bool shading) {
    const auto subset = static_cast<std::size_t>(r->subset);
    if ((r->flags & kExtendNormalMap) == 0 || subset >= c->second_textures.size()) return nullptr;
    // A reference into the mesh's own list, so that loading and releasing below change what the
    // mesh holds.
    D3DTexture*& slot = c->second_textures[subset];
    if (settings_values().BumpEnable == 0 || !shading || x == nullptr) {
        if (slot != nullptr) slot->Release();
        slot = nullptr;
        return nullptr;
    }
    if (slot == nullptr) {
        // The map's path is built from the name of the picture, so the map is looked for beside
        // it. For an animated material that picture is the current frame.
        const std::string folder_of = texture != nullptr ? texture->name : std::string();
        const std::string path = ReplaceFileName(folder_of.c_str(), x->common.normal_map.c_str());
        // A global, set for this one load; left in place it would carry over to later texture
        // loads.
        TextureReduceDivisor = FieldReduceDivisor();
        if (gpu::Failed(
                GetTextureByName(path.c_str(), &slot, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged)))
            slot = nullptr;
        TextureReduceDivisor = 1;
        // Clearing the flag keeps a map that failed to load from being tried again at each draw.
        if (slot == nullptr) r->flags &= ~kExtendNormalMap;
    }
    return slot;
}

// The subset through the fixed stages: with its second picture over the
// first ("@multi"), with its picture twice scrolling on its own, or plain.
void DrawWithFixedStages(gpu::Device* d, D3DMesh* c, SMeshMaterial* r, D3DTexture* texture,
                         std::uint32_t layers, bool mirror) {
    const auto subset = static_cast<std::size_t>(r->subset);
    D3DTexture* second = subset < c->second_textures.size() ? c->second_textures[subset] : nullptr;
    // The second picture wins over scrolling: with both, stage 1 shows it instead of another copy
    // of the first.
    if (second != nullptr && (r->flags & kExtendMulti) != 0) {
        d->SetSamplerState(1, gpu::kSampAddressU, gpu::kTAddressWrap);
        d->SetSamplerState(1, gpu::kSampAddressV, gpu::kTAddressWrap);
        d->SetTextureStageState(1, gpu::kTssColorOp, gpu::kTopModulate);
        d->SetTextureStageState(1, gpu::kTssAlphaOp, gpu::kTopModulate);
        SetStage(0, texture);
        SetStage(1, second);
        DrawSubsetWithStates(c, r, mirror);
        // Stage 1 must be off again, or the next draw with a single picture would still be
        // combined with it.
        d->SetTextureStageState(1, gpu::kTssColorOp, gpu::kTopDisable);
        d->SetTextureStageState(1, gpu::kTssAlphaOp, gpu::kTopDisable);
        SetStage(1, nullptr);
    } else if (layers >= 2) {
        // The same picture twice, each scrolling on its own.
        d->SetTextureStageState(1, gpu::kTssTexCoordIndex, 0);
        // Doubling makes up for multiplying two alphas: 0.5 x 0.5 x 2 stays 0.5. In stage 1 the
        // colour is multiplied without doubling.
        d->SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopModulate2x);
        d->SetTextureStageState(1, gpu::kTssAlphaOp, gpu::kTopModulate2x);
        d->SetTextureStageState(1, gpu::kTssColorOp, gpu::kTopModulate);
        d->SetSamplerState(1, gpu::kSampAddressU, gpu::kTAddressWrap);
        d->SetSamplerState(1, gpu::kSampAddressV, gpu::kTAddressWrap);
        SetStage(0, texture);
        SetStage(1, texture);
        DrawSubsetWithStates(c, r, mirror);
        // Index 1 is this stage's default in Direct3D. The case with a second picture does not set
        // the index and takes it as it is left here.
        d->SetTextureStageState(1, gpu::kTssTexCoordIndex, 1);
        d->SetTextureStageState(1, gpu::kTssColorOp, gpu::kTopDisable);
        d->SetTextureStageState(1, gpu::kTssAlphaOp, gpu::kTopDisable);
        d->SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopModulate);
        SetStage(1, nullptr);
    } else {
        SetStage(0, texture);
        DrawSubsetWithStates(c, r, mirror);
    }
}

// Draws with the states as they stand. A container without a mesh reports failure.
gpu::Hresult DrawRaw(D3DMesh* c, const SMeshMaterial* r) {
    if (c->mesh() == nullptr) return gpu::kErrFail;
    return c->mesh()->DrawSubset(static_cast<std::uint32_t>(r->subset));
}

// A faded mesh (an effect fading its model) shows what lies behind it even
// in the groups drawn opaque: blended over the frame, and without writing
// depth, so that its clear parts hide nothing drawn after it. Groups that
// blend already keep their own blending.
class SeeThroughStates {
public:
    // Must be made once the group's own states are set, because it reads the blend switch to
    // decide whether to act. The destructor then puts the saved states back on each way out of the
    // scope.
    explicit SeeThroughStates(const D3DMesh& container)
        : active_(container.faded && GetRs(gpu::kRsAlphaBlendEnable) == 0) {
        if (!active_) return;
        source_ = GetRs(gpu::kRsSrcBlend);
        dest_ = GetRs(gpu::kRsDestBlend);
        z_write_ = GetRs(gpu::kRsZWriteEnable);
        SetRs(gpu::kRsAlphaBlendEnable, 1);
        SetRs(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        SetRs(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
        SetRs(gpu::kRsZWriteEnable, 0);
    }
    ~SeeThroughStates() {
        if (!active_) return;
        SetRs(gpu::kRsZWriteEnable, z_write_);
        SetRs(gpu::kRsDestBlend, dest_);
        SetRs(gpu::kRsSrcBlend, source_);
        // Blending goes back to 0 without a saved value, since the object acts just when it was 0.
        SetRs(gpu::kRsAlphaBlendEnable, 0);
    }
    SeeThroughStates(const SeeThroughStates&) = delete;
    SeeThroughStates& operator=(const SeeThroughStates&) = delete;

private:
    bool active_;
    std::uint32_t source_ = 0, dest_ = 0, z_write_ = 0;
};

// The alpha of the colours of the vertices that the faces DrawSubset draws
// for the attribute use: those of its table entries, else those it carries.
gpu::AlphaSpan ReadSubsetVertexAlpha(gpu::Mesh* mesh, std::uint32_t attribute) {
    const std::vector<gpu::VertexElement> declaration = mesh->GetDeclaration();
    const auto colour = std::find_if(declaration.begin(), declaration.end(), [](const auto& e) {
        return e.stream == 0 && e.usage == gpu::kDeclUsageColor && e.usage_index == 0;
    });
    // Without colours every vertex is white.
    if (colour == declaration.end()) return {255, 255};
    // Another colour format is not decoded; the default span is returned, as for a failed lock.
    if (colour->type != gpu::kDeclD3dColor) return {};
    std::uint32_t entries = 0;
    // The first call asks for the number of entries, the second fills the table.
    mesh->GetAttributeTable(nullptr, &entries);
    std::vector<gpu::AttributeRange> table(entries);
    if (entries != 0 && gpu::Failed(mesh->GetAttributeTable(table.data(), &entries))) return {};
    std::vector<bool> drawn(mesh->GetNumFaces(), false);
    if (!table.empty()) {
        for (const gpu::AttributeRange& range : table)
            if (range.attrib_id == attribute)
                for (std::uint32_t f = range.face_start;
                     f < range.face_start + range.face_count && f < drawn.size(); ++f)
                    drawn[f] = true;
    } else {
        std::uint32_t* attributes = nullptr;
        if (gpu::Failed(mesh->LockAttributeBuffer(gpu::kLockReadOnly, &attributes))) return {};
        for (std::size_t f = 0; f < drawn.size(); ++f) drawn[f] = attributes[f] == attribute;
        mesh->UnlockAttributeBuffer();
    }
    void* vertices = nullptr;
    void* indices = nullptr;
    // Starts inverted so that the first vertex sets both ends: alphas 40 and 200 give {40, 200}.
    // If it is still inverted after the loop, no vertex was read.
    gpu::AlphaSpan span{255, 0};
    bool read = false;
    if (gpu::Succeeded(mesh->LockVertexBuffer(gpu::kLockReadOnly, &vertices))) {
        if (gpu::Succeeded(mesh->LockIndexBuffer(gpu::kLockReadOnly, &indices))) {
            read = true;
            const auto* bytes = static_cast<const std::uint8_t*>(vertices);
            const auto* index = static_cast<const std::uint16_t*>(indices);
            const std::uint32_t stride = mesh->GetNumBytesPerVertex();
            for (std::size_t f = 0; f < drawn.size(); ++f) {
                if (!drawn[f]) continue;
                for (std::size_t k = f * 3; k < f * 3 + 3; ++k) {
                    if (index[k] >= mesh->GetNumVertices()) continue;
                    std::uint32_t argb;
                    std::memcpy(&argb, bytes + std::size_t{index[k]} * stride + colour->offset,
                                sizeof argb);
                    const auto alpha = static_cast<std::uint8_t>(argb >> 24);
                    span.low = std::min(span.low, alpha);
                    span.high = std::max(span.high, alpha);
                }
            }
            mesh->UnlockIndexBuffer();
        }
        mesh->UnlockVertexBuffer();
    }
    if (!read) return {};
    // A subset without faces draws nothing: any span holds.
    return span.low > span.high ? gpu::AlphaSpan{255, 255} : span;
}

}  // namespace

// Null for a missing record, for one without an extension and for one with another type of
// extension, so callers test it before use.
SFieldMaterialExtend* FieldExtendOf(SMeshMaterial* record) {
    return record != nullptr ? dynamic_cast<SFieldMaterialExtend*>(record->extension.get())
                             : nullptr;
}

// Where vertex edits go: for a skinned container the source of the skinning, if it has one,
// otherwise the mesh that is drawn.
gpu::Mesh* FieldVertexMesh(D3DMesh* c) {
    if (c == nullptr) return nullptr;
    return c->skin_info != nullptr && c->skin_source ? c->skin_source.Get() : c->mesh();
}

// Builds the matrix of one scroll layer. Just the fraction of the shift is kept, as whole repeats
// of a wrapping picture look alike: speed 0.1 at 25.3 is 2.53, which leaves 0.53. The product is
// taken in double, because a float would lose the fraction as the clock grows.
gpu::Matrix TextureScrollMatrix(float speed_u, float speed_v, bool animated, double x,
                                std::uint32_t layer) {
    const double u = speed_u * x, v = speed_v * x;
    const auto su = static_cast<float>(u - std::trunc(u));
    const auto sv = static_cast<float>(v - std::trunc(v));
    gpu::Matrix m = gpu::MatrixIdentity();
    if (layer >= 1) {
        // Further layers drift at another scale and angle, so that the two
        // layers never line up.
        m = animated ? gpu::MatrixScaling(0.98f, 0.98f, 0) : gpu::MatrixScaling(0.6f, 0.5f, 0);
        // 0.0628318 radians are 3.6 degrees. The offsets are written after this product, so
        // neither the scale nor the turn changes the scroll speed.
        m = gpu::MatrixMultiply(m, gpu::MatrixRotationZ(0.0628318f));
    }
    // Two-coordinate texture transforms take their offset from row 3.
    m.m[2][0] = su;
    m.m[2][1] = sv;
    return m;
}

std::size_t AnimationFrameIndex(std::size_t frame_count, double clock, float cycle_time) {
    if (frame_count == 0 || !(cycle_time > 0) || !std::isfinite(clock)) return 0;
    const double position = static_cast<double>(frame_count) * clock / cycle_time;
    // The limit lies just below the largest signed 64-bit integer, about 9.22e18; converting a
    // larger value would be undefined.
    if (!(position >= 0) || position >= 9.2e18) return 0;
    return static_cast<std::size_t>(static_cast<std::int64_t>(position) %
                                    static_cast<std::int64_t>(frame_count));
}

// Moves by 2 a second, so going from 1 to 0 would take half a second. With dt 0.1 a subset in the
// way goes from 1.0 to 0.8, then on down to the minimum; a clear view brings it back up to 1.
float NextFade(float fade, bool hit, float minimum, double dt) {
    const auto step = static_cast<float>(2.0 * dt);
    return hit ? std::max(minimum, fade - step) : std::min(1.0f, fade + step);
}

// Gives the listed vertices one common normal. Fails without a mesh or a normal element; indices
// past the vertices are skipped.
gpu::Hresult WriteSubsetNormals(D3DMesh* c, const std::vector<std::uint16_t>& list,
                                const gpu::Vector3& normal) {
    gpu::Mesh* mesh = c != nullptr ? FieldVertexMesh(c) : nullptr;
    if (mesh == nullptr) return gpu::kErrFail;
    const std::int32_t offset = FindVertexElementOffset(mesh, gpu::kDeclUsageNormal, 0);
    if (offset < 0) return gpu::kErrFail;
    if (c->skin_info != nullptr) SkinningBarrier();
    void* data = nullptr;
    if (gpu::Hresult hr = mesh->LockVertexBuffer(0, &data); gpu::Failed(hr)) return hr;
    auto* bytes = static_cast<std::uint8_t*>(data);
    for (const std::uint16_t v : list)
        if (v < mesh->GetNumVertices())
            std::memcpy(bytes + std::size_t{v} * mesh->GetNumBytesPerVertex() +
                            static_cast<std::uint32_t>(offset),
                        &normal, sizeof normal);
    return mesh->UnlockVertexBuffer();
}

// The span is kept in the extension and reused while the mesh's id and its count of write locks
// are unchanged, so a write to the vertices makes the next call read again. Skinned containers get
// the default span.
gpu::AlphaSpan SubsetVertexAlpha(D3DMesh* c, SMeshMaterial* r) {
    gpu::Mesh* mesh = c != nullptr && c->skin_info == nullptr ? c->mesh() : nullptr;
    if (mesh == nullptr || r == nullptr) return {};
    SFieldMaterialExtend* x = FieldExtendOf(r);
    if (x != nullptr && x->vertex_alpha_mesh == mesh->resident_id() &&
        x->vertex_alpha_writes == mesh->vertex_write_locks())
        return x->vertex_alpha;
    const gpu::AlphaSpan span = ReadSubsetVertexAlpha(mesh, static_cast<std::uint32_t>(r->subset));
    if (x != nullptr) {
        x->vertex_alpha = span;
        x->vertex_alpha_mesh = mesh->resident_id();
        x->vertex_alpha_writes = mesh->vertex_write_locks();
    }
    return span;
}

// Applies the material's own depth, blend and cull settings around the draw and puts the earlier
// states back. A value of kExtendNotGiven leaves the device's state in force. Where two draws are
// made, the second one's result is returned.
gpu::Hresult DrawSubsetWithStates(D3DMesh* c, SMeshMaterial* r, bool mirror) {
    gpu::Device* d = FieldDevice();
    const SFieldMaterialExtend* x = FieldExtendOf(r);
    if (d == nullptr || x == nullptr) return DrawRaw(c, r);
    const SCommonMaterialExtend& m = x->common;
    // Mirroring reverses the winding, so the two cull modes trade places.
    const std::uint32_t normal_cull = mirror ? gpu::kCullCw : gpu::kCullCcw;
    const std::uint32_t reversed_cull = mirror ? gpu::kCullCcw : gpu::kCullCw;

    const std::uint32_t z = GetRs(gpu::kRsZEnable), z_write = GetRs(gpu::kRsZWriteEnable);
    const std::uint32_t source = GetRs(gpu::kRsSrcBlend), dest = GetRs(gpu::kRsDestBlend);
    // A depth write of 2 stores depth without colour: the blend factors zero and one leave the
    // frame as it is, provided blending is on.
    const bool depth_only = m.depth_write == 2;
    if (m.depth_test != kExtendNotGiven)
        SetRs(gpu::kRsZEnable, static_cast<std::uint32_t>(m.depth_test));
    if (m.depth_write != kExtendNotGiven) {
        SetRs(gpu::kRsZWriteEnable, m.depth_write != 0 ? 1 : 0);
        if (depth_only) {
            SetRs(gpu::kRsSrcBlend, gpu::kBlendZero);
            SetRs(gpu::kRsDestBlend, gpu::kBlendOne);
        }
    }
    gpu::Hresult hr = gpu::kOk;
    const std::uint32_t cull = GetRs(gpu::kRsCullMode);
    if (m.cull_mode == kExtendNotGiven) {
        const std::int32_t group = r->render_group;
        // The draw after these branches completes both cases, so groups 8 to 11, and group 2
        // unless it is depth-only, draw twice and the others once.
        if (group >= 8 && group <= 11) {
            // Both sides, the far ones first.
            SetRs(gpu::kRsCullMode, reversed_cull);
            DrawRaw(c, r);
            SetRs(gpu::kRsCullMode, normal_cull);
        } else if (group == 2 && !depth_only) {
            // A depth pre-pass, so that the blended subset hides itself.
            SetRs(gpu::kRsSrcBlend, gpu::kBlendZero);
            SetRs(gpu::kRsDestBlend, gpu::kBlendOne);
            DrawRaw(c, r);
            SetRs(gpu::kRsSrcBlend, source);
            SetRs(gpu::kRsDestBlend, dest);
        }
        hr = DrawRaw(c, r);
    } else if (m.cull_mode == 12) {
        // 12 draws both sides with the reversed cull mode first, 13 with it last. The order
        // matters for blended subsets, where the later draw lies on top.
        SetRs(gpu::kRsCullMode, reversed_cull);
        DrawRaw(c, r);
        SetRs(gpu::kRsCullMode, normal_cull);
        hr = DrawRaw(c, r);
    } else if (m.cull_mode == 13) {
        SetRs(gpu::kRsCullMode, normal_cull);
        DrawRaw(c, r);
        SetRs(gpu::kRsCullMode, reversed_cull);
        hr = DrawRaw(c, r);
    } else {
        // Other values are taken as a Direct3D cull mode; clockwise and counter-clockwise swap
        // under mirroring, and no culling stays as it is.
        auto value = static_cast<std::uint32_t>(m.cull_mode);
        if (mirror && value == gpu::kCullCw)
            value = gpu::kCullCcw;
        else if (mirror && value == gpu::kCullCcw)
            value = gpu::kCullCw;
        SetRs(gpu::kRsCullMode, value);
        hr = DrawRaw(c, r);
    }
    SetRs(gpu::kRsCullMode, cull);
    SetRs(gpu::kRsZEnable, z);
    SetRs(gpu::kRsZWriteEnable, z_write);
    SetRs(gpu::kRsSrcBlend, source);
    SetRs(gpu::kRsDestBlend, dest);
    return hr;
}

// Returns 1 on each path, drawn or not. Once fog or lighting is changed, every way out has to go
// through UndoSubsetStates, and a billboard's world must be put back as well, or the next subset
// inherits them.
int DrawFieldSubset(CModel* model, ObjectFrame*, D3DMesh* c, SMeshMaterial* r, void*) {
    gpu::Device* d = FieldDevice();
    SFieldMaterialExtend* x = FieldExtendOf(r);
    if (d == nullptr || c == nullptr || r == nullptr) return 1;
    const std::uint32_t pass = field_render_state().pass_flags;
    const bool mirrored_pass = (pass & kFieldPassMirrored) != 0;
    // Water is what the mirrored and under-water views look through.
    if ((r->flags & 0x04000020u) != 0 && (pass & 0x04000020u) != 0) return 1;
    // One flag keeps a subset out of the mirrored view, the other keeps it out of all but that
    // view.
    if (mirrored_pass && (r->flags & kExtendReflectTargetOff) != 0) return 1;
    if (!mirrored_pass && (r->flags & kExtendReflectTargetOn) != 0) return 1;

    const std::uint32_t fog = GetRs(gpu::kRsFogEnable);
    const std::uint32_t lighting = GetRs(gpu::kRsLighting);
    const bool fog_off = (r->flags & kExtendFogDisable) != 0 && fog != 0;
    const bool light_off = (r->flags & kExtendLightDisable) != 0 && lighting != 0;
    if (fog_off) SetRs(gpu::kRsFogEnable, 0);
    if (light_off) SetRs(gpu::kRsLighting, 0);

    D3DTexture* texture = SubsetTexture(c, r);
    const double clock = model != nullptr ? model->clock : 0.0;
    // An animated material's current frame takes the place of the subset's own picture in the
    // steps below.
    if (x != nullptr && !x->common.animation_frames.empty())
        texture = x->common.animation_frames[AnimationFrameIndex(x->common.animation_frames.size(),
                                                                 clock, x->cycle_time())];

    // Turns the normals of the whole subset against light 0, so that its shading does not follow
    // the shape of its faces. The direction last written is kept in the record, and the vertices
    // are written again just when the light's direction differs from it.
    if ((r->flags & kExtendNormalLight) != 0) {
        std::int32_t on = 0;
        gpu::Light light;
        if (gpu::Succeeded(d->GetLightEnable(0, &on)) && on != 0 &&
            gpu::Succeeded(d->GetLight(0, &light))) {
            const gpu::Vector3 towards{-light.direction[0], -light.direction[1],
                                       -light.direction[2]};
            if (std::memcmp(&towards, &r->light_direction, sizeof towards) != 0) {
                WriteSubsetNormals(c, r->vertices, towards);
                r->light_direction = towards;
            }
        }
    }

    SetSubsetMaterial(c, r);
    const float bias = x != nullptr ? x->common.depth_bias : 0.0f;
    // Smaller depth is nearer, hence the minus: a bias of 2 adds -2/65536, about -0.00003.
    if (bias != 0) SetRs(gpu::kRsDepthBias, FloatBits(-bias * kDepthBiasStep));

    const std::uint32_t layers = x != nullptr ? std::min(x->layer_count(), kMaxScrollLayers) : 0;
    for (std::uint32_t i = 0; i < layers; ++i) {
        const float period = x->common.scroll[2];
        // A period makes the picture swing instead of run on: with period 4 and clock 5 the sine
        // of a quarter turn is 1, the far end of the swing. fmod keeps the argument small, so that
        // the sine stays accurate for a large clock.
        const double t = period != 0 ? std::sin(kTwoPi * std::fmod(clock, period) / period) : clock;
        const gpu::Matrix m = TextureScrollMatrix(x->common.scroll[0], x->common.scroll[1],
                                                  !x->common.animation_frames.empty(), t, i);
        D3D_SetTransform(gpu::kTsTexture0 + i, &m);
        d->SetTextureStageState(i, gpu::kTssTextureTransformFlags, kTextureCount2);
    }

    // Billboards, in every pass (their shadows turn with them): a turn about
    // Y towards the camera, then a tilt about up x d, the axis that turn
    // leaves across the view, so that the subset never rolls sideways.
    gpu::Matrix kept_world = gpu::MatrixIdentity();
    const bool billboard = (r->flags & (kExtendTrace1 | kExtendTrace2 | kExtendTrace3)) != 0;
    if (billboard) {
        d->GetTransform(gpu::kTsWorld, &kept_world);
        // The turn is multiplied in front of the world, so it acts about the local origin before
        // the subset is placed.
        const gpu::Matrix world = gpu::MatrixMultiply(BillboardTurn(r->flags), kept_world);
        D3D_SetTransform(gpu::kTsWorld, &world);
    }

    // The views below the main one are drawn above the water and only where
    // the main pass reads them: a subset wholly outside draws nothing there.
    if ((pass & (kFieldPassMirrored | kFieldPassUnder)) != 0 && x != nullptr && x->box_known &&
        !c->skin_info && (r->flags & kExtendMovingWater) == 0) {
        // Read back from the device so that a billboard's turn is included. Skinned subsets are
        // left out of the test, as bones can move vertices out of the stored box.
        gpu::Matrix world = gpu::MatrixIdentity();
        d->GetTransform(gpu::kTsWorld, &world);
        if (BoxDrawsNothing(x->box_minimum, x->box_maximum, world, *d)) {
            if (billboard) D3D_SetTransform(gpu::kTsWorld, &kept_world);
            UndoSubsetStates(d, layers, bias, fog_off, fog, light_off, lighting);
            return 1;
        }
    }

    // The shadow passes draw casters into the map and receivers over the
    // frame with the shadow effect; the rest is left out of them.
    if ((pass & (kFieldPassShadowMap | kFieldPassShadowReceive)) != 0) {
        FieldShadowRecord* shadow = field_render_state().shadow.get();
        const bool map_pass = (pass & kFieldPassShadowMap) != 0;
        const std::uint32_t wanted = map_pass ? kExtendCaster : kExtendReceiver;
        gpu::Effect* effect =
            shadow != nullptr && shadow->effect ? shadow->effect->effect.Get() : nullptr;
        // Both passes cut out texels below the reference; a picture with
        // none draws with the program that cuts nothing, and one with only
        // such texels leaves no pixel to draw.
        const gpu::AlphaSpan texels = PictureAlphaSpan(texture);
        // 96/255 is 0.3765, just above the effect's 0.375, so a high end below 96 means that each
        // texel would be cut. The subset's caster or receiver flag has to fit the pass as well.
        if ((r->flags & wanted) != 0 && effect != nullptr && texels.high >= kShadowCutOutAlpha) {
            effect->SetTexture("SceneTex", texture != nullptr ? texture->texture.Get() : nullptr);
            effect->SetInt("CutOut", texels.low < kShadowCutOutAlpha ? 1 : 0);
            SetShadowObjectParameters(shadow, map_pass, !map_pass);
            // A fading subset takes less of the shadow: with strength 0.4 a fade of 1 gives 0.6
            // and a fade of 0.5 gives 0.8.
            if (!map_pass)
                effect->SetFloat("LightAmbient",
                                 1.0f - (x != nullptr ? x->fade : 1.0f) * shadow->strength);
            // Parameters changed inside an active effect pass reach the device through
            // CommitChanges, so it has to come after the last of them and before the draw.
            effect->CommitChanges();
            DrawSubsetWithStates(c, r, Mirrored(model));
        }
        if (billboard) D3D_SetTransform(gpu::kTsWorld, &kept_world);
        UndoSubsetStates(d, layers, bias, fog_off, fog, light_off, lighting);
        return 1;
    }

    // Made after the shadow passes have returned, so it does not alter their blending, and it
    // lasts until the function ends.
    const SeeThroughStates see_through(*c);
    FieldRenderState& state = field_render_state();
    FieldShadingRecord* shading = state.shading.get();
    // Called in each remaining pass, even those that draw without the effect, so a map that is no
    // longer wanted is released there too.
    D3DTexture* normal_map = PrepareNormalMap(c, r, x, texture, shading != nullptr);
    // The mirrored and under-water views draw with the fixed stages.
    const bool effect = (pass & (kFieldPassMirrored | kFieldPassUnder)) == 0 && shading != nullptr;
    if (effect && normal_map != nullptr && x != nullptr) {
        D3DTexture* cube = x->common.cube_map_texture;
        const float height = x->common.normal_map_value;
        // The kind depends on which pictures exist at this moment: the reflection and under-water
        // targets and the material's cube map.
        const MapChoice choice =
            ChooseNormalMapKind(r->flags, state.reflect.Get() != nullptr, cube != nullptr,
                                x->common.water_value2, state.under.Get() != nullptr, height);
        SetMapTechnique(choice.kind);
        // The effect samples every picture itself.
        if (SetMaterialParameters(shading, texture, normal_map, state.reflect.Get(), cube,
                                  choice.pass_under ? state.under.Get() : nullptr,
                                  x->common.water_value1, x->common.water_value2, height,
                                  SubsetVertexAlpha(c, r)))
            DrawSubsetWithStates(c, r, Mirrored(model));
    } else {
        // Stays true without the effect, so the fixed stages draw. With it, a false result from
        // SetMaterialParameters skips the draw, and two scroll layers take a technique of their
        // own.
        bool visible = true;
        if (effect && texture != nullptr) {
            SetMapTechnique(layers >= 2 ? kMapDefault2 : kMapDefault);
            visible = SetMaterialParameters(shading, texture, normal_map, nullptr, nullptr, nullptr,
                                            0.06f, 0.02f, 0.03f, SubsetVertexAlpha(c, r));
        }
        if (visible) DrawWithFixedStages(d, c, r, texture, layers, Mirrored(model));
    }

    if (billboard) D3D_SetTransform(gpu::kTsWorld, &kept_world);
    UndoSubsetStates(d, layers, bias, fog_off, fog, light_off, lighting);
    // Not every branch starts a technique, hence the test. It is ended after the draw, so that the
    // next subset does not begin inside it.
    if (MapTechniqueActive()) EndMapTechnique();
    return 1;
}

// Draws bare geometry: picture, material and states are left to the caller, and the subset's flags
// and the pass are not looked at.
int DrawStencilSubset(CModel*, ObjectFrame*, D3DMesh* c, SMeshMaterial* r, void*) {
    if (c != nullptr && r != nullptr) DrawRaw(c, r);
    return 1;
}

// Needs the model's world transform on the device and tests in model space: the camera's two
// points are taken back through the inverse, which spares transforming each vertex. A world
// without an inverse counts as a clear view.
void UpdateSubsetFade(CModel*, ObjectFrame*, D3DMesh* c, SMeshMaterial* r, void*, double dt) {
    SFieldMaterialExtend* x = FieldExtendOf(r);
    gpu::Device* d = FieldDevice();
    if (x == nullptr || d == nullptr || d3d_app == nullptr) return;
    gpu::Matrix world = gpu::MatrixIdentity(), inverse;
    d->GetTransform(gpu::kTsWorld, &world);
    bool hit = false;
    if (gpu::MatrixInverse(&inverse, nullptr, world)) {
        // Only what stands between the camera and its target hides it.
        const gpu::Vector3 focus = gpu::Vec3TransformCoord(d3d_app->at, inverse);
        const gpu::Vector3 eye = gpu::Vec3TransformCoord(d3d_app->eye, inverse);
        // The box test is cheap and goes first; the triangles, which need three buffer locks, are
        // read when it passes.
        hit = SegmentMeetsBox(focus, eye, x->box_minimum, x->box_maximum) &&
              SegmentMeetsSubset(c, static_cast<std::uint32_t>(r->subset), focus, eye);
    }
    const float before = x->fade;
    x->fade = NextFade(x->fade, hit, x->minimum_fade(), dt);
    // Below full visibility the subset belongs to group 9, one of those that DrawSubsetWithStates
    // draws from both sides when no cull mode is given; at 1 it returns to its home group.
    const std::int32_t group = x->fade < 1.0f ? 9 : x->home_group;
    if (group != r->render_group) UpdateGroupMaxLevels();
    r->render_group = group;
    // The vertices are written just when the fade moved. A fade of 0.5 with a scale of 1 gives
    // 127.5, stored as 127.
    if (x->fade != before)
        WriteFadeAlpha(c, r,
                       static_cast<std::uint32_t>(
                           std::clamp(x->fade * x->fade_alpha_scale * 255.0f, 0.0f, 255.0f)));
}

// Draws a subset that UpdateSubsetFade has made partly transparent, in two steps that depend on
// its home group. Full visibility, shadow passes and records without the extension go the ordinary
// way through DrawFieldSubset.
int DrawFadingSubset(CModel* model, ObjectFrame* frame, D3DMesh* c, SMeshMaterial* r, void* user) {
    SFieldMaterialExtend* x = FieldExtendOf(r);
    const std::uint32_t pass = field_render_state().pass_flags;
    const bool shadow_pass = (pass & (kFieldPassShadowMap | kFieldPassShadowReceive)) != 0;
    if (x == nullptr || shadow_pass || x->fade >= 1.0f)
        return DrawFieldSubset(model, frame, c, r, user);
    const std::uint32_t cull = GetRs(gpu::kRsCullMode);
    if (x->home_group == 1) {
        // Depth first, so that the faded subset hides only itself.
        SetRs(gpu::kRsCullMode, cull);
        // Zero and one keep the colour of the frame, so this draw leaves nothing but depth behind.
        // The alpha test is off, so clear texels write depth too.
        SetRs(gpu::kRsSrcBlend, gpu::kBlendZero);
        SetRs(gpu::kRsDestBlend, gpu::kBlendOne);
        SetRs(gpu::kRsZWriteEnable, 1);
        SetRs(gpu::kRsAlphaTestEnable, 0);
        // DrawFieldSubset has not run yet for this subset, so its material and picture are set
        // here.
        SetSubsetMaterial(c, r);
        SetStage(0, SubsetTexture(c, r));
        FieldShadingRecord* shading = field_render_state().shading.get();
        const bool effect =
            shading != nullptr && (pass & (kFieldPassMirrored | kFieldPassUnder)) == 0;
        if (effect) {
            SetMapTechnique(kMapDefault);
            SetMaterialParameters(shading, SubsetTexture(c, r), nullptr, nullptr, nullptr, nullptr,
                                  0.06f, 0.02f, 0.03f, SubsetVertexAlpha(c, r));
        }
        DrawRaw(c, r);
        if (effect && MapTechniqueActive()) EndMapTechnique();
        SetRs(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        SetRs(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
        // The first draw has laid down the depth, so the blended one does not write it again.
        SetRs(gpu::kRsZWriteEnable, 0);
        DrawFieldSubset(model, frame, c, r, user);
    } else {
        // Other home groups are split by alpha. The first draw takes the texels that pass the
        // alpha test and writes their depth; the second takes the rest with the comparison turned
        // round and without writing depth, so that faint edges hide nothing drawn later.
        SetRs(gpu::kRsCullMode, gpu::kCullNone);
        SetRs(gpu::kRsZWriteEnable, 1);
        SetRs(gpu::kRsAlphaTestEnable, 1);
        DrawFieldSubset(model, frame, c, r, user);
        SetRs(gpu::kRsAlphaFunc, gpu::kCmpLess);
        SetRs(gpu::kRsZWriteEnable, 0);
        DrawFieldSubset(model, frame, c, r, user);
        // Greater-or-equal is the comparison the first draw relies on, so it has to be back before
        // the next subset.
        SetRs(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
    }
    // The cull mode goes back to the value found on entry. Blending, depth writing and the alpha
    // test stay as the branch above set them.
    SetRs(gpu::kRsCullMode, cull);
    return 1;
}
