// The wired rows of effect numbers 601 to 729.
#include <array>
#include <cmath>
#include <cstdint>

#include "core/random_engine.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_hits.h"
#include "effect/fire/fire_rain.h"
#include "effect/fire/fire_spiral.h"
#include "effect/fire/fireball.h"
#include "effect/healing/point_cure.h"
#include "effect/hits/charm_skill.h"
#include "effect/hits/element_strikes.h"
#include "effect/hits/glint_bursts.h"
#include "effect/ice_wind_stone/blizzard.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/ice_wind_stone/ice_spikes.h"
#include "effect/marks/capture_circle.h"
#include "effect/marks/chant_aura.h"
#include "effect/marks/enchant.h"
#include "effect/marks/trap_markers.h"
#include "effect/spells/vortex_orbs.h"
#include "effect/table/blessing_dash_rows.h"
#include "effect/table/effect_rows.h"
#include "effect/table/floor_marker_rows.h"
#include "effect/table/galaxy_aura_rows.h"
#include "effect/table/heal_poison_rows.h"
#include "effect/table/healing_rows.h"
#include "effect/table/heavy_blow_rows.h"
#include "effect/table/ice_petal_rows.h"
#include "effect/table/knife_rows.h"
#include "effect/table/laser_strike_rows.h"
#include "effect/table/shot_rows.h"
#include "effect/table/status_mark_rows.h"
#include "effect/table/sword_hit_rows.h"
#include "effect/table/sword_skill_rows.h"
#include "effect/table/thrust_rows.h"
#include "effect/table/upper_hit_rows.h"
#include "effect/table/upper_rows.h"
#include "effect/table/weapon_fire_rows.h"
#include "effect/thunder_shots/arrow.h"
#include "effect/thunder_shots/thunder_volt.h"
#include "effect/toolkit/cut_in.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/spray_spawners.h"

namespace {

using effect_rows::ArchedShotRow;
using effect_rows::HealingRow;
using effect_rows::ValueOf;
using vessik::core::kUnitFloatRange;
using vessik::core::random_uniform_float;

// The request's value goes in as the third argument, after position and scale. The null return
// leaves the caller nothing to keep.
CEffect* CrossSlashRow(const EffectRequest& r) {
    SpawnCrossSlashHit(r.position.data(), r.scale, ValueOf(r));
    return nullptr;
}

// The plain cross slash with arc sparks on top. The sparks get 1.2 times the scale, so a request
// of scale 10 gives a slash of 10 and sparks of 12.
CEffect* CrossSlashArcsRow(const EffectRequest& r) {
    SpawnCrossSlashHit(r.position.data(), r.scale, ValueOf(r));
    SpawnArcHitSparks(r.position.data(), 0xf0c85032, r.scale * 1.2f, 12, 0.5f, 0.8, 0.2);
    return nullptr;
}

// Hit sparks between two shine flashes and a ring burst, in one hue: the
// light build has one ring and longer sparks, the heavy one fanning sparks
// and two rings.
struct HueHit {
    // Five packed colours, one for each kind of spawn. The four hues below fill the top byte of
    // the sparks and the ring, and of the arcs where they are used; both shine colours leave it at
    // zero.
    std::uint32_t sparks, shine, shineEnd, arcs, ring;
};

// The hue is a template argument, so each one becomes a function of its own with the plain
// signature the table stores. That needs hues with static storage, which is why they are constants
// at namespace scope. The arcs colour is not read here.
template <const HueHit& Hue>
CEffect* LightHueHitRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // The sparks are sized 1.4 times the scale, against 1 in the heavy build.
    SpawnHitSparks(p, Hue.sparks, 0.15f, r.scale * 1.4f, 0.6, 0);
    // The two flashes differ only in size: at scale 10 they get 15 and 20, with the same colours
    // and times.
    SpawnShineFlash(p, Hue.shine, r.scale * 1.5f, Hue.shineEnd, 0.2, 0);
    SpawnShineFlash(p, Hue.shine, r.scale * 2, Hue.shineEnd, 0.2, 0);
    SpawnRingBurst(p, Hue.ring, r.scale, 1, 1, 0);
    return nullptr;
}

