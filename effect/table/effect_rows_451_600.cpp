// The wired rows of effect numbers 451 to 600.
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/random_engine.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_breath.h"
#include "effect/fire/fireball.h"
#include "effect/hits/charm_skill.h"
#include "effect/hits/critical_hit.h"
#include "effect/hits/glint_bursts.h"
#include "effect/hits/resonance.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/ice_wind_stone/ice_line.h"
#include "effect/ice_wind_stone/ice_spikes.h"
#include "effect/ice_wind_stone/swoop_flakes.h"
#include "effect/marks/enchant.h"
#include "effect/marks/magic_squares.h"
#include "effect/marks/status_marks.h"
#include "effect/table/blessing_dash_rows.h"
#include "effect/table/crush_rows.h"
#include "effect/table/drain_rows.h"
#include "effect/table/effect_rows.h"
#include "effect/table/floor_marker_rows.h"
#include "effect/table/heal_poison_rows.h"
#include "effect/table/healing_rows.h"
#include "effect/table/heavy_blow_rows.h"
#include "effect/table/heavy_hit_rows.h"
#include "effect/table/ice_petal_rows.h"
#include "effect/table/ring_thrust_rows.h"
#include "effect/table/shot_rows.h"
#include "effect/table/storm_rows.h"
#include "effect/table/sword_hit_rows.h"
#include "effect/table/sword_skill_rows.h"
#include "effect/table/upper_hit_rows.h"
#include "effect/table/upper_rows.h"
#include "effect/table/weapon_fire_rows.h"
#include "effect/thunder_shots/arrow.h"
#include "effect/thunder_shots/thunder_strikes.h"
#include "effect/toolkit/cut_in.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"
#include "effect/toolkit/spray_spawners.h"
#include "effect/toolkit/wave_models.h"

namespace {

using effect_rows::ArrowRow;
using effect_rows::HealingRow;
using effect_rows::ValueOf;
using vessik::core::kUnitFloatRange;
using vessik::core::random_uniform_float;

// Scales a unit random draw to an angle in radians: a draw of 0.25 becomes about 1.57, a quarter
// turn.
constexpr float kTwoPi = 6.2831853f;

// Shares its signature with the other rows here so that the table can hold them side by side. Like
// each row defined here, it starts its parts through spawners or constructors and returns nullptr,
// so the caller gets no handle to what was started.
CEffect* GreenImpactRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // The flash angle is fixed at 2.199115 radians, which is 126 degrees, so this impact looks the
    // same way round each time. ImpactVolleyRow draws its angle at random instead.
    SpawnImpactFlash(p, 0x8c32c832, r.scale, 2.199115f, 0xc832c832, 1, true, 0);
    SpawnBallSparks(p, 0x8c64fa14, 0.15f, r.scale * 1.1f, 8, 0.6, 0);
    SpawnArcHitSparks(p, 0xf0145014, r.scale * 1.2f, 12, 0.5f, 0.8, 0);
    SpawnRingBurst(p, 0xc832c832, r.scale, 2, 1, 0);
    PlaySoundEffect("sb021", 100, 0);
    return nullptr;
}

// Five fire impacts 0.07 s apart, the first at the position and the others
// thrown one size away in a random direction; each draws its direction
// before its angle.
CEffect* ImpactVolleyRow(const EffectRequest& r) {
    for (int k = 0; k < 5; ++k) {
        // The delays run 0, 0.07, 0.14, 0.21 and 0.28 s. One loop pass starts everything at once,
        // and the delay alone spreads the impacts over time.
        const double delay = 0.07 * k;
        // A fresh copy of the request's position for each pass, so the throws do not add up: every
        // impact is measured from the original point, not from the one before it.
        float at[3] = {r.position[0], r.position[1], r.position[2]};
        // The first impact skips the direction draw and uses up only the random number for its
        // angle. Moving the draw out of this test would change the random sequence for everything
        // drawn afterwards.
        if (k > 0) {
            float direction[3];
            RandomDirection(direction);
            // The offset grows with the effect: with a scale of 2 and a direction of (0, 1, 0),
            // the impact lands 2 units above the point.
            for (int i = 0; i < 3; ++i) at[i] += r.scale * direction[i];
        }
        const float angle = random_uniform_float(kUnitFloatRange) * kTwoPi;
        SpawnImpactFlash(at, 0xa0c85032, r.scale, angle, 0xdcc85032, 1.2f, true, delay);
        SpawnBallSparks(at, 0x8cc86432, 0.15f, r.scale * 1.1f, 8, 0.6, delay);
        SpawnRingBurst(at, 0xdcc85032, r.scale, 1, 1, delay);
        // The sound takes the same delay as the flash, sparks and ring, so each of the five
        // impacts is heard when it is seen.
        PlaySoundEffect("sb020", 100, delay);
    }
    return nullptr;
}

