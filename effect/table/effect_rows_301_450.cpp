// The wired rows of effect numbers 301 to 450.
#include <array>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_rain.h"
#include "effect/fire/fire_spear.h"
#include "effect/fire/fire_spiral.h"
#include "effect/fire/fireball.h"
#include "effect/healing/heals.h"
#include "effect/hits/glint_bursts.h"
#include "effect/hits/skill_hit_column.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/ice_wind_stone/ice_spikes.h"
#include "effect/ice_wind_stone/swoop_flakes.h"
#include "effect/ice_wind_stone/tempest.h"
#include "effect/ice_wind_stone/wind_effects.h"
#include "effect/marks/chant_aura.h"
#include "effect/marks/enchant.h"
#include "effect/marks/ring_columns.h"
#include "effect/spells/cross_cyclone.h"
#include "effect/spells/curse_rain.h"
#include "effect/spells/talismans.h"
#include "effect/table/big_explosion_rows.h"
#include "effect/table/blessing_dash_rows.h"
#include "effect/table/bomb_rows.h"
#include "effect/table/crush_rows.h"
#include "effect/table/drain_rows.h"
#include "effect/table/effect_rows.h"
#include "effect/table/floor_marker_rows.h"
#include "effect/table/galaxy_aura_rows.h"
#include "effect/table/great_spell_rows.h"
#include "effect/table/heal_poison_rows.h"
#include "effect/table/heavy_hit_rows.h"
#include "effect/table/ice_petal_rows.h"
#include "effect/table/knife_rows.h"
#include "effect/table/shot_rows.h"
#include "effect/table/status_mark_rows.h"
#include "effect/table/storm_rows.h"
#include "effect/table/sword_skill_rows.h"
#include "effect/table/thrust_rows.h"
#include "effect/table/upper_rows.h"
#include "effect/table/weapon_fire_rows.h"
#include "effect/table/wind_slash_rows.h"
#include "effect/thunder_shots/arrow.h"
#include "effect/thunder_shots/beam_head.h"
#include "effect/thunder_shots/railgun.h"
#include "effect/thunder_shots/thunder_volt.h"
#include "effect/toolkit/cut_in.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/wave_models.h"

