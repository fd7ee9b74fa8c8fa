// Every effect number from 1 to 729, built from a handful of requests and
// run for a few frames the way the game runs them: only 106, 108 and 109
// fall to the placeholder, exactly the numbers that hand an object back do,
// the objects handed back unregistered stay out of the effect list and are
// the caller's to advance and delete, and no row leaves the hold flag set.
// Run under the sanitizers, the sweeps also show that no row reads or
// writes out of bounds or leaks, whatever the request holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"

namespace {

constexpr std::int32_t kPlaceholders[] = {106, 108, 109};

// The numbers whose row hands back the object it built. The request
// spawners of 130, 132, 134, 135, 141 and 150 to 152 build nothing to hand
// back, so those numbers hand back nothing.
constexpr std::pair<std::int32_t, std::int32_t> kHandingBack[] = {
    {96, 105},  {107, 107}, {110, 127}, {129, 129}, {131, 131}, {133, 133}, {136, 138},
    {142, 147}, {149, 149}, {153, 153}, {156, 156}, {158, 158}, {209, 210}, {213, 214},
    {278, 278}, {281, 283}, {332, 332}, {348, 349}, {372, 372}, {402, 402}, {469, 480},
    {598, 599}, {662, 662}, {671, 671}, {683, 683}, {685, 685}, {709, 712}, {719, 719}};

// Handed back unregistered, among others (the fire projectiles).
const std::set<std::int32_t> kHandedBackUnregistered = {99, 100, 105, 149, 281, 683, 685, 711, 712};

bool HandsBack(std::int32_t id) {
    return std::ranges::any_of(
        kHandingBack, [id](const auto& range) { return id >= range.first && id <= range.second; });
}

bool IsListed(const CEffect* effect) {
    return std::ranges::find(g_effects, effect) != g_effects.end();
}

class EffectTableSweepTest : public effect_testing::PinnedEffectTest {
protected:
    EffectTableSweepTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}

    // The request of StartEffect at a point in front of the camera with a
    // second point beside it.
    static EffectRequest Default(std::int32_t id) {
        const float position[3] = {1, 0, 8};
        const float second[3] = {4, 1, 11};
        return MakeEffectRequest(id, position, 1.0f, second);
    }

    // Builds every number from the request `make` gives, runs the frames
    // (a first update, two 1/60 s frames and a long one), driving a handed
    // back unregistered object as its caller does, and clears the list.
    // Answers the numbers whose object came back unregistered.
    std::set<std::int32_t> Sweep(const std::function<EffectRequest(std::int32_t)>& make) {
        std::set<std::int32_t> unregistered;
        for (std::int32_t id = 1; id <= kLastEffectId; ++id) {
            SCOPED_TRACE(id);
            reset_effect_list_for_testing();
            g_effectHold = 0;
            EXPECT_EQ(FindEffectRow(id) == nullptr, std::ranges::count(kPlaceholders, id) == 1);
            CEffect* back = CreateEffectById(make(id));
            EXPECT_EQ(g_effectHold, 0) << "no row leaves the hold flag set";
            EXPECT_EQ(back != nullptr, HandsBack(id));
            const bool owned = back != nullptr && (back->flags & CEffect::kRegistered) == 0;
            if (back != nullptr) {
                EXPECT_EQ(IsListed(back), !owned);
            }
            if (owned) unregistered.insert(id);
            for (const double dt : {0.0, 1.0 / 60, 1.0 / 60, 0.7}) {
                UpdateAllEffects(dt);
                if (!owned || back == nullptr) continue;
                back->time += dt;
                if (!back->Update(dt)) {
                    delete back;
                    back = nullptr;
                }
            }
            if (owned) delete back;
        }
        reset_effect_list_for_testing();
        return unregistered;
    }
};

TEST_F(EffectTableSweepTest, DefaultRequests) {
    const std::set<std::int32_t> unregistered = Sweep(Default);
    for (const std::int32_t id : kHandedBackUnregistered)
        EXPECT_TRUE(unregistered.contains(id)) << id;
}

// Every field zero but the number: the effect at the world origin at scale 0.
TEST_F(EffectTableSweepTest, ZeroRequests) {
    Sweep([](std::int32_t id) {
        EffectRequest request;
        request.id = id;
        return request;
    });
}

// A negative yaw with the other angles set, a negative float value, a
// height, a start delay and a variant.
TEST_F(EffectTableSweepTest, NegativeYawAndValue) {
    Sweep([](std::int32_t id) {
        EffectRequest request = Default(id);
        request.angles = {-1.2f, 0.4f, -0.3f};
        request.value = std::bit_cast<std::uint32_t>(-2.5f);
        request.height = 2.0f;
        request.variant = 3;
        request.startTime = -0.1;
        return request;
    });
}

// Each variant from below the first to beyond the last, one per number in
// turn, with a larger scale.
TEST_F(EffectTableSweepTest, EveryVariant) {
    for (const std::int32_t shift : {0, 3, 6}) {
        SCOPED_TRACE(shift);
        Sweep([shift](std::int32_t id) {
            EffectRequest request = Default(id);
            request.variant = (id + shift) % 9 - 1;  // -1 to 7
            request.scale = 2.5f;
            return request;
        });
    }
}

// The value as an integer word and the height as a switch: the pop-up
// numbers read the value so, the others take its bits as a tiny float.
TEST_F(EffectTableSweepTest, ValueAndHeightSwitches) {
    for (const auto& [value, height] :
         {std::pair{std::uint32_t{7}, 1.0f}, std::pair{std::uint32_t(-3), -1.0f},
          std::pair{std::bit_cast<std::uint32_t>(12.0f), 0.5f}}) {
        SCOPED_TRACE(testing::Message() << value << " / " << height);
        Sweep([value, height](std::int32_t id) {
            EffectRequest request = Default(id);
            request.value = value;
            request.height = height;
            return request;
        });
    }
}

}  // namespace