// Glitter and ring colours by variant.
CEffect* VariantGlitterRow(const EffectRequest& r) {
    // The ring colour also tints the arc sparks below, so a pair covers all three parts of the
    // effect.
    struct Colours {
        std::uint32_t glitter, ring;
    };
    // Slot 0 is the fallback and slots 1 to 6 belong to the variants of the same number. The outer
    // braces are for std::array, the next for the array inside it, and the innermost for each
    // Colours pair.
    static constexpr std::array<Colours, 7> kByVariant{{{0xc8c86432, 0xf0c83232},
                                                        {0xc8c85032, 0xf0c83232},
                                                        {0xc86464c8, 0xf03232c8},
                                                        {0xc864fa14, 0xf0145014},
                                                        {0xc8969632, 0xf03c3c14},
                                                        {0xc8643296, 0xf050283c},
                                                        {0xc8c86432, 0xf0c85032}}};
    // The variant is the index itself, with no shift. Variant 4 takes the green pair in slot 4,
    // while 0, 7 or anything else outside 1 to 6 falls back to slot 0, which keeps the read inside
    // the array.
    const Colours c = r.variant >= 1 && r.variant <= 6
                          ? kByVariant[static_cast<std::size_t>(r.variant)]
                          : kByVariant[0];
    SpawnBallGlitter(r.position.data(), c.glitter, r.scale);
    SpawnRingBurst(r.position.data(), c.ring, r.scale, 2, 1.4f, 0);
    SpawnArcHitSparks(r.position.data(), c.ring, r.scale * 1.2f, 12, 1, 0.8, 0);
    return nullptr;
}

// Starts the flash alone: GlitterFlashArcsRow with the same colour adds arcs and a sound to it.
CEffect* BlueGlitterFlashRow(const EffectRequest& r) {
    SpawnGlitterFlash(r.position.data(), 0xc86464c8, r.scale, 0);
    return nullptr;
}

// The colour is a template argument, so each table row gets its own plain function and the request
// needs no colour field.
template <std::uint32_t Colour>
CEffect* GlitterFlashArcsRow(const EffectRequest& r) {
    SpawnGlitterFlash(r.position.data(), Colour, r.scale, 0);
    // The last argument steps through 0, 0.03 and 0.06, which staggers three otherwise equal
    // bursts at the same point.
    for (int k = 0; k < 3; ++k)
        SpawnArcHitSparks(r.position.data(), Colour, r.scale, 6, 0.7f, 0.8, 0.03 * k);
    PlaySoundEffect("sb005", 100, 0);
    return nullptr;
}

// A critical blow at the point with its opening sounds.
template <std::uint32_t Slash, std::uint32_t Flash, const char* First, const char* Second>
CEffect* CriticalHitRow(const EffectRequest& r) {
    PlaySoundEffect(First, 100, 0);
    // The test reads the first character, so Second must point to a real character array; a null
    // pointer would not serve as "no second sound". An array that starts with the terminator skips
    // the call.
    if (Second[0] != '\0') PlaySoundEffect(Second, 100, 0);
    // The size is fixed at 1, so the request's scale has no effect on this row.
    new efEffect::CCriticalHit(r.position.data(), 1.0f, Slash, Flash);
    return nullptr;
}
// These names are arrays at namespace scope because a string literal cannot be a template
// argument, while the address of an object with static storage can.
constexpr char kSoundEf933[] = "ef933";
constexpr char kSoundSb023[] = "sb023";
constexpr char kSoundSb024[] = "sb024";
constexpr char kNoSound[] = "";

// Turns a spawner that takes a point, a size and a value into a row. The spawner is fixed at
// compile time, so a new spray of the same shape needs only a table line.
template <void (*Spray)(const float*, float, float)>
CEffect* SprayRow(const EffectRequest& r) {
    Spray(r.position.data(), r.scale, ValueOf(r));
    return nullptr;
}

CEffect* ElementSprayRow(const EffectRequest& r) {
    // The request's height does not serve as a height here: it is cast to an int32, which drops
    // any fraction, and passed as the spawner's last argument.
    SpawnElementSpray(r.position.data(), r.scale, ValueOf(r), static_cast<std::int32_t>(r.height));
    return nullptr;
}

