// Procedural meshes (cylinder and sphere bands with colour and alpha
// gradients) and the effect model that tweens and draws one.
#include "effect/toolkit/effect_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/scissor_reach.h"
#include "effect/engine/zero_alpha_cull.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_log.h"
#include "graphics/device/device_state_guards.h"
#include "graphics/device/model_geometry.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

gpu::Device* Dev() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// Copies the old contents of `old` (oldBytes) into a fresh buffer of
// newBytes, made by `create`.
template <typename Buffer, typename Create>
bool ResizeBuffer(gpu::Ref<Buffer>& buffer, std::uint32_t oldBytes, std::uint32_t newBytes,
                  Create create) {
    // Size 0 drops the buffer and succeeds without needing a device. For other sizes `buffer` is
    // replaced only at the very end, so a failure on the way leaves the old buffer and its
    // contents in place.
    if (newBytes == 0) {
        buffer.Reset();
        return true;
    }
    gpu::Device* device = Dev();
    if (device == nullptr) return false;
    gpu::Ref<Buffer> fresh;
    if (gpu::Failed(create(device, newBytes, fresh.Put()))) return false;
    if (buffer && oldBytes != 0) {
        void* from = nullptr;
        void* to = nullptr;
        if (gpu::Failed(buffer->Lock(0, 0, &from, gpu::kLockReadOnly))) return false;
        if (gpu::Failed(fresh->Lock(0, 0, &to, 0))) {
            buffer->Unlock();
            return false;
        }
        // The smaller size bounds the copy: shrinking cuts off the tail, and growing leaves the
        // added bytes unwritten for the caller to fill.
        std::memcpy(to, from, std::min(oldBytes, newBytes));
        fresh->Unlock();
        buffer->Unlock();
    }
    buffer = std::move(fresh);
    return true;
}

// Turns packed alpha-red-green-blue into the order red, green, blue, alpha that the tweens and
// gradients use: 0x80FF0000 becomes {1, 0, 0, 0.502}.
std::array<float, 4> Fractions(std::uint32_t argb) {
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
            float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

// Drops the fraction instead of rounding, so 0.5 packs to 127; values outside 0 to 1 are clamped.
// SetColourGradient rounds its ring colours, so the two can differ by one step.
std::uint32_t PackTruncated(const float* rgba) {
    const auto byte = [](float f) {
        return static_cast<std::uint32_t>(std::clamp(f * 255.0f, 0.0f, 255.0f));
    };
    return byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
}

// The tween is called without a null check, so a channel at rest has to hold a callable one;
// Update recognises such channels by TweenNone.
bool Run(const BillboardChannel& channel, float* out, const float* from, double time, double life) {
    return channel.tween(out, from, time, life, channel.curve, channel.argA.data(),
                         channel.argB.data());
}

// The rotation turning unit vector a onto unit vector b.
gpu::Quaternion RotationBetween(const gpu::Vector3& a, const gpu::Vector3& b) {
    gpu::Vector3 axis;
    float angle = 0;
    AxisAngleBetween(&axis, &angle, a, b);
    return gpu::QuaternionRotationAxis(axis, angle);
}

}  // namespace

C3DModelBuffers::C3DModelBuffers() : residentId(gpu::NextResidentId()) {}

// `drawnOn` is a weak reference: the data held under `residentId` is released only if the backend
// of the draw still exists, and a mesh that was never drawn has nothing to release.
C3DModelBuffers::~C3DModelBuffers() {
    if (const std::shared_ptr<gpu::Backend> backend = drawnOn.lock())
        backend->ReleaseResident(residentId);
}

bool C3DModelBuffers::ResizeVertices(std::uint32_t count) {
    const bool ok =
        ResizeBuffer(vertices, vertexCount * kStride, count * kStride,
                     [](gpu::Device* device, std::uint32_t bytes, gpu::VertexBuffer** out) {
                         return device->CreateVertexBuffer(bytes, gpu::kUsageWriteOnly, kFvf,
                                                           gpu::Pool::kManaged, out);
                     });
    // The count changes only on success, so it keeps matching the buffer that is really there; the
    // next resize takes the size of the old contents from it.
    if (ok) vertexCount = count;
    return ok;
}

