// The wired rows of effect numbers 151 to 300.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/random_engine.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_breath.h"
#include "effect/fire/fire_shots.h"
#include "effect/fire/ground_fire.h"
#include "effect/healing/heals.h"
#include "effect/healing/point_cure.h"
#include "effect/hits/combo_burst.h"
#include "effect/hits/rotate_attack.h"
#include "effect/hits/skill_hit_column.h"
#include "effect/ice_wind_stone/stone_thrust.h"
#include "effect/marks/enchant.h"
#include "effect/marks/ring_columns.h"
#include "effect/marks/set_trap.h"
#include "effect/table/big_explosion_rows.h"
#include "effect/table/bomb_rows.h"
#include "effect/table/drain_rows.h"
#include "effect/table/effect_rows.h"
#include "effect/table/heavy_hit_rows.h"
#include "effect/table/knife_rows.h"
#include "effect/table/laser_strike_rows.h"
#include "effect/table/shot_rows.h"
#include "effect/table/storm_rows.h"
#include "effect/table/sword_hit_rows.h"
#include "effect/table/sword_skill_rows.h"
#include "effect/table/thrust_rows.h"
#include "effect/table/upper_hit_rows.h"
#include "effect/table/weapon_fire_rows.h"
#include "effect/thunder_shots/arrow.h"
#include "effect/thunder_shots/thunder_beam.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

using effect_rows::ArchedShotRow;
using effect_rows::ArrowRow;
using effect_rows::ChargedShotRow;
using effect_rows::HeldCombo;
using effect_rows::KindRing;
using effect_rows::ValueOf;
using vessik::core::kUnitFloatRange;
using vessik::core::random_uniform_float;

constexpr float kPi = 3.14159265f;

// SlashFlurryRow shifts and stretches this draw so that its offsets fall on both sides of zero.
float Unit() {
    return random_uniform_float(kUnitFloatRange);
}

// A slash flash at 90 degrees of kind 3, then one more for each whole unit
// of the value above 1, scattered around the position and 0.05 s apart.
CEffect* SlashFlurryRow(const EffectRequest& r) {
    // The flash spawner takes the whole request, so a copy carries the changed fields. The
    // original stays untouched, and both the count and the centre of the scatter are still read
    // from it below.
    EffectRequest flash = r;
    // The value field holds the raw bits of a float, so 90 has to go in by bit_cast. A plain
    // assignment would store the integer 90, whose bits read back through ValueOf as a float next
    // to zero.
    flash.value = std::bit_cast<std::uint32_t>(90.0f);
    flash.height = 3;
    SpawnKindSlashFlash(flash, 0);
    PlaySoundEffect("sb024", 100, 0);
    // The cast cuts toward zero: 3.7 gives 3, so two more flashes follow, at 0.05 and 0.1. Any
    // value below 2, zero and negatives included, leaves just the one flash drawn above.
    const auto count = static_cast<std::int32_t>(ValueOf(r));
    for (std::int32_t k = 1; k < count; ++k) {
        // With draws from 0 to 1, u spans -0.5 to 0.5 and w spans -1 to 1, so the scatter is twice
        // as tall as it is wide: at scale 10 up to 5 in x and up to 10 in y. Each offset starts
        // from the request's own position, so the flashes do not wander off as the count grows.
        const float u = Unit() - 0.5f;
        const float w = Unit() * 2 - 1;
        flash.position = {r.position[0] + u * r.scale, r.position[1] + w * r.scale, r.position[2]};
        SpawnKindSlashFlash(flash, 0.05 * k);
        PlaySoundEffect("sb024", 100, 0.05 * k);
    }
    return nullptr;
}

// The double whirlwind inside a spiral of two thunder beams, with sounds.
CEffect* ThunderWhirlRow(const EffectRequest& r) {
    SpawnRotateAttackDouble(r.position.data(), r.scale);
    // Evaluated from the left in floats: scale 7 gives 140 / 14 = 10. Writing (20 / 14) as its own
    // group would divide integers and give a factor of 1.
    new efEffect::CThunderBeam(r.position.data(), 0.35f, r.scale * 20 / 14, 0, 1, 1, 1);
    for (const char* name : {"ef146b", "ef153", "ef931", "ef803"}) PlaySoundEffect(name, 100, 0);
    return nullptr;
}