CEffect* CrossStarRow(const EffectRequest& r) {
    SpawnCrossStar(r.position.data(), r.scale);
    return nullptr;
}

// An explosion of a size in tenths, then the first `Sounds` of "ef073" and
// "ef803".
template <std::uint32_t Colour, int Tenths, int Sounds>
CEffect* ExplosionRow(const EffectRequest& r) {
    // The division is done in float, so tenths survive: 35 gives 3.5 and 130 gives 13. The size
    // comes from the template alone, and the request's scale is not read.
    SpawnExplosion(r.position.data(), Colour, float(Tenths) / 10);
    // The tests build on each other: with Sounds at 0 the row is silent, at 1 it plays "ef073",
    // and at 2 it plays both. Rows 481, 482 and 483 show the three cases.
    if (Sounds >= 1) PlaySoundEffect("ef073", 100, 0);
    if (Sounds >= 2) PlaySoundEffect("ef803", 100, 0);
    return nullptr;
}

// Smoke and bubbles take separate colours. The table passes the same tint in both with a smaller
// top byte for the bubbles, such as 0xa032c832 with 0x7832c832.
template <std::uint32_t Smoke, std::uint32_t Bubble>
CEffect* StatusBurstRow(const EffectRequest& r) {
    // The two sizes keep a ratio of one to three: a scale of 3 passes 1 and 3.
    SpawnStatusBurst(r.position.data(), Smoke, r.scale / 3, r.scale, Bubble, 5);
    return nullptr;
}

// For status effects whose spawner picks its own colours: only the point and the scale go through,
// unlike StatusBurstRow, which passes its colours in.
template <void (*Spawn)(const float*, float)>
CEffect* StatusPresetRow(const EffectRequest& r) {
    Spawn(r.position.data(), r.scale);
    return nullptr;
}

CEffect* VariantSkillRow(const EffectRequest& r) {
    // Entry 0 belongs to variant 1, unlike the list in VariantGlitterRow, where the variant is the
    // index. Variants 2 and 7 share one colour.
    static constexpr std::array<std::uint32_t, 7> kByVariant = {
        0xc8c85032, 0xc86464c8, 0xa064fa14, 0xc8969632, 0xc8643296, 0xc8c86432, 0xc86464c8};
    // Variant 1 reads entry 0 and variant 7 reads entry 6. Anything else gets white, so the
    // subtraction never leads outside the array.
    const std::uint32_t colour = r.variant >= 1 && r.variant <= 7
                                     ? kByVariant[static_cast<std::size_t>(r.variant - 1)]
                                     : 0xc8ffffffu;
    // Small requests are raised to 3, and the next size is four times the result: a scale of 2
    // gives 3 and 12, a scale of 5 gives 5 and 20.
    const float z = std::max(3.0f, r.scale);
    PlaySoundEffect("ef802", 100, 0);
    new efEffect::CSkill(r.position.data(), z, z * 4, colour, 1.2);
    return nullptr;
}

CEffect* BlueSkillRow(const EffectRequest& r) {
    // Uses the same lower limit of 3 as VariantSkillRow, so the two kinds keep equal proportions;
    // a change to one needs the same change in the other to keep them matched.
    const float z = std::max(3.0f, r.scale);
    PlaySoundEffect("ef107", 100, 0);
    new efEffect::CSkill(r.position.data(), z, z * 4, 0x6464c8, 1);
    return nullptr;
}

CEffect* MagicSquaresRow(const EffectRequest& r) {
    PlaySoundEffect("ef805", 100, 0);
    // The outer square is 1.3 times the inner one and has half its top colour byte, 0x28 against
    // 0x50, so it stays the fainter of the two. Their fourth arguments have opposite signs.
    new efEffect::CMagicSquare(r.position.data(), r.scale * 1.3f, 0x286464c8, -1, 1);
    new efEffect::CMagicSquare(r.position.data(), r.scale, 0x506464c8, 1, 1);
    return nullptr;
}

// Only the colour differs between the table's uses of this row, 560 to 564; point and scale come
// from the request.
template <std::uint32_t Colour>
CEffect* StarFlashRow(const EffectRequest& r) {
    SpawnEffect177(r.position.data(), Colour, r.scale);
    return nullptr;
}