bool C3DModelBuffers::ResizeIndices(std::uint32_t count) {
    const bool ok = ResizeBuffer(
        indices, indexCount * 2, count * 2,
        [](gpu::Device* device, std::uint32_t bytes, gpu::IndexBuffer** out) {
            return device->CreateIndexBuffer(bytes, gpu::kUsageWriteOnly, gpu::kFmtIndex16,
                                             gpu::Pool::kManaged, out);
        });
    if (ok) indexCount = count;
    return ok;
}

// Starts from fresh buffers, so an earlier shape is lost even when this fails. Each ring has one
// vertex more than segments, because the seam needs the same point twice, with u 0 and u 1. With 8
// segments and 1 ring that makes 18 vertices and 48 indices. Indices are 16 bits wide, so the
// vertex count must not exceed 65536.
bool C3DModel::Allocate(std::uint32_t segments_, std::uint32_t rings_) {
    segments = segments_;
    rings = rings_;
    buffers = std::make_unique<C3DModelBuffers>();
    const std::uint32_t vertexCount = (segments + 1) * (rings + 1);
    const std::uint32_t indexCount = segments * rings * 6;
    if (!buffers->ResizeVertices(vertexCount) || !buffers->ResizeIndices(indexCount)) return false;
    if (indexCount == 0) return true;
    void* data = nullptr;
    if (gpu::Failed(buffers->indices->Lock(0, 0, &data, 0))) return false;
    auto* index = static_cast<std::uint16_t*>(data);
    for (std::uint32_t c = 0; c < rings; ++c) {
        for (std::uint32_t i = 0; i < segments; ++i) {
            const auto a = static_cast<std::uint16_t>(c * (segments + 1) + i);
            const auto b = static_cast<std::uint16_t>((c + 1) * (segments + 1) + i);
            // Two triangles per cell, sharing the edge from a + 1 to b. With 8 segments the first
            // cell has a = 0 and b = 9, giving 0, 1, 9 and 1, 10, 9. The last cell of a ring ends
            // at the seam vertex and does not wrap to the first.
            const std::uint16_t six[6] = {
                a, std::uint16_t(a + 1), b, std::uint16_t(a + 1), std::uint16_t(b + 1), b};
            index = std::copy_n(six, 6, index);
        }
    }
    buffers->indices->Unlock();
    return true;
}

template <typename Edit>
bool C3DModel::EditVertices(Edit edit) {
    // Without vertices nothing is edited. A colour set before the shape is created therefore
    // reaches it only through `colour`, which the Create methods write into each vertex.
    if (!buffers || !buffers->vertices || buffers->vertexCount == 0) return false;
    void* data = nullptr;
    if (gpu::Failed(buffers->vertices->Lock(0, 0, &data, 0))) return false;
    auto* vertices = static_cast<SModelVertex*>(data);
    // The walk relies on `segments` and `rings` being the values the buffer was allocated with;
    // changing either without Allocate would run past the vertices or miss some.
    for (std::uint32_t ring = 0; ring <= rings; ++ring)
        for (std::uint32_t j = 0; j <= segments; ++j)
            edit(vertices[ring * (segments + 1) + j], ring, j);
    buffers->vertices->Unlock();
    return true;
}

// One ring of cells between two circles: k = 0 is the top at y = 1, k = 1 the bottom at y = 0, so
// the height is 1 and the model's scale sets the real one. The angle starts at -pi/2, which puts
// the seam at z = -radius. A radius of 0 closes that end to a point. `segments_` must be at least
// 1, as it divides.
bool C3DModel::CreateCylinder(std::uint32_t segments_, float topRadius, float bottomRadius) {
    if (!Allocate(segments_, 1)) return false;
    return EditVertices([&](SModelVertex& v, std::uint32_t k, std::uint32_t j) {
        const float a = 2 * kPi * float(j) / float(segments) - kPi / 2;
        const float radius = topRadius + (bottomRadius - topRadius) * float(k);
        v = {std::cos(a) * radius,       1.0f - float(k), std::sin(a) * radius, colour,
             float(j) / float(segments), float(k)};
    });
}