// Reads all five colours, so a hue passed here needs its arcs filled in. A light hue would compile
// too, but its arcs colour is 0.
template <const HueHit& Hue>
CEffect* HeavyHueHitRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnHitSparks(p, Hue.sparks, 0.1f, r.scale, 1, 0);
    SpawnShineFlash(p, Hue.shine, r.scale * 1.5f, Hue.shineEnd, 0.2, 0);
    SpawnShineFlash(p, Hue.shine, r.scale * 2, Hue.shineEnd, 0.2, 0);
    // The arc sparks take the place of the light build's longer sparks, again at 1.2 times the
    // scale.
    SpawnArcHitSparks(p, Hue.arcs, r.scale * 1.2f, 12, 1, 0.8, 0);
    // The fourth argument is the ring count, 2 here and 1 in the light build.
    SpawnRingBurst(p, Hue.ring, r.scale, 2, 1, 0);
    return nullptr;
}

// Arcs stay 0 in the two light hues, since the light row spawns no arc sparks.
constexpr HueHit kBlueLight{0xc83232c8, 0x6464c8, 0x3232c8, 0, 0xf06464c8};
constexpr HueHit kBlueHeavy{0xc86464c8, 0x6464c8, 0x3232c8, 0xf03232c8, 0xf06464c8};
// The green pair follows the same plan as the blue one: ring and shine share their low three
// bytes, and so do the heavy build's arcs and shine end.
constexpr HueHit kGreenLight{0xc832c832, 0x64fa14, 0x32c832, 0, 0xf064fa14};
constexpr HueHit kGreenHeavy{0xc864fa14, 0x64fa14, 0x32c832, 0xf032c832, 0xf064fa14};

// The variant comes last here, after scale and value, so the request and not the table picks the
// look.
CEffect* ElementSprayLightRow(const EffectRequest& r) {
    SpawnElementSprayLight(r.position.data(), r.scale, ValueOf(r), r.variant);
    return nullptr;
}

// Hands on whatever the spawner returns instead of null, so the caller receives the aura. The
// variant goes in before the scale, unlike in the spray row above.
CEffect* ChantAuraColourRow(const EffectRequest& r) {
    return SpawnEffect662(r.position.data(), r.variant, r.scale, double(ValueOf(r)));
}

// Two enchant sparks and six spray balls around a ring of the scale.
CEffect* EnchantSparksRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float v = ValueOf(r);
    // Both sparks share place, scale and value and differ only in colour.
    SpawnEffect687(p, 0x64c86432, r.scale, v);
    SpawnEffect687(p, 0x64969632, r.scale, v);
    for (int i = 0; i < 6; ++i) {
        // The angle is drawn anew for each ball, so the six lie on the ring at random and may
        // bunch up or overlap; they are not spaced evenly.
        const float theta = random_uniform_float(kUnitFloatRange) * 6.2831853f;
        // The ring lies flat: only x and z move, and y stays at the request's height. With scale 4
        // and an angle of a quarter turn the ball sits 4 along z from the centre.
        const float at[3] = {p[0] + r.scale * std::cos(theta), p[1],
                             p[2] + r.scale * std::sin(theta)};
        // Balls 0, 2 and 4 take the first colour and 1, 3 and 5 the second. Their low three bytes
        // match the two enchant sparks above, so change the pairs together. The balls get half the
        // request's value.
        SpawnSprayBall(at, v * 0.5f, i % 2 == 0 ? 0x5ac86432 : 0x3c969632, 0, 5, 1);
    }
    return nullptr;
}

// Ice, storm and orb rows.

template <std::int32_t kExtraSound>
CEffect* IciclesRow(const EffectRequest& r) {
    // The flag is fixed by the table, not by the request: number 667 passes 0 and number 668
    // passes 1.
    SpawnEffect667(r.position.data(), r.scale, kExtraSound);
    return nullptr;
}

// Icicles at random points of a disc, then a glaciation over them.
CEffect* IcicleFieldRow(const EffectRequest& r) {
    const float s = r.scale;
    // Each of the 24 icicles draws two random numbers, first the angle and then the radius.
    for (int i = 0; i < 24; ++i) {
        const float theta =
            vessik::core::random_uniform_float(vessik::core::kUnitFloatRange) * 2 * 3.14159265f;
        // The square root spreads the points evenly over the disc's area; without it they would
        // crowd the centre. A draw of 0.25 gives half the full radius, 9 s, and a quarter of the
        // disc does lie inside that circle.
        const float radius =
            18 * s * std::sqrt(vessik::core::random_uniform_float(vessik::core::kUnitFloatRange));
        const float at[3] = {r.position[0] + radius * std::cos(theta), r.position[1],
                             r.position[2] + radius * std::sin(theta)};
        // Each icicle call gets twice the request's scale and the same zero flag as number 667.
        SpawnEffect667(at, s * 2, 0);
    }
    // The glaciation is centred on the request's position at 1.3 times its scale, while the
    // icicles reach out to 18 times the scale.
    new efEffect::CGlaciation(r.position.data(), s * 1.3f, 1.3, 1);
    return nullptr;
}