namespace {

using effect_rows::ArchedShotRow;
using effect_rows::ChantAuraRow;
using effect_rows::ChargedShotRow;
using effect_rows::HeldCombo;
using effect_rows::KindRing;
using effect_rows::ValueOf;
using effect_rows::WindSonicRow;
using effect_rows::WindSonicStrongRow;

// Differs from RingB3Row in the third setting, false here and true there, and in the first of the
// two sounds. The palette is passed as a function, leaving KindRing to fetch the colours.
CEffect* RingB2Row(const EffectRequest& r) {
    KindRing(r, {KindPaletteB, 1, false, 1});
    PlaySoundEffect("sb024", 100, 0);
    PlaySoundEffect("sb023", 100, 0);
    return nullptr;
}

// Keeps sb023 in common with RingB2Row and swaps the other sound. Neither row gives its sounds a
// delay.
CEffect* RingB3Row(const EffectRequest& r) {
    KindRing(r, {KindPaletteB, 1, true, 1});
    PlaySoundEffect("sb021", 100, 0);
    PlaySoundEffect("sb023", 100, 0);
    return nullptr;
}

// Eight widening ring waves 0.07 s apart.
CEffect* RingWavesRow(const EffectRequest& r) {
    // The waves are identical in size and colour, each started at three times the scale; only the
    // start differs. The delays run from 0 for the first to 0.49 s for the eighth, so the rings
    // appear nested as each one widens.
    for (int k = 0; k < 8; ++k) {
        // The spawner can give back null, in which case that wave is skipped and the rest still
        // come.
        if (CEffectModel* wave =
                SpawnWaveModelOnTop(r.position.data(), 0x3c6464c8, r.scale * 3, 0x4664fa14, 1, 0.7))
            wave->time = -0.07 * k;
    }
    // Played once for the whole series, outside the loop.
    PlaySoundEffect("ef70z2", 100, 0);
    PlaySoundEffect("ef933", 100, 0);
    return nullptr;
}

// The arc sparks use 0.6 of the scale and the two puffs 1.8 of it, so 6 and 18 for a scale of 10.
CEffect* WhiteArcFlashRow(const EffectRequest& r) {
    SpawnArcHitSparksEx(r.position.data(), 0xc8ffffff, r.scale * 0.6f, 12, 1, 0.8, 0);
    PlaySoundEffect("sc015", 100, 0);
    SpawnBillboardPuff("circle_30", r.position.data(), 0.32, r.scale * 1.8f, 0x64ffffff, 5);
    // A second copy of the puff above, set back by 0.04 s through a negative time. The first
    // starts at once, so its pointer is not needed.
    if (CBillboard* late =
            SpawnBillboardPuff("circle_30", r.position.data(), 0.32, r.scale * 1.8f, 0x64ffffff, 5))
        late->time = -0.04;
    return nullptr;
}

// Five layers on one point, each with its own share of the scale. At scale 10 the sparks and the
// ring get 10, the flashes 15 and 20, and the arc sparks 12. The row requests no sound and reads
// nothing but the point and the scale.
CEffect* PurpleHitRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnHitSparks(p, 0xc8c86496, 0.1f, r.scale, 1, 0);
    SpawnShineFlash(p, 0xc86496, r.scale * 1.5f, 0xc83232, 0.2, 0);
    SpawnShineFlash(p, 0xc86496, r.scale * 2, 0xc83232, 0.2, 0);
    SpawnArcHitSparks(p, 0xf028143c, r.scale * 1.2f, 12, 1, 0.8, 0);
    SpawnRingBurst(p, 0xf0643296, r.scale, 2, 1, 0);
    return nullptr;
}

// The spiral's radius is the height, 1 standing in for a height of 0.
float HealRadius(const EffectRequest& r) {
    // The test is for exactly 0, so a request that leaves the height unset gets a radius of 1. Any
    // other height passes through as given: 0.5 stays 0.5 and a negative one stays negative.
    return r.height != 0 ? r.height : 1.0f;
}

// Effects 318 and 319 in their two colours. The last two constructor arguments are fixed at 0, so
// the request's value plays no part, and the heal is not returned.
template <std::uint32_t Colour>
CEffect* SpiralHealRow(const EffectRequest& r) {
    new efEffect::CHeal(r.position.data(), HealRadius(r), r.scale, Colour, 0, 0);
    return nullptr;
}

// Same spiral as SpiralHealRow, but the last argument is 1 and the value is passed on as a whole
// number, cut towards zero, so 2.9 counts as 2. The heal is returned to the caller.
template <std::uint32_t Colour>
CEffect* BigHealRow(const EffectRequest& r) {
    return new efEffect::CHeal(r.position.data(), HealRadius(r), r.scale, Colour,
                               static_cast<std::int32_t>(ValueOf(r)), 1);
}

// Combo colours (A, B) by the value's kind.
CEffect* KindComboRow(const EffectRequest& r) {
    struct Colours {
        // Order matters: the table below fills the pair by position, and HeldCombo takes a before
        // b.
        std::uint32_t a, b;
    };
    // The position is the kind minus one. The array size of 6 and the bound in the test below have
    // to change together.
    static constexpr std::array<Colours, 6> kByKind{{{0x64c86432, 0x78c83232},
                                                     {0x646464c8, 0x783232c8},
                                                     {0x6464fa14, 0x78145014},
                                                     {0x64969632, 0x78502814},
                                                     {0x64643296, 0x7828143c},
                                                     {0x64c86432, 0x78502814}}};
    // The kind arrives as a float and loses its fraction, so 3.9 selects kind 3. This row reads
    // the value, whereas VariantRingPuffsRow in the 1 to 150 table picks its colour by the
    // variant.
    const auto kind = static_cast<std::int32_t>(ValueOf(r));
    // Kind 3 reads index 2. Kinds below 1 or above 6 take the fallback pair, and since the test
    // runs before the cast, a negative kind cannot become a large index. A value of 0.5 is cut to
    // 0 and so also takes the fallback.
    const Colours c = kind >= 1 && kind <= 6 ? kByKind[static_cast<std::size_t>(kind - 1)]
                                             : Colours{0x646464c8, 0x786464c8};
    HeldCombo(r, c.a, c.b);
    return nullptr;
}

