// The silent thrust hit and the spawners around it: the travelling rings'
// scheme colours, the textures it holds, the spark-ball burst's colours,
// the late red thrust and the rows that start them.
#include "effect/hits/thrust_spawners.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/thrust_hit.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/model_vertices.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CHitThrust2;
using efEffect::CHitThrust3;
using effect_testing::Listed;
using effect_testing::Particles;
using effect_testing::RingColours;

constexpr float kAt[3] = {1, 2, 10};
constexpr float kAlongX[3] = {1, 0, 0};

// Keeps the layer 5 billboards that are not a CPrimitive and whose uvRect[2] is a quarter. The
// exact float comparison is sound because 0.25 has an exact binary form.
std::vector<CBillboard*> Sparks() {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (dynamic_cast<CPrimitive*>(b) == nullptr && b->param.uvRect[2] == 0.25f)
            out.push_back(b);
    return out;
}

// Names come out in the order Listed returns the sounds, so a comparison with a vector checks both
// the names and their sequence.
std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    for (CSoundEffect* sound : Listed<CSoundEffect>()) out.push_back(sound->name);
    return out;
}

class ThrustSpawnersTest : public effect_testing::PinnedEffectTest {
protected:
    // The fixed seed makes each run draw the same random numbers.
    ThrustSpawnersTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({9, 2, 6, 5})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        CPathTable::Init(L"");
    }
    // The update of length 0 comes first, so new effects get their first update before any time
    // passes; the frames then add up from there.
    static void Run(const std::vector<double>& frames) {
        UpdateAllEffects(0);
        for (const double dt : frames) UpdateAllEffects(dt);
    }
};

TEST_F(ThrustSpawnersTest, TravellingRingsEndInTheSchemesColourUnlikeTheSoundingTwin) {
    struct Case {
        bool twin;
        std::uint8_t blue;
        std::uint32_t lastRing;
    };
    // The third row expects 0x1e91ff from CHitThrust2 with blue 0, the colour CHitThrust3 gives
    // with blue 1: the flag picks opposite schemes in the two classes.
    const Case cases[] = {{false, 0, 0xff6446}, {false, 1, 0x1e91ff}, {true, 0, 0x1e91ff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twin << " " << int(c.blue));
        // Empties the list between cases, or the previous hit's ring would be counted again and
        // the total would be 2.
        reset_effect_list_for_testing();
        if (c.twin)
            new CHitThrust2(kAt, kAlongX, c.blue, 2);
        else
            new CHitThrust3(kAt, kAlongX, c.blue, 2);
        Run({0.05});
        std::size_t rings = 0;
        for (CEffectModel* model : Listed<CEffectModel>()) {
            // Only the ring under test is told apart by its life, compared as an exact double. If
            // that life changes, nothing matches and the count of 1 below fails, so the colour
            // check cannot be skipped unnoticed.
            if (model->life != 0.225) continue;
            ++rings;
            // Looks at the last colour of the mesh only, with the alpha byte masked off.
            EXPECT_EQ(RingColours(model->mesh).back() & 0xffffff, c.lastRing);
        }
        EXPECT_EQ(rings, 1u);
    }
}

TEST_F(ThrustSpawnersTest, TheHitIsSilentAndHoldsOnlyTheTexturesThatLoad) {
    // Both pictures must be in place before the hit is built, since its texture list is checked
    // straight after construction.
    AddFile("bmp\\effect\\effect06.png", Png({0xFFFFFFFFu}, 1, 1));
    AddFile("bmp\\effect\\ball_02.png", Png({0xFFFFFFFFu}, 1, 1));
    gpu::Ref<D3DTexture> effect06;
    ASSERT_TRUE(GetEffectTexture(effect06, "effect06"));
    // Taken while the local reference is held, so the baseline includes it and the texture can
    // still be read once the hit is gone.
    const std::int32_t baseline = effect06->references;
    auto* hit = new CHitThrust3(kAt, kAlongX, 1, 2);
    EXPECT_TRUE(Sounds().empty());
    ASSERT_EQ(hit->resources.textures.size(), 2u) << "the three missing pictures are left out";
    EXPECT_TRUE(hit->resources.textures[0]->key.ends_with("bmp\\effect\\ball_02.png"));
    // With the missing pictures leaving no empty slots, effect06 moves up to index 1 behind
    // ball_02.
    EXPECT_EQ(hit->resources.textures[1], effect06.Get());
    EXPECT_EQ(effect06->references, baseline + 1);
    Run({0.36});  // ends at 0.35 s; its models hold their own references
    EXPECT_TRUE(Listed<CHitThrust3>().empty());
    reset_effect_list_for_testing();
    EXPECT_EQ(effect06->references, baseline);
}