CEffect* WaveSmokeRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // The lift of 0.3 is a fixed distance that does not grow with the scale, while the wave itself
    // is sent at three times the scale.
    const float wave[3] = {p[0], p[1] + 0.3f, p[2]};
    SpawnWaveModel(wave, 0xa06464c8, r.scale * 3, 0xc8c85032, 1, 0.7);
    // The smoke starts 3 units above the request's point, also whatever the scale. With a point at
    // height 1, the wave sits at 1.3 and the smoke at 4.
    const float smoke[3] = {p[0], p[1] + 3, p[2]};
    SpawnSmokeBurst(smoke, 0xa0c8c8c8, r.scale);
    PlaySoundEffect("sb006", 100, 0);
    return nullptr;
}

CEffect* DarkVioletStatusRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // Black and violet bursts share one point and one pair of sizes, so they overlap. They differ
    // in colour and in the last argument, 2 against 5.
    SpawnStatusBurst(p, 0x78000000, r.scale / 3, r.scale, 0x5a000000, 2);
    SpawnStatusBurst(p, 0x78643296, r.scale / 3, r.scale, 0x5a643296, 5);
    // All five sounds start together with no delay, layered into one.
    for (const char* sound : {"ef807z", "ef063", "ef064", "ef098", "ef103"})
        PlaySoundEffect(sound, 100, 0);
    return nullptr;
}

// Ice rows.

CEffect* IceSpikeFanRow(const EffectRequest& r) {
    struct Spike {
        float dx, dz, lean, size;
    };
    // The offsets and sizes are fixed, and the request's scale and angles are not read. The middle
    // spike is the largest, and the side spikes lean to the side they stand on, more strongly the
    // farther out they are.
    constexpr Spike kSpikes[] = {{0, 0, 0, 0.55f},
                                 {-1, -1, -0.1f, 0.4f},
                                 {1, -1, 0.15f, 0.4f},
                                 {-2, 0, -0.3f, 0.35f},
                                 {2, 0, 0.3f, 0.35f}};
    for (const Spike& spike : kSpikes) {
        // Offsets apply along x and z only, so all spikes keep the request's height: for a point
        // at (10, 0, 5) the second spike stands at (9, 0, 4).
        const float at[3] = {r.position[0] + spike.dx, r.position[1], r.position[2] + spike.dz};
        const float lean[3] = {spike.lean, 0, 0};
        SpawnEffect488(at, lean, spike.size);
    }
    return nullptr;
}

template <int kSizeHundredths, int kSpacingTenths>
CEffect* IceLineRow(const EffectRequest& r) {
    // The two template numbers use different units: row 536 passes 60 and 55, which become a size
    // of 0.6 and a spacing of 5.5. Of the request's angles only the first is used.
    SpawnEffect535(r.position.data(), r.angles[0], float(kSizeHundredths) / 100,
                   float(kSpacingTenths) / 10);
    return nullptr;
}

CEffect* HalfGlaciationRow(const EffectRequest& r) {
    // Size and timing are constants; the request supplies nothing but the point.
    new efEffect::CGlaciation(r.position.data(), 0.5f, 0.6, 0);
    return nullptr;
}

template <int kSize>
CEffect* ThunderBallStrikeRow(const EffectRequest& r) {
    // A positive kSize overrides the request, and 0 means "use the request's scale". Row 489
    // therefore has a fixed size of 3, while row 510 follows its caller.
    SpawnEffect489(r.position.data(), kSize > 0 ? float(kSize) : r.scale);
    return nullptr;
}

// The area thunder; the larger ones add thunder sounds.
template <int kSounds>
CEffect* ThunderStrikesRow(const EffectRequest& r) {
    static constexpr const char* kSoundNames[] = {"ef153", "ef931", "ef930", "ef803"};
    // One pair of scales for each strength, in the order of rows 538, 539 and 540.
    static constexpr float kScales[][2] = {{0.65f, 0.65f}, {0.9f, 0.95f}, {1.25f, 1.35f}};
    // Plays the first kSounds names, so the list order matters: with 2 only "ef153" and "ef931"
    // are heard, and 4 adds "ef930" and "ef803".
    for (int i = 0; i < kSounds; ++i) PlaySoundEffect(kSoundNames[i], 100, 0);
    // The sound count also picks the scales: 2 reads entry 0 and 4 reads entry 2. kSounds must
    // stay within 2 to 4, and a fourth strength would need a new entry in both lists.
    new efEffect::CThunder(r.position.data(), kScales[kSounds - 2][0], kScales[kSounds - 2][1], 40);
    return nullptr;
}