// Both 407 and 408 lead here, and only the point and the variant are passed. The scale is not
// used, and the variant is not checked before the call.
CEffect* ColourBurstRow(const EffectRequest& r) {
    SpawnEffect407(r.position.data(), r.variant);
    return nullptr;
}

// Ice rows.

CEffect* IceClusterRow(const EffectRequest& r) {
    // Uses 5 and 0 where the large cluster uses 9 and 1; otherwise the calls are the same, with
    // the size taken from the request's scale.
    SpawnEffect336(r.position.data(), 5, r.scale, 0);
    return nullptr;
}

// The counterpart of IceClusterRow for effect 337. Both share one spawner, so a change inside
// SpawnEffect336 affects the two of them.
CEffect* LargeIceClusterRow(const EffectRequest& r) {
    SpawnEffect336(r.position.data(), 9, r.scale, 1);
    return nullptr;
}

// A fifth of the scale, so 10 gives 2, placed at the request's own point. LookAtGlaciationRow, by
// contrast, follows the camera and takes 0.13 of the scale.
CEffect* SmallGlaciationRow(const EffectRequest& r) {
    new efEffect::CGlaciation(r.position.data(), r.scale / 5, 1.3, 0);
    return nullptr;
}

// Two thirds of the scale, multiplied first and then divided: 9 gives 6. The point is not moved to
// ground level as GroundThunderVoltRow does. The volt is not returned, and ThunderImpactRow relies
// on this row for its own volt.
CEffect* ThunderVoltRow(const EffectRequest& r) {
    new efEffect::CThunderVolt(r.position.data(), r.scale * 2 / 3, 0, ValueOf(r), r.startTime);
    return nullptr;
}

// A thunder volt over an impact in the colours of kind 4.
CEffect* ThunderImpactRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // The impact is sized apart from the volt. For a scale of 9 this is 15, which makes the sparks
    // 16.5 and the double ring 12, while the volt at the end works from the original scale and
    // gets 6.
    const float size = r.scale * 5 / 3;
    // The request's value serves as the delay for the flash, sparks, ring and both sounds.
    // ThunderVoltRow reads the same value again for the volt, so changing it moves all of them.
    const double delay = ValueOf(r);
    // The palette call fills these through pointers; starting them at 0 means none is ever read
    // uninitialised.
    std::uint32_t c1 = 0, c2 = 0, c3 = 0;
    // The kind is fixed at 4, not read from the request. The colours are then used as c3 for the
    // flash, c1 for the sparks and c2 for the ring, and null is passed for the fourth output
    // because this row has no use for it.
    KindPaletteC(4, &c1, &c2, &c3, nullptr);
    SpawnPlainImpactFlash(p, c3, size, delay);
    SpawnBallSparks(p, c1, 0.15f, size * 1.1f, 8, 0.6, delay);
    SpawnDoubleRing(p, c2, size * 0.8f, delay);
    PlaySoundEffect("ef933", 100, delay);
    PlaySoundEffect("ef931", 100, delay);
    // Reuses the row of effect 342 with the untouched request. That row returns null, so this one
    // does too.
    return ThunderVoltRow(r);
}

// Starts the same effect as number 104 but does not pass on its result.
CEffect* RailgunRow(const EffectRequest& r) {
    SpawnEffect104(r);
    return nullptr;
}

// The size works out at 2.25 times the scale, so 8 gives 18. The second argument is a constant 0,
// so the request's angles do not steer the tornado, and the start time is handed to the
// constructor.
CEffect* MoveTornadoRow(const EffectRequest& r) {
    new efEffect::CMoveTornado(r.position.data(), 0, r.scale * 9 * 0.25f, 5, r.startTime);
    return nullptr;
}