// The spawner is a template argument, so each one yields a separate function with the common row
// signature, whose address the table can hold. Only spawners taking exactly a position and a size
// fit here.
template <void (*Spawn)(const float*, float)>
CEffect* PresetRow(const EffectRequest& r) {
    Spawn(r.position.data(), r.scale);
    return nullptr;
}

// For spawners with a third float, which receives the request's value read as a float and passed
// on without any conversion of units.
template <void (*Spawn)(const float*, float, float)>
CEffect* AngledPresetRow(const EffectRequest& r) {
    Spawn(r.position.data(), r.scale, ValueOf(r));
    return nullptr;
}

CEffect* HitSparksRingRow(const EffectRequest& r) {
    SpawnHitSparks(r.position.data(), 0xc8c86432, 0.15f, r.scale * 1.4f, 0.6, 0);
    SpawnRingBurst(r.position.data(), 0xf0c85032, r.scale, 1, 1, 0);
    return nullptr;
}

CEffect* HitSparksArcRow(const EffectRequest& r) {
    SpawnHitSparks(r.position.data(), 0xc8c86432, 0.1f, r.scale, 1, 0);
    SpawnRingBurst(r.position.data(), 0xf0c85032, r.scale, 2, 1, 0);
    SpawnArcHitSparks(r.position.data(), 0xf0c85032, r.scale * 1.2f, 12, 1, 0.8, 0);
    return nullptr;
}

// Written out because SpawnFireHitBurst is called with a fourth argument, which AngledPresetRow
// has no room for.
CEffect* FireHitBurstRow(const EffectRequest& r) {
    SpawnFireHitBurst(r.position.data(), r.scale, ValueOf(r), 0);
    return nullptr;
}

// The value goes to the flash as it stands; the two KindImpact rows instead send theirs through
// KindImpactAngle, which wraps, mirrors and converts it to radians.
CEffect* RoseImpactRow(const EffectRequest& r) {
    SpawnImpactFlash(r.position.data(), 0x78dc4669, r.scale, ValueOf(r), 0xc8dc4669, 2, false, 0);
    SpawnBallSparks(r.position.data(), 0x8cc86496, 0.3f, r.scale * 1.1f, 6, 0.6, 0);
    return nullptr;
}

CEffect* GlitterFlashRow(const EffectRequest& r) {
    SpawnGlitterFlash(r.position.data(), 0xc8c86432, r.scale, 0);
    return nullptr;
}

// The whole request is passed on, so the spawner itself picks the fields it reads; a change to how
// a field is packed has to be checked there too.
CEffect* KindGlitterRow(const EffectRequest& r) {
    SpawnKindGlitter(r);
    return nullptr;
}

CEffect* SlashHitRow(const EffectRequest& r) {
    SpawnSlashHit(r);
    return nullptr;
}

// The value in degrees turned into 0 to 360, mirrored when the yaw is
// negative.
float KindImpactAngle(const EffectRequest& r) {
    // The wrap has to come before the mirror: -90 becomes 270, and with a negative yaw 360 - 270 =
    // 90, about 1.57 radians, whereas mirroring -90 first would give 450. One turn is added at
    // most and none is taken off, so the result lies in 0 to 360 degrees for values from -360 to
    // 360.
    float degrees = ValueOf(r);
    if (degrees < 0) degrees += 360;
    if (r.angles[0] < 0) degrees = 360 - degrees;
    return degrees * kPi / 180;
}

// The kind comes from the height here, because the value already carries the angle. No sparks fan
// out in this row, so it has no use for a fourth colour and passes a null pointer in its place.
CEffect* KindImpactRow(const EffectRequest& r) {
    std::uint32_t c1 = 0, c2 = 0, c3 = 0;
    KindPaletteA(static_cast<std::int32_t>(r.height), &c1, &c2, &c3, nullptr);
    SpawnImpactFlash(r.position.data(), c1, r.scale, KindImpactAngle(r), c2, 1.2f, true, 0);
    SpawnBallSparks(r.position.data(), c3, 0.15f, r.scale * 1.1f, 8, 0.6, 0);
    PlaySoundEffect("sb020", 100, 0);
    return nullptr;
}

