// Miasma warnings through the recording interface: which level each check
// announces, with or without its log line, and what the next check waits
// for.
#include "battle/system/miasma.h"

#include <gtest/gtest.h>

#include "battle/tests/battle_test_support.h"
#include "data/rules/config.h"
#include "data/tests/text_document.h"

namespace {

namespace battle = vessik::battle;
using vessik::Interface::command_kind_t;

// Tests here write the turn counters straight into system.miasma, call check_miasma and then
// compare what was pushed with the counters it left. No turn is played.
class MiasmaTest : public battle_test::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        battle_config().unload();
        // Texts 179 to 181 are the log lines of levels 0 to 2. The <d> tag on the first is there
        // to show that it does not reach the log: the expected line is plain "Haze 0".
        WriteLoose("data/btText.dat",
                   data_test::TextDocument(
                       R"({"2": {"179": "<d>Haze 0", "180": "Haze 1", "181": "Haze 2"}})"));
    }
    void TearDown() override {
        battle_config().unload();
        BattleTest::TearDown();
    }
    // A fresh battle whose configuration has these thresholds.
    battle::system_t& Battle(const std::vector<std::int32_t>& thresholds) {
        std::vector<std::string> elements = data_test::ConfigElements();
        // Element 53 holds the number of thresholds, and threshold k sits at 54 + 3k, so three of
        // them go to 54, 57 and 60. The count has to match, as it is what tells how many levels
        // exist.
        elements[53] = data_test::Int(std::int32_t(thresholds.size()));
        for (std::size_t k = 0; k < thresholds.size(); ++k)
            elements[54 + 3 * k] = data_test::Int(thresholds[k]);
        battle_config().unload();
        WriteConfig(elements);
        pushed_.clear();
        EXPECT_TRUE(battle::_BTL_Initialize(false, true));
        // Starting the battle may push commands of its own; dropping them here leaves Pushes with
        // what the check under test adds.
        pushed_.clear();
        return *battle::current_system();
    }
    // "log <text>" and "show <level>[ restored]" for each push since the last call.
    std::vector<std::string> Pushes() {
        std::vector<std::string> out;
        for (const battle_test::pushed_t& p : pushed_) {
            if (p.kind == command_kind_t::log) out.push_back("log " + p.text);
            if (p.kind == command_kind_t::miasma)
                out.push_back("show " + std::to_string(p.ints.at(0)) + (p.flag ? " restored" : ""));
        }
        pushed_.clear();
        return out;
    }
};

TEST_F(MiasmaTest, ACheckAnnouncesTheHighestLevelReachedThenWaitsForTheNextThreshold) {
    // One battle serves the whole table, so the rows depend on their order. At 25 turns level 1
    // (threshold 20) is announced and miasma_next becomes 0; the quiet check at 26 then sets it to
    // 30, the next threshold. After level 2 no threshold is left, and 40 stores 0x7FFFFFFF.
    battle::system_t& system = Battle({10, 20, 30});
    const struct {
        std::uint32_t turns;
        std::vector<std::string> pushes;
        std::uint32_t next;
        std::int32_t level;
    } steps[] = {
        {25, {"log Haze 1", "show 1"}, 0, 1},  // level 0 is never shown
        {26, {}, 30, 1},
        {29, {}, 30, 1},
        {30, {"log Haze 2", "show 2"}, 0, 2},
        {40, {}, 0x7FFFFFFF, 2},
    };
    for (const auto& step : steps) {
        system.miasma.player_turns = step.turns;
        battle::check_miasma(system, false);
        EXPECT_EQ(Pushes(), step.pushes) << step.turns;
        EXPECT_EQ(system.miasma.turns_checked, step.turns);
        EXPECT_EQ(system.miasma.miasma_next, step.next) << step.turns;
        EXPECT_EQ(system.miasma.miasma_level, step.level);
    }
    EXPECT_EQ(system.miasma.miasma_top, 1);
}

TEST_F(MiasmaTest, SingleChecks) {
    // Uncounted turns are subtracted before the comparison: 12 - 5 = 7 reaches threshold 7, while
    // 12 - 6 = 6 does not. A restoring check shows the level but writes no log line.
    const struct {
        const char* name;
        std::vector<std::int32_t> thresholds;
        std::uint32_t floor_word, turns, uncounted;
        bool restoring;
        std::vector<std::string> pushes;
        std::uint32_t next;
    } cases[] = {
        {"no levels", {}, 0, 100, 0, false, {}, 0x7FFFFFFF},
        {"a threshold of 0 ends the scan", {0, 20, 30}, 0, 5, 0, false, {}, 20},
        {"a negative threshold counts as 0", {-4, 20}, 0, 19, 0, false, {}, 20},
        {"uncounted turns", {7, 20}, 0, 12, 5, false, {"log Haze 0", "show 0"}, 0},
        {"one short of it", {7, 20}, 0, 12, 6, false, {}, 7},
        {"a rest floor", {10, 20, 30}, 0x00020001, 35, 0, false, {}, 0},
        {"a restore at 35", {10, 20, 30}, 0, 35, 0, true, {"show 2 restored"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Battle(c.thresholds);
        // With floor word 0x00020001 a check at 35 turns stays silent, though thresholds 10, 20
        // and 30 are all passed, and miasma_next stays 0.
        system.floor_desc.word = c.floor_word;
        system.miasma.player_turns = c.turns;
        system.miasma.uncounted_turns = c.uncounted;
        battle::check_miasma(system, c.restoring);
        EXPECT_EQ(Pushes(), c.pushes);
        // The raw turn count is stored, without the uncounted turns taken off: 12 and not 7.
        // Silent checks store it too.
        EXPECT_EQ(system.miasma.turns_checked, c.turns);
        EXPECT_EQ(system.miasma.miasma_next, c.next);
        battle::_BTL_Release();
    }
}

}  // namespace