// Number 98's rain under effect 382, with the spawner's result dropped so that the caller always
// receives null.
CEffect* FireRainRow(const EffectRequest& r) {
    SpawnEffect098(r);
    return nullptr;
}

// The wide blue slash swung straight down, with screen rings.
CEffect* BlueRingSlashRow(const EffectRequest& r) {
    // Only the point and the scale vary between requests. The swing is set by the constants, so
    // the request's angles do not turn it.
    SpawnSlashHit(r.position.data(), false, r.scale, 180, 0, 3.0f, 0, true, true);
    return nullptr;
}

// The spawned cut-in: pictures by the value (as a float) and the height,
// the scale both ways, mirrored by the yaw's sign.
CEffect* SpawnedCutInRow(const EffectRequest& r) {
    // All three casts cut the fraction off. The yaw is cut before its sign is passed on, so -0.5
    // arrives as 0 and the sign is lost; a request that wants mirroring has to send a yaw of -1 or
    // lower. The height is a picture number here, not a distance, and voices are switched off.
    SpawnCutIn(static_cast<std::int32_t>(ValueOf(r)), static_cast<std::int32_t>(r.height), r.scale,
               static_cast<std::int32_t>(r.angles[0]), /*voices=*/false);
    return nullptr;
}

// Effect 377 takes only a point and a scale, and nothing is handed back for the caller to follow.
CEffect* RingColumnCircleRow(const EffectRequest& r) {
    SpawnRingColumnCircle(r.position.data(), r.scale);
    return nullptr;
}

// Effect 374, the ring arrangement of the skill hit columns; SkillHitColumnRowRow below is the
// same shape of call for the line.
CEffect* SkillHitColumnRingRow(const EffectRequest& r) {
    SpawnSkillHitColumnRing(r.position.data(), r.scale);
    return nullptr;
}

// The doubled word is intended by the naming pattern: the spawner's name ends in Row and the table
// function adds its own. Effect 433 uses it.
CEffect* SkillHitColumnRowRow(const EffectRequest& r) {
    SpawnSkillHitColumnRow(r.position.data(), r.scale);
    return nullptr;
}

// Start time and value are not forwarded, so effect 422 depends on the request's point and scale
// alone.
CEffect* CurseRainRow(const EffectRequest& r) {
    SpawnCurseRain(r.position.data(), r.scale);
    return nullptr;
}