// Uses only position and scale; value and variant have no effect on this number.
CEffect* VortexRow(const EffectRequest& r) {
    SpawnEffect678(r.position.data(), r.scale);
    return nullptr;
}

// The spawner is a template argument, so the three blizzard numbers share this body and still give
// the table plain function pointers. A spawner must take exactly a position and a scale and return
// nothing.
template <void (*kSpawn)(const float*, float)>
CEffect* StormRow(const EffectRequest& r) {
    kSpawn(r.position.data(), r.scale);
    return nullptr;
}

// Position and scale are all that the request contributes.
CEffect* IceRocksRow(const EffectRequest& r) {
    SpawnEffect686(r.position.data(), r.scale);
    return nullptr;
}

// The variant goes in before the scale, as in the chant aura row. Both are numbers, so a swap
// would compile and go wrong without an error.
CEffect* OrbRingRow(const EffectRequest& r) {
    SpawnEffect688(r.position.data(), r.variant, r.scale);
    return nullptr;
}

// Two registered storms without rings or sounds.
CEffect* QuietBlizzardRow(const EffectRequest& r) {
    // The storms differ only in their third argument: 12 times the scale for the first and 1.3
    // times that, 15.6 times the scale, for the second. At scale 2 these are 24 and 31.2, beside a
    // second argument of 16 for both.
    for (int k = 0; k < 2; ++k)
        new efEffect::CBlizzard(r.position.data(), r.scale * 8,
                                (0.3f * float(k) + 1) * r.scale * 12, true, true, 3, 0);
    return nullptr;
}

// Sixteen thunder volts on a disc of radius 5 s from a fixed random state,
// so the pattern is the same on every call; the caller's random state is
// put back afterwards.
CEffect* ThunderVoltFieldRow(const EffectRequest& r) {
    using vessik::core::global_random_state;
    // This must be a copy and not a reference, because the next line overwrites the state it was
    // taken from.
    const vessik::core::xorshift128_t saved = global_random_state();
    // The pattern depends on the order of the draws as well as on this state: angle, radius and
    // lag for each volt in turn. Adding, dropping or moving a draw in the loop changes the places
    // and lags of the volts after it.
    global_random_state() = {0xfad6a65a, 0x63f57762, 0x9e769a2e, 0x74c68950};
    // The request's value is the delay in seconds before the whole field.
    const double delay = ValueOf(r);
    for (int i = 0; i < 16; ++i) {
        const float theta = particle_recipe::U() * particle_recipe::kTwoPi;
        // The square root gives an even spread over the disc, as in the icicle field.
        const float radius = 5 * r.scale * std::sqrt(particle_recipe::U());
        const float at[3] = {r.position[0] + radius * std::cos(theta), r.position[1],
                             r.position[2] + radius * std::sin(theta)};
        // The volts get two thirds of the scale and the shared delay; the lag of each one is not
        // known to the constructor.
        auto* volt = new efEffect::CThunderVolt(at, r.scale * 2 / 3, 0, delay, 0);
        const double lag = 1.2 * RandomUnit();
        // Set after construction, so that a time below zero holds this volt back by its own lag.
        // The sounds know nothing of the volt and need the sum: a delay of 1 s and a lag of 0.6 s
        // put them at 1.6 s.
        volt->time = -lag;
        PlaySoundEffect("ef933", 100, delay + lag);
        PlaySoundEffect("ef931", 100, delay + lag);
    }
    // Played once for the whole field, at the delay alone without any volt's lag.
    PlaySoundEffect("ef930", 100, delay);
    // Must come after the last draw and on every way out. A return added above it would leave the
    // caller drawing from the fixed state.
    global_random_state() = saved;
    return nullptr;
}