// A band of the unit sphere between two angles measured from the top: 0 is the pole at y = 1, pi/2
// the equator and pi the pole at y = -1. For angles between 0 and pi the latitude passes pi/2 and
// its cosine is negative, so the seam lies on the +z side, opposite to the cylinder's. Both counts
// must be at least 1, as they divide.
bool C3DModel::CreateSphere(std::uint32_t segments_, std::uint32_t rings_, float firstAngle,
                            float lastAngle) {
    if (!Allocate(segments_, rings_)) return false;
    return EditVertices([&](SModelVertex& v, std::uint32_t g, std::uint32_t i) {
        const float latitude =
            firstAngle + (lastAngle - firstAngle) * float(g) / float(rings) + kPi / 2;
        const float longitude = 2 * kPi * float(i) / float(segments) - kPi / 2;
        v = {std::cos(longitude) * std::cos(latitude),
             std::sin(latitude),
             std::sin(longitude) * std::cos(latitude),
             colour,
             float(i) / float(segments),
             float(g) / float(rings)};
    });
}

// The colours are worked out once per ring before the buffer is locked, then shared by all
// vertices of the ring. Ring 0, the top of a cylinder, gets the colour at curve(0), the last ring
// that at curve(1).
void C3DModel::SetColourGradient(const float* from, const float* to, EaseFunction curve) {
    std::vector<std::uint32_t> ringColours(rings + 1);
    for (std::uint32_t k = 0; k <= rings; ++k) {
        const float c = curve(rings == 0 ? 0.0 : double(k) / double(rings));
        std::uint32_t packed = 0;
        const int shifts[4] = {16, 8, 0, 24};  // r, g, b, a
        for (int n = 0; n < 4; ++n) {
            // The added 0.5 makes the later truncation round to the nearest step: 0.5 becomes
            // 127.5 + 0.5 = 128. The clamp catches curves that overshoot 0 to 1.
            const float value = (from[n] + (to[n] - from[n]) * c) * 255.0f + 0.5f;
            packed |= std::uint32_t(std::clamp(std::trunc(value), 0.0f, 255.0f)) << shifts[n];
        }
        ringColours[k] = packed;
    }
    // `colour` can hold only one value, so it keeps the start of the gradient; a shape created
    // later begins in that single colour.
    colour = PackTruncated(from);
    EditVertices(
        [&](SModelVertex& v, std::uint32_t k, std::uint32_t) { v.diffuse = ringColours[k]; });
}

void C3DModel::SetAlphaGradient(std::int32_t from, std::int32_t to, EaseFunction curve) {
    EditVertices([&](SModelVertex& v, std::uint32_t k, std::uint32_t) {
        const float c = curve(rings == 0 ? 0.0 : double(k) / double(rings));
        // Only the offset is cut to a whole number, towards zero: from 200 to 100 at a third of
        // the way it is -33, giving 167. The vertex keeps its red, green and blue, and `colour` is
        // left as it was.
        const std::int32_t alpha =
            std::clamp(from + static_cast<std::int32_t>(c * float(to - from)), 0, 255);
        v.diffuse = (v.diffuse & 0x00FFFFFFu) | std::uint32_t(alpha) << 24;
    });
}

void C3DModel::FillColour(std::uint32_t argb) {
    colour = argb;
    EditVertices([&](SModelVertex& v, std::uint32_t, std::uint32_t) { v.diffuse = argb; });
}

// `alpha` must lie within 0 to 255, since the shift drops higher bits without clamping; Update
// clamps before calling.
void C3DModel::FillAlpha(std::uint32_t alpha) {
    colour = (colour & 0x00FFFFFFu) | alpha << 24;
    EditVertices([&](SModelVertex& v, std::uint32_t, std::uint32_t) {
        v.diffuse = (v.diffuse & 0x00FFFFFFu) | alpha << 24;
    });
}

