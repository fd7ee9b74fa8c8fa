// The numbers that pop up over a unit in battle (a value in one of five
// colour rows, rising, or stamped for a critical hit) and the "bt_miss" and
// "B_lvup" text pop-ups. A CPopup lives for one update: it lays out its
// billboards on layer 8 without depth test and ends; the billboards then run
// by themselves in their manager.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

// The pop-ups' channel curves (argument: the billboard's age in seconds for
// the bounce, its life fraction for the others).
// Up to 1 by 0.15, back to 0.5 by 0.3, a hop to 0.75 at 0.4, then 0.5.
float CurvePopupBounce(double x);
// x / 0.3 below 0.3, then 1.
float CurvePopupGrow(double x);
// (x / 0.2)^2 below 0.2, then 1.
float CurvePopupStamp(double x);

namespace efEffect {

class CPopup final : public CEffect {
public:
    // Kinds: 0 to 4 a number in that colour row, these two the texts; any
    // other kind shows nothing.
    static constexpr std::int32_t kMissText = 10;
    static constexpr std::int32_t kLevelUpText = 11;
    static constexpr int kMaxDigits = 10;

    // A text pop-up; layer 16, registered at once.
    CPopup(const float* position, std::int32_t kind);
    // A number: the digits of |value| (the sign is not shown), at most ten.
    CPopup(const float* position, std::int32_t value, std::int32_t kind, std::uint8_t critical);

    // Lays everything out and ends (false) in its first update.
    bool Update(double dt) override;

    std::array<float, 3> position;
    // Unsigned, so that the magnitude of the lowest int32 (2^31) fits; the
    // digit split consumes it.
    std::uint32_t magnitude = 0;
    std::int32_t kind;
    std::array<std::int32_t, kMaxDigits> digits;  // least significant first; -1 empty
    std::int32_t digitCount = 0;
    std::int32_t nextDigit = 0;
    std::int32_t row = 0;  // texture row of the digits
    std::uint8_t critical = 0;

private:
    void LayOutDigits(float s);
    void LayOutText(float s, float distance);
};

}  // namespace efEffect