// The plain cut-in of picture `kPicture`; 0 takes the picture number from
// the request's value, stored there as an int32.
template <std::int32_t kPicture>
CEffect* CutInRow(const EffectRequest& r) {
    // Zero is the marker for "ask the request", so picture 0 cannot be fixed through the template.
    // Rows 557 and 558 name pictures 10 and 20, and row 559 leaves the choice to the caller.
    const std::int32_t picture = kPicture != 0 ? kPicture : static_cast<std::int32_t>(r.value);
    // The cut-in gets the origin and a scale of 1 on both axes; the request's own point and scale
    // are not used.
    const float at[3] = {0, 0, 0};
    const float scales[2] = {1, 1};
    new efEffect::CCutIn(picture, -1, 0, 1, at, scales, /*mirror=*/0, /*sound=*/0);
    return nullptr;
}

CEffect* FireBreathFanRow(const EffectRequest& r) {
    SpawnFireBreathFan(r.position.data(), r.secondPoint.data(), r.scale, r.variant, ValueOf(r));
    return nullptr;
}

// Travelling flames, duration in the value; fixed fire bombs.
template <std::uint32_t kColour>
CEffect* MoveFireRow(const EffectRequest& r) {
    // The value, which is the duration, comes before the scale here. In SprayRow the scale comes
    // first, so take care when copying a call from one to the other.
    new efEffect::CMoveFire(r.position.data(), r.secondPoint.data(), kColour, ValueOf(r), r.scale);
    return nullptr;
}

// A fire bomb of fixed sizes in blue flames with its sounds.
struct FixedMolotov {
    // The bombs below fill these fields by position, so moving a field within its type would shift
    // numbers between them without a compile error.
    float smoke, ring, ball, hop;
    std::int32_t count;
    double interval, ballLife;
};

// The bomb is bound by reference as a template argument, which requires a constexpr object with
// static storage; a local variable would not compile. The shared colours and sounds live here, and
// the rows add only what is special to their size.
template <const FixedMolotov& kBomb>
void StartFixedMolotov(const EffectRequest& r) {
    // All sizes come from kBomb, and the request gives only the point.
    new efEffect::CMolotov(r.position.data(), kBomb.smoke, kBomb.ring, kBomb.ball, kBomb.hop,
                           kBomb.count, 0x786464c8, 0xc83232c8, 0, kBomb.interval, kBomb.ballLife);
    PlaySoundEffect("ef063", 100, 0);
    PlaySoundEffect("ef064", 100, 0);
}

// From small to large the count rises while the interval falls, so their product stays near half a
// second: 12 times 0.04 is 0.48, 15 times 0.035 is 0.525, and 18 times 0.03 is 0.54.
constexpr FixedMolotov kSmallBlueBomb{2.0f, 1.8f, 0.4f, 6.0f, 12, 0.04, 1.2};
constexpr FixedMolotov kMediumBlueBomb{3.0f, 3.0f, 0.45f, 9.0f, 15, 0.035, 1.4};
constexpr FixedMolotov kLargeBlueBomb{4.0f, 4.0f, 0.5f, 12.0f, 18, 0.03, 1.6};

CEffect* SmallBlueBombRow(const EffectRequest& r) {
    StartFixedMolotov<kSmallBlueBomb>(r);
    return nullptr;
}

// Adds one sound to the two that StartFixedMolotov plays; the small bomb has just those two, and
// the large one adds "ef703" as well.
CEffect* MediumBlueBombRow(const EffectRequest& r) {
    StartFixedMolotov<kMediumBlueBomb>(r);
    PlaySoundEffect("ef704", 100, 0);
    return nullptr;
}

// Two blue ground puffs and a white one, 0.1 s and 0.18 s late, under the
// large bomb.
CEffect* LargeBlueBombRow(const EffectRequest& r) {
    const float* p = r.position.data();
    for (const double late : {0.1, 0.18})
        if (CBillboard* puff = SpawnPrimitivePuff("circle_11", p, 0.4, 16.8f, 0x646464c8, nullptr))
            puff->time = -late;
    // The white puff is wider, 24 against 16.8, and shares the 0.1 s delay of the first blue one.
    if (CBillboard* puff = SpawnPrimitivePuff("circle_04", p, 0.4, 24, 0x64ffffff, nullptr))
        puff->time = -0.1;
    StartFixedMolotov<kLargeBlueBomb>(r);
    PlaySoundEffect("ef704", 100, 0);
    PlaySoundEffect("ef703", 100, 0);
    return nullptr;
}

