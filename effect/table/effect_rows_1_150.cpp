// The wired rows of effect numbers 1 to 150.
#include <algorithm>
#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_breath.h"
#include "effect/fire/fire_rain.h"
#include "effect/fire/fire_shots.h"
#include "effect/fire/fireball.h"
#include "effect/fire/ground_flames.h"
#include "effect/hits/combo_burst.h"
#include "effect/hits/glint_bursts.h"
#include "effect/hits/morning_shot.h"
#include "effect/hits/ring_hits.h"
#include "effect/ice_wind_stone/blizzard.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/ice_wind_stone/ice_needles.h"
#include "effect/ice_wind_stone/ice_spikes.h"
#include "effect/ice_wind_stone/stone_thrust.h"
#include "effect/ice_wind_stone/wind_effects.h"
#include "effect/marks/concentrate.h"
#include "effect/marks/magic_squares.h"
#include "effect/spells/vortex_orbs.h"
#include "effect/table/blessing_dash_rows.h"
#include "effect/table/crush_rows.h"
#include "effect/table/drain_rows.h"
#include "effect/table/effect_rows.h"
#include "effect/table/heal_poison_rows.h"
#include "effect/table/healing_rows.h"
#include "effect/table/ice_petal_rows.h"
#include "effect/table/knife_rows.h"
#include "effect/table/ring_thrust_rows.h"
#include "effect/table/shot_rows.h"
#include "effect/table/status_mark_rows.h"
#include "effect/table/storm_rows.h"
#include "effect/table/sword_hit_rows.h"
#include "effect/table/thrust_rows.h"
#include "effect/table/upper_hit_rows.h"
#include "effect/table/upper_rows.h"
#include "effect/table/weapon_fire_rows.h"
#include "effect/thunder_shots/arrow.h"
#include "effect/thunder_shots/beam_head.h"
#include "effect/thunder_shots/lightning_volt.h"
#include "effect/thunder_shots/planet_thunder.h"
#include "effect/thunder_shots/projectile.h"
#include "effect/thunder_shots/railgun.h"
#include "effect/thunder_shots/thunder_volt.h"
#include "effect/toolkit/ball_ring.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"
#include "graphics/device/d3d_application.h"