void C3DModel::Draw(const Gather* gather) const {
    gpu::Device* device = Dev();
    if (device == nullptr || !buffers || !buffers->vertices || !buffers->indices) return;
    // The mesh format carries no normals, so the fixed-function lighting
    // would darken it: off for the draw.
    device_guard::LightingGuard lighting;
    device->SetIndices(buffers->indices.Get());
    device->SetStreamSource(0, buffers->vertices.Get(), 0, C3DModelBuffers::kStride);
    device->SetFVF(C3DModelBuffers::kFvf);
    // The states stay set as for a draw: later draws may rely on them.
    void* vertices = nullptr;
    // The lock only serves to inspect the vertices. If it fails, the alpha test is skipped, so the
    // mesh is not held back on that account.
    if (gpu::Failed(buffers->vertices->Lock(0, 0, &vertices, gpu::kLockReadOnly)))
        vertices = nullptr;
    // A mesh outside the scissor area, or faded to a diffuse alpha of 0
    // under states that leave such fragments unseen, is not sent.
    const bool shows =
        ScissorReach().MayShow(C3DModelBuffers::kFvf, vertices, buffers->vertexCount,
                               C3DModelBuffers::kStride) &&
        (vertices == nullptr ||
         !ZeroAlphaCull(device->state())
              .LeavesTargetAsIs(C3DModelBuffers::kFvf, vertices, buffers->vertexCount,
                                C3DModelBuffers::kStride, device->state().render[gpu::kRsZEnable]));
    if (vertices != nullptr) buffers->vertices->Unlock();
    if (!shows) return;
    const std::vector<std::uint8_t>& vertexBytes = buffers->vertices->bytes();
    const std::vector<std::uint8_t>& indexBytes = buffers->indices->bytes();
    // Only triangle lists can be gathered; other primitive types go on to the direct draw below.
    // The spans are cut to the bytes the counts cover, and never reach beyond what the buffers
    // hold.
    if (gather != nullptr && buffers->primitiveType == gpu::PrimitiveType::kTriangleList) {
        const std::span<const std::uint8_t> vertexSpan(vertexBytes);
        const std::span<const std::uint8_t> indexSpan(indexBytes);
        GatherMesh(
            gather->states, gather->world, gather->textureMatrix,
            vertexSpan.first(std::min<std::size_t>(
                vertexSpan.size(), std::size_t{buffers->vertexCount} * C3DModelBuffers::kStride)),
            indexSpan.first(
                std::min<std::size_t>(indexSpan.size(), std::size_t{buffers->indexCount} * 2)));
        return;
    }
    // Either buffer's contents version rises with each write, to a number
    // never used before: the larger one changes whenever either does.
    const gpu::ResidentSource source{
        buffers->residentId,
        std::max(buffers->vertices->contents_version(), buffers->indices->contents_version()),
        vertexBytes.data(),
        vertexBytes.size(),
        indexBytes.data(),
        indexBytes.size()};
    // Remembers the backend of the first draw for the release in the destructor, and takes a new
    // one only once the remembered one is gone.
    if (buffers->drawnOn.expired()) buffers->drawnOn = device->backend_handle();
    device->DrawIndexedResident(source, buffers->primitiveType, buffers->vertexCount,
                                buffers->indexCount / 3, /*start_index=*/0, gpu::kFmtIndex16,
                                C3DModelBuffers::kStride);
    // A draw from held data lets go of the stream and indices; they stay set
    // as after a draw from them.
    device->SetIndices(buffers->indices.Get());
    device->SetStreamSource(0, buffers->vertices.Get(), 0, C3DModelBuffers::kStride);
}

// `param` stays untouched as the starting state, while the members copied from it are the live
// values that Update changes and Draw reads.
CEffectModel::CEffectModel(double life_, const SEffectModelParam& param_, std::int32_t layer_)
    : CEffect(layer_, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/5),
      param(param_),
      life(life_),
      position(param_.position),
      scale(param_.scale),
      angle(param_.angle),
      topColour(param_.topColour),
      bottomColour(param_.bottomColour),
      uvRect(param_.uvRect),
      colourCurve(EaseLinear),
      alphaCurve(EaseLinear) {
    // Has to be set before the mesh is shaped, as the Create methods copy it into the vertices.
    mesh.colour = param_.topColour;
}