// Twenty explosion sheets scattered ever wider and later, then three
// explosions at the point.
CEffect* ExplosionClusterRow(const EffectRequest& r) {
    // The index drives both distance and start, so the cluster grows outwards from the point.
    for (int i = 0; i < 20; ++i) {
        float d[3];
        RandomDirection(d);
        // Sheet 0 sits exactly on the point, since its factor is 0; sheet 19 is moved by 0.76
        // times the scale along its random direction.
        const float k = 0.04f * static_cast<float>(i) * r.scale;
        const float at[3] = {r.position[0] + k * d[0], r.position[1] + k * d[1],
                             r.position[2] + k * d[2]};
        // Sizes fall between 0.2 and 0.4 times the scale, drawn for each sheet apart from its
        // distance.
        const float size = (0.2f + 0.2f * random_uniform_float(kUnitFloatRange)) * r.scale;
        // The last argument is a start time below zero, which makes the sheet wait: 0 for the
        // first sheet and 0.114 s for the last.
        SpawnExplosionSprites(at, 0, 0.7, size, -0.006 * i);
    }
    // Three explosions with the same arguments lie on top of each other at the request's position.
    for (int i = 0; i < 3; ++i)
        new efEffect::CExplode(r.position.data(), r.scale * 0.3f, 0, r.scale, 1, 0x8cc85032, 1, 0,
                               0.7);
    // The three sounds start together with no delay, whatever the sheets' waits.
    for (const char* name : {"ef073", "ef060", "ef061"}) PlaySoundEffect(name, 100, 0);
    return nullptr;
}

// The lettered cut-in with its second picture in the height, mirrored when
// the yaw is negative; it joins the held group. The hold flag is cleared
// afterwards, not restored.
CEffect* HeldCutInRow(const EffectRequest& r) {
    // The request's position is not used: this cut-in is given the origin.
    const float at[3] = {0, 0, 0};
    const float scales[2] = {r.scale, r.scale};
    // The cast drops the fraction before the sign is tested, so a yaw of -0.5 becomes 0 and is not
    // mirrored, while -1 is.
    const std::uint8_t mirror = static_cast<std::int32_t>(r.angles[0]) < 0 ? 1 : 0;
    // The flag has to be up before the constructor runs, because that is when the cut-in joins the
    // held group.
    g_effectHold = 1;
    // Value and height are floating-point fields used as picture numbers here; the casts cut off
    // any fraction, so 3.9 picks 3.
    new efEffect::CCutIn(static_cast<std::int32_t>(ValueOf(r)), 0,
                         static_cast<std::int32_t>(r.height), 1, at, scales, mirror, /*sound=*/0);
    g_effectHold = 0;
    return nullptr;
}

// Passes the position object itself, where the neighbouring rows pass a pointer to its first
// float.
CEffect* SpecialFireRow(const EffectRequest& r) {
    new efEffect::CSpecialFire(r.position, r.scale, ValueOf(r));
    return nullptr;
}

// Hit sparks 0.1 s late, then a smoke swirl, two ice shard bursts or bolt
// sparks.
CEffect* SparksAndSmokeSwirlRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // The same spark call opens this row and the next two, at 0.7 times the scale; only the colour
    // differs.
    SpawnHitSparks(p, 0xc8c83232, 0.1f, 0.7f * r.scale, 1.0, 0.1);
    SpawnSmokeSwirl(p, 0xc8dc4669, r.scale, 0, 1.5f * r.scale, 0.1);
    return nullptr;
}

CEffect* SparksAndIceShardsRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnHitSparks(p, 0xc85a5ae6, 0.1f, 0.7f * r.scale, 1.0, 0.1);
    // The two bursts differ only in the last argument, 0 for the first and 0.1 for the second.
    for (int i = 0; i < 2; ++i) SpawnIceShards(p, r.scale, 0.1 * i);
    return nullptr;
}

CEffect* SparksAndBoltsRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnHitSparks(p, 0xc8ffd700, 0.1f, 0.7f * r.scale, 1.0, 0.1);
    // The bolt sparks take the full scale, beside hit sparks of 0.7 times it.
    SpawnBoltSparks(p, r.scale, 0.1, 0.1);
    return nullptr;
}

// Nothing but position and scale is read from the request.
CEffect* HeavyWeaponHitRow(const EffectRequest& r) {
    SpawnHeavyWeaponHit(r.position.data(), r.scale);
    return nullptr;
}

