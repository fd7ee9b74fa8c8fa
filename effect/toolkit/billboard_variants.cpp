// The billboard variants' geometry and updates, and the shattering of an
// effect model into triangles.
#include "effect/toolkit/billboard_variants.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/scissor_reach.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_log.h"
#include "graphics/device/model_geometry.h"

namespace {

constexpr std::int32_t kPremultipliedLayer = 6;
constexpr float kPi = std::numbers::pi_v<float>;

// Scales red, green and blue by alpha / 255 in integers, rounding down, and keeps alpha itself.
// For 0x80FF8000 alpha is 128, so red becomes 128, green 64 and blue 0, giving 0x80804000.
std::uint32_t Premultiplied(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    const auto scaled = [a](std::uint32_t c) { return c * a / 255; };
    return (a << 24) | (scaled((argb >> 16) & 0xFF) << 16) | (scaled((argb >> 8) & 0xFF) << 8) |
           scaled(argb & 0xFF);
}

// The geometry writers in this file pass their final diffuse colour through here, after any alpha
// has been combined. Doing it earlier would multiply the colour by an alpha that still changes.
std::uint32_t LayerColour(std::uint32_t argb, std::int32_t layer) {
    return layer == kPremultipliedLayer ? Premultiplied(argb) : argb;
}

// The scale of a picture padded into a larger texture.
std::array<float, 2> PaddedScale(const gpu::Ref<D3DTexture>& texture) {
    // A picture 300 texels wide in a texture 512 wide gives 0.586, which keeps the UVs off the
    // padding. No texture, or one with a zero dimension, falls through to a scale of 1 and avoids
    // the division.
    if (const D3DTexture* t = texture.Get();
        t != nullptr && t->texture_width != 0 && t->texture_height != 0)
        return {float(t->content_width) / float(t->texture_width),
                float(t->content_height) / float(t->texture_height)};
    return {1, 1};
}

float UnitFloat() {
    return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
}

gpu::Quaternion RotationBetween(const gpu::Vector3& a, const gpu::Vector3& b) {
    gpu::Vector3 axis;
    float angle = 0;
    AxisAngleBetween(&axis, &angle, a, b);
    return gpu::QuaternionRotationAxis(axis, angle);
}

// The frame of a triangle or a quad: turned by `angle` about `axis`, or
// about the local Y axis turned onto `axis` when `alongAxis` is set; then
// moved to `position`.
gpu::Matrix AxisFrame(float angle, bool alongAxis, const std::array<float, 3>& axis,
                      const std::array<float, 3>& position) {
    const gpu::Vector3 up{0, 1, 0};
    const gpu::Vector3 along = gpu::Vec3Normalize({axis[0], axis[1], axis[2]});
    gpu::Matrix rotation = gpu::MatrixIdentity();
    if (alongAxis) {
        gpu::Quaternion q = RotationBetween(up, along);
        // The spin about the local Y axis comes first and the turn of that axis onto `axis`
        // second. In the other order the spin would be about the world's Y axis instead of the
        // billboard's own.
        if (angle != 0) q = gpu::QuaternionMultiply(gpu::QuaternionRotationAxis(up, angle), q);
        rotation = gpu::MatrixRotationQuaternion(q);
    } else if (angle != 0) {
        rotation = gpu::MatrixRotationQuaternion(gpu::QuaternionRotationAxis(along, angle));
    }
    // Rotating before translating makes the corners turn about `position`; the reverse order would
    // swing them around the world origin.
    return gpu::MatrixMultiply(rotation,
                               gpu::MatrixTranslation(position[0], position[1], position[2]));
}

void DrawUp(gpu::PrimitiveType type, std::uint32_t count, const void* vertices,
            const CBillboard& billboard) {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) return;
    device->SetFVF(billboard.GetFVF());
    gpu::BaseTexture* bound = billboard.texture ? billboard.texture->texture.Get() : nullptr;
    // A failed texture bind is logged and the draw still goes ahead.
    if (const gpu::Hresult hr = device->SetTexture(0, bound); gpu::Failed(hr))
        LogDeviceResult("D3D_SetTexture", hr);
    // A list of one triangle has 3 vertices and a strip of two has 4. The fourth vertex a
    // CTriangle writes is therefore neither tested against the scissor nor drawn on this path.
    const std::uint32_t vertex_count =
        type == gpu::PrimitiveType::kTriangleList ? 3 * count : count + 2;
    if (ScissorReach().MayShow(billboard.GetFVF(), vertices, vertex_count, billboard.GetStride()))
        device->DrawPrimitiveUP(type, count, vertices, billboard.GetStride());
}

}  // namespace