bool CEffectModel::Update(double) {
    // At the end of life no channel runs any more: `onLifeEnd` decides whether the effect goes on,
    // and without one it ends.
    if (life <= time) return onLifeEnd != nullptr ? onLifeEnd(this) : false;
    // Each channel gets its start value from `param` and not from the last result, so the outcome
    // depends on the time and does not build up from update to update.
    Run(positionChannel, position.data(), param.position.data(), time, life);
    Run(scaleChannel, scale.data(), param.scale.data(), time, life);
    Run(angleChannel, &angle, &param.angle, time, life);
    Run(uvRectChannel, uvRect.data(), param.uvRect.data(), time, life);

    if (topColourChannel.tween != TweenNone || bottomColourChannel.tween != TweenNone) {
        const std::array<float, 4> topFrom = Fractions(param.topColour);
        const std::array<float, 4> bottomFrom = Fractions(param.bottomColour);
        // The outputs begin at the current colours, so both ends are at hand for the gradient even
        // when only one of the channels has a tween.
        std::array<float, 4> top = Fractions(topColour), bottom = Fractions(bottomColour);
        Run(topColourChannel, top.data(), topFrom.data(), time, life);
        Run(bottomColourChannel, bottom.data(), bottomFrom.data(), time, life);
        const std::uint32_t newTop = PackTruncated(top.data());
        const std::uint32_t newBottom = PackTruncated(bottom.data());
        // Compares the packed values, so the vertices are locked and rewritten only when a colour
        // has moved by at least one step. Equal ends need no gradient and are filled flat.
        if (newTop != topColour || newBottom != bottomColour) {
            if (newTop == newBottom)
                mesh.FillColour(newTop);
            else
                mesh.SetColourGradient(top.data(), bottom.data(), colourCurve);
            topColour = newTop;
            bottomColour = newBottom;
        }
    }

    // Runs after the colours, so the alpha set here replaces the one they wrote. The tween yields
    // a factor on the starting alphas, which keeps their proportion: 200 and 100 at a factor of
    // 0.5 become 100 and 50.
    if (alphaChannel.tween != TweenNone) {
        const float one = 1.0f;
        float factor = 1.0f;
        Run(alphaChannel, &factor, &one, time, life);
        const auto topAlpha = static_cast<std::int32_t>(float(param.topColour >> 24) * factor);
        const auto bottomAlpha =
            static_cast<std::int32_t>(float(param.bottomColour >> 24) * factor);
        if (std::uint32_t(topAlpha) != topColour >> 24 ||
            std::uint32_t(bottomAlpha) != bottomColour >> 24) {
            if (topAlpha == bottomAlpha)
                mesh.FillAlpha(std::uint32_t(std::clamp(topAlpha, 0, 255)));
            else
                mesh.SetAlphaGradient(topAlpha, bottomAlpha, alphaCurve);
        }
        const auto byte = [](std::int32_t a) { return std::uint32_t(std::clamp(a, 0, 255)); };
        topColour = (topColour & 0x00FFFFFFu) | byte(topAlpha) << 24;
        bottomColour = (bottomColour & 0x00FFFFFFu) | byte(bottomAlpha) << 24;
    }
    return true;
}

bool CEffectModel::GathersMeshes() const {
    return true;
}

gpu::Matrix CEffectModel::WorldMatrix() const {
    const gpu::Vector3 up{0, 1, 0};
    const gpu::Vector3 along{axis[0], axis[1], axis[2]};
    gpu::Quaternion q;
    // With `lieAcrossAxis` the spin about the upright is combined with the turn that lays the
    // upright along `axis`; otherwise `axis` itself is what the mesh spins about. For axis (1, 0,
    // 0) and angle 0 the first lays a cylinder along x, the second leaves it standing.
    if (lieAcrossAxis != 0)
        q = gpu::QuaternionMultiply(gpu::QuaternionRotationAxis(up, angle),
                                    RotationBetween(up, gpu::Vec3Normalize(along)));
    else
        q = gpu::QuaternionRotationAxis(along, angle);
    if (faceCamera != 0) {
        // The reversed view direction is the same for each model, so the mesh turns to face
        // against the view, not towards the camera's position.
        const gpu::Vector3 toCamera = EffectCamera().viewDir * -1.0f;
        q = gpu::QuaternionMultiply(q, RotationBetween(up, gpu::Vec3Normalize(toCamera)));
    }
    // Scaling comes first, along the mesh's own axes, and the translation last, so that `position`
    // is neither scaled nor turned.
    return gpu::MatrixMultiply(gpu::MatrixMultiply(gpu::MatrixScaling(scale[0], scale[1], scale[2]),
                                                   gpu::MatrixRotationQuaternion(q)),
                               gpu::MatrixTranslation(position[0], position[1], position[2]));
}

