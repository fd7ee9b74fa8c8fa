/*
 * Shows a number or a word at a point by spawning billboards that then animate on their own. The
 * constructor splits a value into decimal digits, and Update scales by camera distance, hands over
 * to the digit or the text layout according to `kind`, and reports itself finished at once. The
 * three curves at the top shape the motion of those billboards, and the text echoes are timed to
 * match them.
 */
#include "effect/toolkit/popup.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_camera.h"
#include "effect/toolkit/particle_recipe.h"

// A hop to 1 at x = 0.15 that lands on 0.5 at 0.3, a smaller one to 0.75 at 0.4, then rest at 0.5.
// The second half of the first hop is squeezed into 0.5..1 so that it lands at the resting height
// without a jump.
float CurvePopupBounce(double x) {
    if (x < 0.3) {
        const double y = x / 0.3;
        const auto a = static_cast<float>(std::fabs(std::sin(y * kFloatPi)));
        return y < 0.5 ? a : a * 0.5f + 0.5f;
    }
    if (x < 0.5)
        return static_cast<float>(std::fabs(std::sin((x - 0.3) / 0.2 * kFloatPi)) * 0.25 + 0.5);
    return 0.5f;
}

float CurvePopupGrow(double x) {
    return x < 0.3 ? static_cast<float>(x / 0.3) : 1.0f;
}

// Slow at first, then fast: x = 0.1 gives 0.25, and the end is reached at 0.2.
float CurvePopupStamp(double x) {
    if (x >= 0.2) return 1.0f;
    const double y = x / 0.2;
    return static_cast<float>(y * y);
}

