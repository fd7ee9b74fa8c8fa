// Starting effects by number: the request record, the dispatcher that builds
// what a number (1 to 729) stands for, and its two short entry points. Rows
// are wired number by number as their effect classes exist; a number without
// a wired row builds the placeholder smoke. Main thread only.
#pragma once

#include <array>
#include <cstdint>

class CEffect;

inline constexpr std::int32_t kLastEffectId = 729;

// One request; the caller owns it and the dispatcher only reads it.
struct EffectRequest {
    std::int32_t id = 0;
    double startTime = 0;  // seconds; below 0 a start delay
    std::array<float, 3> position{};
    std::array<float, 3> secondPoint{};  // far end of beams and throws; zero when none
    std::array<float, 3> angles{};       // radians; most numbers read only the yaw
    float scale = 0;                     // 1.0 the normal size
    std::int32_t variant = 0;            // colour set or sub-kind
    // A float's bits for most numbers that read it, an int32 for the pop-up
    // numbers 702 to 708.
    std::uint32_t value = 0;
    float height = 0;  // arc height, or a switch, factor or kind by number
};

// What one number builds; returns the effect handed back, else null.
using EffectRow = CEffect* (*)(const EffectRequest& request);

// The wired row of `id`, null when the number builds the placeholder (no
// row yet, outside 1 to 729, or 106, 108, 109).
EffectRow FindEffectRow(std::int32_t id);

// Builds the effect of `request.id`. Effects handed back belong to the list
// when registered (a holder that keeps one sets its kept bit and tests it
// with effects_alive) or to the caller when not; everything else belongs
// to the list.
CEffect* CreateEffectById(const EffectRequest& request);

// The request of StartEffect: start time 0, the position, the second point
// (zero when null), angles 0, the scale, variant, value and height 0.
EffectRequest MakeEffectRequest(std::int32_t id, const float* position, float scale,
                                const float* secondPoint);
CEffect* StartEffect(std::int32_t id, const float* position, float scale,
                     const float* secondPoint = nullptr);
// StartEffect at scale 1.0 with no second point.
CEffect* StartEffectAt(std::int32_t id, const float* position);
// StartEffect under the name the screen interface's presentations use beside
// StartEffectAt: the effect at `scale`, with an optional second point.
CEffect* StartEffectScaled(std::int32_t id, const float* position, float scale,
                           const float* secondPoint = nullptr);