// The spawned cut-in: pictures by the value (as a float) and the height,
// the scale both ways, mirrored by the yaw's sign, with the voices.
CEffect* VoicedSpawnedCutInRow(const EffectRequest& r) {
    // The yaw is cut to a whole number here too, so one between -1 and 0 loses its sign. Unlike
    // the held row, this one passes the scale once and leaves the hold flag alone.
    SpawnCutIn(static_cast<std::int32_t>(ValueOf(r)), static_cast<std::int32_t>(r.height), r.scale,
               static_cast<std::int32_t>(r.angles[0]), /*voices=*/true);
    return nullptr;
}

// The floor markers go back to the caller, unregistered, for it to keep.
CEffect* TwinkleRow(const EffectRequest& r) {
    // Made through the class's own Create function, while the two rows of markers built with new
    // call their constructors directly.
    return efEffect::CTwinkle::Create(r.position.data(), r.scale);
}

// Returning null, as most rows above do, would lose the only pointer this row has to the marker.
CEffect* CircleTrapRow(const EffectRequest& r) {
    return new efEffect::CCircleTrap(r.position.data(), r.scale);
}

// The barrier comes filled: sixty bubbles aged 0 to 17.7 s, of which only the
// youngest still live.
CEffect* MagicBarrierRow(const EffectRequest& r) {
    // The barrier has to exist before the loop, because each bubble is spawned into it by
    // reference.
    auto* barrier = new efEffect::CMagicBarrier(r.position.data(), r.scale, 0xc8c85032);
    // The second argument is the bubble's age, 0.3 s more at each step: bubble 0 is new and bubble
    // 10 is already 3 s old. So the barrier does not start out empty and fill up in view.
    for (int i = 0; i < 60; ++i) SpawnBarrierBubble(*barrier, 0.3 * i);
    return barrier;
}

// Goes back to the caller like the trap above, so whoever runs this number must take the result.
CEffect* EncountRow(const EffectRequest& r) {
    return new efEffect::CEncount(r.position.data(), r.scale);
}

