// The skill hit column: its ticks and their progress in one long frame, the
// clamp at the end of the travel, the tilt along another direction, its
// sounds, the glow ball, the ring and row spawners and the rows that start
// them.
#include "effect/hits/skill_hit_column.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using efEffect::CSkillHit10;
using effect_testing::Listed;
using effect_testing::ModelsOfLife;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 10};
constexpr float kUp[3] = {0, 1, 0};

// The models carry no tag, so this helper and the next two tell the kinds apart by lifetime.
// Changing one of these lives in the effect empties the matching list here, and two kinds given
// the same life would be counted together.
std::vector<CEffectModel*> BaseWaves() {
    return ModelsOfLife(0.42);
}
std::vector<CEffectModel*> TravellingCones() {
    return ModelsOfLife(0.37);
}
std::vector<CEffectModel*> RisingColumns() {
    return ModelsOfLife(0.29);
}

// Layer-5 quads or billboards by the RGB of their start colour.
std::vector<CBillboard*> PartsOfColour(std::uint32_t rgb, bool primitive) {
    std::vector<CBillboard*> out;
    // A CPrimitive is also a CBillboard, so the cast decides which of the two kinds a part is, and
    // the flag says which kind is wanted. The alpha is masked off because it can differ between
    // parts of one kind, as it does for glow balls.
    for (CBillboard* b : Particles(5))
        if ((b->param.colour & 0xffffff) == rgb &&
            (dynamic_cast<CPrimitive*>(b) != nullptr) == primitive)
            out.push_back(b);
    return out;
}
std::vector<CBillboard*> Streaks() {
    return PartsOfColour(0xc83232, true);
}
std::vector<CBillboard*> GlowBalls() {
    return PartsOfColour(0xc86432, false);
}

class SkillHitColumnTest : public effect_testing::PinnedEffectTest {
protected:
    SkillHitColumnTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 3, 9, 2})) {}
    // An update of zero goes first, so the frames that follow are counted from an effect that has
    // already been updated once. An empty list therefore still means one update.
    static void Run(const std::vector<double>& frames) {
        UpdateAllEffects(0);
        for (const double dt : frames) UpdateAllEffects(dt);
    }
};

TEST_F(SkillHitColumnTest, OneLongFrameRunsEachStepsTicksWithTheirOwnSpacing) {
    const float size = 0.5f;
    const float reach = 12 * size;
    new CSkillHit10(kAt, kUp, size, 0);
    // A single frame crosses several ticks, so each part must be placed by the time of its own
    // tick. Using the end of the frame would put both cones at 0.2 / 0.35 = 0.57 of the travel.
    Run({0.2});
    EXPECT_EQ(BaseWaves().size(), 2u);
    const std::vector<CEffectModel*> cones = TravellingCones();
    ASSERT_EQ(cones.size(), 2u);
    // Progress 0 and 0.08 / 0.35 along the direction.
    const float f[2] = {0, 0.08f / 0.35f};
    for (int k = 0; k < 2; ++k) {
        const CEffectModel& cone = *cones[std::size_t(k)];
        // With a reach of 6 the second cone has f = 0.229, so it sits 0.9 x 0.229 x 6 = 1.23 up
        // and grows to sqrt(0.771) x 6 = 5.27. The first stays at the start and grows to the full
        // 6.
        EXPECT_NEAR(cone.param.position[1] - kAt[1], 0.9f * f[k] * reach, 1e-5f);
        EXPECT_NEAR(cone.scaleChannel.argA[0], std::sqrt(1 - f[k]) * reach, 1e-5f);
    }
    EXPECT_EQ(Streaks().size(), 13u);
    EXPECT_EQ(RisingColumns().size(), 2u);
    EXPECT_EQ(GlowBalls().size(), 4u * 8u);

    UpdateAllEffects(0.05);
    EXPECT_EQ(BaseWaves().size(), 2u) << "the base waves come once";
}

TEST_F(SkillHitColumnTest, BaseWavesComeInTheUpdateReachingOneHundredth) {
    struct Case {
        std::vector<double> frames;
        std::size_t waves;
    };
    // The threshold is inclusive and works on the summed time: 0.009 is short of it, 0.009 + 0.002
    // crosses it and 0.01 alone reaches it. The frame of 0.3 still gives two waves, not two for
    // each hundredth.
    const Case cases[] = {{{}, 0}, {{0.009}, 0}, {{0.009, 0.002}, 2}, {{0.01}, 2}, {{0.3}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames.size() << " frames");
        reset_effect_list_for_testing();
        new CSkillHit10(kAt, kUp, 1, 0);
        Run(c.frames);
        EXPECT_EQ(BaseWaves().size(), c.waves);
    }
}

