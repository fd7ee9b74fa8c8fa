// The element strikes: which kinds strike, where the side strikes stand and
// when they come, and which sounds each kind and level adds.
#include "effect/hits/element_strikes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/ice_wind_stone/wind_effects.h"
#include "effect/tests/effect_fixture.h"

namespace {

using effect_testing::AllParticles;
using effect_testing::Listed;

class ElementStrikesTest : public effect_testing::PinnedEffectTest {
protected:
    ElementStrikesTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}

    static std::vector<std::string> Heard() {
        std::vector<std::string> out;
        for (const auto& [name, left] : g_soundThrottle) out.push_back(name);
        return out;
    }

    static constexpr float kAt[3] = {1, 0, 20};
};

TEST_F(ElementStrikesTest, EachNumberHasItsRow) {
    for (std::int32_t id = 636; id <= 650; ++id) EXPECT_NE(FindEffectRow(id), nullptr) << id;
    for (const std::int32_t id : {610, 611, 612}) EXPECT_NE(FindEffectRow(id), nullptr) << id;
}

TEST_F(ElementStrikesTest, KindsWithoutAStrikeDoNothingAtAll) {
    for (const std::int32_t kind : {0, 5, 8, -1}) {
        SCOPED_TRACE(kind);
        reset_effect_list_for_testing();
        SpawnElementStrike(kAt, kind, 3, 3);
        EXPECT_TRUE(g_effects.empty());
        EXPECT_EQ(AllParticles(), 0u);
        EXPECT_TRUE(g_soundThrottle.empty());
    }
}

// The fires of kind 1 show where each strike stands, how big it is and when
// it starts: a step of the size but at least 4 units, each step out 0.18 s
// later and 0.1 of the size smaller. Levels below 2 strike the centre only.
TEST_F(ElementStrikesTest, SideStrikesStandAStepApartAndComeLaterAndSmaller) {
    struct Strike {
        float offset, factor;
        double delay;
    };
    struct Case {
        float size;
        std::int32_t level;
        std::vector<Strike> strikes;  // by offset along x
    };
    const std::vector<Strike> three = {{-12, 0.7f, 0.54}, {-8, 0.8f, 0.36}, {-4, 0.9f, 0.18},
                                       {0, 1, 0},         {4, 0.9f, 0.18},  {8, 0.8f, 0.36},
                                       {12, 0.7f, 0.54}};
    const Case cases[] = {
        {2, 3, three},
        {4, 3, three},
        {6, 2, {{-12, 0.8f, 0.36}, {-6, 0.9f, 0.18}, {0, 1, 0}, {6, 0.9f, 0.18}, {12, 0.8f, 0.36}}},
        {6, 1, {{0, 1, 0}}},
        {6, 0, {{0, 1, 0}}},
        {6, -2, {{0, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        SCOPED_TRACE(c.level);
        reset_effect_list_for_testing();
        SpawnElementStrike(kAt, 1, c.size, c.level);
        std::vector<efEffect::CFire*> fires = Listed<efEffect::CFire>();
        std::sort(fires.begin(), fires.end(),
                  [](auto* a, auto* b) { return a->position[0] < b->position[0]; });
        ASSERT_EQ(fires.size(), c.strikes.size());
        for (std::size_t n = 0; n < fires.size(); ++n) {
            const Strike& want = c.strikes[n];
            const float x = want.factor * c.size;
            EXPECT_FLOAT_EQ(fires[n]->position[0] - kAt[0], want.offset);
            EXPECT_FLOAT_EQ(fires[n]->position[2], kAt[2]);
            EXPECT_FLOAT_EQ(fires[n]->smokeSize, 0.8f * x + 0.1f);
            EXPECT_NEAR(fires[n]->time, -want.delay, 1e-12);
        }
    }
}

// The centre strike plays its own sounds at once (its parts may add their
// own); level 3 adds the kind's level-2 and level-3 sounds at once, level 1
// none of them. Side strikes' sounds wait with them.
TEST_F(ElementStrikesTest, EachKindAddsItsSoundsByLevel) {
    struct Case {
        std::int32_t row;                 // the level 1 number; +2 is level 3
        std::vector<std::string> strike;  // the centre strike's own, sorted
        std::vector<std::string> kind;    // levels 2 and 3 together, sorted
    };
    const Case cases[] = {
        {636, {"ef063", "ef064"}, {"ef077", "ef703", "ef704"}},
        {610, {"ef105"}, {"ef060", "ef061", "ef077", "ef082", "ef933"}},
        {648, {"ef810", "ef933"}, {"ef077", "ef121"}},
        {642, {"ef153", "ef931"}, {"ef153", "ef803", "ef930b", "ef931"}},
        {645, {"ef060", "ef061"}, {"ef073", "ef077", "ef803", "ef806", "ef810"}},
        {639, {}, {"ef382", "ef803", "ef806"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<std::string> heard[2];
        for (const std::int32_t level : {1, 3}) {
            reset_effect_list_for_testing();
            EffectRequest request;
            request.id = c.row + level - 1;
            request.position = {kAt[0], kAt[1], kAt[2]};
            request.scale = 2;
            CreateEffectById(request);
            heard[level / 2] = Heard();
        }
        EXPECT_TRUE(
            std::includes(heard[0].begin(), heard[0].end(), c.strike.begin(), c.strike.end()));
        for (const std::string& name : c.kind) {
            if (std::binary_search(c.strike.begin(), c.strike.end(), name)) continue;
            EXPECT_FALSE(std::binary_search(heard[0].begin(), heard[0].end(), name)) << name;
        }
        std::vector<std::string> expected;
        std::set_union(heard[0].begin(), heard[0].end(), c.kind.begin(), c.kind.end(),
                       std::back_inserter(expected));
        EXPECT_EQ(heard[1], expected);
    }
}

// The wind strikes' waves: each side strike's sonic waits with it.
TEST_F(ElementStrikesTest, WindStrikesWaitTheirTurn) {
    SpawnElementStrike(kAt, 3, 5, 2);
    std::vector<double> delays;
    for (const efEffect::CWindSonic* sonic : Listed<efEffect::CWindSonic>())
        delays.push_back(-sonic->time);
    std::sort(delays.begin(), delays.end());
    ASSERT_EQ(delays.size(), 5u);
    const double expected[5] = {0, 0.18, 0.18, 0.36, 0.36};
    for (std::size_t n = 0; n < 5; ++n) EXPECT_NEAR(delays[n], expected[n], 1e-12);
    std::vector<std::string> late;
    for (const CSoundEffect* sound : Listed<CSoundEffect>())
        if (std::abs(-sound->time - 0.36) < 1e-9) late.push_back(sound->name);
    std::sort(late.begin(), late.end());
    EXPECT_EQ(late, (std::vector<std::string>{"ef810", "ef810", "ef933", "ef933"}));
}

}  // namespace