// Projects the corners to screen space itself and builds them in a local array, so a rejected
// triangle leaves `destination` untouched. Otherwise `destination` must have room for four
// SBatchVertex, not three.
std::uint32_t CTriangle::WriteVertices(std::uint8_t* destination) {
    const SEffectCamera& camera = EffectCamera();
    const gpu::Matrix transform =
        gpu::MatrixMultiply(AxisFrame(angle, useAxisFrame != 0, axis, position), camera.viewProj);
    const std::array<float, 2> padded = PaddedScale(texture);
    const std::uint32_t alpha = colour >> 24;
    SBatchVertex out[4];
    for (int i = 0; i < 3; ++i) {
        const std::array<float, 3>& c = cornerOffsets[i];
        const gpu::Vector4 clip = gpu::Vec3Transform(gpu::Vector3{c[0], c[1], c[2]}, transform);
        // One corner with negative clip depth drops the whole triangle, as vertices that are
        // already projected can't be cut at the near plane later. The test also comes before the
        // division by clip.w.
        if (clip.z < 0) return 0;
        const float rhw = 1.0f / clip.w;
        // Of the billboard's own colour just the alpha counts here; red, green and blue come from
        // the corner. A corner alpha of 128 under a billboard alpha of 128 gives 128 * 128 / 255 =
        // 64.
        const std::uint32_t cornerAlpha = (cornerColours[i] >> 24) * alpha / 255;
        const std::uint32_t diffuse =
            LayerColour((cornerColours[i] & 0x00FFFFFFu) | cornerAlpha << 24, layer);
        // Maps the range -1 to 1 onto pixels, with y negated because screen rows grow downwards.
        // With an offset of 1 and a half width of 400, x = 0 lands on pixel 400 and x = -1 on
        // pixel 0.
        out[i] = {(clip.x * rhw + camera.xOffset) * camera.halfWidth,
                  (camera.yOffset - clip.y * rhw) * camera.halfHeight,
                  clip.z * rhw,
                  rhw,
                  diffuse,
                  camera.fogOn ? ApplyEffectFog(0, clip.w) : 0u,
                  (cornerUVs[i][0] + uvRect[0]) * padded[0],
                  (cornerUVs[i][1] + uvRect[1]) * padded[1]};
    }
    // The repeated corner fills the four-vertex size of a quad: a second triangle using both
    // copies has no area and shows nothing.
    out[3] = out[2];
    std::copy_n(reinterpret_cast<const std::uint8_t*>(out), sizeof out, destination);
    return 4;
}

bool CTriangle::DrawAlone() {
    SBatchVertex vertices[4];
    if (WriteVertices(reinterpret_cast<std::uint8_t*>(vertices)) == 0) return false;
    DrawUp(gpu::PrimitiveType::kTriangleList, 1, vertices, *this);
    return true;
}

// `axis_` must point to three floats; they are copied, so the caller's array need not outlive the
// call.
CPrimitive::CPrimitive(const SBillboardParam& param_, std::int32_t layer_,
                       std::uint8_t lieAcrossAxis_, const float* axis_, double life_)
    : CBillboard(life_, param_, layer_),
      axis{axis_[0], axis_[1], axis_[2]},
      lieAcrossAxis(lieAcrossAxis_) {}