// The same flash and ball sparks as KindImpactRow, plus a fan at 1.2 times the scale in the
// palette's fourth colour and a different sound. The shared calls are written out in both rows, so
// a change to one leaves the other as it was.
CEffect* KindImpactArcRow(const EffectRequest& r) {
    std::uint32_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    KindPaletteA(static_cast<std::int32_t>(r.height), &c1, &c2, &c3, &c4);
    SpawnImpactFlash(r.position.data(), c1, r.scale, KindImpactAngle(r), c2, 1.2f, true, 0);
    SpawnBallSparks(r.position.data(), c3, 0.15f, r.scale * 1.1f, 8, 0.6, 0);
    SpawnArcHitSparks(r.position.data(), c4, r.scale * 1.2f, 12, 0.5f, 0.8, 0);
    PlaySoundEffect("sb021", 100, 0);
    return nullptr;
}

// Glitter and shine in the colours of the kind in the value, with sparks
// fanning out at `sparkFactor` of the size.
void KindGlitterShine(const EffectRequest& r, float sparkFactor, const char* sound) {
    // A single kind, cut toward zero from the value, selects all the colours, so glitter, shine
    // and sparks stay matched. The fan of sparks reuses the glitter colour instead of having one
    // of its own.
    const auto kind = static_cast<std::int32_t>(ValueOf(r));
    const std::uint32_t glitter = KindGlitterColour(kind);
    SpawnGlitterShine(r.position.data(), glitter, r.scale, KindShineColour(kind),
                      KindShineEndColour(kind));
    SpawnArcHitSparksEx(r.position.data(), glitter, r.scale * sparkFactor, 12, 1, 1, 0);
    PlaySoundEffect(sound, 100, 0);
}

CEffect* KindGlitterShineRow(const EffectRequest& r) {
    KindGlitterShine(r, 1, "sb005");
    return nullptr;
}

CEffect* KindGlitterShinePuffRow(const EffectRequest& r) {
    // This call hands nothing back, so the glitter colour is looked up again below from the same
    // value; both lookups must read the kind in the same way or the puff would no longer match the
    // glitter.
    KindGlitterShine(r, 1.2f, "sb006");
    // The puff's life, size and layer follow the other ring puffs.
    const std::uint32_t glitter = KindGlitterColour(static_cast<std::int32_t>(ValueOf(r)));
    // Only the top byte is halved, rounding down, and the mask carries the lower three over
    // unchanged: 0xc8c86432 has 200 on top, which becomes 100, giving 0x64c86432. Halving the
    // whole word would change the other bytes as well.
    const std::uint32_t halved = (((glitter >> 24) / 2) << 24) | (glitter & 0xffffff);
    SpawnBillboardPuff("circle_11", r.position.data(), 0.4, r.scale * 3, halved, 5);
    return nullptr;
}

CEffect* RingC1Row(const EffectRequest& r) {
    // A flash of 0 makes KindRing skip the impact flash and false skips the fan, which leaves the
    // ball sparks and the double ring.
    KindRing(r, {KindPaletteC, 0, false, 0.8f});
    PlaySoundEffect("sb024", 100, 0);
    return nullptr;
}

CEffect* RingC2Row(const EffectRequest& r) {
    // A flash factor of 1 puts an impact flash of the full request scale in front of what
    // RingC1Row draws, with one more sound for it.
    KindRing(r, {KindPaletteC, 1, false, 0.8f});
    PlaySoundEffect("sb024", 100, 0);
    PlaySoundEffect("sb023", 100, 0);
    return nullptr;
}

CEffect* RingC3Row(const EffectRequest& r) {
    // The fullest of the C rings, with both flash and fan; "sb021" takes the place of the "sb024"
    // that the other two play.
    KindRing(r, {KindPaletteC, 1, true, 0.8f});
    PlaySoundEffect("sb021", 100, 0);
    PlaySoundEffect("sb023", 100, 0);
    return nullptr;
}

CEffect* RingB1Row(const EffectRequest& r) {
    // Palette B with a half size flash and a full size ring: at scale 10 they get 5 and 10, where
    // the C rows give their ring 8.
    KindRing(r, {KindPaletteB, 0.5f, false, 1});
    PlaySoundEffect("sb024", 100, 0);
    return nullptr;
}

CEffect* StarFlashRow(const EffectRequest& r) {
    SpawnEffect177(r.position.data(), 0xc8ffffff, r.scale);
    return nullptr;
}

