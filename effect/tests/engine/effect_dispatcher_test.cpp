// The dispatcher's frame: numbers without a row build the placeholder and
// hand nothing back, and the short entry points fill the request.
#include "effect/engine/effect_dispatcher.h"

#include <gtest/gtest.h>

#include "effect/engine/effect_list.h"

namespace {

// The effect list is global, so it is emptied on both sides of each test; the check for an empty
// list below depends on that.
class EffectDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { reset_effect_list_for_testing(); }
    void TearDown() override { reset_effect_list_for_testing(); }
};

TEST_F(EffectDispatcherTest, NumbersWithoutARowBuildThePlaceholderAndReturnNull) {
    for (const std::int32_t id : {0, -1, 730, 106, 108, 109}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(FindEffectRow(id), nullptr);
        // Position and scale are filled in, so the null result comes from the number alone and not
        // from a blank request.
        EffectRequest request;
        request.id = id;
        request.position = {1, 2, 3};
        request.scale = 2;
        EXPECT_EQ(CreateEffectById(request), nullptr);
        EXPECT_TRUE(g_effects.empty()) << "the placeholder builds no effect yet";
    }
}

TEST_F(EffectDispatcherTest, ShortEntryPointsFillTheRequest) {
    const float position[3] = {1, 2, 3};
    const float second[3] = {4, 5, 6};
    // The second point is an optional pointer: null must turn into three zeros in the request.
    struct Case {
        const char* name;
        const float* second;
        std::array<float, 3> expected;
    };
    for (const Case& c :
         {Case{"with a second point", second, {4, 5, 6}}, Case{"without", nullptr, {0, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        // Only number, position, scale and second point are passed in. The fields checked after
        // them must come out as zero, whatever the second point was.
        const EffectRequest request = MakeEffectRequest(12, position, 1.5f, c.second);
        EXPECT_EQ(request.id, 12);
        EXPECT_EQ(request.startTime, 0.0);
        EXPECT_EQ(request.position, (std::array<float, 3>{1, 2, 3}));
        EXPECT_EQ(request.secondPoint, c.expected);
        EXPECT_EQ(request.angles, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(request.scale, 1.5f);
        EXPECT_EQ(request.variant, 0);
        EXPECT_EQ(request.value, 0u);
        EXPECT_EQ(request.height, 0.0f);
    }
    // Both numbers, 109 and 0, are among those without a row in the test above, so the short forms
    // must pass the null on to their caller.
    EXPECT_EQ(StartEffectAt(109, position), nullptr);
    EXPECT_EQ(StartEffect(0, position, 2.0f, second), nullptr);
}

}  // namespace