// Leaves the vertices in world space, unlike the other two writers in this file, so the projection
// is left to the device. It writes four vertices in every case and has no rejection for points
// behind the camera.
std::uint32_t CPrimitive::WriteVertices(std::uint8_t* destination) {
    const SEffectCamera& camera = EffectCamera();
    gpu::Matrix world;
    if (faceEye != 0) {
        const gpu::Vector3 along = gpu::Vec3Normalize({axis[0], axis[1], axis[2]});
        gpu::Vector3 facing;
        // The facing comes from the shared view direction and the axis, not from the quad's own
        // place, so quads with the same axis are turned alike wherever they stand.
        OrthogonalVector(&facing, along, camera.viewDir * -1.0f);
        AlignFrameMatrix(&world, {0, 1, 0}, {0, 0, 1}, along, facing);
        world = gpu::MatrixMultiply(world,
                                    gpu::MatrixTranslation(position[0], position[1], position[2]));
    } else {
        world = AxisFrame(angle, lieAcrossAxis != 0, axis, position);
    }
    const float w = halfSize[0], h = halfSize[1], ax = anchor[0], ay = anchor[1];
    const std::array<float, 2> padded = PaddedScale(texture);
    const float u0 = uvRect[0] * padded[0], u1 = uvRect[2] * padded[0];
    const float v0 = uvRect[1] * padded[1], v1 = uvRect[3] * padded[1];
    // The anchor shifts the quad against `position` in units of half its size. At 0 the quad is
    // centred; with ay = 1 the top edge is at 2h and the bottom at 0, so it stands on its
    // position.
    const float corners[4][4] = {{-(1 + ax) * w, (1 + ay) * h, u0, v0},
                                 {(1 - ax) * w, (1 + ay) * h, u1, v0},
                                 {-(1 + ax) * w, -(1 - ay) * h, u0, v1},
                                 {(1 - ax) * w, -(1 - ay) * h, u1, v1}};
    const std::uint32_t diffuse = LayerColour(colour, layer);
    std::uint32_t specular = 0;
    // Fog is worked out once, at `position`, and shared by the four corners, so a long quad is
    // fogged evenly.
    if (camera.fogOn) {
        const gpu::Vector4 clip = gpu::Vec3Transform(
            gpu::Vector3{position[0], position[1], position[2]}, camera.viewProj);
        specular = ApplyEffectFog(0, clip.w);
    }
    SWorldVertex out[4];
    for (int i = 0; i < 4; ++i) {
        // Facing the eye, the quad's height runs along its axis. Otherwise
        // it lies across its axis (on the ground for the upright axis, the
        // texture's top towards +z) and its angle turns it about the axis.
        const gpu::Vector3 local = faceEye != 0 ? gpu::Vector3{corners[i][0], corners[i][1], 0}
                                                : gpu::Vector3{corners[i][0], 0, corners[i][1]};
        const gpu::Vector3 p = gpu::Vec3TransformCoord(local, world);
        out[i] = {p.x, p.y, p.z, diffuse, specular, corners[i][2], corners[i][3]};
    }
    std::copy_n(reinterpret_cast<const std::uint8_t*>(out), sizeof out, destination);
    return 4;
}

bool CPrimitive::DrawAlone() {
    SWorldVertex vertices[4];
    if (WriteVertices(reinterpret_cast<std::uint8_t*>(vertices)) == 0) return false;
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) return false;
    gpu::Matrix saved;
    // The vertices are already in world space, so whatever world matrix is set must be replaced by
    // identity for the draw. It is put back only if it could be read, which keeps an unfilled
    // matrix from reaching the device.
    const bool valid = gpu::Succeeded(device->GetTransform(gpu::kTsWorld, &saved));
    const gpu::Matrix identity = gpu::MatrixIdentity();
    device->SetTransform(gpu::kTsWorld, &identity);
    DrawUp(gpu::PrimitiveType::kTriangleStrip, 2, vertices, *this);
    if (valid) device->SetTransform(gpu::kTsWorld, &saved);
    return true;
}