// Holds one entry for each number from 451 to 600 in rising order, 150 in all. The array size is
// deduced from the list, which is why each entry spells out its type. A number left out or given
// twice would still compile, so check the neighbours when editing. Two numbers may share a
// function, as 481 and 487 do with equal template arguments.
constexpr std::array kRows{
    EffectRowEntry{451, effect_rows::GreenSlashBurstRow},
    EffectRowEntry{452, effect_rows::GoldSlashBurstRow},
    EffectRowEntry{453, effect_rows::RisingMotesRow<0xc8c83232, 1>},
    EffectRowEntry{454, GreenImpactRow},
    EffectRowEntry{455, ImpactVolleyRow},
    EffectRowEntry{456, effect_rows::GlintGridHitRow},
    EffectRowEntry{457, effect_rows::DoubleGlintGridHitRow},
    EffectRowEntry{458, effect_rows::TwinUpperSmokeRow},
    EffectRowEntry{459, effect_rows::DarkMagicRow<1, 16, 0>},
    EffectRowEntry{460, effect_rows::UpperSpawnerRow<SpawnUpperWaves>},
    EffectRowEntry{461, VariantGlitterRow},
    EffectRowEntry{462, FireBreathFanRow},
    EffectRowEntry{463, effect_rows::PillarCircleRow},
    EffectRowEntry{464, effect_rows::TwoLayerRisingMotesRow},
    EffectRowEntry{465, effect_rows::GreenShearHitRow},
    EffectRowEntry{466, effect_rows::FlakeWhirlRow},
    EffectRowEntry{467, effect_rows::BloodBlotRow},
    EffectRowEntry{468, effect_rows::UnswungWeaponHitRow<true, 4>},
    EffectRowEntry{469, effect_rows::TrapMarkerRow<0xB4F01414, 0, 0, 0>},
    EffectRowEntry{470, effect_rows::TrapMarkerRow<0x6400FF00, 0, 0, 0>},
    EffectRowEntry{471, effect_rows::TrapMarkerRow<0x64FFFF00, 0, 0, 0>},
    EffectRowEntry{472, effect_rows::TrapMarkerRow<0x78000000, 0, 0, 0>},
    EffectRowEntry{473, effect_rows::TrapMarkerRow<0xF02828FF, 1, 0, 0>},
    EffectRowEntry{474, effect_rows::TrapMarkerRow<0xF01E30FF, 1, 0, 0>},
    EffectRowEntry{475, effect_rows::TrapMarkerRow<0xF02A1EFF, 1, 0, 0>},
    EffectRowEntry{476, effect_rows::TrapMarkerRow<0xF03C14F0, 1, 0, 0>},
    EffectRowEntry{477, effect_rows::TrapMarkerRow<0xF01450F0, 1, 0, 0>},
    EffectRowEntry{478, effect_rows::TrapMarkerRow<0x64FFFFFF, 0, 0, 0>},
    EffectRowEntry{479, effect_rows::TrapMarkerRow<0x64FFFFFF, 0, 1, 0>},
    EffectRowEntry{480, effect_rows::TrapMarkerRow<0xAA3CC8F0, 1, 0, 1>},
    EffectRowEntry{481, ExplosionRow<0xc8c85032, 40, 0>},
    EffectRowEntry{482, ExplosionRow<0xc8c85032, 80, 1>},
    EffectRowEntry{483, ExplosionRow<0xc8c85032, 130, 2>},
    EffectRowEntry{484, ExplosionRow<0xc8643296, 40, 0>},
    EffectRowEntry{485, ExplosionRow<0xc8643296, 80, 1>},
    EffectRowEntry{486, ExplosionRow<0xc8643296, 130, 2>},
    EffectRowEntry{487, ExplosionRow<0xc8c85032, 40, 0>},
    EffectRowEntry{488, IceSpikeFanRow},
    EffectRowEntry{489, ThunderBallStrikeRow<3>},
    EffectRowEntry{490, ExplosionRow<0xc8969632, 35, 0>},
    EffectRowEntry{491, ExplosionRow<0xc8969632, 60, 1>},
    EffectRowEntry{492, effect_rows::QuietSparkVolleyRow},
    EffectRowEntry{493, StatusBurstRow<0xa032c832, 0x7832c832>},
    EffectRowEntry{494, StatusBurstRow<0xa0c86496, 0x78c86496>},
    EffectRowEntry{495, StatusBurstRow<0xa0c86432, 0x78c86432>},
    EffectRowEntry{496, StatusBurstRow<0x78ffffff, 0x5affffff>},
    EffectRowEntry{497, StatusBurstRow<0xa0643296, 0x78643296>},
    EffectRowEntry{498, StatusBurstRow<0xa0505050, 0x78505050>},
    EffectRowEntry{499, StatusBurstRow<0xa0c83232, 0x78c83232>},
    EffectRowEntry{500, StatusPresetRow<SpawnDarkStatus>},
    EffectRowEntry{501, StatusPresetRow<SpawnOliveStatus>},
    EffectRowEntry{502, StatusBurstRow<0xa0c85032, 0x78c85032>},
    EffectRowEntry{503, StatusBurstRow<0xa03232c8, 0x783232c8>},
    EffectRowEntry{504, StatusPresetRow<SpawnAllStatus>},
    EffectRowEntry{505, BlueGlitterFlashRow},
    EffectRowEntry{506, GlitterFlashArcsRow<0xc8c86432>},
    EffectRowEntry{507, GlitterFlashArcsRow<0xc86464c8>},
    EffectRowEntry{508, CriticalHitRow<0x7864b4dc, 0xa06464c8, kSoundEf933, kNoSound>},
    EffectRowEntry{509, CriticalHitRow<0x78c83232, 0xa0c83232, kSoundSb023, kSoundSb024>},
    EffectRowEntry{510, ThunderBallStrikeRow<0>},
    EffectRowEntry{511, VariantSkillRow},
    EffectRowEntry{512, BlueSkillRow},
    EffectRowEntry{513, MagicSquaresRow},
    EffectRowEntry{514, effect_rows::BloodSplashRow<1>},
    EffectRowEntry{515, HealingRow<true, 9, 0xc8969632, 0, false>},
    EffectRowEntry{516, HealingRow<true, 10, 0xc8969632, 4, false>},
    EffectRowEntry{517, HealingRow<true, 10, 0xc8969632, 6, true>},
    EffectRowEntry{518, HealingRow<true, 9, 0xc86464c8, 0, false>},
    EffectRowEntry{519, HealingRow<true, 10, 0xc86464c8, 4, false>},
    EffectRowEntry{520, HealingRow<true, 10, 0xc86464c8, 6, true>},
    EffectRowEntry{521, HealingRow<true, 9, 0xc8643296, 0, false>},
    EffectRowEntry{522, HealingRow<true, 10, 0xc8643296, 4, false>},
    EffectRowEntry{523, HealingRow<true, 10, 0xc8643296, 6, true>},
    EffectRowEntry{524, HealingRow<true, 9, 0xc8c83296, 0, false>},
    EffectRowEntry{525, HealingRow<true, 10, 0xc8c83296, 4, false>},
    EffectRowEntry{526, HealingRow<true, 10, 0xc8c83296, 6, true>},
    EffectRowEntry{527, MoveFireRow<0xa0c85032>},
    EffectRowEntry{528, MoveFireRow<0x786464c8>},
    EffectRowEntry{529, effect_rows::MolotovRow<SpawnMolotovSmall, 20>},
    EffectRowEntry{530, effect_rows::MolotovRow<SpawnMolotovMedium, 30>},
    EffectRowEntry{531, effect_rows::MolotovRow<SpawnMolotovLarge, 40>},
    EffectRowEntry{532, SmallBlueBombRow},
    EffectRowEntry{533, MediumBlueBombRow},
    EffectRowEntry{534, LargeBlueBombRow},
    EffectRowEntry{535, IceLineRow<45, 45>},
    EffectRowEntry{536, IceLineRow<60, 55>},
    EffectRowEntry{537, IceLineRow<75, 65>},
    EffectRowEntry{538, ThunderStrikesRow<2>},
    EffectRowEntry{539, ThunderStrikesRow<3>},
    EffectRowEntry{540, ThunderStrikesRow<4>},
    EffectRowEntry{541, effect_rows::StreakSlashRow},
    EffectRowEntry{542, effect_rows::SteepStreakSlashRow},
    EffectRowEntry{543, effect_rows::StreakStrikeRow<false>},
    EffectRowEntry{544, effect_rows::RingRotateHitRow},
    EffectRowEntry{545, effect_rows::BallBurstPairRow},
    EffectRowEntry{546, effect_rows::BlueRotateHitRow},
    EffectRowEntry{547, effect_rows::StreakSparkStrikeRow<false>},
    EffectRowEntry{548, effect_rows::GreatPillarRow},
    EffectRowEntry{549, effect_rows::RedRotateHitRow},
    EffectRowEntry{550, effect_rows::LargeRedRotateHitRow},
    EffectRowEntry{551, effect_rows::ThrustConesRow},
    EffectRowEntry{552, effect_rows::WaveImpactRow},
    EffectRowEntry{553, effect_rows::DirImpactRow},
    EffectRowEntry{554, effect_rows::ConeBlastRow},
    EffectRowEntry{555, effect_rows::PurpleHitBurstRow},
    EffectRowEntry{556, CharmSkill7Row<false>},
    EffectRowEntry{557, CutInRow<10>},
    EffectRowEntry{558, CutInRow<20>},
    EffectRowEntry{559, CutInRow<0>},
    EffectRowEntry{560, StarFlashRow<0xc8ff4646>},
    EffectRowEntry{561, StarFlashRow<0xc8dcdc28>},
    EffectRowEntry{562, StarFlashRow<0xc8648cff>},
    EffectRowEntry{563, StarFlashRow<0xc8a028ff>},
    EffectRowEntry{564, StarFlashRow<0xc8c8c8c8>},
    EffectRowEntry{565, HalfGlaciationRow},
    EffectRowEntry{566, effect_rows::LoudSparkVolleyRow},
    EffectRowEntry{567, effect_rows::DelayedDrainRow<SpawnGreenDrainDelayed, 1>},
    EffectRowEntry{568, effect_rows::BlueRotateBlowRow},
    EffectRowEntry{569, effect_rows::ScaledFireStormRow},
    EffectRowEntry{570, SprayRow<SpawnFireSpray>},
    EffectRowEntry{571, SprayRow<SpawnDustSpray>},
    EffectRowEntry{572, SprayRow<SpawnBlueSpray>},
    EffectRowEntry{573, SprayRow<SpawnDeepDustSpray>},
    EffectRowEntry{574, ElementSprayRow},
    EffectRowEntry{575, effect_rows::YawThrustRow},
    EffectRowEntry{576, effect_rows::BlueYawThrustRow},
    EffectRowEntry{577, effect_rows::BearingGodPowerRow},
    EffectRowEntry{578, effect_rows::BubblePoisonRow<0xc832c832>},
    EffectRowEntry{579, effect_rows::BubblePoisonRow<0xc8c86432>},
    EffectRowEntry{580, WaveSmokeRow},
    EffectRowEntry{581, effect_rows::WhiteFlashRow},
    EffectRowEntry{582, effect_rows::CircledRingRotateHitRow},
    EffectRowEntry{583, effect_rows::DarkVioletPoisonRow},
    EffectRowEntry{584, DarkVioletStatusRow},
    EffectRowEntry{585, effect_rows::ResonanceRow},
    EffectRowEntry{586, effect_rows::SparkHitRow},
    EffectRowEntry{587, effect_rows::DashPetalsRow},
    EffectRowEntry{588, effect_rows::SakuraBlowRow},
    EffectRowEntry{589, effect_rows::SakuraKnifeFlurryRow},
    EffectRowEntry{590, effect_rows::SpawnAtScaleRow<SpawnStarBurst>},
    EffectRowEntry{591, CrossStarRow},
    EffectRowEntry{592, effect_rows::MapleHitRow},
    EffectRowEntry{593, ArrowRow<3, 0, 2, 0, true>},
    EffectRowEntry{594, effect_rows::MapleBurstStackRow},
    EffectRowEntry{595, effect_rows::MapleStormRow},
    EffectRowEntry{596, effect_rows::DeepBlueSprayRow},
    EffectRowEntry{597, effect_rows::BlueSlashFlurryRow},
    EffectRowEntry{598, effect_rows::SquareTrapRow<0xc832c832>},
    EffectRowEntry{599, effect_rows::SquareTrapRow<0xc83232c8>},
    EffectRowEntry{600, effect_rows::RedRingRotateHitRow},
};

}  // namespace

// The one name here that other sources can link to; the rows and the table sit in the unnamed
// namespace and are reached through this view.
std::span<const EffectRowEntry> EffectRows451To600() {
    // The span copies nothing and takes its length from the array. It stays valid for the whole
    // run because kRows has static storage, and its entries are read-only.
    return kRows;
}