TEST_F(SkillHitColumnTest, TravelStopsAtNineTenthsOfTheReachAndTheBurstEndsAtItsDuration) {
    const float size = 1;
    const float reach = 12 * size;
    new CSkillHit10(kAt, kUp, size, 0);
    Run({0.3});
    ASSERT_EQ(Listed<CSkillHit10>().size(), 1u);
    // The step that follows is shorter than a column's life of 0.29 s, so a column added by it
    // would show as a higher count.
    const std::size_t columnsBefore = RisingColumns().size();
    // Brings the total to 0.4 s, past the end of the burst, so this update has to both make the
    // last cones and remove the effect.
    UpdateAllEffects(0.1);
    EXPECT_TRUE(Listed<CSkillHit10>().empty());
    EXPECT_EQ(RisingColumns().size(), columnsBefore) << "no columns from 0.3 s on";
    const CEffectModel* farthest = nullptr;
    for (const CEffectModel* cone : TravellingCones()) {
        // The limit is 0.9 x 12 = 10.8 above the start, with a little room for rounding.
        EXPECT_LE(cone->param.position[1] - kAt[1], 0.9f * reach + 1e-4f);
        if (farthest == nullptr || cone->param.position[1] > farthest->param.position[1])
            farthest = cone;
    }
    ASSERT_NE(farthest, nullptr);
    EXPECT_NEAR(farthest->param.position[1] - kAt[1], 0.9f * reach, 1e-4f);
    // At full progress the growth is sqrt(1 - 1) = 0. Without the clamp a progress such as 0.4 /
    // 0.35 would exceed 1 and the root would be taken of a negative number.
    EXPECT_FLOAT_EQ(farthest->scaleChannel.argA[0], 0) << "no growth at the end";
    for (const CBillboard* streak : Streaks())
        EXPECT_LE(streak->param.position[1] - kAt[1], 0.9f * reach + 1e-4f);
}

TEST_F(SkillHitColumnTest, ADirectionOtherThanUpTiltsEveryConeAndRing) {
    const float along[3] = {1, 0, 0};
    new CSkillHit10(kAt, along, 1, 0);
    Run({0.1});
    const std::vector<CEffectModel*> models = Listed<CEffectModel>();
    // An empty list would let the loop below pass without checking anything; the count of quads
    // further down guards its loop in the same way.
    ASSERT_FALSE(models.empty());
    for (const CEffectModel* model : models) {
        EXPECT_EQ(model->axis, (std::array<float, 3>{1, 0, 0}));
        EXPECT_EQ(model->lieAcrossAxis, 1);
    }
    std::size_t quads = 0;
    for (CBillboard* b : Particles(5))
        if (auto* quad = dynamic_cast<CPrimitive*>(b)) {
            ++quads;
            EXPECT_EQ(quad->axis, (std::array<float, 3>{1, 0, 0}));
        }
    EXPECT_GT(quads, 0u);
    for (const CEffectModel* cone : TravellingCones()) {
        // Along x the cones must keep the height of the start and move only towards larger x.
        EXPECT_FLOAT_EQ(cone->param.position[1], kAt[1]);
        EXPECT_GE(cone->param.position[0], kAt[0]);
    }
}

TEST_F(SkillHitColumnTest, OnlyALoudBurstPlaysItsSounds) {
    // The quiet burst goes first, so that names put into the throttle by the loud one cannot be
    // mistaken for its own.
    for (const std::uint8_t loud : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(int(loud));
        reset_effect_list_for_testing();
        new CSkillHit10(kAt, kUp, 1, loud);
        Run({0.02});
        for (const char* name : {"se910", "se911", "ef060", "ef073", "ef704"})
            EXPECT_EQ(g_soundThrottle.contains(name), loud != 0) << name;
    }
}

TEST_F(SkillHitColumnTest, GlowBallStartsHiddenAndFliesAboutItsDistance) {
    for (const bool depthTest : {false, true}) {
        // Alpha and distance are drawn at random, so the ranges are tried on twenty balls for each
        // setting. Each ball is checked through the returned pointer, so earlier ones may stay in
        // the list.
        for (int i = 0; i < 20; ++i) {
            const float distance = 3;
            CBillboard* ball = SpawnGlowBall(kAt, 0x12c86432, 0.3, 2, distance, depthTest);
            ASSERT_NE(ball, nullptr);
            // The alpha passed in, 0x12, is not kept: the ball gets one from 128 to 254 in
            // param.colour, while its current colour begins at alpha 0 and so is invisible.
            const std::uint32_t alpha = ball->param.colour >> 24;
            EXPECT_GE(alpha, 128u);
            EXPECT_LT(alpha, 255u);
            EXPECT_EQ(ball->param.colour & 0xffffff, 0xc86432u);
            EXPECT_EQ(ball->colour >> 24, 0u);
            EXPECT_EQ(ball->zEnable, depthTest ? 1 : 0);
            // The target of the position channel is where the ball will end up: between 0.8 x 3 =
            // 2.4 and 1.2 x 3 = 3.6 from the start.
            const std::array<float, 4>& to = ball->positionChannel.argA;
            const float d = std::hypot(to[0] - kAt[0], to[1] - kAt[1], to[2] - kAt[2]);
            EXPECT_GE(d, 0.8f * distance - 1e-4f);
            EXPECT_LE(d, 1.2f * distance + 1e-4f);
        }
    }
}