std::uint32_t CPrimitive::GetFVF() const {
    return kFvf;
}

std::uint32_t CPrimitive::GetStride() const {
    return kStride;
}

std::uint32_t C2DPlane::WriteVertices(std::uint8_t* destination) {
    float cx = position[0], cy = position[1], z = position[2];
    if (projected != 0) {
        const SEffectCamera& camera = EffectCamera();
        const gpu::Vector4 clip = gpu::Vec3Transform(
            gpu::Vector3{position[0], position[1], position[2]}, camera.viewProj);
        // A centre behind the eye would come out mirrored after the division, so the plane is
        // dropped. A plane given in screen pixels skips this block and is not rejected.
        if (clip.w < 0) return 0;
        const float r = 1.0f / clip.w;
        cx = (clip.x * r + camera.xOffset) * camera.halfWidth;
        cy = (camera.yOffset - clip.y * r) * camera.halfHeight;
        z = clip.z * r;
    }
    const float hw = halfSize[0], hh = halfSize[1];
    // Same anchor rule as CPrimitive, but y grows downwards here, so the top is the negative side.
    // A half width of 50 with an anchor of 0.5 spans -75 to 25 around the position.
    const float left = -(1 + anchor[0]) * hw, right = (1 - anchor[0]) * hw;
    const float top = -(1 + anchor[1]) * hh, bottom = (1 - anchor[1]) * hh;
    const std::array<float, 2> padded = PaddedScale(texture);
    const float u0 = uvRect[0] * padded[0], u1 = uvRect[2] * padded[0];
    const float v0 = uvRect[1] * padded[1], v1 = uvRect[3] * padded[1];
    const std::uint32_t diffuse = LayerColour(colour, layer);
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    // Turns a corner offset about the centre before adding it. With y downwards a positive angle
    // turns clockwise: at a quarter turn the offset (1, 0) becomes (0, 1), which is below. Both
    // results are needed before either input is overwritten.
    const auto corner = [&](float dx, float dy, float u, float v) {
        if (angle != 0) {
            const float rx = cosA * dx - sinA * dy;
            const float ry = cosA * dy + sinA * dx;
            dx = rx, dy = ry;
        }
        return SBatchVertex{cx + dx, cy + dy, z, 1.0f, diffuse, 0, u, v};
    };
    const SBatchVertex quad[4] = {corner(left, top, u0, v0), corner(right, top, u1, v0),
                                  corner(left, bottom, u0, v1), corner(right, bottom, u1, v1)};
    std::copy_n(reinterpret_cast<const std::uint8_t*>(quad), sizeof quad, destination);
    return 4;
}

// After-images start out with the same life as their source. An interval of 0 switches them off,
// because Update tests for it before dividing.
CBBAfter::CBBAfter(double life_, const SBillboardParam& param_, std::int32_t layer_)
    : CBillboard(life_, param_, layer_), afterInterval(0.1f), afterLife(life_) {}

bool CBBAfter::Update(double dt) {
    if (!CBillboard::Update(dt)) return false;
    // Leaves a copy when this step crossed a multiple of the interval: from 0.19 to 0.21 with an
    // interval of 0.1 the quotient goes from 1 to 2. A long step across several multiples still
    // leaves one copy. Truncation maps both sides of zero to 0, so passing time 0 leaves none.
    if (afterInterval != 0 &&
        std::trunc((time - dt) / afterInterval) != std::trunc(time / afterInterval))
        return SpawnAfterImage();
    return true;
}

// `life` is swapped for a moment so that the copy constructor picks up `afterLife`. Copying
// through the base class drops the CBBAfter part, so an after-image leaves no images of its own.
bool CBBAfter::SpawnAfterImage() {
    const double ownLife = life;
    life = afterLife;
    auto* copy = new CBillboard(static_cast<const CBillboard&>(*this));
    life = ownLife;
    // These values came over from a billboard already in use and are reset so that the copy
    // registers and ages as a new one.
    copy->slot = -1;
    copy->flags = 0;
    copy->afterLifeMask = 0;
    copy->time = 0;
    copy->positionChannel.tween = TweenNone;
    // A refused copy still belongs to this method and is freed here. The result stays true because
    // Update passes it on, and false would report the source billboard itself as finished.
    if (CVertexMgr::Register(copy) == nullptr) delete copy;
    return true;
}

