// The motion table: its document walk, variant fallback, step filing by
// the CODE's result bits, the row makers' defaults, time resolution
// against the action's marks, the push pass's shared waits, and reading
// the table again after the game-data reset.
#include "battle/acts/motion_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/system/battle_services.h"
#include "battle/tests/battle_test_support.h"
#include "data/save/game_data_reset.h"
#include "interface/tests/commands/scene_passes.h"
#include "tools/doc_json_reader.h"
#include "vlib/doc_reader.h"

namespace {

namespace act = vessik::battle::act;
namespace Interface = vessik::Interface;
namespace driver = vessik::driver;

constexpr std::int32_t kStrike = 587202561;  // 0x23000001

std::vector<std::uint8_t> Doc(const std::string& json) {
    std::vector<std::uint8_t> out;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. Bad JSON marks
    // the test as failed but still returns the buffer.
    EXPECT_TRUE(json_to_doc(json, {}, out, error)) << error;
    return out;
}

// A table read from JSON; the buffer stays alive with it.
struct parsed_t {
    // The buffer is filled before the body runs, so the table is read from the member's bytes and
    // not from a temporary.
    explicit parsed_t(const std::string& json) : buffer(Doc(json)) {
        const std::uint8_t* pos = buffer.data();
        table = act::read_motion_table(doc_open(pos, buffer.data() + buffer.size(), false));
    }
    // An exact lookup of id and variant that gives null when the pair is absent. Unlike
    // find_motion it does not fall back to variant 0, so the tests see just what the reader
    // stored.
    const act::motion_t* at(std::int32_t id, std::int32_t variant) const {
        const auto found = table.find({id, variant});
        return found != table.end() ? &found->second : nullptr;
    }
    std::vector<std::uint8_t> buffer;
    act::motion_table table;
};

// Adds up the steps over both levels of the track, phase first and then time, so a test can count
// them without knowing where they were filed.
std::size_t Steps(const act::track_t& track) {
    std::size_t count = 0;
    for (const auto& [phase, by_time] : track)
        for (const auto& [time, steps] : by_time) count += steps.size();
    return count;
}

TEST(MotionTableRead, RowsAreFiledByPhaseTimeAndResultBits) {
    // The leading 1 becomes the param and the text the anime name. A row such as [1024, 0.25]
    // makes no step: it sets the phase and time for the rows after it, until [4096, 0.5] sets them
    // anew. The text cell, the empty row and the entries that are not lists or objects are passed
    // over.
    const parsed_t parsed(R"({
      "587202561": {"0": [1, "ATTACK0",
                          [3, "ef014"],
                          [1024, 0.25], [196610, 3], [2, 1],
                          [128], [6], [99], "not a row", [],
                          [4096, 0.5], [30]]},
      "587202562": {"x": 5, "3": []},
      "junk": 7})");
    const act::motion_t* strike = parsed.at(kStrike, 0);
    ASSERT_NE(strike, nullptr);
    EXPECT_EQ(strike->param, 1u);
    EXPECT_EQ(strike->anime, "ATTACK0");
    // [3, "ef014"] before any phase row: phase 0x100 at 0.0.
    ASSERT_EQ(strike->track_common.count(act::kPhaseStart), 1u);
    EXPECT_EQ(strike->track_common.at(act::kPhaseStart).count(0.0), 1u);
    // 196610 = bits 16 and 17 on type 2: one step in each result track.
    EXPECT_EQ(Steps(strike->track_hit), 1u);
    EXPECT_EQ(Steps(strike->track_miss), 1u);
    EXPECT_EQ(Steps(strike->track_marked), 0u);
    EXPECT_TRUE(strike->has_damage);
    // The mark row takes the phase and time in force.
    EXPECT_EQ(strike->mark_phase, act::kPhaseHitEnd);
    EXPECT_DOUBLE_EQ(strike->mark_time, 0.25);
    // Common: the sound, the damage of [66] and the toss; types 6 and 99 make
    // nothing.
    EXPECT_EQ(Steps(strike->track_common), 3u);
    // Times are map keys of type double and must match exactly; 0.5 and 0.25 have exact binary
    // values, so the lookup is sound.
    const auto& toss_steps = strike->track_common.at(act::kPhaseFollow).at(0.5);
    ASSERT_EQ(toss_steps.size(), 1u);
    const auto* toss = dynamic_cast<const act::toss_t*>(toss_steps.front().get());
    ASSERT_NE(toss, nullptr);
    EXPECT_EQ(toss->arc, 1.0f);
    EXPECT_EQ(toss->duration, 1.0);
    EXPECT_EQ(toss->end_value, 1.0);
    EXPECT_EQ(toss->start_height, 0.0f);
    EXPECT_EQ(toss->drop, 0.0f);
    EXPECT_EQ(parsed.at(587202562, 3), nullptr) << "an empty list is skipped";
    // Neither the second id, whose variants are a number and an empty list, nor the "junk" key
    // leaves an entry behind.
    EXPECT_EQ(parsed.table.size(), 1u);
}