namespace {

using effect_rows::ArchedShotRow;
using effect_rows::ChantAuraRow;
using effect_rows::ChargedShotRow;
using effect_rows::HealingRow;
using effect_rows::ValueOf;
using effect_rows::WindSonicRow;
using effect_rows::WindSonicStrongRow;

// Two combo bursts, the second one sounding, a ring of motes round them and
// the hit sounds. A held row builds the three under the hold flag and
// clears it (does not restore it) before the sounds.
struct ComboMotes {
    // The first burst takes this pair of colours. Its last two arguments are fixed at 0 and 5 in
    // the row, so a variant can change its colours but nothing else about it.
    std::uint32_t colourA;
    std::uint32_t colourB;
    // Colours of the second burst, which stands at the same point and scale as the first. Rows 7
    // and 8 use the same low three bytes in both of these, while row 10 gives two different
    // colours.
    std::uint32_t secondColourA;
    std::uint32_t secondColourB;
    // Last constructor argument of the second burst: 2 in rows 7 and 8, and 5 in row 10, which
    // equals the value fixed for the first burst.
    std::int32_t secondLayer;
    // Handed to SpawnBallRing unchanged, top byte included.
    std::uint32_t moteColour;
    // True in row 10 alone. The other two variants neither set nor clear g_effectHold, so a value
    // set by the caller stays as it was.
    bool held;
};

// The whole colour set is a template argument, so each variant becomes a separate function with
// the plain signature the table stores. This needs ComboMotes to stay a structural type: public
// members of simple types, with no private or mutable ones.
template <ComboMotes kCombo>
CEffect* ComboMotesRow(const EffectRequest& r) {
    const float* p = r.position.data();
    if (kCombo.held) g_effectHold = 1;
    // Both bursts are created with their pointers dropped, so the row cannot adjust them later.
    // Everything they need has to go through the constructor.
    new efEffect::CCombo(p, r.scale, kCombo.colourA, kCombo.colourB, 0, 5);
    new efEffect::CCombo(p, r.scale, kCombo.secondColourA, kCombo.secondColourB, 1,
                         kCombo.secondLayer);
    SpawnBallRing(p, kCombo.moteColour, r.scale, 5, 0);
    if (kCombo.held) g_effectHold = 0;
    // The sounds come after the flag is cleared, so they are never requested while this row holds
    // it. Moving them up would change that for row 10.
    PlaySoundEffect("ef082", 100, 0);
    PlaySoundEffect("ef109", 100, 0);
    // Null does not mean failure here: the bursts, motes and sounds have been started, and the row
    // just has no single effect to hand back. The other rows that end in nullptr follow the same
    // pattern.
    return nullptr;
}

// Two blue magic squares turning against each other and three rings of
// motes 0.3 s apart.
CEffect* MagicSquareMotesRow(const EffectRequest& r) {
    const float* p = r.position.data();
    PlaySoundEffect("ef805", 100, 0);
    // The larger square, 1.3 times the scale, gets -1 where the smaller one gets 1, and that
    // opposite sign is what sets them turning against each other. At scale 10 the sizes are 13 and
    // 10.
    new efEffect::CMagicSquare(p, r.scale * 1.3f, 0x286464c8, -1, 1);
    new efEffect::CMagicSquare(p, r.scale, 0x506464c8, 1, 1);
    // The last argument is the delay in seconds: 0, 0.3 and 0.6. The first ring has its own colour
    // and the two later ones share another.
    SpawnBallRing(p, 0xc83232c8, r.scale, 5, 0);
    SpawnBallRing(p, 0xc86464c8, r.scale, 5, 0.3);
    SpawnBallRing(p, 0xc86464c8, r.scale, 5, 0.6);
    return nullptr;
}

// The glitter gets 1.5 times the scale and the ring burst gets the plain scale, so scale 10 gives
// 15 and 10. Both start from the same point, and the row asks for no sound.
CEffect* GlitterRingRow(const EffectRequest& r) {
    SpawnBallGlitter(r.position.data(), 0xc8c86432, r.scale * 1.5f);
    SpawnRingBurst(r.position.data(), 0xf0c85032, r.scale, 1, 1.4f, 0);
    return nullptr;
}

// Adapts a spawner that takes only a point and a scale to the row signature; the colour is not
// passed, and neither are the value, the angles or the start time.
CEffect* RedGlitterBurstRow(const EffectRequest& r) {
    SpawnRedGlitterBurst(r.position.data(), r.scale);
    return nullptr;
}

// Shares its ring colour with GlitterRingRow but passes 2 and 1 where that row passes 1 and 1.4,
// so a change to one ring does not carry over to the other.
CEffect* RedSparkRingRow(const EffectRequest& r) {
    SpawnRedSparkBurst(r.position.data(), r.scale);
    SpawnRingBurst(r.position.data(), 0xf0c85032, r.scale, 2, 1, 0);
    return nullptr;
}

// The size has a fixed part: scale 10 gives 10 * 1.1 + 7 = 18, and scale 0 still gives 7. What
// Create returns is not used, and the two sounds are requested whatever the outcome.
CEffect* ThunderBallRow(const EffectRequest& r) {
    CThunderBall::Create(r.position.data(), r.scale * 1.1f + 7, 0.7f, 1, 0.5);
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef098", 100, 0);
    return nullptr;
}

// Only the position comes from the request. Both sizes are constants, so changing the scale or
// value of effect 59 has no influence on the tornado.
CEffect* TornadoRow(const EffectRequest& r) {
    new efEffect::CTornado(r.position.data(), 10.8f, 36);
    return nullptr;
}

// Effects 97 and 126 use the plain form in two colours, and 143 uses the strong form in the colour
// of 97. The whole request is passed on, and the created flame goes back to the caller.
template <std::uint32_t kColour, bool kStrong>
CEffect* GroundFlameRow(const EffectRequest& r) {
    return CreateGroundFlame(r, kColour, kStrong);
}

// Serves both 96 and 142, so an edit here changes two effect numbers. The result is handed back
// rather than dropped.
CEffect* FireShootFlashRow(const EffectRequest& r) {
    return CreateFireShootFlash(r);
}

// Effects 110 to 113 differ only in this colour. Of the request's angles just the first is used,
// and the start time goes into the constructor, so the ball does not need adjusting after it is
// returned.
template <std::uint32_t kColour>
CEffect* FireBallRow(const EffectRequest& r) {
    return new efEffect::CFireBall(r.position.data(), r.angles[0], r.scale, kColour, ValueOf(r),
                                   r.startTime);
}

// A shine flash from `kFrom` to `kTo`, then a shot on an arc.
template <std::uint32_t kFrom, std::uint32_t kTo, std::uint32_t kColour, bool kFlames>
CEffect* ArcFireShootRow(const EffectRequest& r) {
    // The flash is twice the scale, so 20 for a scale of 10, and is left to itself. Only the shot
    // created next is returned, so whatever the caller does with the result does not reach the
    // flash.
    SpawnShineFlash(r.position.data(), kFrom, r.scale * 2, kTo, 0.5, 0);
    // The fixed true asks for the arc. kFlames is what separates effect 117 from 116, since their
    // three colours are the same.
    return CreateFireShoot(r, kColour, true, kFlames);
}

// The row passes its scale as the turns and its value as the size.
CEffect* RotateFireBallRow(const EffectRequest& r) {
    // Because of this swap a request for effect 118 cannot use the scale to make the ball bigger:
    // raising it adds turns, and the size has to be sent as the value.
    return new efEffect::CRotateFireBall(r.position.data(), r.scale, ValueOf(r), r.startTime);
}

// Takes the same arguments in the same order as FireBallRow but builds the breath variant, for
// effects 119 and 120.
template <std::uint32_t kColour>
CEffect* FireBreathBallRow(const EffectRequest& r) {
    return new efEffect::CFireBreath2(r.position.data(), r.angles[0], r.scale, kColour, ValueOf(r),
                                      r.startTime);
}

// Effects 121 to 125 are one burst in five colours. All other settings are read from the request
// by CreateFireBurst.
template <std::uint32_t kColour>
CEffect* FireBurstRow(const EffectRequest& r) {
    return CreateFireBurst(r, kColour);
}

// Hands back what SpawnEffect098 gives. The row for effect 382 in the 301 to 450 table makes the
// same call but returns null, so the two numbers are not interchangeable for a caller that uses
// the result.
CEffect* FireRainRow(const EffectRequest& r) {
    return SpawnEffect098(r);
}

// The value becomes a drift along x alone, with y and z at zero: a value of 2 gives (2, 0, 0), a
// negative one drifts the other way, and 0 gives no drift. The array lives only until the row
// returns.
CEffect* DriftingSmokeRow(const EffectRequest& r) {
    const float drift[3] = {ValueOf(r), 0, 0};
    SpawnSmokePuffs(r.position.data(), 0xa0f0f0f0, r.scale, drift, 0);
    return nullptr;
}

// The first size is three tenths of the scale but never under 1.3: scale 10 gives 3, while scale 4
// would give 1.2 and is raised to 1.3. The full scale is passed separately as well. Both arguments
// of std::max must be float, or the call will not compile.
CEffect* RisingBallExplosionRow(const EffectRequest& r) {
    new efEffect::CExplode(r.position.data(), std::max(1.3f, r.scale * 0.3f), 0, r.scale, 1,
                           0x8cc85032, 1, 0, 0.5);
    return nullptr;
}

// Two passes 0.1 s apart of ring puffs in the variant's colour, a white
// puff and concentration lines.
CEffect* VariantRingPuffsRow(const EffectRequest& r) {
    // Indexed by variant minus one, so the order of the colours is the numbering of the variants.
    // A new colour needs the array size and the upper bound of the test below changed together.
    static constexpr std::array<std::uint32_t, 6> kByVariant = {0x64c85050, 0x646464c8, 0x5064fa14,
                                                                0x64969632, 0x78643296, 0x64c86432};
    // The range test must come before the cast. Variant 1 reads index 0 and variant 6 reads index
    // 5, while variant 0 would turn into a huge unsigned index. Anything outside 1 to 6 falls back
    // to white.
    const std::uint32_t colour = r.variant >= 1 && r.variant <= 6
                                     ? kByVariant[static_cast<std::size_t>(r.variant - 1)]
                                     : 0x64ffffffu;
    // Only the position and the variant are read from the request; the sizes 40 and 80 below are
    // fixed, so the scale has no effect on this row.
    const float* p = r.position.data();
    for (int i = 0; i < 2; ++i) {
        // Gives 0 for the first pass and 0.1 for the second. With the inner offset of 0.08 the
        // four coloured puffs start at 0, 0.08, 0.1 and 0.18 seconds.
        const double late = 0.1 * i;
        for (const double delay : {late, late + 0.08})
            if (CBillboard* puff = SpawnBillboardPuff("circle_11", p, 0.4, 40, colour, 5))
                puff->time = -delay;
        // A negative time delays the puff, because its clock has to run up to zero first. The
        // spawner may give back null, so the pointer is tested before the time is written.
        if (CBillboard* puff = SpawnBillboardPuff("circle_04", p, 0.4, 80, 0x64ffffff, 5))
            puff->time = -late;
        // This pointer is not tested, since plain new throws instead of returning null. The lines
        // get the same delay as the white puff, which keeps each pass together.
        auto* lines = new efEffect::CConcentrate(p, 40, 0.2f, 0x786464c8, 5, 0.15, 0.005);
        lines->time = -late;
    }
    return nullptr;
}

// Builds the same x-only drift, in the same colour, as DriftingSmokeRow, but calls
// SpawnSmokeEffect and ends with 0.4 where that row passes 0.
CEffect* DriftingSmokeEffectRow(const EffectRequest& r) {
    const float drift[3] = {ValueOf(r), 0, 0};
    SpawnSmokeEffect(r.position.data(), 0xa0f0f0f0, r.scale, drift, 0.4);
    return nullptr;
}

// Ice, storm and orb rows.

CEffect* GlaciationRow(const EffectRequest& r) {
    // All three numbers are constants, so effect 49 ignores the request's scale. Effects 101 and
    // 338 are the ones that size their glaciation from it.
    new efEffect::CGlaciation(r.position.data(), 1, 0.6, 0);
    return nullptr;
}

// Used for both 99 and 145. The request is passed whole, so the row itself makes no distinction
// between the two numbers.
CEffect* IceNeedleRow(const EffectRequest& r) {
    return CreateIceNeedle(r);
}

CEffect* HeldBlizzardRow(const EffectRequest& r) {
    // The three sounds are requested before the blizzard is built and carry no delay, so the
    // request's start time does not shift them.
    for (const char* sound : {"ef077b", "ef117c", "ef121"}) PlaySoundEffect(sound, 100, 0);
    // Moves the centre by 1 along z and keeps x and y. The request is const, so the shifted point
    // needs its own array.
    const float at[3] = {r.position[0], r.position[1], r.position[2] - 1};
    return new efEffect::CBlizzard(at, r.scale, r.scale, false, false, ValueOf(r), r.startTime);
}

// The glaciation under the camera's look-at point.
CEffect* LookAtGlaciationRow(const EffectRequest& r) {
    // Without an application object there is no camera to ask, and the look-at point becomes the
    // origin instead of a null pointer being read.
    const gpu::Vector3 lookAt = d3d_app != nullptr ? d3d_app->at : gpu::Vector3{};
    // Mixes two sources: x and y follow the camera, with y lowered by 8, while z is the request's
    // less 1. A look-at of (5, 10) and a request z of 3 give (5, 2, 2). The request's own x and y
    // are not used.
    const float at[3] = {lookAt.x, lookAt.y - 8, r.position[2] - 1};
    // The size is 0.13 of the scale, so 20 gives 2.6. This glaciation is returned to the caller,
    // while GlaciationRow drops the pointer and returns null.
    return new efEffect::CGlaciation(at, r.scale * 0.13f, 1.3, 0);
}

CEffect* BlackHoleRow(const EffectRequest& r) {
    // Five sounds start together at once. As in HeldBlizzardRow, the start time goes only to the
    // effect itself.
    for (const char* sound : {"ef146b", "ef153", "ef931", "ef940", "ef077b"})
        PlaySoundEffect(sound, 100, 0);
    return new efEffect::CBlackHole(r.position.data(), r.scale, ValueOf(r), r.startTime);
}

// The variant is passed on unchecked, so SpawnEffect128 receives whatever number the request
// holds, zero and negatives included.
CEffect* OrbSphereRow(const EffectRequest& r) {
    SpawnEffect128(r.position.data(), r.variant, r.scale);
    return nullptr;
}

// Registered for both 146 and 147, with the same request handed through and the spawner's own
// result returned.
CEffect* NearGlaciationRow(const EffectRequest& r) {
    return SpawnEffect146(r);
}

// Effect 149 has no settings in the table; everything CreateIceSpecial works with comes from the
// request, and its result goes back to the caller.
CEffect* IcePillarRow(const EffectRequest& r) {
    return CreateIceSpecial(r);
}

// A strike at the point's ground level, a little towards the camera.
template <std::uint8_t kBlue>
CEffect* GroundThunderVoltRow(const EffectRequest& r) {
    // Height is fixed at 0.3 whatever the request says, so a target at (4, 12, 6) is struck at (4,
    // 0.3, 5). Effect 342 uses the request's point as it is.
    const float at[3] = {r.position[0], 0.3f, r.position[2] - 1};
    // kBlue is 0 for effect 102 and 1 for 127, the only difference between them. The volt gets the
    // full scale, unlike the two thirds used for effect 342.
    return new efEffect::CThunderVolt(at, r.scale, kBlue, ValueOf(r), r.startTime);
}

// The lightning fan; its volt is handed back unregistered.
CEffect* LightningFanRow(const EffectRequest& r) {
    return SpawnEffect103(r, 0);
}

// Returns the spawner's result, whereas the row of the same name in the 301 to 450 table makes
// this call and returns null. Both names are local to their own file, so they do not clash.
CEffect* RailgunRow(const EffectRequest& r) {
    return SpawnEffect104(r);
}

// The planet thunder over the camera's look-at point, handed back
// unregistered.
CEffect* PlanetThunderRow(const EffectRequest& r) {
    // Falls back to the origin when there is no application object, as LookAtGlaciationRow does.
    const gpu::Vector3 lookAt = d3d_app != nullptr ? d3d_app->at : gpu::Vector3{};
    // The look-at height is used as it stands, without the drop of 8 that the glaciation takes.
    // Only z comes from the request; the scale and the value are not passed on at all.
    const float at[3] = {lookAt.x, lookAt.y, r.position[2] - 1};
    return new efEffect::CPlanetThunderSpark(at, r.startTime);
}

// Smoke puffs, the smoke column, the fire bomb and the burning patch.
CEffect* SmokePuffsRow(const EffectRequest& r) {
    SpawnSmokePuffsDefault(r.position.data(), r.scale);
    return nullptr;
}

// The column needs no more than a point and a scale; the value and the start time of the request
// go unused for effect 3.
CEffect* SmokeColumnRow(const EffectRequest& r) {
    SpawnSmokeColumn(r.position.data(), r.scale);
    return nullptr;
}

// Gives the shared patch starter its two colours and two sound names. The starter's result is
// passed back unchanged.
CEffect* BlueFirePatchRow(const EffectRequest& r) {
    return effect_rows::StartFirePatch(r, 0xa06464c8, 0xc83232c8, "ef064", "ef228");
}

// Ring hits turned by the request's value.
template <void (*kSpawn)(const float*, float, float)>
CEffect* RingHitRow(const EffectRequest& r) {
    // The spawner is a template argument, so it must match the three-parameter signature exactly.
    // Effects 13 to 16 are the four spawners plugged in here.
    kSpawn(r.position.data(), r.scale, ValueOf(r));
    return nullptr;
}

// Cannot go through RingHitRow because this spawner takes no turn, only a point and a scale. The
// request's value is therefore ignored for effect 17.
CEffect* RedRingHitRow(const EffectRequest& r) {
    SpawnRedRingHit(r.position.data(), r.scale);
    return nullptr;
}

// Sends the variant through without a range test, ahead of the scale.
CEffect* ComboHitRow(const EffectRequest& r) {
    SpawnComboHit(r.position.data(), r.variant, r.scale);
    return nullptr;
}

// A projectile over the midpoint raised by the height, 1.5 x the scale,
// flying for the request's value in seconds.
template <std::int32_t kKind>
CEffect* ProjectileRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float* q = r.secondPoint.data();
    // The height is added after averaging, and to y alone. From (0, 0, 0) to (10, 4, 6) with a
    // height of 5 the middle is (5, 2 + 5, 3) = (5, 7, 3); with a height of 0 it lies on the
    // straight line.
    const float middle[3] = {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2 + r.height, (p[2] + q[2]) / 2};
    new efEffect::CProjectile(kKind, p, middle, q, r.scale * 1.5f, ValueOf(r));
    return nullptr;
}

