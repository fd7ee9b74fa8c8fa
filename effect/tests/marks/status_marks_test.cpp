// Status marks: the sounds each mark plays and the smoke emitters the
// creators add only for a height above 0.
#include "effect/marks/status_marks.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/smoke_effects.h"

namespace {

// Builds status marks directly and through the spawn functions, then looks at what they leave
// behind: names in g_soundThrottle, and marks and smoke emitters in g_effects, counted by type.
// The throttle is emptied before each mark, since names left by an earlier one would satisfy the
// checks. The last test picks the smoke emitter out of the list and compares its fields with the
// values given to the spawn call.
class StatusMarksTest : public effect_testing::PinnedEffectTest {
protected:
    StatusMarksTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
};

// Counts by dynamic_cast, so an object of a class derived from T counts as well.
template <typename T>
std::size_t CountOf() {
    std::size_t count = 0;
    for (CEffect* effect : g_effects)
        if (dynamic_cast<T*>(effect) != nullptr) ++count;
    return count;
}

const float kAt[3] = {0, 0, 10};

TEST_F(StatusMarksTest, EveryMarkPlaysItsTwoSounds) {
    for (int mark = 0; mark < 2; ++mark) {
        SCOPED_TRACE(mark);
        g_soundThrottle.clear();
        new efEffect::CBatStatus(kAt, 0x78000000, 0xf0000000, 2);
        EXPECT_TRUE(g_soundThrottle.contains("ef072"));
        EXPECT_TRUE(g_soundThrottle.contains("ef098"));
        EXPECT_EQ(g_soundThrottle.size(), 2u);
    }
}

// Smoke emitters and marks the creators build, by size (the height is a
// third of the size for the presets).
TEST_F(StatusMarksTest, CreatorsAddSmokeOnlyAboveHeightZero) {
    struct Case {
        const char* name;
        void (*spawn)(const float*, float);
        float size;
        std::size_t smoke, marks;
    };
    // SpawnAllStatus makes five marks at either size, but with a size above 0 it adds six
    // emitters, one more than there are marks.
    const Case cases[] = {
        {"dark", SpawnDarkStatus, 6, 1, 1},      {"dark size 0", SpawnDarkStatus, 0, 0, 1},
        {"olive", SpawnOliveStatus, 3, 1, 1},    {"all", SpawnAllStatus, 6, 6, 5},
        {"all size 0", SpawnAllStatus, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        c.spawn(kAt, c.size);
        EXPECT_EQ(CountOf<efEffect::CSmoke>(), c.smoke);
        EXPECT_EQ(CountOf<efEffect::CBatStatus>(), c.marks);
    }
}

TEST_F(StatusMarksTest, TheMarkSmokeStandsAtItsHeightAndStartsLate) {
    SpawnStatusBurst(kAt, 0xa0c83232, 2, 6, 0x78c83232, 5);
    efEffect::CSmoke* smoke = nullptr;
    for (CEffect* effect : g_effects)
        if (auto* found = dynamic_cast<efEffect::CSmoke*>(effect)) smoke = found;
    ASSERT_NE(smoke, nullptr);
    // The 2 in the call is the height above the point; the same number is expected as the size
    // factor.
    EXPECT_FLOAT_EQ(smoke->position[1], kAt[1] + 2);
    EXPECT_FLOAT_EQ(smoke->sizeFactor, 2);
    EXPECT_FLOAT_EQ(smoke->spread, 6);
    EXPECT_EQ(smoke->colour, 0xa0c83232u);
    EXPECT_EQ(smoke->time, 0.2);
    EXPECT_EQ(smoke->interval, 0.012);
}

}  // namespace