TEST(MotionTableRead, RowMakersTakeTheirDefaultsAndSaturateOverflowingNumbers) {
    // Both the key 99999999999 and the cell "-99999999999" lie outside 32 bits. They stop at
    // 2147483647 and -2147483648 instead of wrapping round.
    const parsed_t parsed(R"({"99999999999": {"0": [[20], [20, 2, "1.5"], [2, "-99999999999"]]},
                              "-5": {"0": ["M"]}})");
    const act::motion_t* big = parsed.at(2147483647, 0);
    ASSERT_NE(big, nullptr) << "the key saturates";
    const auto& steps = big->track_common.at(act::kPhaseStart).at(0.0);
    ASSERT_EQ(steps.size(), 3u);
    const auto* plain = dynamic_cast<const act::recipro_t*>(steps[0].get());
    const auto* given = dynamic_cast<const act::recipro_t*>(steps[1].get());
    const auto* damage = dynamic_cast<const act::damage_t*>(steps[2].get());
    // A step of another type would give a null pointer here, so all three casts are checked before
    // they are used.
    ASSERT_TRUE(plain && given && damage);
    EXPECT_EQ(plain->mode, 0);
    EXPECT_EQ(plain->time_a, 0.0);
    EXPECT_EQ(given->mode, 2);
    EXPECT_EQ(given->time_a, 1.5) << "a text cell read as a number";
    EXPECT_EQ(damage->mode, std::numeric_limits<std::int32_t>::min());
    // The row has no third cell, and a missing hold gives the same motion as a hold of 0.
    EXPECT_EQ(damage->reaction_motion(), 10);
    EXPECT_NE(parsed.at(-5, 0), nullptr);
}

TEST(MotionTimes, APhaseResolvesAgainstItsMark) {
    act::times_t times(0.3, 0.5, 0.7, 1.0, 0);
    struct case_t {
        std::uint32_t phase;
        double x;
        double expected;
    };
    // With one phase bit, x is added to that mark. With hit and hit end together, x is scaled
    // about the later mark: 0.5 + (1.5 - 0.5) * 0.3 = 0.8, and x = 0.5 stays at 0.5. Adding the
    // follow bit changes nothing.
    const case_t cases[] = {
        {0, 0.25, 1.25},                                 // end + x
        {act::kPhaseStart, 0.25, 0.25},                  // 0.0 + x
        {act::kPhaseHit, 0.1, 0.4},                      // hit + x
        {act::kPhaseAfterHit, 0.0, 0.7},                 // max(follow, hit_end)
        {act::kPhaseHit | act::kPhaseHitEnd, 0.5, 0.5},  // B's base equals x
        {act::kPhaseHit | act::kPhaseHitEnd, 1.5, 0.5 + 1.0 * 0.3},
        {act::kPhaseHit | act::kPhaseHitEnd | act::kPhaseFollow, 1.5, 0.8},  // third ignored
    };
    for (const case_t& c : cases)
        EXPECT_DOUBLE_EQ(act::resolve_motion_time(times, c.phase, c.x), c.expected)
            << c.phase << " " << c.x;
}