std::int32_t SpriteCells::CellIndex(double time) const {
    // Without a cycle there is nothing to step through.
    if (!(cycleTime > 0) || cellCount <= 0) return 0;
    const double p = curve(time / cycleTime);
    // With 4 cells the cycle is cut into 5 shares: p = 0.5 gives 2.5, hence cell 2, and p = 0.8
    // gives 4, capped to 3. The last cell so holds from 0.6 to 1.
    if (p <= 1.0) return std::min(static_cast<std::int32_t>(p * (cellCount + 1)), cellCount - 1);
    if (loopMode == 1) {
        // Later cycles use a factor of cellCount - 0.5, which keeps the index below the count
        // without a cap. With 4 cells p = 1.5 gives 0.5 * 3.5 = 1.75, hence cell 1.
        const auto index = static_cast<std::int32_t>(std::fmod(p, 1.0) * (cellCount - 0.5));
        return index < cellCount ? index : 0;
    }
    if (loopMode == 2) return cellCount - 1;
    return 0;
}

void SpriteCells::Apply(double time, std::array<float, 4>& uvRect) const {
    const std::int32_t cell = CellIndex(time) + firstCell;
    // A sheet without columns would divide by zero: one column.
    const std::int32_t perRow = columns > 0 ? columns : 1;
    // Cells are numbered along the rows. With 4 columns, cell 5 is column 1 of row 1; at a cell
    // size of 0.25 by 0.5 the full rectangle narrows to 0.25, 0.5, 0.5, 1.
    const float x0 = float(cell % perRow) * cellWidth, y0 = float(cell / perRow) * cellHeight;
    const float x1 = x0 + cellWidth, y1 = y0 + cellHeight;
    const float du = uvRect[2] - uvRect[0], dv = uvRect[3] - uvRect[1];
    uvRect = {uvRect[0] + du * x0, uvRect[1] + dv * y0, uvRect[0] + du * x1, uvRect[1] + dv * y1};
}

bool CBBSprite::Update(double dt) {
    // Apply narrows the rectangle in place, so it has to start from the full one on every update;
    // otherwise each frame would cut a cell out of the previous cell. The base update runs in
    // between, so its changes to the rectangle are narrowed too.
    uvRect = param.uvRect;
    if (!CBillboard::Update(dt)) return false;
    cells.Apply(time, uvRect);
    return true;
}

bool CPRSprite::Update(double dt) {
    // Needs the same order as CBBSprite: restore, base update, then narrow.
    uvRect = param.uvRect;
    if (!CPrimitive::Update(dt)) return false;
    cells.Apply(time, uvRect);
    return true;
}

