// The shared numeric helpers.
#include "core/numeric_helpers.h"

#include <bit>
#include <cmath>
#include <limits>

namespace vessik::core {

float float_step_away(float x) {
    if (std::isnan(x) || x == std::numeric_limits<float>::infinity()) return x;
    // Zero needs its own case: subtracting 1 from the pattern of either zero would give a NaN.
    if (x == 0.0f) return std::bit_cast<float>(std::uint32_t{1});
    // For example, 1.0f is 0x3f800000 and becomes 0x3f800001.
    const auto bits = std::bit_cast<std::uint32_t>(x);
    // A negative float's magnitude shrinks as its pattern goes down.
    return std::bit_cast<float>(x > 0.0f ? bits + 1 : bits - 1);
}

bool key_triggered(const std::array<std::uint8_t, 256>& keys,
                   const std::array<std::uint8_t, 256>& previous, unsigned key) {
    if (key >= keys.size()) return false;
    // A key held over both blocks does not trigger again until it has been up in one.
    return (keys[key] & 0x80) != 0 && (previous[key] & 0x80) == 0;
}

gpu::Vector3 vec3_transform_by(float yaw, float pitch, float distance) {
    gpu::Matrix m = gpu::MatrixIdentity();
    // The translation must come first, because rotating the origin would leave it in place. Yaw of
    // 90 degrees, pitch 0 and distance 2 give about (2, 0, 0).
    if (distance != 0.0f) m = gpu::MatrixTranslation(0.0f, 0.0f, distance);
    if (pitch != 0.0f) m = gpu::MatrixMultiply(m, gpu::MatrixRotationX(pitch));
    if (yaw != 0.0f) m = gpu::MatrixMultiply(m, gpu::MatrixRotationY(yaw));
    return gpu::Vec3TransformCoord({0.0f, 0.0f, 0.0f}, m);
}

}  // namespace vessik::core