// The table's rows take nothing but the request, so the colour pair is fixed at compile time;
// numbers 178 and 179 differ only in these two arguments.
template <std::uint32_t ColourA, std::uint32_t ColourB>
CEffect* HeldComboRow(const EffectRequest& r) {
    HeldCombo(r, ColourA, ColourB);
    return nullptr;
}

CEffect* SimpleHealRow(const EffectRequest& r) {
    // The new effect is returned and not dropped, so the caller receives a pointer to it.
    return new efEffect::CSimpleHeal(r.position.data(), r.scale);
}

CEffect* StraightFireShootRow(const EffectRequest& r) {
    // The flash at the starting point is spawned and forgotten; what the caller receives is the
    // result of CreateFireShoot.
    SpawnShineFlash(r.position.data(), 0xc86496, r.scale * 2, 0x643296, 0.5, 0);
    return CreateFireShoot(r, 0xc8643296, false, false);
}

// Jets of one flame form from P to Q, one per 0.2 s of the value.
template <std::uint32_t kColour>
CEffect* FireBreathJetsRow(const EffectRequest& r) {
    // The quotient is cut toward zero, so 0.5 s gives 2 jets and 1.1 s gives 5. The lower bound of
    // 1 means that a short, zero or negative value still produces a jet.
    const std::int32_t count = std::max(static_cast<std::int32_t>(ValueOf(r) / 0.2f), 1);
    SpawnFireBreathJets(r.position.data(), r.secondPoint.data(), r.scale, kColour, count);
    PlaySoundEffect("ef064", 100, 0);
    PlaySoundEffect("ef063", 100, 0);
    return nullptr;
}

// The red burning patch and the slash hits.
CEffect* RedFirePatchRow(const EffectRequest& r) {
    // The result of StartFirePatch is passed straight on, so whether the caller gets an effect or
    // null is settled there.
    return effect_rows::StartFirePatch(r, 0xa0c85032, 0xc8f0321f, "ef063", "ef064");
}

// Only the position and the scale come from the request; 162 is fixed, so the value has no
// influence on this slash.
CEffect* LightSlashAt162Row(const EffectRequest& r) {
    SpawnSlashHit(r.position.data(), false, r.scale, 162, 0, 1.0f, 0, false, false);
    return nullptr;
}

// The stone thrust at the request's scale along the bearing in the value.
CEffect* ScaledStoneThrustRow(const EffectRequest& r) {
    SpawnStoneThrustHit(r.position.data(), r.scale, ValueOf(r));
    return nullptr;
}

// PresetRow does not fit here, since the spawner is called with a third argument.
CEffect* SkillHitColumnRow(const EffectRequest& r) {
    SpawnSkillHitColumn(r.position.data(), r.scale, 0);
    return nullptr;
}

// The column with a red double puff and a white one.
CEffect* PuffedSkillHitColumnRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnSkillHitColumn(p, r.scale, 0);
    // Both puffs have the same size and colour and differ only in their clock: the first starts at
    // 0 and the second at -0.08, which sets it 0.08 behind. The result is tested for null before
    // its time is written. The white puff after the loop is twice as large, 4 times the scale
    // against 2.
    for (int i = 0; i < 2; ++i)
        if (CBillboard* puff =
                SpawnPrimitivePuff("circle_11", p, 0.4, 2 * r.scale, 0x64c86432, nullptr))
            puff->time = -0.08 * i;
    SpawnPrimitivePuff("circle_04", p, 0.4, 4 * r.scale, 0x64ffffff, nullptr);
    return nullptr;
}

// The column with six small loud bursts around it.
CEffect* SkillHitColumnCrownRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnSkillHitColumn(p, r.scale, 0);
    constexpr float kUp[3] = {0, 1, 0};
    for (int i = 0; i < 6; ++i) {
        // The step is a third of pi, or 60 degrees, so six steps close the circle without a burst
        // falling on another. The height is left alone, which keeps the crown level: at scale 10
        // the radius is 8, and burst 1 sits 4 along x and about 6.93 along z from the point.
        const float a = float(i) * 1.0471976f;
        const float at[3] = {p[0] + 0.8f * r.scale * std::cos(a), p[1],
                             p[2] + 0.8f * r.scale * std::sin(a)};
        new efEffect::CSkillHit10(at, kUp, 0.06f * r.scale, 1);
    }
    // Placed after the loop, so these two sounds start once for the crown and not once for each of
    // its six bursts.
    PlaySoundEffect("ef078c", 100, 0);
    PlaySoundEffect("ef079", 100, 0);
    return nullptr;
}

