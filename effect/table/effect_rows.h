// The dispatcher's rows, one list per range of effect numbers: each list
// holds the numbers whose builds are wired, with the row that builds them.
// The dispatcher joins the lists into its table; a number on none of them
// builds the placeholder smoke.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "effect/engine/effect_dispatcher.h"

struct EffectRowEntry {
    std::int32_t id;
    EffectRow row;
};

std::span<const EffectRowEntry> EffectRows1To150();
std::span<const EffectRowEntry> EffectRows151To300();
std::span<const EffectRowEntry> EffectRows301To450();
std::span<const EffectRowEntry> EffectRows451To600();
std::span<const EffectRowEntry> EffectRows601To729();

namespace effect_rows {

// The request's value read as the float most numbers pass in it.
inline float ValueOf(const EffectRequest& request) {
    return std::bit_cast<float>(request.value);
}

// The whole part of that float as an int32; a value that is not a number
// or lies beyond the int32 range counts as 0, so that a count taken from it
// never overflows.
inline std::int32_t WholeValueOf(const EffectRequest& request) {
    const float whole = std::trunc(ValueOf(request));
    return std::isfinite(whole) && std::abs(whole) < 2147483648.0f
               ? static_cast<std::int32_t>(whole)
               : 0;
}

// The ball sparks and double ring in the colours of the kind in the value;
// `flash` (0 for none) is the size factor of a plain impact flash drawn
// first, `arcs` adds sparks fanning out, `ringFactor` sizes the ring.
struct KindRingParts {
    void (*palette)(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*);
    float flash;
    bool arcs;
    float ringFactor;
};
void KindRing(const EffectRequest& request, const KindRingParts& parts);

// A combo burst with its sound, built under the hold flag, which is cleared
// (not restored) afterwards; then "ef109".
void HeldCombo(const EffectRequest& request, std::uint32_t colourA, std::uint32_t colourB);

// Rows that two numbers share, one in each of two ranges.
CEffect* WindSonicRow(const EffectRequest& request);
CEffect* WindSonicStrongRow(const EffectRequest& request);
CEffect* ChantAuraRow(const EffectRequest& request);

}  // namespace effect_rows