TEST(MotionTimes, DamageHoldsClampTheReactionMotion) {
    // The motion is 10 plus the hold, with the hold kept within 0 to 100: -20 gives 10, 50 gives
    // 60, and 200 gives 110.
    for (const auto& [hold, motion] : {std::pair{-20, 10}, {0, 10}, {50, 60}, {200, 110}}) {
        const parsed_t parsed("{\"1\": {\"0\": [[2, 3, " + std::to_string(hold) + "]]}}");
        const auto& step = parsed.at(1, 0)->track_common.at(act::kPhaseStart).at(0.0).front();
        EXPECT_EQ(dynamic_cast<const act::damage_t&>(*step).reaction_motion(), motion) << hold;
    }
}

class MotionPushTest : public battle_test::BattleTest {};

TEST_F(MotionPushTest, StepsAtOneResolvedTimeShareTheWaitsAndEarlierOnesTakeTheBase) {
    interface_test::scene_passes_t scene;
    Interface::interface_t ui{scene.services()};
    // Four sounds: two at 0.4 (one as hit + 0.1), one at 0 and one at -0.2.
    const parsed_t parsed(R"({"1": {"0": [[3, "a"], [512, 0.1], [3, "b"],
                                          [256, 0.4], [3, "c"], [256, -0.2], [3, "d"]]}})");
    const act::motion_t* motion = parsed.at(1, 0);
    ASSERT_NE(motion, nullptr);
    act::times_t times(0.3, 0.5, 0.7, 1.0, 0);
    act::action_t action(nullptr, info::skillinf_t(), 0, 0, act::user_t(), false);
    act::act_builder_t builder(ui);
    // Each half begins with no waits and a head node of its own. The push adds waits to the pair,
    // which is why the test can read them afterwards.
    act::timing_pair_t pair{{{}, &ui, ui.driver_b().push(ui.wait_time(0.0))},
                            {{}, &ui, ui.driver_b().push(ui.wait_time(0.0))}};
    act::push_parts(*motion, pair, builder, action, times, false);
    EXPECT_EQ(pair.first.waits.size(), 1u) << "0.4 twice; -0.2 goes after the bases";
    EXPECT_EQ(pair.second.waits.size(), 1u);
    // As doubles, 0.3 + 0.1 is the very value of the literal 0.4, so both sounds hang on one wait
    // and it can be found by that key.
    EXPECT_EQ(pair.second.waits.at(0.4)->successors().size(), 2u);
    EXPECT_EQ(pair.second.head->successors().size(), 3u)
        << "the sounds at 0 and -0.2, and the wait of 0.4";
}

TEST_F(MotionPushTest, TheTableIsReadOnFirstUseAndAgainAfterTheGameDataReset) {
    // The table is cached beyond a single test, so one read earlier in the same run has to be
    // dropped before this file can be seen.
    act::release_motion_table();
    const std::vector<std::uint8_t> first = Doc(R"({"1": {"0": ["ONE"]}})");
    WriteLoose("data/btMotion.dat", std::string(first.begin(), first.end()));
    ASSERT_NE(act::find_motion(1, 7), nullptr) << "variant 7 falls back to 0";
    EXPECT_EQ(act::find_motion(1, 7)->anime, "ONE");

    const std::vector<std::uint8_t> second = Doc(R"({"2": {"3": ["TWO"]}})");
    WriteLoose("data/btMotion.dat", std::string(second.begin(), second.end()));
    // The file on disk has already been replaced, so finding id 1 shows that the cached table
    // answers and the file is not read again.
    EXPECT_NE(act::find_motion(1, 0), nullptr) << "kept until the reset";
    // Goes through the reset service instead of release_motion_table, so the test also proves that
    // the table is registered with it.
    vessik::battle::battle_reset_service().release_caches();
    EXPECT_EQ(act::find_motion(1, 0), nullptr);
    EXPECT_NE(act::find_motion(2, 3), nullptr);
    // The fallback runs only towards variant 0: variant 7 of id 1 found 0 above, but a missing 0
    // does not find 3.
    EXPECT_EQ(act::find_motion(2, 0), nullptr) << "variant 0 does not fall forward";
    // Leaves no table from this test's file for the tests that run after it.
    act::release_motion_table();
}

}  // namespace
