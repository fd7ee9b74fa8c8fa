/*
 * Starts fire storms, rising or directed power effects and thunder grids from an effect request.
 * Some rows use fixed sizes, while the sized grid rows read the value as a cell radius, the scale
 * as a size and the height as a shape switch, through GridRadius and DiamondSwitch. The rows share
 * no state. One fire storm row hands its effect to the caller and the others return null.
 */
#include "effect/table/storm_rows.h"

#include <cmath>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/fire/fire_storm.h"
#include "effect/table/effect_rows.h"
#include "effect/thunder_shots/thunder_grids.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

namespace effect_rows {

namespace {

using namespace particle_recipe;

// The request's value truncated to a cell radius; NaN and values beyond
// the int range give 0 (nothing) rather than an undefined conversion.
std::int32_t GridRadius(const EffectRequest& r) {
    const float value = std::trunc(ValueOf(r));
    // NaN fails both comparisons and so returns 0. The limit of one million lies well inside the
    // integer range, so the cast cannot overflow, but a value such as 2000000 also gives 0.
    // Ordinary values lose their fraction: 3.7 gives 3.
    if (!(value > -1e6f && value < 1e6f)) return 0;
    return static_cast<std::int32_t>(value);
}

std::uint8_t DiamondSwitch(const EffectRequest& r) {
    // The height acts purely as a switch here, so a negative one turns the diamond on just as a
    // positive one does.
    return r.height != 0 ? 1 : 0;
}

CEffect* GodPowerAlongBearing(const EffectRequest& r, std::int32_t count) {
    // The first angle is read in radians: 0 aims along +z and pi / 2 along +x, always level with
    // the ground.
    const float bearing[3] = {std::sin(r.angles[0]), 0, std::cos(r.angles[0])};
    new efEffect::CGodPower(r.position.data(), bearing, count, r.scale);
    return nullptr;
}

}  // namespace

CEffect* MolotovFireStormRow(const EffectRequest& r) {
    SpawnMolotovMedium(r.position.data(), 3.0f);
    new efEffect::CFireStorm(r.position.data(), 1.6f, /*blue=*/0);
    return nullptr;
}

CEffect* ScaledFireStormRow(const EffectRequest& r) {
    // Dividing by 7 makes a scale of 7 a storm of size 1; a scale of 11.2 gives the 1.6 used by
    // the molotov row.
    new efEffect::CFireStorm(r.position.data(), r.scale / 7, /*blue=*/0);
    return nullptr;
}

CEffect* HandedFireStormRow(const EffectRequest& r) {
    // This row passes the spawned storm on to the caller, while FireStormRow makes the same call
    // and drops the result.
    return efEffect::SpawnFireStorm(r);
}

CEffect* FireStormRow(const EffectRequest& r) {
    efEffect::SpawnFireStorm(r);
    return nullptr;
}

CEffect* RisingGodPowerRow(const EffectRequest& r) {
    const float s = r.scale;
    auto* glow =
        Register("ball_03", new CPrimitive(Start(r.position.data(), 0.6f * s, 0, 0xff6464c8),
                                           /*layer=*/5, /*lieAcrossAxis=*/0, kUpAxis, 1.0));
    // Register may give null, and Envelope takes the glow by reference, so the test must come
    // first. The power effect below starts either way.
    if (glow != nullptr) Envelope(*glow, 0.8f, 0.9f);
    // The direction is straight up with a count of 6, where the bearing row uses the yaw and a
    // count of 2.
    new efEffect::CGodPower(r.position.data(), kUpAxis, 6, s);
    return nullptr;
}

CEffect* BearingGodPowerRow(const EffectRequest& r) {
    return GodPowerAlongBearing(r, 2);
}

CEffect* ThunderCrushGridRow(const EffectRequest& r) {
    SpawnThunderCrushGrid(r.position.data());
    return nullptr;
}

CEffect* ThunderGrid2Row(const EffectRequest& r) {
    SpawnThunderGrid(r.position.data(), 2, 1.6f, /*blue=*/1, /*diamond=*/1, 0.5f, 5.0f, 0, 0.0);
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef931", 100, 0);
    return nullptr;
}

CEffect* ThunderGrid4Row(const EffectRequest& r) {
    // The grid call matches ThunderGrid2Row except for 4 in place of 2, so a change to the shared
    // look belongs in both rows.
    SpawnThunderGrid(r.position.data(), 4, 1.6f, /*blue=*/1, /*diamond=*/1, 0.5f, 5.0f, 0, 0.0);
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef931", 100, 0);
    PlaySoundEffect("ef930b", 95, 0);
    PlaySoundEffect("ef803", 100, 0);
    return nullptr;
}

CEffect* BlueThunderGridRow(const EffectRequest& r) {
    SpawnBlueThunderGrid(r.position.data(), 3, 1.6f, /*diamond=*/1);
    return nullptr;
}

CEffect* SizedBlueThunderGridRow(const EffectRequest& r) {
    // A value of 3.7, a scale of 1.6 and a nonzero height make the same call as
    // BlueThunderGridRow.
    SpawnBlueThunderGrid(r.position.data(), GridRadius(r), r.scale, DiamondSwitch(r));
    return nullptr;
}

CEffect* LoudThunderGridRow(const EffectRequest& r) {
    SpawnBlueThunderGridLoud(r.position.data(), 3, 2.0f, /*diamond=*/1);
    return nullptr;
}

CEffect* SizedLoudThunderGridRow(const EffectRequest& r) {
    // The request is read as in the row for the quieter sized grid; a value of 3, a scale of 2 and
    // a nonzero height match LoudThunderGridRow.
    SpawnBlueThunderGridLoud(r.position.data(), GridRadius(r), r.scale, DiamondSwitch(r));
    return nullptr;
}

}  // namespace effect_rows