CEffect* SkillHitColumnRingRow(const EffectRequest& r) {
    SpawnSkillHitColumnRing(r.position.data(), r.scale);
    return nullptr;
}

// A ring column of "s_ring0" with ten motes rising through it.
CEffect* MotedRingColumnRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // The scale and the 9.0 given to the column are repeated in the mote calls below, so that the
    // motes fit the column; change them together.
    SpawnRingColumn(p, "s_ring0", r.scale, 9.0f);
    // The last argument spaces the motes 0.05 apart, from 0 for the first to 0.45 for the tenth,
    // and each gets a sixth of the scale, 1 at scale 6.
    for (int i = 0; i < 10; ++i) SpawnColumnMote(p, r.scale, 9.0f, r.scale / 6, 0.05 * i);
    for (const char* sound : {"ef805", "ef071", "ef108"}) PlaySoundEffect(sound, 100, 0);
    return nullptr;
}

// Stand-in: the own recipe of the numbers that start it is not known. Until
// it is, one column of wide "circle_04" rings with ten motes rising through
// it, a plain form of the neighbouring ring columns built from their parts.
CEffect* PlainRingColumnRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnRingColumn(p, "circle_04", r.scale, 9.0f);
    // The same mote loop as in MotedRingColumnRow; the two rows differ in the ring's name and in
    // the "ef071" sound, which is not played here.
    for (int i = 0; i < 10; ++i) SpawnColumnMote(p, r.scale, 9.0f, r.scale / 6, 0.05 * i);
    for (const char* sound : {"ef805", "ef108"}) PlaySoundEffect(sound, 100, 0);
    return nullptr;
}

// Stand-in: the number's own recipe is not known. Until it is, a white
// glitter ball and ring burst, the white form of the glitter ring of 11.
CEffect* WhiteGlitterRingRow(const EffectRequest& r) {
    // At scale 10 the ball gets 15 while the ring keeps the plain 10.
    SpawnBallGlitter(r.position.data(), 0xc8ffffff, r.scale * 1.5f);
    SpawnRingBurst(r.position.data(), 0xf0ffffff, r.scale, 1, 1.4f, 0);
    return nullptr;
}

CEffect* RingColumnCircleRow(const EffectRequest& r) {
    SpawnRingColumnCircle(r.position.data(), r.scale);
    return nullptr;
}

// The set-trap mark goes back to the caller, registered, for it to keep.
CEffect* SetTrapRow(const EffectRequest& r) {
    return new efEffect::CSetTrap(r.position.data(), r.scale);
}

CEffect* WindSwirlBurstRow(const EffectRequest& r) {
    SpawnWindSwirlBurst(r.position.data(), r.scale, effect_rows::ValueOf(r));
    return nullptr;
}

CEffect* RisingBubbleRow(const EffectRequest& r) {
    SpawnRisingBubble(r.position.data(), r.scale);
    return nullptr;
}

CEffect* BubbleHitRow(const EffectRequest& r) {
    SpawnBubbleHit(r);
    return nullptr;
}

