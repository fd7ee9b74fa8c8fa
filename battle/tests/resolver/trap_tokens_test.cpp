// Trap placements bound to one token: the objects made on the given cells,
// the token's release at timing point 4, and the log line naming the user.
#include "battle/resolver/trap_tokens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using vessik::stratum::point_t;

// Checks that a batch of placed traps shares one token and that the act order receives the
// matching sub-orders. SetUp builds an enemy user on the wide room's floor, then an act order, a
// participant and the action that ties them together. The tests run a placement on that action and
// read the outcome from two places: the floor's lower objects and the act order's sub-orders.
// There the token's release comes first and the log line, if there is one, second.
class TrapTokensTest : public battle_test::LogicTest {
protected:
    static constexpr std::int32_t kHiddenTrap = 0x01000005;  // hidden by default
    static constexpr std::int32_t kSetText = 300;

    void SetUp() override {
        LogicTest::SetUp();
        // The table is written anew, so the player and enemy kinds have to be listed again beside
        // the trap.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x01000005\nkind 3\nflags71 1\n");
        // The number 300 serves twice: in group 2 it is the log text, in group 1 the name put in
        // place of <unit>.
        Texts(R"({"2": {"300": "<unit> sets traps"}, "1": {"300": "Imp"}})");
        system_ = &FloorAt(battle_test::kWideRoom, 1001, 3);
        user_ = Npc(*system_, kEnemyKind, unit::kOrdinaryEnemyFlag, 2, 2);
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                               act::user_t(*user_, false, false), false);
        participant_ = std::make_unique<logic::participant_t>(user_);
        // Saved before the action is built, so that TearDown also undoes whatever its construction
        // does to the shared counter.
        saved_serial_ = logic::action_serial_counter();
        action_ =
            std::make_unique<logic::action_t>(act_.get(), participant_.get(), nullptr, nullptr,
                                              info::skillinf_t{}, info::skillinf_t{});
    }
    void TearDown() override {
        logic::set_action_serial_counter_for_testing(saved_serial_);
        LogicTest::TearDown();
    }

    // The token the action's first sub-order releases at timing point 4.
    std::shared_ptr<void> ReleasedToken() const {
        // The timing point is part of the type, so a release at another point fails the cast and
        // gives null. An empty sub-order list throws from at().
        const auto* discard =
            dynamic_cast<const act::discard_object_t<4>*>(act_->suborders.at(0).get());
        return discard != nullptr ? discard->object : nullptr;
    }
    std::string LineAt(std::size_t index) const {
        // A sub-order of another type yields a readable text instead of null, so a mismatch shows
        // up plainly in the failed comparison.
        const auto* line = dynamic_cast<const act::show_log_t<5>*>(act_->suborders.at(index).get());
        return line != nullptr ? line->text.c_str() : "(not a line at timing 5)";
    }
    // Only the first object found on the cell counts: if it is not a trap the result is null, as
    // for an empty cell.
    const unit::ltrap_t* TrapAt(std::int32_t x, std::int32_t y) const {
        for (const auto& [key, object] : system_->lowers)
            if (object->cell() == unit::cell_t{x, y})
                return dynamic_cast<const unit::ltrap_t*>(object.get());
        return nullptr;
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle_test::act_unit_double_t> user_;
    // The action holds raw pointers to the act order and the participant, so it is declared after
    // them and destroyed before them.
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::participant_t> participant_;
    std::unique_ptr<logic::action_t> action_;
    std::int32_t saved_serial_ = 0;
};

TEST_F(TrapTokensTest, TrapsOnTheCellsStartShownInsideTheRectangleAndTheLineNamesTheUser) {
    // The rectangle covers x 2 to 4 and y 2 to 3, as its far edges are exclusive. So (3, 2) and
    // (4, 3) start shown, while (6, 2) keeps the kind's hidden default.
    logic::place_cells_with_token(*action_, info::find_unitinf(kHiddenTrap),
                                  {{3, 2}, {6, 2}, {4, 3}}, {2, 2, 5, 4}, kSetText);
    const struct {
        std::int32_t x, y;
        bool hidden;
    } cells[] = {{3, 2, false}, {6, 2, true}, {4, 3, false}};
    for (const auto& c : cells) {
        const unit::ltrap_t* trap = TrapAt(c.x, c.y);
        ASSERT_NE(trap, nullptr) << c.x << "," << c.y;
        EXPECT_EQ(trap->ext, c.hidden) << c.x << "," << c.y;
    }
    EXPECT_EQ(system_->lowers.size(), 3u);
    ASSERT_EQ(act_->suborders.size(), 2u);
    const auto token = ReleasedToken();
    ASSERT_NE(token, nullptr);
    // The sub-order keeps the token as a void pointer; the cast back is valid because a token
    // points to a 32-bit integer.
    EXPECT_EQ(*static_cast<const std::int32_t*>(token.get()), 0);
    EXPECT_EQ(LineAt(1), "[ff8000]Imp[] sets traps");
}

TEST_F(TrapTokensTest, AnEmptyCellListStillReleasesItsTokenAndLogs) {
    logic::place_cells_with_token(*action_, info::find_unitinf(kHiddenTrap), {}, {0, 0, 9, 9},
                                  kSetText);
    EXPECT_EQ(system_->lowers.size(), 0u);
    // The release and the line do not depend on any trap being made.
    ASSERT_EQ(act_->suborders.size(), 2u);
    EXPECT_NE(ReleasedToken(), nullptr);
    EXPECT_EQ(LineAt(1), "[ff8000]Imp[] sets traps");
}

TEST_F(TrapTokensTest, TheActionsOwnStepGetsTheTokenThatIsReleasedAndTextZeroLogsNothing) {
    std::shared_ptr<std::int32_t> given;
    // The step runs before the call returns, so the captured token can be compared with the
    // released one; they must be the same object, not just equal values.
    logic::place_traps_with_token(
        *action_, [&](const logic::placement_token_t& token) { given = token; }, 0);
    ASSERT_NE(given, nullptr);
    ASSERT_EQ(act_->suborders.size(), 1u) << "no line for text 0";
    EXPECT_EQ(ReleasedToken(), given);
}

}  // namespace
