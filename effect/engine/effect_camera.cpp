// The effect camera record and the effect camera track.
#include "effect/engine/effect_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/device.h"
#include "platform/gpu/types.h"

namespace {

constexpr float kFloatE = 2.7182817f;  // e as a single-precision value

SEffectCamera g_camera;
CameraPath g_path;

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// Direct3D passes float render states as raw bits in an integer, so the bits are copied rather
// than converted: 0x3F800000 becomes 1.0.
float AsFloat(std::uint32_t bits) {
    float value;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads the fog states into the record; false at the first failed read.
bool ReadFog(const gpu::Device& device) {
    std::uint32_t value = 0;
    // The caller has already cleared `fogOn`, and it is set again only after the last read. An
    // early return therefore leaves fog off, even if the mode has been stored by then.
    if (device.GetRenderState(gpu::kRsFogEnable, &value) < 0 || value == 0) return false;
    if (device.GetRenderState(gpu::kRsRangeFogEnable, &value) < 0) return false;
    g_camera.fogModeState = value == 1 ? gpu::kRsFogVertexMode : gpu::kRsFogTableMode;
    if (device.GetRenderState(static_cast<std::uint32_t>(g_camera.fogModeState), &value) < 0)
        return false;
    g_camera.fogMode = static_cast<std::int32_t>(value);
    // Other modes leave the parameters of an earlier refresh in place, which does no harm because
    // ApplyEffectFog does not read them for those modes.
    if (g_camera.fogMode == 1 || g_camera.fogMode == 2) {
        if (device.GetRenderState(gpu::kRsFogDensity, &value) < 0) return false;
        g_camera.fogDensityOrStart = AsFloat(value);
    } else if (g_camera.fogMode == 3) {
        if (device.GetRenderState(gpu::kRsFogStart, &value) < 0) return false;
        g_camera.fogDensityOrStart = AsFloat(value);
        if (device.GetRenderState(gpu::kRsFogEnd, &value) < 0) return false;
        g_camera.fogEnd = AsFloat(value);
    }
    if (device.GetRenderState(gpu::kRsFogColor, &value) < 0) return false;
    g_camera.fogColour = value;
    g_camera.fogOn = true;
    return true;
}

// The device's transform, or the application's copy when it cannot be read.
gpu::Matrix Transform(std::uint32_t type, const gpu::Matrix& fallback) {
    gpu::Matrix m = fallback;
    if (gpu::Device* device = Device()) device->GetTransform(type, &m);
    return m;
}

}  // namespace

SEffectCamera& EffectCamera() {
    return g_camera;
}

// The order matters: fog is cleared before ReadFog, which sets it only on success, and the
// viewport sizes are stored before UpdateEffectCameraView, which needs `halfWidth` for the
// projection scale.
void UpdateEffectCamera() {
    if (d3d_app == nullptr) return;
    g_camera.fogOn = false;
    g_camera.fogMode = 0;
    gpu::Viewport viewport = d3d_app->viewport;
    if (gpu::Device* device = Device()) {
        ReadFog(*device);
        device->GetViewport(&viewport);
    }
    g_camera.halfWidth = static_cast<float>(viewport.width) * 0.5f;
    g_camera.halfHeight = static_cast<float>(viewport.height) * 0.5f;
    // Folding the viewport's corner into the offset saves the vertex writers an addition. Left 320
    // and width 640 give 320 / 320 + 1 = 2, so a projected x of -1 lands at (-1 + 2) * 320 = 320,
    // the left edge.
    g_camera.xOffset = static_cast<float>(viewport.x) / g_camera.halfWidth + 1;
    g_camera.yOffset = static_cast<float>(viewport.y) / g_camera.halfHeight + 1;
    UpdateEffectCameraView();
}

// Called alone it uses the `halfWidth` of the last full refresh, so UpdateEffectCamera must have
// run before.
void UpdateEffectCameraView() {
    if (d3d_app == nullptr) return;
    const gpu::Vector3 d = d3d_app->at - d3d_app->eye;
    g_camera.viewDistance = gpu::Vec3Length(d);
    g_camera.viewDir = gpu::Vec3Normalize(d);
    g_camera.yaw = std::atan2(d.x, d.z);
    // The test avoids dividing by zero when eye and target coincide. Looking down gives a positive
    // pitch: a straight downward view gives asin(1), a quarter turn.
    g_camera.pitch = g_camera.viewDistance > 0 ? std::asin(-d.y / g_camera.viewDistance) : 0;
    g_camera.roll = 0;
    // The cross product is not normalised, so it gets shorter as `up` nears the view direction.
    g_camera.viewRight = gpu::Vec3Cross(d3d_app->up, g_camera.viewDir);
    const gpu::Matrix p = Transform(gpu::kTsProjection, d3d_app->projection);
    const float width = g_camera.halfWidth * 2;
    // Counts on a perspective projection, whose p.m[2][3] is not 0. For a plain centred one with
    // p.m[2][3] = 1 this reduces to p.m[0][0] * halfWidth: 1.5 at width 1280 gives 960.
    g_camera.projScale = (p.m[0][0] + p.m[1][0] + p.m[2][0] / p.m[2][3] + p.m[3][0]) /
                         (p.m[0][3] + p.m[1][3] + 1 + p.m[3][3]) * width * 0.5f;
    g_camera.viewProj = gpu::MatrixMultiply(Transform(gpu::kTsView, d3d_app->view), p);
    g_camera.cameraValid = true;
}

// A factor of 1 means no fog and 0 full fog. In linear mode with start 10, end 50 and depth 20 it
// is 30 / 40 = 0.75, stored as 191.
std::uint32_t ApplyEffectFog(std::uint32_t colour, float depth) {
    float factor;
    switch (g_camera.fogMode) {
        case 1:
            factor = std::pow(kFloatE, -(depth * g_camera.fogDensityOrStart));
            break;
        case 2: {
            const float x = depth * g_camera.fogDensityOrStart;
            factor = std::pow(kFloatE, -(x * x));
            break;
        }
        case 3:
            factor = (g_camera.fogEnd - depth) / (g_camera.fogEnd - g_camera.fogDensityOrStart);
            break;
        default:
            return colour;
    }
    // A NaN factor (start = end at that depth) counts as no fog.
    factor = std::isnan(factor) ? 1.0f : std::clamp(factor, 0.0f, 1.0f);
    const auto top = static_cast<std::uint32_t>(factor * 255);
    return (colour & 0x00FFFFFFu) | top << 24;
}

void DestroyEffectCameraTexture() {
    // Detaching first stops the record's reference from releasing the texture again. The loop
    // reads the count once, before the first release, because the texture may be gone after the
    // last one. Other holders must not use it afterwards.
    D3DTexture* texture = g_camera.heldTexture.Detach();
    if (texture == nullptr) return;
    for (std::int32_t i = texture->references; i > 0; --i) texture->Release();
}

// Starting from a copy of the left operand keeps its `word`. EvaluateCameraTrack relies on this:
// with the lower key on the left, the result carries that key's word.
CameraKey CameraKey::operator+(const CameraKey& other) const {
    CameraKey sum = *this;
    for (int i = 0; i < 13; ++i) sum.values[i] += other.values[i];
    return sum;
}

CameraKey CameraKey::operator-(const CameraKey& other) const {
    CameraKey difference = *this;
    for (int i = 0; i < 13; ++i) difference.values[i] -= other.values[i];
    return difference;
}

CameraKey CameraKey::operator*(float factor) const {
    CameraKey product = *this;
    for (float& value : product.values) value *= factor;
    return product;
}

CameraPath& GetEffectCameraTrack() {
    return g_path;
}

void EvaluateCameraTrack(const CameraPath& track, CameraKey* out, double x) {
    const std::size_t n = track.keys.size();
    if (n == 0) return;
    // This comes before the test for the start, so a `total` of 0 gives the last key even at x =
    // 0. `total` serves here only as this switch and does not scale x.
    if (x >= 1.0 || track.total == 0.0) {
        *out = track.keys.back();
        return;
    }
    if (x <= 0.0 || n == 1) {
        *out = track.keys.front();
        return;
    }
    const auto between = [&](std::size_t i, float f) {
        *out = track.keys[i] + (track.keys[i + 1] - track.keys[i]) * f;
    };
    // Two keys ignore keyTimes and take x itself as the fraction.
    if (n == 2) {
        between(0, static_cast<float>(x));
        return;
    }
    // A times list shorter than the keys ends the search early.
    const std::size_t last = std::min(n, track.keyTimes.size());
    for (std::size_t i = 0; i + 1 < last; ++i) {
        const double lo = track.keyTimes[i], hi = track.keyTimes[i + 1];
        // The upper bound is excluded, so two equal times never match and hi - lo cannot be 0.
        // With times 0, 0.25 and 1, x = 0.5 falls in the second segment at 0.25 / 0.75, a third of
        // the way.
        if (lo <= x && x < hi) {
            between(i, static_cast<float>((x - lo) / (hi - lo)));
            return;
        }
    }
    *out = track.keys.back();
}

void AdvanceCameraPath(double dt) {
    if (g_path.duration == 0) return;
    g_path.elapsed += dt;
    double t = g_path.elapsed / g_path.duration;
    if (g_path.curve != nullptr) t = g_path.curve(t);
    EvaluateCameraTrack(g_path, &g_path.current, t);
    // The curve's value is tested, not the elapsed time, so a curve that reaches 1 early ends the
    // run early. Stopping after the evaluation leaves the final key in `current`.
    if (t >= 1.0) g_path.duration = 0;
}

void ApplyCameraPath() {
    // Does not ask whether the path is still running, so the camera stays at the last key until
    // the final holder lets go.
    if (g_path.useCount == 0 || g_path.keys.empty()) return;
    const CameraKey& key = g_path.current;
    // The leftmost matrix acts first: back along z by the distance, then pitch, yaw and the move
    // to the target. With zero angles, distance 10 and target (0, 1, 0), the eye is at (0, 1,
    // -10).
    const gpu::Matrix m = gpu::MatrixMultiply(
        gpu::MatrixMultiply(gpu::MatrixMultiply(gpu::MatrixTranslation(0, 0, -key.distance()),
                                                gpu::MatrixRotationX(key.pitch())),
                            gpu::MatrixRotationY(key.yaw())),
        gpu::MatrixTranslation(key.target()[0], key.target()[1], key.target()[2]));
    const gpu::Vector3 eye = gpu::Vec3TransformCoord({0, 0, 0}, m);
    D3D_SetView(eye, {key.target()[0], key.target()[1], key.target()[2]},
                {key.up()[0], key.up()[1], key.up()[2]});
    // Must follow D3D_SetView, because the refresh reads the application's camera.
    UpdateEffectCameraView();
}

// A stale run time or curve would carry into the next path that starts.
void ResetCameraPath() {
    // This clears `useCount` too, so holders that let go later find 0 and change nothing.
    g_path = CameraPath{};
}

void ReleaseCameraTrackHold() {
    if (g_path.useCount == 0) return;
    if (--g_path.useCount != 0) return;
    g_path.keys.clear();
    g_path.secondKeys.clear();
    g_path.keyTimes.clear();
    g_path.total = 0;
}