void ShatterModel(CEffectModel* model, float startSpeed, const char* textureName,
                  std::int32_t layer, const gpu::Matrix* world, const gpu::Matrix* textureTransform,
                  double life) {
    // An empty model is left alone. A vertex count of 0 must stop here because the centroid is
    // divided by it.
    if (model == nullptr || !model->mesh.buffers) return;
    C3DModelBuffers& buffers = *model->mesh.buffers;
    if (!buffers.vertices || !buffers.indices || buffers.vertexCount == 0) return;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (gpu::Failed(buffers.vertices->Lock(0, 0, &vertexData, gpu::kLockReadOnly))) return;
    if (gpu::Failed(buffers.indices->Lock(0, 0, &indexData, gpu::kLockReadOnly))) {
        // The first lock has already succeeded, so this early exit has to release it.
        buffers.vertices->Unlock();
        return;
    }
    // The casts fix what the mesh must hold: vertices laid out as SModelVertex and 16-bit indices.
    const auto* source = static_cast<const SModelVertex*>(vertexData);
    const auto* indices = static_cast<const std::uint16_t*>(indexData);
    const std::uint32_t vertexCount = buffers.vertexCount;

    std::vector<gpu::Vector3> positions(vertexCount);
    std::vector<gpu::Vector2> uvs(vertexCount);
    gpu::Vector3 centroid{0, 0, 0};
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        positions[i] = {source[i].x, source[i].y, source[i].z};
        if (world != nullptr) positions[i] = gpu::Vec3TransformCoord(positions[i], *world);
        uvs[i] = {source[i].u, source[i].v};
        if (textureTransform != nullptr)
            uvs[i] = gpu::Vec2TransformCoord(uvs[i], *textureTransform);
        centroid = centroid + positions[i];
    }
    // This is the plain mean of the vertices, so regions with many vertices, or duplicated ones,
    // pull it towards them.
    centroid = centroid * (1.0f / float(vertexCount));

    // The bound t + 3 leaves out one or two stray indices at the end of the buffer.
    for (std::uint32_t t = 0; t + 3 <= buffers.indexCount; t += 3) {
        const std::uint16_t corner[3] = {indices[t], indices[t + 1], indices[t + 2]};
        // A loaded mesh may name vertices it does not have.
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue;
        // The triangle's own centre becomes its position and the corners are stored relative to
        // it, so the piece tumbles about its middle.
        const gpu::Vector3 centre =
            (positions[corner[0]] + positions[corner[1]] + positions[corner[2]]) * (1.0f / 3);
        SBillboardParam param;
        const float at[3] = {centre.x, centre.y, centre.z};
        const float size[2] = {1, 1};
        const float rect[4] = {0, 0, 1, 1};
        SBillboardParam::Set(param, 0, at, size, 0xFFFFFFFF, rect);
        // The factor runs from 0.7 to 1.3, so for a life of 2 the pieces last 1.4 to 2.6 seconds
        // and don't vanish together.
        const double pieceLife = life * (0.7 + 0.6 * UnitFloat());
        auto* triangle = new CTriangle(pieceLife, param, layer);
        triangle->useAxisFrame = 0;
        RandomDirection(triangle->axis.data());
        for (int k = 0; k < 3; ++k) {
            const gpu::Vector3 offset = positions[corner[k]] - centre;
            triangle->cornerOffsets[k] = {offset.x, offset.y, offset.z};
            triangle->cornerUVs[k] = {uvs[corner[k]].x, uvs[corner[k]].y};
            triangle->cornerColours[k] = source[corner[k]].diffuse;
        }
        // Ownership passes on with a successful registration; a refused piece is deleted and the
        // rest carry on. The channels are set afterwards, on accepted pieces.
        if (RegisterBillboardTexture(textureName, triangle) == nullptr) {
            delete triangle;
            continue;
        }
        const gpu::Vector3 away =
            gpu::Vec3Normalize(centre - centroid) * (startSpeed * (0.7f + 0.6f * UnitFloat()));
        triangle->positionChannel.tween = TweenVec3By;
        triangle->positionChannel.curve = EaseSqrt;
        triangle->positionChannel.argA = {away.x, away.y, away.z, 0};
        triangle->angleChannel.tween = TweenFloatBy;
        triangle->angleChannel.curve = EaseLinear;
        // The total turn lies between minus and plus half a revolution, so pieces spin in either
        // direction.
        triangle->angleChannel.argA[0] = -kPi + 2 * kPi * UnitFloat();
        triangle->alphaChannel.tween = TweenAlphaEnvelope;
        triangle->alphaChannel.curve = EaseLinear;
        triangle->alphaChannel.argA[0] = 0;
        triangle->alphaChannel.argB[0] = 0.7f;
    }
    // The locks last until here because the loop above still reads diffuse colours and indices
    // straight from the locked memory.
    buffers.indices->Unlock();
    buffers.vertices->Unlock();
}
