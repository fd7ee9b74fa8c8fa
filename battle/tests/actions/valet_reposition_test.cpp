// The valets' repositioning: the remembered cells and the user's spiral,
// the formation and its count, a blocked planned cell, hugged valets, the
// file's order and penalties, the application and the after-hook.
#include "battle/actions/valet_reposition.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/ai/range_table.h"
#include "battle/system/system.h"
#include "battle/tests/hit_test_support.h"
#include "battle/tests/range_test_support.h"
#include "battle/units/cell_search.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/valet_unit.h"
#include "data/save/data_store.h"

namespace {

namespace act = vessik::battle::act;
namespace battle = vessik::battle;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;
using vessik::stratum::point_t;

// This id has no entry in the range table set up below. The action handles it on its own, with the
// remembered cells first and the spiral around the user for valets that have none.
constexpr std::int32_t kRemembered = 0x220000FB;
constexpr std::int32_t kRing = 0x22000001;      // the eight neighbours
constexpr std::int32_t kTwoCells = 0x22000003;  // two cells ahead

// Puts the leader at (4, 3) facing direction 4 in a wide room and builds valets and actions around
// it. Planning fills the action's placement, and apply later moves one valet at a time to its
// planned cell.
class ValetRepositionTest : public battle_test::HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        // The keys are the decimal forms of kRing and kTwoCells, and the numbers are x and y
        // offsets in pairs. From the leader at (4, 3) the offsets (0, -2) and (0, -3) reach (4, 1)
        // and (4, 0).
        logic::set_range_table_for_testing(battle_test::RangeTableOf(R"({
          "570425345": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]},
          "570425347": {"1": [0, [0, -2, 0, -3]]}
        })"));
        system_ = &Floor(kWideRoom);
        leader_ = Player(*system_, 4, 3);
        leader_->place(leader_->area(), 4);
        // The remembered cells and the flag belong to the shared dungeon data, so they are cleared
        // before and after each test to keep one test's plan out of the next.
        data::dungeon_instance().change().pairs.clear();
        data::dungeon_instance().change().flag4 = 0;
    }
    void TearDown() override {
        data::dungeon_instance().change().pairs.clear();
        data::dungeon_instance().change().flag4 = 0;
        // The act refers to the floor and the leader, so it is dropped while the base class still
        // keeps them.
        act_.reset();
        HitTest::TearDown();
    }

    std::shared_ptr<unit::valet_unit_t> Valet(int x, int y) {
        auto made = std::make_shared<unit::valet_unit_t>(Args(*system_, kFoe, x, y, kCompanionSide),
                                                         unit::valet_extension_t{{1, false}, 10});
        made->set_hp_direct(20.0, false);
        // The tests plan with an empty target list, so the action can find the valets only through
        // the system's units. A valet that is not registered here would be passed over.
        system_->units[made->id()] = made;
        return made;
    }
    std::unique_ptr<logic::repos_valet_t> Action(std::int32_t value, std::int32_t order = 0) {
        // Starts as 88 zero bytes, into which the kind, the value and the order are written. The
        // row is handed on by address, and a deque does not move its elements when another is
        // appended, so rows of earlier actions stay valid.
        auto& row = rows_.emplace_back();
        const std::int32_t kind = 55;
        std::memcpy(&row[28], &kind, 4);
        std::memcpy(&row[32], &value, 4);
        std::memcpy(&row[36], &order, 4);
        user_ = &Target(leader_);
        // Each call replaces the previous act, so an action from an earlier call must not be run
        // again once a new one has been made. Reading its finished placement is fine.
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                               act::user_t(*leader_, false, false), false);
        return std::make_unique<logic::repos_valet_t>(act_.get(), user_, &identified_, nullptr,
                                                      info::skillinf_t(row.data()),
                                                      info::skillinf_t{});
    }
    static point_t At(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }
    point_t Centre() const { return At(*leader_); }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<unit::unit_t> leader_;
    logic::participant_t* user_ = nullptr;
    std::unique_ptr<act::action_t> act_;

private:
    std::deque<std::array<std::uint8_t, 88>> rows_;
};

TEST_F(ValetRepositionTest, WithNothingRememberedEveryFreeValetTakesTheUsersSpiral) {
    const auto first = Valet(1, 1);
    const auto second = Valet(8, 6);
    const auto hugging = Valet(1, 5);
    const auto held = Foe(*system_, 2, 5);
    // A valet holding another unit is left out of the plan altogether, so it has no entry instead
    // of one with its present cell.
    unit::unit_t::hold(*hugging, *held);
    auto action = Action(kRemembered);
    logic::target_list_t targets;
    ASSERT_TRUE(action->global_before_compute(targets));

    EXPECT_EQ(At(*first), (point_t{1, 1})) << "planning moves nobody";
    EXPECT_EQ(action->placement.count(hugging->id()), 0u) << "a hugging valet stays";
    ASSERT_EQ(action->placement.size(), 2u);
    const point_t a = action->placement.at(first->id()).cell;
    const point_t b = action->placement.at(second->id()).cell;
    // The valets take successive steps of the spiral around the user, starting at 1.
    EXPECT_EQ(a, logic::spiral_cell(1, Centre(), 4));
    EXPECT_EQ(b, logic::spiral_cell(2, Centre(), 4));
    EXPECT_EQ(action->placement.at(first->id()).direction, 4) << "facing the user's way";

    act::subject_t subject(*first);
    logic::participant_t& reached = Target(first);
    EXPECT_TRUE(action->apply(subject, reached));
    EXPECT_EQ(At(*first), a);
    // The result 2 is set on the subject only when a valet is moved; the enemy below keeps 0.
    EXPECT_EQ(subject.hit_result, 2);
    const auto enemy = Foe(*system_, 7, 1);
    act::subject_t other(*enemy);
    EXPECT_TRUE(action->apply(other, Target(enemy))) << "not a valet: nothing, still true";
    EXPECT_EQ(At(*enemy), (point_t{7, 1}));
    EXPECT_EQ(other.hit_result, 0);
}