// Both end points go in directly, and neither the request's height nor the factor of 1.5 from
// ProjectileRow is applied. The projectile is left running and null is returned.
CEffect* GlowingProjectileRow(const EffectRequest& r) {
    efEffect::CProjectile::CreateBetween(r.position.data(), r.secondPoint.data(), r.scale,
                                         ValueOf(r));
    return nullptr;
}

// The stone thrust of a fixed size along the bearing in the value.
CEffect* StoneThrustRow(const EffectRequest& r) {
    // With the size fixed at 15, the request's scale does nothing for effect 62.
    SpawnStoneThrustHit(r.position.data(), 15.0f, effect_rows::ValueOf(r));
    return nullptr;
}

// Entries run in ascending order, but 106, 108 and 109 have none, so a number is not a position:
// 105 sits at index 104, 107 at 105 and 110 at 106. Look rows up by the number stored in the
// entry. The array's length and type are deduced from the list, so each entry has to be an
// EffectRowEntry.
constexpr std::array kRows{
    EffectRowEntry{1, RisingBallExplosionRow},
    EffectRowEntry{2, SmokePuffsRow},
    EffectRowEntry{3, SmokeColumnRow},
    EffectRowEntry{4, effect_rows::SmokeCloudRow},
    EffectRowEntry{5, ComboHitRow},
    EffectRowEntry{6, VariantRingPuffsRow},
    EffectRowEntry{7, ComboMotesRow<ComboMotes{0x64c85050, 0x78c83232, 0x64000000, 0x78000000, 2,
                                               0xc8c83232, false}>},
    EffectRowEntry{8, ComboMotesRow<ComboMotes{0x643232c8, 0x783232c8, 0x32ffffff, 0x3cffffff, 2,
                                               0xc83232c8, false}>},
    EffectRowEntry{9, MagicSquareMotesRow},
    EffectRowEntry{10, ComboMotesRow<ComboMotes{0x64c85050, 0x78c83232, 0x64c86432, 0x78502814, 5,
                                                0xc8c86432, true}>},
    EffectRowEntry{11, GlitterRingRow},
    EffectRowEntry{12, RedGlitterBurstRow},
    EffectRowEntry{13, RingHitRow<SpawnBlueRingHit>},
    EffectRowEntry{14, RingHitRow<SpawnBlueDoubleRingHit>},
    EffectRowEntry{15, RingHitRow<SpawnFireRingHit>},
    EffectRowEntry{16, RingHitRow<SpawnFireDoubleRingHit>},
    EffectRowEntry{17, RedRingHitRow},
    EffectRowEntry{18, RedSparkRingRow},
    EffectRowEntry{19, ProjectileRow<efEffect::CProjectile::kPlain>},
    EffectRowEntry{20, effect_rows::HealingColumnRow<SpawnWeakBlueHealing>},
    EffectRowEntry{21, HealingRow<false, 10, 0xc86464c8, 4, false>},
    EffectRowEntry{22, HealingRow<false, 10, 0xc86464c8, 6, true>},
    EffectRowEntry{23, effect_rows::HealingColumnRow<SpawnAreaHealing>},
    EffectRowEntry{24, effect_rows::HealingColumnRow<SpawnWeakVioletHealing>},
    EffectRowEntry{25, effect_rows::RevivalRow<1.0f, 1>},
    EffectRowEntry{26, effect_rows::BloodSplashRow<3>},
    EffectRowEntry{27, effect_rows::WhiteCureRow},
    EffectRowEntry{28, effect_rows::FallingLightCureRow},
    EffectRowEntry{29, effect_rows::PointScaleRow<SpawnGreenPoisonCloud>},
    EffectRowEntry{30, effect_rows::PointScaleRow<SpawnPoisonCloudRing>},
    EffectRowEntry{31, effect_rows::GreenBubbleBurstRow},
    EffectRowEntry{32, effect_rows::PointScaleRow<SpawnHeavyPoisonCloud>},
    EffectRowEntry{33, effect_rows::PointScaleRow<SpawnHeavyPoisonCloud>},
    EffectRowEntry{34, effect_rows::VioletPoisonRow},
    EffectRowEntry{35, effect_rows::WindVortexRow},
    EffectRowEntry{36, ThunderBallRow},
    EffectRowEntry{37, effect_rows::FailItemRow<0xa0b4b4b4>},
    EffectRowEntry{38, effect_rows::DownerRow<0xc8969632>},
    EffectRowEntry{39, effect_rows::RedDownerRow},
    EffectRowEntry{40, effect_rows::OrangeDownerRow},
    EffectRowEntry{41, effect_rows::UpperSpawnerRow<SpawnOrangeUpper>},
    EffectRowEntry{42, effect_rows::UpperSpawnerRow<SpawnRedUpper>},
    EffectRowEntry{43, effect_rows::UpperRow<0xc8643296, 5>},
    EffectRowEntry{44, effect_rows::UpperRow<0xc83232c8, 5>},
    EffectRowEntry{45, effect_rows::UpperSpawnerRow<SpawnWhiteUpper>},
    EffectRowEntry{46, effect_rows::MolotovRow<SpawnMolotovMedium, 30>},
    EffectRowEntry{47, effect_rows::MolotovFireStormRow},
    EffectRowEntry{48, effect_rows::IceSpikeClusterRow},
    EffectRowEntry{49, GlaciationRow},
    EffectRowEntry{50, effect_rows::IceSpikeTowerRow},
    EffectRowEntry{51, effect_rows::BlueThunderGridRow},
    EffectRowEntry{52, effect_rows::SizedBlueThunderGridRow},
    EffectRowEntry{53, effect_rows::LoudThunderGridRow},
    EffectRowEntry{54, effect_rows::SizedLoudThunderGridRow},
    EffectRowEntry{55, effect_rows::BallGridRotateHitRow},
    EffectRowEntry{56, effect_rows::CrushFieldRow},
    EffectRowEntry{57, WindSonicRow},
    EffectRowEntry{58, WindSonicStrongRow},
    EffectRowEntry{59, TornadoRow},
    EffectRowEntry{60, BlueFirePatchRow},
    EffectRowEntry{61, effect_rows::SkillHitSmokeLargeRow},
    EffectRowEntry{62, StoneThrustRow},
    EffectRowEntry{63, effect_rows::BlueDashHitRow},
    EffectRowEntry{64, effect_rows::TripleDashStrikeRow},
    EffectRowEntry{65, effect_rows::KnifeRingBurstRow},
    EffectRowEntry{66, effect_rows::KnifeFlurry16Row},
    EffectRowEntry{67, effect_rows::RisingGodPowerRow},
    EffectRowEntry{68, GlowingProjectileRow},
    EffectRowEntry{69, ChargedShotRow<SpawnEffect069, -1>},
    EffectRowEntry{70, ChargedShotRow<SpawnEffect070, -1>},
    EffectRowEntry{71, ChargedShotRow<SpawnEffect071, -1>},
    EffectRowEntry{72, effect_rows::DrainRow<SpawnPurpleDrain, 1>},
    EffectRowEntry{73, ProjectileRow<efEffect::CProjectile::kImpact>},
    EffectRowEntry{74, ArchedShotRow<SpawnEffect074, 0>},
    EffectRowEntry{75, ArchedShotRow<SpawnEffect075, 0>},
    EffectRowEntry{76, ArchedShotRow<SpawnEffect076, 0>},
    EffectRowEntry{77, effect_rows::KindExplosionRow},
    EffectRowEntry{78, effect_rows::OrangeFireballRow},
    EffectRowEntry{79, effect_rows::BlueFireballRow},
    EffectRowEntry{80, effect_rows::HeartPopRow},
    EffectRowEntry{81, effect_rows::DelayedDrainRow<SpawnBlueDrainDelayed, 1>},
    EffectRowEntry{82, effect_rows::DelayedDrainRow<SpawnPurpleDrainDelayed, 1>},
    EffectRowEntry{83, effect_rows::RisingMotesRow<0xc8643296, 1>},
    EffectRowEntry{84, effect_rows::BlueRotateRingRow},
    EffectRowEntry{85, effect_rows::UpperRow<0xc8000000, 5>},
    EffectRowEntry{86, effect_rows::UpperRow<0xc8000000, 2>},
    EffectRowEntry{87, effect_rows::GlintBurstRow},
    EffectRowEntry{88, effect_rows::ThunderCrushGridRow},
    EffectRowEntry{89, effect_rows::HealingCureRow},
    EffectRowEntry{90, effect_rows::RedThrustRow},
    EffectRowEntry{91, HealingRow<false, 9, 0xc8c86496, 0, false>},
    EffectRowEntry{92, effect_rows::PoisonDrainRow},
    EffectRowEntry{93, effect_rows::SpiderWebsRow},
    EffectRowEntry{94, effect_rows::CurseSpiralRow},
    EffectRowEntry{95, effect_rows::MorningShotRow},
    EffectRowEntry{96, FireShootFlashRow},
    EffectRowEntry{97, GroundFlameRow<0xc8c85032, false>},
    EffectRowEntry{98, FireRainRow},
    EffectRowEntry{99, IceNeedleRow},
    EffectRowEntry{100, HeldBlizzardRow},
    EffectRowEntry{101, LookAtGlaciationRow},
    EffectRowEntry{102, GroundThunderVoltRow<0>},
    EffectRowEntry{103, LightningFanRow},
    EffectRowEntry{104, RailgunRow},
    EffectRowEntry{105, PlanetThunderRow},
    EffectRowEntry{107, BlackHoleRow},
    EffectRowEntry{110, FireBallRow<0xc8c85032>},
    EffectRowEntry{111, FireBallRow<0xc86464c8>},
    EffectRowEntry{112, FireBallRow<0xc8969632>},
    EffectRowEntry{113, FireBallRow<0xc8643296>},
    EffectRowEntry{114, ArcFireShootRow<0x6464c8, 0x3232c8, 0xc86464c8, false>},
    EffectRowEntry{115, ArcFireShootRow<0x969632, 0xc86432, 0xc8969632, false>},
    EffectRowEntry{116, ArcFireShootRow<0xc86496, 0x643296, 0xc8643296, false>},
    EffectRowEntry{117, ArcFireShootRow<0xc86496, 0x643296, 0xc8643296, true>},
    EffectRowEntry{118, RotateFireBallRow},
    EffectRowEntry{119, FireBreathBallRow<0xc8969632>},
    EffectRowEntry{120, FireBreathBallRow<0xc8643296>},
    EffectRowEntry{121, FireBurstRow<0xc832c832>},
    EffectRowEntry{122, FireBurstRow<0xc8c85032>},
    EffectRowEntry{123, FireBurstRow<0xc86464c8>},
    EffectRowEntry{124, FireBurstRow<0xc8969632>},
    EffectRowEntry{125, FireBurstRow<0xc8643296>},
    EffectRowEntry{126, GroundFlameRow<0xc8643296, false>},
    EffectRowEntry{127, GroundThunderVoltRow<1>},
    EffectRowEntry{128, OrbSphereRow},
    EffectRowEntry{129, ChantAuraRow},
    EffectRowEntry{130, effect_rows::RequestSpawnerRow<SpawnUpperWaveHit>},
    EffectRowEntry{131, effect_rows::UpperHitRow<1, 1>},
    EffectRowEntry{132, effect_rows::RequestSpawnerRow<SpawnSideWaveHit>},
    EffectRowEntry{133, effect_rows::UpperHitRow<0, 1>},
    EffectRowEntry{134, effect_rows::RequestSpawnerRow<SpawnStoneHit>},
    EffectRowEntry{135, effect_rows::RequestSpawnerRow<SpawnSideSmokeHit>},
    EffectRowEntry{136, effect_rows::ThunderSideHitRow},
    EffectRowEntry{137, effect_rows::SparkThrustRow},
    EffectRowEntry{138, effect_rows::IceThrustRow},
    EffectRowEntry{139, DriftingSmokeRow},
    EffectRowEntry{140, DriftingSmokeEffectRow},
    EffectRowEntry{141, effect_rows::RequestSpawnerRow<SpawnTwistColumn>},
    EffectRowEntry{142, FireShootFlashRow},
    EffectRowEntry{143, GroundFlameRow<0xc8c85032, true>},
    EffectRowEntry{144, effect_rows::SlashThrustFlareRow},
    EffectRowEntry{145, IceNeedleRow},
    EffectRowEntry{146, NearGlaciationRow},
    EffectRowEntry{147, NearGlaciationRow},
    EffectRowEntry{148, effect_rows::UpperSpawnerRow<SpawnWhiteUpper>},
    EffectRowEntry{149, IcePillarRow},
    EffectRowEntry{150, effect_rows::RequestSpawnerRow<SpawnUpperWaveHit>},
};

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run and
// callers need not copy it. The table itself is private to this file, which makes this function
// the way in.
std::span<const EffectRowEntry> EffectRows1To150() {
    return kRows;
}