bool CEffectModel::Draw() {
    gpu::Device* device = Dev();
    if (device == nullptr) return true;
    const gpu::Matrix world = WorldMatrix();
    device->SetTransform(gpu::kTsWorld, &world);
    // Keeps the application's copy in step with the device. The world matrix is not put back after
    // the draw, unlike the texture transform.
    d3d_app->world = world;

    gpu::Matrix savedTexture;
    // No guard covers these two settings, so they are saved by hand and put back at the end only
    // if reading them succeeded.
    const bool textureSaved = gpu::Succeeded(device->GetTransform(gpu::kTsTexture0, &savedTexture));
    std::uint32_t savedFlags = 0;
    const bool flagsSaved = gpu::Succeeded(
        device->GetTextureStageState(0, gpu::kTssTextureTransformFlags, &savedFlags));
    device->SetTextureStageState(0, gpu::kTssTextureTransformFlags, 2);
    // Two coordinates enter as (u, v, 1, 0): the third row moves them.
    gpu::Matrix textureMatrix = gpu::MatrixIdentity();
    // Maps the mesh's 0 to 1 coordinates onto `uvRect` (left, top, right, bottom): with left 0.25
    // and right 0.75, u = 1 becomes 0.5 + 0.25 = 0.75. Scrolling the rectangle thus needs no
    // change to the vertices.
    textureMatrix.m[0][0] = uvRect[2] - uvRect[0];
    textureMatrix.m[1][1] = uvRect[3] - uvRect[1];
    textureMatrix.m[2][0] = uvRect[0];
    textureMatrix.m[2][1] = uvRect[1];
    device->SetTransform(gpu::kTsTexture0, &textureMatrix);
    {
        gpu::BaseTexture* bound = texture ? texture->texture.Get() : nullptr;
        device_guard::TextureGuard textureGuard(bound);
        if (const gpu::Hresult hr = device->SetTexture(0, bound); gpu::Failed(hr))
            LogDeviceResult("D3D_SetTexture", hr);
        device_guard::CullModeGuard cull(cullCCW != 0 ? gpu::kCullCcw : gpu::kCullNone);
        device_guard::ZEnableGuard depth(zEnable);
        device_guard::AddressUGuard addressU{std::uint32_t(addressMode)};
        device_guard::AddressVGuard addressV{std::uint32_t(addressMode)};
        if (clipEnable != 0) {
            // Meshes waiting were drawn before this one.
            FlushGatheredMeshes();
            float savedPlane[4] = {};
            const bool planeSaved = gpu::Succeeded(device->GetClipPlane(0, savedPlane));
            // The clip plane is device state that the gathered record does not carry, so this
            // branch draws at once, while the plane is set.
            device->SetClipPlane(0, clipPlane.data());
            {
                device_guard::RenderStateGuard<gpu::kRsClipPlaneEnable> clip(1);
                mesh.Draw();
            }
            // The inner block has ended by now, so the clip enable is back at its old value before
            // the old plane returns.
            if (planeSaved) device->SetClipPlane(0, savedPlane);
        } else if (GatheringMeshes()) {
            // The record repeats the states the guards have just set, because those guards undo
            // them when this block ends.
            const C3DModel::Gather gather{
                {texture.Get(), zEnable, cullCCW != 0 ? gpu::kCullCcw : gpu::kCullNone,
                 std::uint32_t(addressMode), std::uint32_t(addressMode)},
                world,
                textureMatrix};
            mesh.Draw(&gather);
        } else {
            mesh.Draw();
        }
    }
    if (textureSaved) device->SetTransform(gpu::kTsTexture0, &savedTexture);
    if (flagsSaved) device->SetTextureStageState(0, gpu::kTssTextureTransformFlags, savedFlags);
    return true;
}