// Every number from 301 to 450 is present once and in order, so here number n sits at index n -
// 301. The 1 to 150 table has gaps, so code that handles both must not count on that. Several
// numbers repeat a function from the first table, such as 324 to 326 for 74 to 76, and 327 to 329
// repeat 69 to 71 with 0 in place of -1.
constexpr std::array kRows{
    EffectRowEntry{301, RingB2Row},
    EffectRowEntry{302, RingB3Row},
    EffectRowEntry{303, effect_rows::KnifeHitBlueRow},
    EffectRowEntry{304, effect_rows::KnifeRingBurstBlueRow},
    EffectRowEntry{305, effect_rows::SlashGradeRow<SpawnSlashHitLight>},
    EffectRowEntry{306, effect_rows::SlashGradeRow<SpawnSlashHitMedium>},
    EffectRowEntry{307, effect_rows::SlashGradeRow<SpawnSlashHitHeavy>},
    EffectRowEntry{308, effect_rows::IceSlashRow<effect_rows::kLightHit>},
    EffectRowEntry{309, effect_rows::IceSlashRow<effect_rows::kMediumHit>},
    EffectRowEntry{310, effect_rows::IceSlashRow<effect_rows::kHeavyHit>},
    EffectRowEntry{311, effect_rows::DelayedDrainRow<SpawnBlueDrainDelayed, 3>},
    EffectRowEntry{312, effect_rows::RisingMotesRow<0xc83232c8, 2>},
    EffectRowEntry{313, effect_rows::DelayedDrainRow<SpawnPurpleDrainDelayed, 3>},
    EffectRowEntry{314, effect_rows::PurpleRisingMotesRow},
    EffectRowEntry{315, effect_rows::DrainRow<SpawnBlueDrain, 3>},
    EffectRowEntry{316, effect_rows::DrainRow<SpawnPurpleDrain, 3>},
    EffectRowEntry{317, effect_rows::RevivalRow<0.0f, 0>},
    EffectRowEntry{318, SpiralHealRow<0xc828c828>},
    EffectRowEntry{319, SpiralHealRow<0xc85014f0>},
    EffectRowEntry{320, RingWavesRow},
    EffectRowEntry{321, effect_rows::WeaponHitRow<effect_rows::kLightHit>},
    EffectRowEntry{322, effect_rows::WeaponHitRow<effect_rows::kMediumHit>},
    EffectRowEntry{323, effect_rows::WeaponHitRow<effect_rows::kHeavyHit>},
    EffectRowEntry{324, ArchedShotRow<SpawnEffect074, 0>},
    EffectRowEntry{325, ArchedShotRow<SpawnEffect075, 0>},
    EffectRowEntry{326, ArchedShotRow<SpawnEffect076, 0>},
    EffectRowEntry{327, ChargedShotRow<SpawnEffect069, 0>},
    EffectRowEntry{328, ChargedShotRow<SpawnEffect070, 0>},
    EffectRowEntry{329, ChargedShotRow<SpawnEffect071, 0>},
    EffectRowEntry{330, effect_rows::FatalHitRow<0xc8c83232>},
    EffectRowEntry{331, KindComboRow},
    EffectRowEntry{332, ChantAuraRow},
    EffectRowEntry{333, effect_rows::MolotovRow<SpawnMolotovSmall, 0>},
    EffectRowEntry{334, effect_rows::MolotovRow<SpawnMolotovMedium, 0>},
    EffectRowEntry{335, effect_rows::MolotovRow<SpawnMolotovLarge, 0>},
    EffectRowEntry{336, IceClusterRow},
    EffectRowEntry{337, LargeIceClusterRow},
    EffectRowEntry{338, SmallGlaciationRow},
    EffectRowEntry{339, WindSonicRow},
    EffectRowEntry{340, WindSonicStrongRow},
    EffectRowEntry{341, MoveTornadoRow},
    EffectRowEntry{342, ThunderVoltRow},
    EffectRowEntry{343, ThunderImpactRow},
    EffectRowEntry{344, effect_rows::DelayedWarmPillarRow},
    EffectRowEntry{345, effect_rows::DarkMagicRow<0, 0, 0>},
    EffectRowEntry{346, effect_rows::DarkMagicRow<1, 16, 0>},
    EffectRowEntry{347, effect_rows::DarkMagicRow<1, 20, 1>},
    EffectRowEntry{348, BigHealRow<0xc85050f0>},
    EffectRowEntry{349, BigHealRow<0xc89664f0>},
    EffectRowEntry{350, effect_rows::UpperWithoutValueRow<0xc8c83232>},
    EffectRowEntry{351, effect_rows::UpperWithoutValueRow<0xc8c86432>},
    EffectRowEntry{352, effect_rows::UpperWithoutValueRow<0xc8643296>},
    EffectRowEntry{353, effect_rows::UpperWithoutValueRow<0xc864f064>},
    EffectRowEntry{354, effect_rows::UpperWithoutValueRow<0xc83232c8>},
    EffectRowEntry{355, effect_rows::RedDownerRow},
    EffectRowEntry{356, effect_rows::OrangeDownerRow},
    EffectRowEntry{357, effect_rows::DownerRow<0xc8643296>},
    EffectRowEntry{358, effect_rows::DownerRow<0xc832c832>},
    EffectRowEntry{359, effect_rows::DownerRow<0xc83232c8>},
    EffectRowEntry{360, effect_rows::PointScaleRow<SpawnGreenPoisonCloud>},
    EffectRowEntry{361, effect_rows::PointScaleRow<SpawnPoisonCloudRing>},
    EffectRowEntry{362, effect_rows::GreenBubbleBurstRow},
    EffectRowEntry{363, effect_rows::VioletBubbleBurstRow},
    EffectRowEntry{364, effect_rows::FailItemRow<0xa0c86432>},
    EffectRowEntry{365, effect_rows::BlindRow},
    EffectRowEntry{366, effect_rows::CureRow<0xa032c832>},
    EffectRowEntry{367, effect_rows::CureRow<0xa0c86496>},
    EffectRowEntry{368, effect_rows::CureRow<0xa0c86432>},
    EffectRowEntry{369, effect_rows::CureRow<0xa0969632>},
    EffectRowEntry{370, effect_rows::CureRow<0xa064fa14>},
    EffectRowEntry{371, effect_rows::CureRow<0x78ffffff>},
    EffectRowEntry{372, effect_rows::RainbowUpperEnchantRow},
    EffectRowEntry{373, WhiteArcFlashRow},
    EffectRowEntry{374, SkillHitColumnRingRow},
    EffectRowEntry{375, effect_rows::FireStormRow},
    EffectRowEntry{376, effect_rows::KnifeCrossHitRow},
    EffectRowEntry{377, RingColumnCircleRow},
    EffectRowEntry{378, effect_rows::KnifeFlurryFastRow},
    EffectRowEntry{379, ArchedShotRow<SpawnEffect076, 0>},
    EffectRowEntry{380, effect_rows::CrushFieldRow},
    EffectRowEntry{381, effect_rows::BallGridRotateHitRow},
    EffectRowEntry{382, FireRainRow},
    EffectRowEntry{383, effect_rows::OrangeExplosionRow},
    EffectRowEntry{384, RailgunRow},
    EffectRowEntry{385, effect_rows::RedThrustBurstRow},
    EffectRowEntry{386, effect_rows::BigBlastHitRow},
    EffectRowEntry{387, effect_rows::DoubleGlintBurstRow},
    EffectRowEntry{388, effect_rows::ConvergingRingsRow},
    EffectRowEntry{389, effect_rows::KnifeFlurry24Row},
    EffectRowEntry{390, effect_rows::HealingColumnRow<SpawnFallingLightHealing>},
    EffectRowEntry{391, effect_rows::DownerSparklesRow},
    EffectRowEntry{392, effect_rows::HealingLeafRow},
    EffectRowEntry{393, effect_rows::HealingColumnRow<SpawnHealingLeaves>},
    EffectRowEntry{394, effect_rows::ThunderFatalHitRow},
    EffectRowEntry{395, effect_rows::PointScaleRow<SpawnPoisonStrike>},
    EffectRowEntry{396, effect_rows::BindingWebsRow},
    EffectRowEntry{397, effect_rows::GreatCurseSpiralRow},
    EffectRowEntry{398, effect_rows::KnifeCrossConcentrateRow},
    EffectRowEntry{399, effect_rows::DashDrainRow},
    EffectRowEntry{400, effect_rows::BeamHeadShotRow},
    EffectRowEntry{401, effect_rows::CrossImpactGridRow},
    EffectRowEntry{402, effect_rows::FlowerLightRow},
    EffectRowEntry{403, effect_rows::RisingMotesRow<0xc8969632, 1>},
    EffectRowEntry{404, effect_rows::SwoopFlakesRow},
    EffectRowEntry{405, effect_rows::SwoopFlakeLayersRow},
    EffectRowEntry{406, SpawnedCutInRow},
    EffectRowEntry{407, ColourBurstRow},
    EffectRowEntry{408, ColourBurstRow},
    EffectRowEntry{409, effect_rows::CrushRockRow},
    EffectRowEntry{410, effect_rows::CrushCrossRow},
    EffectRowEntry{411, effect_rows::CrushDiamondRow},
    EffectRowEntry{412, effect_rows::ThunderGrid2Row},
    EffectRowEntry{413, effect_rows::ThunderGrid4Row},
    EffectRowEntry{414, effect_rows::IceSpikeRingRow},
    EffectRowEntry{415, effect_rows::MagicCircleRow},
    EffectRowEntry{416, effect_rows::FixedRevivalRow<3, 0.0f>},
    EffectRowEntry{417, effect_rows::FixedRevivalRow<4, 2.0f>},
    EffectRowEntry{418, effect_rows::FixedRevivalRow<8, 3.0f>},
    EffectRowEntry{419, effect_rows::WorldEndPaleRow},
    EffectRowEntry{420, effect_rows::WorldEndDarkRow},
    EffectRowEntry{421, effect_rows::CrossCycloneRow},
    EffectRowEntry{422, CurseRainRow},
    EffectRowEntry{423, effect_rows::PentagramPillarsRow},
    EffectRowEntry{424, effect_rows::GalaxyBallRow<1, 30>},
    EffectRowEntry{425, effect_rows::IcebergRow},
    EffectRowEntry{426, effect_rows::CatastropheRow},
    EffectRowEntry{427, effect_rows::TempestRow},
    EffectRowEntry{428, effect_rows::FireSpiralRow},
    EffectRowEntry{429, effect_rows::BeamHeadStrikesRow},
    EffectRowEntry{430, effect_rows::BlueRingStrikeLineRow},
    EffectRowEntry{431, effect_rows::BlueRingStrikeRow},
    EffectRowEntry{432, effect_rows::BlueTurningHitRow},
    EffectRowEntry{433, SkillHitColumnRowRow},
    EffectRowEntry{434, BlueRingSlashRow},
    EffectRowEntry{435, effect_rows::KnifeDoubleBurstRow},
    EffectRowEntry{436, effect_rows::FireSpearRow},
    EffectRowEntry{437, PurpleHitRow},
    EffectRowEntry{438, effect_rows::WeaponRainRow},
    EffectRowEntry{439, effect_rows::SpearFanRow},
    EffectRowEntry{440, effect_rows::WeaponVolleyRow},
    EffectRowEntry{441, effect_rows::WindSlashRow},
    EffectRowEntry{442, effect_rows::WindSlashFiveRow},
    EffectRowEntry{443, effect_rows::WindSlashFloorRow},
    EffectRowEntry{444, effect_rows::RaisedRingBurstRow},
    EffectRowEntry{445, effect_rows::TalismanHoldRow},
    EffectRowEntry{446, effect_rows::TalismanSexyRow},
    EffectRowEntry{447, effect_rows::TalismanGouraiRow},
    EffectRowEntry{448, effect_rows::ThrownSpearRow},
    EffectRowEntry{449, effect_rows::ThrownSwordRow},
    EffectRowEntry{450, effect_rows::TalismanAttackRow},
};

}  // namespace

// Defined outside the unnamed namespace because the 1 to 150 table uses it too, for effect 57;
// here it serves 339. The qualified name requires a declaration in namespace effect_rows
// beforehand. Whatever CreateWindSonic gives back is not passed on.
CEffect* effect_rows::WindSonicRow(const EffectRequest& r) {
    CreateWindSonic(r.position.data(), r.scale);
    return nullptr;
}

// Shared in the same way by effects 58 and 340. It differs from WindSonicRow only in the creator
// it calls.
CEffect* effect_rows::WindSonicStrongRow(const EffectRequest& r) {
    CreateWindSonicStrong(r.position.data(), r.scale);
    return nullptr;
}

// Shared by effects 129 and 332. Unlike the two wind rows above, it returns the spawner's result,
// so the caller may get a non-null pointer.
CEffect* effect_rows::ChantAuraRow(const EffectRequest& r) {
    return SpawnEffect129(r);
}

// Returns a view of this file's own kRows, a separate constant from the one of the same name
// behind EffectRows1To150. Nothing is copied, and the view stays valid until the program ends.
std::span<const EffectRowEntry> EffectRows301To450() {
    return kRows;
}