// A copy of the column's values with the position taken relative to kAt; the height is left out.
struct Column {
    float x, z, size;
    double time;
    bool loud;
};

// Meant to be called before any update, while the time still shows the delay a column was given,
// as a negative number.
std::vector<Column> Columns() {
    std::vector<Column> out;
    for (const CSkillHit10* c : Listed<CSkillHit10>())
        out.push_back(
            {c->position[0] - kAt[0], c->position[2] - kAt[2], c->size, c->time, c->loud != 0});
    return out;
}

TEST_F(SkillHitColumnTest, RowMakesOnlyItsTwoInnerSideColumnsLoud) {
    const float size = 2;
    SpawnSkillHitColumnRow(kAt, size);
    const std::vector<Column> columns = Columns();
    ASSERT_EQ(columns.size(), 7u);
    for (const Column& c : columns) {
        SCOPED_TRACE(c.x);
        // The number of steps from the centre, the same on both sides, as the columns stand 5
        // apart. For k = 2 that means a size of 0.1 x 2 x 0.7 = 0.14 and a delay of 0.3 s.
        const int k = int(std::lround(std::abs(c.x) / 5));
        const float factors[4] = {1, 0.8f, 0.7f, 0.6f};
        EXPECT_FLOAT_EQ(c.size, 0.1f * size * factors[k]);
        EXPECT_NEAR(c.time, -0.15 * k, 1e-9);
        // This takes in the centre column as well as the one on either side of it, so three of the
        // seven are loud.
        EXPECT_EQ(c.loud, k <= 1);
        EXPECT_FLOAT_EQ(c.z, 0);
    }
    EXPECT_TRUE(g_soundThrottle.contains("ef933"));
}

TEST_F(SkillHitColumnTest, RingPutsSixSmallerLateColumnsAroundTheCentre) {
    const float size = 3;
    SpawnSkillHitColumnRing(kAt, size);
    const std::vector<Column> columns = Columns();
    ASSERT_EQ(columns.size(), 7u);
    std::size_t around = 0;
    for (const Column& c : columns) {
        const float r = std::hypot(c.x, c.z);
        // The centre column is recognised by its distance, since list order is not relied on. It
        // is 0.3 in size and starts at once; the others are 0.21, stand 3 away and start 0.3 s
        // late.
        if (r < 1e-4f) {
            EXPECT_FLOAT_EQ(c.size, 0.1f * size);
            EXPECT_EQ(c.time, 0);
        } else {
            ++around;
            EXPECT_NEAR(r, size, 1e-4f);
            EXPECT_FLOAT_EQ(c.size, 0.07f * size);
            EXPECT_NEAR(c.time, -0.3, 1e-9);
        }
        EXPECT_TRUE(c.loud);
    }
    EXPECT_EQ(around, 6u);
}

TEST_F(SkillHitColumnTest, RowsStartTheirColumns) {
    struct Case {
        std::int32_t id;
        std::size_t columns;
        std::size_t small;  // of size 0.06 x scale, 0.8 x scale from the centre
        std::vector<std::string> sounds;
    };
    const float scale = 2;
    // 181 and 223 start a single column and list no sounds, so nothing is checked about theirs.
    // 184 sets six small columns around a central one, and the last three rows name ef933, the
    // sound the row spawner plays.
    const Case cases[] = {
        {181, 1, 0, {}},        {223, 1, 0, {}},        {184, 7, 6, {"ef078c", "ef079"}},
        {224, 7, 0, {"ef933"}}, {374, 7, 0, {"ef933"}}, {433, 7, 0, {"ef933"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(MakeEffectRequest(c.id, kAt, scale, nullptr)), nullptr);
        const std::vector<Column> columns = Columns();
        EXPECT_EQ(columns.size(), c.columns);
        std::size_t small = 0;
        // The exact comparison picks out the small columns, so the checks inside run only for the
        // row that has them, at 0.8 x 2 = 1.6 from the centre.
        for (const Column& column : columns)
            if (column.size == 0.06f * scale) {
                ++small;
                EXPECT_NEAR(std::hypot(column.x, column.z), 0.8f * scale, 1e-4f);
                EXPECT_TRUE(column.loud);
            }
        // The count catches what the exact comparison would silently pass over: if the size
        // changed, no column would match and the checks above would not run.
        EXPECT_EQ(small, c.small);
        for (const std::string& name : c.sounds)
            EXPECT_TRUE(g_soundThrottle.contains(name)) << name;
    }
}

}  // namespace