namespace efEffect {

using namespace particle_recipe;

namespace {

constexpr std::int32_t kPopupLayer = 8;
constexpr double kDigitLife = 0.7;
constexpr double kTextLife = 1.2;
constexpr double kEchoLife = 0.5;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kEchoColour = 0x28FFFFFFu;
// Below this length of the view direction on the ground the camera looks
// straight down and the digits lie along x.
constexpr float kFlatView = 1e-6f;

// The angle (radians) of the screen-right direction in the ground plane.
float RightAngle(const gpu::Vector3& view) {
    const float ground = std::sqrt(view.x * view.x + view.z * view.z);
    // Written as a negation so that a NaN length also takes this exit.
    if (!(ground >= kFlatView)) return 0;
    // The clamp keeps a quotient rounded just past 1 from making acos return NaN.
    const float a = std::acos(std::clamp(view.x / ground, -1.0f, 1.0f)) * 57.2957763671875f;
    float phi = a - 90;
    // acos cannot tell +z from -z, so the lower half is mirrored. Looking along +z gives 0
    // degrees, right being +x; looking along -z gives 180, right being -x.
    if (view.z < 0) phi = 180 - phi;
    return static_cast<float>(phi * 0.01745329238474369);
}

}  // namespace

CPopup::CPopup(const float* position_, std::int32_t kind_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      kind(kind_) {
    std::copy_n(position_, 3, position.begin());
    digits.fill(-1);
}

// The sign is dropped: -25 shows as 25. Negating in unsigned arithmetic also handles the smallest
// 32-bit value, whose negation would overflow as signed.
CPopup::CPopup(const float* position_, std::int32_t value, std::int32_t kind_,
               std::uint8_t critical_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      magnitude(value < 0 ? 0u - static_cast<std::uint32_t>(value)
                          : static_cast<std::uint32_t>(value)),
      kind(kind_),
      row(kind_),
      critical(critical_) {
    std::copy_n(position_, 3, position.begin());
    digits.fill(-1);
    // The loop below stores nothing for zero, so its single digit is set here.
    if (magnitude == 0) {
        digits[0] = 0;
        digitCount = 1;
        return;
    }
    // Lowest digit first: 305 is stored as 5, 0, 3. Digits beyond kMaxDigits, the highest ones,
    // are left out.
    while (magnitude != 0 && digitCount < kMaxDigits) {
        digits[std::size_t(digitCount++)] = static_cast<std::int32_t>(magnitude % 10);
        magnitude /= 10;
    }
}

bool CPopup::Update(double) {
    float s = critical != 0 ? 1.5f : 1.0f;
    const float d = EffectCamera().viewDistance;
    // Beyond a distance of 40 the scale grows in proportion, offsetting the perspective: at 80 it
    // is doubled.
    if (d > 40) s = s * d / 40;
    if (kind >= 0 && kind <= 4)
        LayOutDigits(s);
    else if (kind == kMissText || kind == kLevelUpText)
        LayOutText(s, d);
    return false;
}

void CPopup::LayOutDigits(float s) {
    const float theta = RightAngle(EffectCamera().viewDir);
    const float across[2] = {std::cos(theta), std::sin(theta)};
    const float w = s * 0.84f * 0.93f;
    const float h = s * 1.05f * 0.93f;
    const std::int32_t n = digitCount;
    // `nextDigit` is a member, so a digit is laid out once even if this runs again; a refused
    // glyph is passed over too.
    for (std::int32_t i = nextDigit; i < n; ++i, ++nextDigit) {
        const std::int32_t digit = digits[std::size_t(i)];
        // Cells are 32 by 40 in a 320 by 192 sheet, read one unit inside their edges. Row 4 would
        // end at 199, past the sheet, so it stops at 1.
        const float v1 = row == 4 ? 1.0f : float(40 * row + 39) / 192;
        const std::array<float, 4> uv = {float(32 * digit + 1) / 320, float(40 * row + 1) / 192,
                                         float(32 * digit + 31) / 320, v1};
        // Centres the number with the lowest digit on the right: three digits lie at +1.12 s, 0
        // and -1.12 s.
        const float o = float(n - 1) * 0.56f * s - float(i) * 1.12f * s;
        float at[3] = {position[0] + o * across[0], position[1], position[2] + o * across[1]};
        if (critical != 0) at[1] = position[1] + s * 1.5f * 0.5f;
        const float grown = critical != 0 ? 3.0f : 1.0f;
        SBillboardParam param = Start(at, grown * w, grown * h, 0, kWhite);
        param.uvRect = uv;
        CBillboard* glyph = NewBillboard("bt_number", kDigitLife, param, kPopupLayer);
        if (glyph == nullptr) continue;
        if (critical != 0) {
            SetChannel(glyph->sizeChannel, TweenVec2To, CurvePopupStamp, {w, h});
            Envelope(*glyph, 0.2f, 0.75f);
        } else {
            SetChannel(glyph->positionChannel, TweenVec3By, EaseSqrt, {0, 1.5f * s, 0});
            Envelope(*glyph, 0, 0.75f);
        }
    }
}

void CPopup::LayOutText(float s, float d) {
    const char* texture = kind == kMissText ? "bt_miss" : "B_lvup";
    const float r = 3 * s;
    const float t = d <= 40 ? 3.5f : 2.625f * d / 40;
    if (CBillboard* text = NewBillboard(
            texture, kTextLife, Start(position.data(), t / 2, t / 4, 0, kWhite), kPopupLayer)) {
        SetChannel(text->positionChannel, TweenVec3By, CurvePopupBounce, {0, r, 0});
        SetChannel(text->sizeChannel, TweenVec2To, CurvePopupGrow, {t, t / 2});
        Envelope(*text, 0, 0.8f);
    }
    const int echoes = kind == kMissText ? 1 : 2;
    // Half of `r` is where CurvePopupBounce comes to rest, so the echoes spread from the settled
    // text.
    const float rest[3] = {position[0], position[1] + r / 2, position[2]};
    for (int j = 0; j < echoes; ++j) {
        CBillboard* echo =
            NewBillboard(texture, kEchoLife, Start(rest, t, t / 2, 0, kEchoColour), kPopupLayer);
        if (echo == nullptr) continue;
        // 0.36 is 0.3 of kTextLife, the moment the text first lands and reaches full size. Change
        // it together with that life and the 0.3 in both curves.
        echo->time = -0.36 - 0.1 * j;
        SetChannel(echo->sizeChannel, TweenVec2To, EaseSqrt, {2 * t, t});
        Envelope(*echo, 0, 0.5f);
    }
}

}  // namespace efEffect