// One entry for each number from 601 to 729, in rising order without gaps, 129 in all; the array's
// length follows from the list. Template arguments set what the request cannot: in the element
// strikes the second one runs from 1 to 3 within each group of three numbers. Some numbers share a
// function outright, such as 702 with 704 and 703 with 707. Moving an entry's function to another
// number changes what that number shows.
constexpr std::array kRows{
    EffectRowEntry{601, effect_rows::GatheringFirePillarRow},
    EffectRowEntry{602, effect_rows::UprightGlintFlurryRow},
    EffectRowEntry{603, VoicedSpawnedCutInRow},
    EffectRowEntry{604, effect_rows::CaptureCircleRow},
    EffectRowEntry{605, effect_rows::FramedUpperHitRow<0>},
    EffectRowEntry{606, effect_rows::FireRingDownHitRow},
    EffectRowEntry{607, effect_rows::FireDoubleRingDownHitRow},
    EffectRowEntry{608, effect_rows::UnswungWeaponHitRow<false, 4>},
    EffectRowEntry{609, effect_rows::UnswungWeaponHitRow<false, 3>},
    EffectRowEntry{610, effect_rows::ElementStrikeRow<2, 1>},
    EffectRowEntry{611, effect_rows::ElementStrikeRow<2, 2>},
    EffectRowEntry{612, effect_rows::ElementStrikeRow<2, 3>},
    EffectRowEntry{613, CrossSlashRow},
    EffectRowEntry{614, CrossSlashArcsRow},
    EffectRowEntry{615, ArchedShotRow<SpawnEffect076, 1>},
    EffectRowEntry{616, effect_rows::MusicNoteRow},
    EffectRowEntry{617, effect_rows::HealingColumnRow<SpawnWeakVioletHealing>},
    EffectRowEntry{618, HealingRow<false, 10, 0xc8a050f0, 4, false>},
    EffectRowEntry{619, HealingRow<false, 10, 0xc8a050f0, 6, true>},
    EffectRowEntry{620, effect_rows::BlueSlashBurstRow},
    EffectRowEntry{621, effect_rows::OrangeSlashBurstRow},
    EffectRowEntry{622, effect_rows::SpiralSlashRow},
    EffectRowEntry{623, LightHueHitRow<kBlueLight>},
    EffectRowEntry{624, HeavyHueHitRow<kBlueHeavy>},
    EffectRowEntry{625, effect_rows::BlueWeaponDashHitRow},
    EffectRowEntry{626, CharmSkill7Row<true>},
    EffectRowEntry{627, effect_rows::StreakStrikeRow<true>},
    EffectRowEntry{628, effect_rows::StreakSparkStrikeRow<true>},
    EffectRowEntry{629, effect_rows::SizedGreatPillarRow},
    EffectRowEntry{630, effect_rows::PillarFiveRow},
    EffectRowEntry{631, effect_rows::DownHitRingsRow},
    EffectRowEntry{632, effect_rows::UprightGlintBurstRow},
    EffectRowEntry{633, effect_rows::BurstStrikeRow},
    EffectRowEntry{634, effect_rows::CureRow<0xa05050ff>},
    EffectRowEntry{635, effect_rows::CureRow<0xa0c83232>},
    EffectRowEntry{636, effect_rows::ElementStrikeRow<1, 1>},
    EffectRowEntry{637, effect_rows::ElementStrikeRow<1, 2>},
    EffectRowEntry{638, effect_rows::ElementStrikeRow<1, 3>},
    EffectRowEntry{639, effect_rows::ElementStrikeRow<7, 1>},
    EffectRowEntry{640, effect_rows::ElementStrikeRow<7, 2>},
    EffectRowEntry{641, effect_rows::ElementStrikeRow<7, 3>},
    EffectRowEntry{642, effect_rows::ElementStrikeRow<4, 1>},
    EffectRowEntry{643, effect_rows::ElementStrikeRow<4, 2>},
    EffectRowEntry{644, effect_rows::ElementStrikeRow<4, 3>},
    EffectRowEntry{645, effect_rows::ElementStrikeRow<6, 1>},
    EffectRowEntry{646, effect_rows::ElementStrikeRow<6, 2>},
    EffectRowEntry{647, effect_rows::ElementStrikeRow<6, 3>},
    EffectRowEntry{648, effect_rows::ElementStrikeRow<3, 1>},
    EffectRowEntry{649, effect_rows::ElementStrikeRow<3, 2>},
    EffectRowEntry{650, effect_rows::ElementStrikeRow<3, 3>},
    EffectRowEntry{651, effect_rows::ShrinkingRingsRow},
    EffectRowEntry{652, LightHueHitRow<kGreenLight>},
    EffectRowEntry{653, HeavyHueHitRow<kGreenHeavy>},
    EffectRowEntry{654, effect_rows::KnifeBurstTrainRow},
    EffectRowEntry{655, effect_rows::FramedUpperHitRow<1>},
    EffectRowEntry{656, effect_rows::UpperRow<0xc832c832, 5>},
    EffectRowEntry{657, effect_rows::UpperRow<0xc8c83232, 2>},
    EffectRowEntry{658, effect_rows::TalismanSealRow<1>},
    EffectRowEntry{659, effect_rows::TalismanSealRow<2>},
    EffectRowEntry{660, effect_rows::TalismanSealRow<3>},
    EffectRowEntry{661, effect_rows::PulsingRingsRow},
    EffectRowEntry{662, ChantAuraColourRow},
    EffectRowEntry{663, effect_rows::BlueThrustHitRow},
    EffectRowEntry{664, effect_rows::BlueThrustAlongAnglesRow},
    EffectRowEntry{665, effect_rows::GalaxyBallRow<0, 20>},
    EffectRowEntry{666, SpecialFireRow},
    EffectRowEntry{667, IciclesRow<0>},
    EffectRowEntry{668, IciclesRow<1>},
    EffectRowEntry{669, IcicleFieldRow},
    EffectRowEntry{670, HeldCutInRow},
    EffectRowEntry{671, effect_rows::VariantUpperEnchantRow},
    EffectRowEntry{672, effect_rows::FireballShotRow},
    EffectRowEntry{673, SparksAndSmokeSwirlRow},
    EffectRowEntry{674, SparksAndIceShardsRow},
    EffectRowEntry{675, SparksAndBoltsRow},
    EffectRowEntry{676, effect_rows::SpawnAtScaleRow<SpawnDarkBurst>},
    EffectRowEntry{677, ThunderVoltFieldRow},
    EffectRowEntry{678, VortexRow},
    EffectRowEntry{679, effect_rows::FastFireSpiralRow},
    EffectRowEntry{680, effect_rows::FireSpiralRingsRow},
    EffectRowEntry{681, StormRow<SpawnBlizzard>},
    EffectRowEntry{682, StormRow<SpawnBlizzard2>},
    EffectRowEntry{683, effect_rows::EnergyBallRow},
    EffectRowEntry{684, ExplosionClusterRow},
    EffectRowEntry{685, effect_rows::MagmaRow},
    EffectRowEntry{686, IceRocksRow},
    EffectRowEntry{687, EnchantSparksRow},
    EffectRowEntry{688, OrbRingRow},
    EffectRowEntry{689, PointCureRow<0xc864fa14, false, 10, false>},
    EffectRowEntry{690, PointCureRow<0xc864fa14, true, 12, false>},
    EffectRowEntry{691, PointCureRow<0xc8ffd700, false, 10, false>},
    EffectRowEntry{692, PointCureRow<0xffff6446, false, 10, false>},
    EffectRowEntry{693, PointCureRow<0xffff6446, true, 12, false>},
    EffectRowEntry{694, HealingRow<false, 9, 0xc850c810, 0, false>},
    EffectRowEntry{695, HealingRow<false, 10, 0xc850c810, 4, false>},
    EffectRowEntry{696, HealingRow<false, 10, 0xc850c810, 6, true>},
    EffectRowEntry{697, QuietBlizzardRow},
    EffectRowEntry{698, StormRow<SpawnBlizzard3>},
    EffectRowEntry{699, ElementSprayLightRow},

    EffectRowEntry{700, effect_rows::PopupTextRow<efEffect::CPopup::kMissText>},
    EffectRowEntry{701, effect_rows::PopupTextRow<efEffect::CPopup::kLevelUpText>},
    EffectRowEntry{702, effect_rows::PopupNumberRow<0>},
    EffectRowEntry{703, effect_rows::PopupNumberRow<3>},
    EffectRowEntry{704, effect_rows::PopupNumberRow<0>},
    EffectRowEntry{705, effect_rows::PopupNumberRow<1>},
    EffectRowEntry{706, effect_rows::PopupNumberRow<2>},
    EffectRowEntry{707, effect_rows::PopupNumberRow<3>},
    EffectRowEntry{708, effect_rows::PopupNumberRow<4>},
    EffectRowEntry{709, TwinkleRow},
    EffectRowEntry{710, CircleTrapRow},
    EffectRowEntry{711, MagicBarrierRow},
    EffectRowEntry{712, EncountRow},
    EffectRowEntry{713, effect_rows::SwirlBurstRow},
    EffectRowEntry{714, effect_rows::PetalFallRow<SpawnSakuraFall>},
    EffectRowEntry{715, effect_rows::PetalFallRow<SpawnMapleFall>},
    EffectRowEntry{716, effect_rows::PetalFallRow<SpawnGinkgoFall>},
    EffectRowEntry{717, effect_rows::PetalFallRow<SpawnPlumeFall>},
    EffectRowEntry{718, effect_rows::ShikigamiRow},
    EffectRowEntry{719, effect_rows::YinyangRow},
    EffectRowEntry{720, effect_rows::KnifeRingBurstOrangeRow},
    EffectRowEntry{721, effect_rows::KnifeGridBurstRow},
    EffectRowEntry{722, effect_rows::RedKnifeFlurryRow},
    EffectRowEntry{723, effect_rows::ShockwaveHitRow},
    EffectRowEntry{724, effect_rows::PointScaleRow<SpawnDarkRedPoisonCloud>},
    EffectRowEntry{725, effect_rows::UpperSpawnerRow<SpawnSlowUpperWaves>},
    EffectRowEntry{726, effect_rows::SpawnAtScaleRow<SpawnFortuneTrio>},
    EffectRowEntry{727, effect_rows::GatheringFireRow},
    EffectRowEntry{728, effect_rows::BlueMolotovStormRow},
    EffectRowEntry{729, HeavyWeaponHitRow},
};

}  // namespace

// The span only views the table and copies nothing. It stays valid for the whole run, because the
// table is a constant with static storage, and it is ready even while other globals are still
// being set up.
std::span<const EffectRowEntry> EffectRows601To729() {
    return kRows;
}