TEST_F(ThrustSpawnersTest, SparkBallBurstColoursIgnoreTheArgumentsAlpha) {
    // The last two colours differ only in alpha (0x00 and 0xff) and must give the same sparks.
    for (const std::uint32_t colour : {0x00000000u, 0x00c83232u, 0xffc83232u}) {
        SCOPED_TRACE(colour);
        reset_effect_list_for_testing();
        SpawnSparkBallBurstEx(kAt, colour, 2);
        const std::vector<CBillboard*> sparks = Sparks();
        ASSERT_EQ(sparks.size(), 24u);
        // An argument of 0 stands for white, not black; the other two keep their own 0xc83232.
        const std::uint32_t rgb = colour == 0 ? 0xffffff : 0xc83232;
        for (const CBillboard* spark : sparks) {
            EXPECT_EQ(spark->param.colour & 0xffffff, rgb);
            // The spark's own alpha runs from 160 to 239, even when the argument's alpha is 0.
            EXPECT_GE(spark->param.colour >> 24, 160u);
            EXPECT_LT(spark->param.colour >> 24, 240u);
            // A time below zero is a wait: each spark starts at once or up to, but not including,
            // 0.2 s late.
            EXPECT_LE(spark->time, 0);
            EXPECT_GT(spark->time, -0.2);
        }
    }
}

TEST_F(ThrustSpawnersTest, ALateRedThrustStartsWithItsSoundsAfterTheDelay) {
    // Size 4 arrives in the hit as 2, and the delay of 0.5 as a time of -0.5.
    SpawnThrustHit3(kAt, 4, 0.5, {0, 0, 2});
    const std::vector<CHitThrust3*> hits = Listed<CHitThrust3>();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_DOUBLE_EQ(hits[0]->time, -0.5);
    EXPECT_EQ(hits[0]->blue, 0);
    EXPECT_EQ(hits[0]->size, 2);
    EXPECT_EQ(hits[0]->direction, (std::array<float, 3>{0, 0, 2})) << "not normalised";
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"ef704", "ef044"}));
}

TEST_F(ThrustSpawnersTest, RowsBuildTheirThrusts) {
    struct Case {
        std::int32_t id;
        std::size_t hits;
        std::uint8_t blue;
        bool sparks;
    };
    // Each row gives the dispatcher number, the thrusts it makes, their scheme and whether sparks
    // come along. No update runs in this test, so all of it must exist as soon as CreateEffectById
    // returns.
    const Case cases[] = {{90, 1, 0, false},   {189, 1, 0, false}, {231, 1, 0, false},
                          {259, 1, 0, false},  {191, 1, 1, true},  {232, 1, 1, true},
                          {260, 1, 1, true},   {233, 1, 1, true},  {261, 1, 1, true},
                          {249, 10, 0, false}, {385, 1, 0, true},  {663, 1, 1, false},
                          {664, 1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest r = MakeEffectRequest(c.id, kAt, 2, nullptr);
        // Three different angles, so a row that uses the wrong component shows up in the
        // direction.
        r.angles = {0.5f, 0.25f, 0.125f};
        CreateEffectById(r);
        const std::vector<CHitThrust3*> hits = Listed<CHitThrust3>();
        ASSERT_EQ(hits.size(), c.hits);
        for (const CHitThrust3* hit : hits) {
            EXPECT_EQ(hit->blue, c.blue);
            // The request's scale is 2 and the hit's size is half of it.
            EXPECT_EQ(hit->size, 1);
        }
        EXPECT_EQ(!Sparks().empty(), c.sparks);
        // The first angle turned into a flat unit direction: 0.5 gives about (0.479, 0, 0.878).
        // The comparison is exact, so it is computed in float here too.
        const std::array<float, 3> bearing{std::sin(0.5f), 0, std::cos(0.5f)};
        // These two rows take the three angles unchanged as the direction; the others go through
        // the bearing.
        if (c.id == 663 || c.id == 664)
            EXPECT_EQ(hits[0]->direction, r.angles);
        else
            EXPECT_EQ(hits[0]->direction, bearing);
    }
}

TEST_F(ThrustSpawnersTest, TheFlurryThrustsTenTimesATenthApartWithinHalfTheScale) {
    CreateEffectById(MakeEffectRequest(249, kAt, 4, nullptr));
    const std::vector<CHitThrust3*> hits = Listed<CHitThrust3>();
    ASSERT_EQ(hits.size(), 10u);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // Relies on the list keeping spawn order: thrust 0 starts at once and thrust 9 waits 0.9
        // s.
        EXPECT_NEAR(hits[i]->time, -0.1 * double(i), 1e-12);
        const float dx = hits[i]->position[0] - kAt[0];
        const float dy = hits[i]->position[1] - kAt[1];
        const float dz = hits[i]->position[2] - kAt[2];
        // Scale 4 gives a distance of 2 for all ten, so they lie on the surface of a sphere around
        // the point and not at random depths inside it.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2, 1e-4) << i;
    }
}

}  // namespace