TEST_F(ValetRepositionTest, RememberedCellsAreTakenBackWhenFree) {
    const auto valet = Valet(1, 1);
    const auto width = static_cast<std::int32_t>(vessik::stratum::grid_width);
    // A remembered cell is stored as one number, x plus y times the grid width, together with the
    // direction. Here that is 6 + 5 * width, which must come back as (6, 5), facing 1.
    data::dungeon_instance().change().pairs[static_cast<std::int32_t>(valet->id())] = {
        6 + 5 * width, 1};
    auto action = Action(kRemembered);
    logic::target_list_t targets;
    ASSERT_TRUE(action->global_before_compute(targets));
    EXPECT_EQ(action->placement.at(valet->id()).cell, (point_t{6, 5}));
    EXPECT_EQ(action->placement.at(valet->id()).direction, 1) << "its remembered direction";
}

// The number of cells in the formation limits how many valets are placed. The old cells are noted
// for all three, including the one that gets no place.
TEST_F(ValetRepositionTest, AFormationOfTwoCellsPlacesTwoValetsAndRemembersTheirCells) {
    const auto first = Valet(1, 1);
    const auto second = Valet(8, 6);
    const auto third = Valet(1, 6);
    auto action = Action(kTwoCells);
    logic::target_list_t targets;
    ASSERT_TRUE(action->global_before_compute(targets));
    EXPECT_EQ(action->placement.size(), 2u);
    EXPECT_EQ(action->placement.count(third->id()), 0u) << "the third keeps its cell";
    const auto& remembered = data::dungeon_instance().get().pairs;
    EXPECT_EQ(remembered.size(), 3u) << "every valet's old cell";
    EXPECT_EQ(At(*third), (point_t{1, 6}));
}

TEST_F(ValetRepositionTest, ABlockedPlannedCellGivesTheNearestFreeNeighbourTowardTheUser) {
    // The formation's first cell by the facing (south: x descending, here a
    // tie) is (4, 0), in the wall: of its free neighbours (3, 1), (4, 1) and
    // (5, 1), all two cells from the user, the first in the retry order
    // (the facing itself) wins.
    const auto valet = Valet(1, 1);
    logic::target_list_t targets;
    auto first = Action(kTwoCells);
    ASSERT_TRUE(first->global_before_compute(targets));
    EXPECT_EQ(first->placement.at(valet->id()).cell, (point_t{4, 1}));
    EXPECT_EQ(first->placement.at(valet->id()).direction, 4);

    // With (4, 1) taken too, the east one comes next in the retry order.
    const auto blocker = Foe(*system_, 4, 1);
    // Planning has moved nobody, so the valet still stands at (1, 1) and the blocker is the only
    // change between the two plans.
    auto second = Action(kTwoCells);
    ASSERT_TRUE(second->global_before_compute(targets));
    EXPECT_EQ(second->placement.at(valet->id()).cell, (point_t{5, 1}));
}

// The candidates after the first share a penalty in pairs. With m as the pair's number it equals
// 1.025 * (m / 2) squared: k = 3 and 4 have m = 2 and give 1.025, while k = 7 has m = 4 and gives
// 4.1.
TEST_F(ValetRepositionTest, TheFilesPenaltiesGrowWithThePairOfEachCandidate) {
    const double expected[] = {0, 0.25625, 0.25625, 1.025, 1.025, 2.30625, 2.30625, 4.1};
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(logic::repos_valet_t::file_penalty(k), expected[k], 1e-12) << k;
}

TEST_F(ValetRepositionTest, AFileLinesTheValetsUpAlongTheUsersFacing) {
    const auto first = Valet(1, 1);
    const auto second = Valet(8, 6);
    // The second argument, 1, selects the file instead of the formation.
    auto action = Action(kRing, 1);
    logic::target_list_t targets;
    ASSERT_TRUE(action->global_before_compute(targets));
    ASSERT_EQ(action->placement.size(), 2u);
    const point_t a = action->placement.at(first->id()).cell;
    const point_t b = action->placement.at(second->id()).cell;
    // Facing south: the first takes the cell on the user's line right
    // ahead of it, the next the one beyond.
    EXPECT_EQ(a, (point_t{4, 4}));
    // This cell is two away from the user at (4, 3) and so outside its ring of neighbours, but it
    // adjoins the first valet's cell: the file goes on from the valet placed before.
    EXPECT_EQ(b, (point_t{4, 5}));
}

TEST_F(ValetRepositionTest, TheAfterHookRestartsTheTrailsAndMarksTheValetsPlaced) {
    const auto valet = Valet(1, 1);
    system_->turn.first_counter = 17;
    auto action = Action(kRemembered);
    logic::target_list_t targets;
    // The hook is called without any planning or applying before it, so both effects below are its
    // own. The 17 is the turn counter set above, and the flag was 0 after SetUp.
    action->global_after_compute(targets, 2);
    EXPECT_EQ(battle::unit_log_get(*valet).trail_reset_turn, 17);
    EXPECT_EQ(data::dungeon_instance().get().flag4, 1);
}

}  // namespace