// The entries run from 151 to 300 in ascending order, one for each number, and the array takes its
// length from them, so no count needs updating. Several numbers share a row: 189, 231 and 259 all
// use RedThrustRow, so editing that function changes all three. To alter one number alone, give it
// a row of its own. A row has to be declared above this point to be named here.
constexpr std::array kRows{
    EffectRowEntry{151, effect_rows::RequestSpawnerRow<SpawnThunderUpperHit>},
    EffectRowEntry{152, effect_rows::RequestSpawnerRow<SpawnSideSmokeHit>},
    EffectRowEntry{153, effect_rows::ThunderSideHitRow},
    EffectRowEntry{154, SlashFlurryRow},
    EffectRowEntry{155, effect_rows::SixDrainsRow},
    EffectRowEntry{156, effect_rows::UpperHitRow<0, 0>},
    EffectRowEntry{157, effect_rows::KnifeHitRow},
    EffectRowEntry{158, StraightFireShootRow},
    EffectRowEntry{159, effect_rows::KnifeCrossHitRow},
    EffectRowEntry{160, PresetRow<SpawnOrangeGlitterBurst>},
    EffectRowEntry{161, PresetRow<SpawnRedGlitterBurst>},
    EffectRowEntry{162, PresetRow<SpawnRedHitFlash>},
    EffectRowEntry{163, PresetRow<SpawnRedSparkBurst>},
    EffectRowEntry{164, HitSparksRingRow},
    EffectRowEntry{165, HitSparksArcRow},
    EffectRowEntry{166, AngledPresetRow<SpawnFireHitFlash>},
    EffectRowEntry{167, FireHitBurstRow},
    EffectRowEntry{168, RoseImpactRow},
    EffectRowEntry{169, AngledPresetRow<SpawnRoseHitBurst>},
    EffectRowEntry{170, AngledPresetRow<SpawnBlueHitFlash>},
    EffectRowEntry{171, AngledPresetRow<SpawnBlueHitBurst>},
    EffectRowEntry{172, GlitterFlashRow},
    EffectRowEntry{173, PresetRow<SpawnBloodSplash>},
    EffectRowEntry{174, PresetRow<SpawnBloodBurst>},
    EffectRowEntry{175, effect_rows::SlashFlashRow},
    EffectRowEntry{176, effect_rows::RoseSlashBurstRow},
    EffectRowEntry{177, StarFlashRow},
    EffectRowEntry{178, HeldComboRow<0x64c86432, 0x78c83232>},
    EffectRowEntry{179, HeldComboRow<0x646464c8, 0x783232c8>},
    EffectRowEntry{180, effect_rows::TubeStrikeRow},
    EffectRowEntry{181, SkillHitColumnRow},
    EffectRowEntry{182, PresetRow<SpawnRotateAttack>},
    EffectRowEntry{183, effect_rows::SkillHitSmokeRow},
    EffectRowEntry{184, SkillHitColumnCrownRow},
    EffectRowEntry{185, effect_rows::SkillHitStarRow},
    EffectRowEntry{186, effect_rows::ShearHitRow},
    EffectRowEntry{187, effect_rows::BlastHitRow},
    EffectRowEntry{188, effect_rows::RotateBlowBurstRow},
    EffectRowEntry{189, effect_rows::RedThrustRow},
    EffectRowEntry{190, effect_rows::IceNeedleRowRow},
    EffectRowEntry{191, effect_rows::BlueThrustRow},
    EffectRowEntry{192, ScaledStoneThrustRow},
    EffectRowEntry{193, effect_rows::BearingGodPowerRow},
    EffectRowEntry{194, effect_rows::SwordSkillRow},
    EffectRowEntry{195, effect_rows::StrongSwordSkillRow},
    EffectRowEntry{196, effect_rows::CoolPillarRow},
    EffectRowEntry{197, effect_rows::BeamSwordSkillRow},
    EffectRowEntry{198, effect_rows::SpiralSwordSkillRow},
    EffectRowEntry{199, effect_rows::SlashGradeRow<SpawnSlashHitLight>},
    EffectRowEntry{200, effect_rows::SlashGradeRow<SpawnSlashHitMedium>},
    EffectRowEntry{201, effect_rows::SlashGradeRow<SpawnSlashHitHeavy>},
    EffectRowEntry{202, effect_rows::ThunderSwordRow},
    EffectRowEntry{203, effect_rows::KnifeHitBlueRow},
    EffectRowEntry{204, effect_rows::KnifeRingBurstBlueRow},
    EffectRowEntry{205, PresetRow<SpawnRotateBlow>},
    EffectRowEntry{206, effect_rows::KnifeSkill04Row},
    EffectRowEntry{207, effect_rows::KnifeFlurryRow},
    EffectRowEntry{208, effect_rows::WixleStrikeRow},
    EffectRowEntry{209, effect_rows::MachineGunShotRow},
    EffectRowEntry{210, effect_rows::HandedFireStormRow},
    EffectRowEntry{211, effect_rows::EmberBombRow},
    EffectRowEntry{212, effect_rows::FrostBombRow},
    EffectRowEntry{213, PointCureRow<0xc8c86496, false, 10, true>},
    EffectRowEntry{214, PointCureRow<0xc8c85032, true, 10, true>},
    EffectRowEntry{215, RedFirePatchRow},
    EffectRowEntry{216, FireBreathJetsRow<0xc8c85032>},
    EffectRowEntry{217, FireBreathJetsRow<0xc86464c8>},
    EffectRowEntry{218, FireBreathJetsRow<0xc8969632>},
    EffectRowEntry{219, FireBreathJetsRow<0xc832c832>},
    EffectRowEntry{220, effect_rows::LaserRow},
    EffectRowEntry{221, effect_rows::LastCurseRow},
    EffectRowEntry{222, effect_rows::TubeStrikeFlashRow},
    EffectRowEntry{223, PuffedSkillHitColumnRow},
    EffectRowEntry{224, SkillHitColumnRingRow},
    EffectRowEntry{225, ArchedShotRow<SpawnEffect074, 0>},
    EffectRowEntry{226, ArchedShotRow<SpawnEffect075, 0>},
    EffectRowEntry{227, ArchedShotRow<SpawnEffect076, 0>},
    EffectRowEntry{228, effect_rows::KnifeComboRow},
    EffectRowEntry{229, effect_rows::KnifeFlurrySlowRow},
    EffectRowEntry{230, effect_rows::KnifeFlurryFastRow},
    EffectRowEntry{231, effect_rows::RedThrustRow},
    EffectRowEntry{232, effect_rows::BlueThrustRow},
    EffectRowEntry{233, effect_rows::LightningThrustRow},
    EffectRowEntry{234, MotedRingColumnRow},
    EffectRowEntry{235, PlainRingColumnRow},
    EffectRowEntry{236, RingColumnCircleRow},
    EffectRowEntry{237, ChargedShotRow<SpawnEffect069, 0>},
    EffectRowEntry{238, ChargedShotRow<SpawnEffect070, 0>},
    EffectRowEntry{239, ChargedShotRow<SpawnEffect071, 0>},
    EffectRowEntry{240, PresetRow<SpawnRotateAttack>},
    EffectRowEntry{241, PresetRow<SpawnRotateAttackDouble>},
    EffectRowEntry{242, ThunderWhirlRow},
    EffectRowEntry{243, effect_rows::KnifeCrossHitRow},
    EffectRowEntry{244, effect_rows::FireStormRow},
    EffectRowEntry{245, ArchedShotRow<SpawnEffect075, 0>},
    EffectRowEntry{246, effect_rows::KnifeFlurrySlowRow},
    EffectRowEntry{247, PlainRingColumnRow},
    EffectRowEntry{248, effect_rows::DownwardHeavySlashRow},
    EffectRowEntry{249, effect_rows::RedThrustFlurryRow},
    EffectRowEntry{250, effect_rows::KnifeHitBlueRow},
    EffectRowEntry{251, effect_rows::KnifeRingBurstBlueRow},
    EffectRowEntry{252, LightSlashAt162Row},
    EffectRowEntry{253, effect_rows::SpiralSwordSkillRow},
    EffectRowEntry{254, effect_rows::SpiralSwordSkillRow},
    EffectRowEntry{255, effect_rows::SmokySpiralSwordRow},
    EffectRowEntry{256, PresetRow<SpawnRotateBlow>},
    EffectRowEntry{257, PresetRow<SpawnRotateBlow>},
    EffectRowEntry{258, effect_rows::RotateBlowBurstRow},
    EffectRowEntry{259, effect_rows::RedThrustRow},
    EffectRowEntry{260, effect_rows::BlueThrustRow},
    EffectRowEntry{261, effect_rows::LightningThrustRow},
    EffectRowEntry{262, PlainRingColumnRow},
    EffectRowEntry{263, RingColumnCircleRow},
    EffectRowEntry{264, effect_rows::OrangeExplosionRow},
    EffectRowEntry{265, ArchedShotRow<SpawnEffect074, 0>},
    EffectRowEntry{266, ArchedShotRow<SpawnEffect075, 0>},
    EffectRowEntry{267, ArchedShotRow<SpawnEffect076, 0>},
    EffectRowEntry{268, effect_rows::DownwardHeavySlashRow},
    EffectRowEntry{269, effect_rows::DownwardHeavySlashRow},
    EffectRowEntry{270, effect_rows::DownwardHeavySlashRow},
    EffectRowEntry{271, ArrowRow<2, 0, 1, 1, false>},
    EffectRowEntry{272, ArrowRow<3, 0, 2, 1, false>},
    EffectRowEntry{273, ArrowRow<4, 30, 3, 1, false>},
    EffectRowEntry{274, ChargedShotRow<SpawnEffect069, 1>},
    EffectRowEntry{275, ChargedShotRow<SpawnEffect070, 1>},
    EffectRowEntry{276, ChargedShotRow<SpawnEffect071, 1>},
    EffectRowEntry{277, effect_rows::BlastHitRow},
    EffectRowEntry{278, SetTrapRow},
    EffectRowEntry{279, WhiteGlitterRingRow},
    EffectRowEntry{280, WindSwirlBurstRow},
    EffectRowEntry{281, SimpleHealRow},
    EffectRowEntry{282, GroundFlamesRow},
    EffectRowEntry{283, GroundSmokeRow},
    EffectRowEntry{284, RisingBubbleRow},
    EffectRowEntry{285, effect_rows::SmokingFireHitRow<false>},
    EffectRowEntry{286, effect_rows::SmokingFireHitRow<true>},
    EffectRowEntry{287, BubbleHitRow},
    EffectRowEntry{288, effect_rows::FireBlastRow<SpawnFireBlast>},
    EffectRowEntry{289, effect_rows::FireBlastRow<SpawnFireBlastArcs>},
    EffectRowEntry{290, KindGlitterRow},
    EffectRowEntry{291, SlashHitRow},
    EffectRowEntry{292, KindImpactRow},
    EffectRowEntry{293, KindImpactArcRow},
    EffectRowEntry{294, KindGlitterRow},
    EffectRowEntry{295, KindGlitterShineRow},
    EffectRowEntry{296, KindGlitterShinePuffRow},
    EffectRowEntry{297, RingC1Row},
    EffectRowEntry{298, RingC2Row},
    EffectRowEntry{299, RingC3Row},
    EffectRowEntry{300, RingB1Row},
};

}  // namespace

// Defined outside the unnamed namespace because effect_rows.h declares it for other users, as it
// does KindRing.
void effect_rows::HeldCombo(const EffectRequest& r, std::uint32_t colourA, std::uint32_t colourB) {
    // The flag is a global, so it must be up before the constructor runs and down again right
    // after; anything else built between the two assignments would be created under it as well.
    // The sound is therefore started after the flag is cleared.
    g_effectHold = 1;
    new efEffect::CCombo(r.position.data(), r.scale, colourA, colourB, 1, 5);
    g_effectHold = 0;
    PlaySoundEffect("ef109", 100, 0);
}

void effect_rows::KindRing(const EffectRequest& r, const KindRingParts& parts) {
    // Starting from 0 gives each colour a defined value even if a palette function does not write
    // it.
    std::uint32_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    // The palette is a function pointer, so one body serves every colour family. The kind is the
    // value cut toward zero, so 2.9 selects kind 2.
    parts.palette(static_cast<std::int32_t>(ValueOf(r)), &c1, &c2, &c3, &c4);
    // With a factor of 0 the spawner is not called at all, which differs from asking it for a
    // flash of size 0. The colours are not used in their numbered order: the third is for the
    // flash, the first for the ball sparks, the fourth for the fan and the second for the ring.
    if (parts.flash > 0) SpawnPlainImpactFlash(r.position.data(), c3, r.scale * parts.flash, 0);
    SpawnBallSparks(r.position.data(), c1, 0.15f, r.scale * 1.1f, 8, 0.6, 0);
    if (parts.arcs) SpawnArcHitSparks(r.position.data(), c4, r.scale * 1.2f, 12, 0.5f, 0.8, 0);
    // Only the ring and the flash follow the factors in parts; the sparks keep their fixed 1.1 and
    // 1.2. With a ring factor of 0.8, scale 10 gives a ring of 8 beside ball sparks of 11.
    SpawnDoubleRing(r.position.data(), c2, r.scale * parts.ringFactor, 0);
}

// The span is a view of kRows and copies nothing. The array has static storage, so the view stays
// valid for the whole run and can be kept by whoever asks for it.
std::span<const EffectRowEntry> EffectRows151To300() {
    return kRows;
}
