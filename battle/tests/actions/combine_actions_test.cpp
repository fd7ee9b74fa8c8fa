// Combining (gather and merge), retreat and the reset of a computer unit's
// walked cells.
#include "battle/actions/combine_actions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/system/system.h"
#include "battle/tests/hit_test_support.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "data/save/data_store.h"

namespace {

namespace act = vessik::battle::act;
namespace battle = vessik::battle;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using vessik::stratum::point_t;

// Checks three actions of computer units on a small room: combining, which either pulls a partner
// closer or merges two units into one, retreat, and the reset of the walked cells. A test places
// units, writes an effect row, makes the action with its act order through Use and then applies
// it. Results are read from the battle's unit map, the units themselves, the save section and the
// sub-orders collected for display. Each Use replaces the act order, so subjects are added and
// sub-orders read before the next one.
constexpr std::int32_t kPartner = 400;  // the partner kind
constexpr std::int32_t kMerged = 303;   // what a merge makes

// Ten columns by six rows with a wall around it: the floor runs from x 1 to 8 and y 1 to 4, and a
// cell's index is y * 10 + x.
const std::vector<std::string> kRoom = {
    "##########",  //
    "#11111111#",  //
    "#11111111#",  //
    "#11111111#",  //
    "#11111111#",  //
    "##########",  //
};

class CombineActionsTest : public battle_test::HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        Texts(R"({"2": {"138": "<unit> joins <str>", "139": "<unit> is born",
                        "167": "They gather"},
                  "1": {"300": "Imp", "400": "Bat", "303": "Chimera"}})");
        system_ = &Floor(kRoom);
        // A result of -1 means none is set yet. The section is shared, so a value left by another
        // test would keep retreat from setting its own.
        data::sections().result.change().result = -1;
    }
    void TearDown() override {
        // The order was built over the battle, so it goes before the base class tears down; as a
        // plain member it would be destroyed only afterwards.
        act_.reset();
        HitTest::TearDown();
    }

    info::skillinf_t Row(std::int32_t kind, std::array<std::int32_t, 4> p) {
        // The new row starts as zeros, and a deque leaves earlier rows in place as it grows, so
        // the pointer given to each record stays good for the whole test.
        auto& row = rows_.emplace_back();
        std::memcpy(&row[28], &kind, 4);
        // For kind 22 the four values are the mode (0 gathers, 1 merges), the partner's kind, the
        // merged unit's kind and the move value shown.
        std::memcpy(&row[32], p.data(), 16);
        return info::skillinf_t(row.data());
    }
    template <typename Action>
    std::unique_ptr<Action> Use(logic::participant_t& user, const info::skillinf_t& effect) {
        // This destroys the previous order together with its sub-orders. An action from an earlier
        // Use still points to that order and must not be applied any more.
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                               act::user_t(*user.unit, false, false), false);
        return std::make_unique<Action>(act_.get(), &user, &identified_, nullptr, effect,
                                        info::skillinf_t{});
    }
    act::subject_t& Subject(const unit::unit_t& target) {
        // Use has to come first, since act_ is null until then. In a call such as
        // action->apply(Subject(*target), user) that is already settled.
        act::subject_t& subject = act_->subjects.emplace_back(target);
        subject.hit_result = 2;
        return subject;
    }
    std::shared_ptr<battle_test::act_unit_double_t> Unit(std::int32_t record, int x, int y,
                                                         double hp = 20.0) {
        auto made = Foe(*system_, x, y, kEnemySide, record);
        made->raw_hp = hp;
        return made;
    }
    static point_t At(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }

    battle::system_t* system_ = nullptr;
    std::unique_ptr<act::action_t> act_;

private:
    std::deque<std::array<std::uint8_t, 88>> rows_;
};

TEST_F(CombineActionsTest, TheTargetIsNeverItsOwnPartner) {
    // The target is the first unit of the partner kind in the map.
    const auto target = Unit(kPartner, 2, 2);
    const auto effect = Row(22, {1, kPartner, kMerged, 0});
    auto found = logic::combine_t::find_partners(*system_, *target, effect);
    EXPECT_FALSE(found.exactly_one);
    EXPECT_TRUE(found.units.empty());
    // Now two units of kind 400 stand on the floor. Exactly one is found, so the target was left
    // out of the search and not merely found alone.
    const auto partner = Unit(kPartner, 5, 2);
    found = logic::combine_t::find_partners(*system_, *target, effect);
    ASSERT_TRUE(found.exactly_one);
    EXPECT_EQ(found.units[0].get(), partner.get());
}

TEST_F(CombineActionsTest, AMergeSumsTheWholeHitPointsIntoTheNewUnit) {
    // Record 10 has room for 30.7 hit points below its maximum.
    const auto target = Unit(10, 2, 2, 30.7);
    const auto partner = Unit(kPartner, 5, 2, 12.2);
    ASSERT_GE(target->max_hp(), 31.0);
    // The unit uses the action on itself, so the same participant is both user and target.
    logic::participant_t& user = Target(target);
    auto action = Use<logic::combine_t>(user, Row(22, {1, kPartner, kMerged, 0}));
    ASSERT_TRUE(action->apply(Subject(*target), user));
    // Both units are gone from the map, but the test's own shared pointers keep the objects alive,
    // so their ids and AI memory can still be read.
    EXPECT_EQ(system_->units.count(target->id()), 0u);
    EXPECT_EQ(system_->units.count(partner->id()), 0u);
    // The merged unit has a new id that the test does not know, so it is searched for by its
    // record.
    std::shared_ptr<unit::unit_t> merged;
    for (const auto& [id, object] : system_->units)
        if (auto u = std::dynamic_pointer_cast<unit::unit_t>(object);
            u && u->base_record().id() == kMerged)
            merged = u;
    ASSERT_NE(merged, nullptr);
    // Each side drops its fraction: 30.7 gives 30 and 12.2 gives 12. Adding the raw values would
    // give 42.9, and rounding to nearest would give 43.
    EXPECT_EQ(merged->hp(), 42.0) << "30 + 12";
    EXPECT_EQ(At(*merged), (point_t{2, 2}));
    EXPECT_EQ(battle::unit_ai_get(*target).combine_count, -1) << "the user's combining ended";
    // The partner's move is shown, and neither merged unit ends on a cell.
    const act::combine_t* shown = nullptr;
    for (const auto& suborder : act_->suborders)
        if (auto* found = dynamic_cast<const act::combine_t*>(suborder.get())) shown = found;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->unit, partner->id());
    EXPECT_EQ(shown->partner, target->id());
    EXPECT_EQ(shown->face_first, 6) << "the partner turns west to the target it runs onto";
    EXPECT_EQ(shown->face_second, 6);
    EXPECT_EQ(shown->result, nullptr) << "both actors are erased";
}

TEST_F(CombineActionsTest, WithoutALivingPartnerNothingCombines) {
    const auto target = Unit(kFoe, 2, 2);
    // With 0.5 HP the partner is still on the floor but below the 1.0 that counts as living.
    const auto fallen = Unit(kPartner, 5, 2, 0.5);
    logic::participant_t& user = Target(target);
    for (const std::int32_t mode : {0, 1}) {
        auto action = Use<logic::combine_t>(user, Row(22, {mode, kPartner, kMerged, 0}));
        EXPECT_FALSE(action->apply(Subject(*target), user)) << mode;
        // Each mode has its own order, so this covers just the attempt above it.
        EXPECT_TRUE(act_->suborders.empty()) << mode;
    }
    EXPECT_EQ(At(*fallen), (point_t{5, 2}));
    EXPECT_EQ(system_->units.size(), 2u);
}

TEST_F(CombineActionsTest, AGatheredPartnerComesTwoStepsFromTheTargetOrStays) {
    const auto target = Unit(kFoe, 2, 2);
    const auto partner = Unit(kPartner, 7, 2);
    logic::participant_t& user = Target(target);
    auto action = Use<logic::combine_t>(user, Row(22, {0, kPartner, kMerged, 9}));
    // Making the units may already have listed them. After clearing, the single entry checked
    // below can only come from the gathering.
    target->system()->added_units.clear();
    ASSERT_TRUE(action->apply(Subject(*target), user));
    // The partner starts at x 7 and the target stands at x 2, so two steps from the target on the
    // partner's side is x 4 in the same row.
    EXPECT_EQ(At(*partner), (point_t{4, 2}));
    EXPECT_EQ(partner->direction(), 2) << "facing the way it came from the target";
    // The partner that moved is noted for the turn logic's look at changed
    // units.
    const auto& changed = target->system()->added_units;
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed.front().lock(), partner);
    const auto* shown = dynamic_cast<const act::combine_t*>(act_->suborders.front().get());
    ASSERT_NE(shown, nullptr);
    // This is the fourth value of the effect row, handed on unchanged.
    EXPECT_EQ(shown->move_value, 9);
    EXPECT_EQ(shown->face_first, 6) << "a facing, turned to the target, not a record id";
    EXPECT_EQ(shown->result->unit_cell, (point_t{4, 2}));
}

TEST_F(CombineActionsTest, AGatheredPartnerWithoutRoomStaysWhereItWas) {
    const auto target = Unit(kFoe, 1, 2);
    const auto partner = Unit(kPartner, 8, 2);
    // Units fill the nine cells around the wanted one, (3, 2).
    std::vector<std::shared_ptr<battle_test::act_unit_double_t>> crowd;
    // Columns 2 to 4 and rows 1 to 3 are all taken, so neither the wanted cell nor a cell next to
    // it is free.
    for (int y = 1; y <= 3; ++y)
        for (int x = 2; x <= 4; ++x) crowd.push_back(Unit(kFoe, x, y));
    logic::participant_t& user = Target(target);
    auto action = Use<logic::combine_t>(user, Row(22, {0, kPartner, kMerged, 0}));
    // Finding a living partner is enough for the action to count, even though nobody moves.
    EXPECT_TRUE(action->apply(Subject(*target), user));
    EXPECT_EQ(At(*partner), (point_t{8, 2}));
}

TEST_F(CombineActionsTest, EachRetreatKeepsTheResultAndAddsAToken) {
    const auto target = Unit(kFoe, 2, 2);
    logic::participant_t& user = Target(target);
    logic::target_list_t targets;
    // The first round sets the result from -1 to 1 and the second finds it set. Both must still
    // add a token of their own, each to a fresh order.
    for (int round = 0; round < 2; ++round) {
        auto action = Use<logic::retreat_t>(user, Row(17, {0, 0, 0, 0}));
        EXPECT_TRUE(action->global_before_compute(targets));
        EXPECT_EQ(data::result_section().result, 1) << round;
        ASSERT_EQ(act_->suborders.size(), 1u);
        const auto* token = dynamic_cast<const act::discard_object_t<7>*>(act_->suborders[0].get());
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(token->object.use_count(), 2) << "one for the battle, one for the act order";
    }
    // A value other than 1 is needed here, because writing 1 over 1 would look the same as keeping
    // it.
    data::sections().result.change().result = 4;
    auto later = Use<logic::retreat_t>(user, Row(17, {0, 0, 0, 0}));
    later->global_before_compute(targets);
    EXPECT_EQ(data::result_section().result, 4) << "a result already set stays";
}

TEST_F(CombineActionsTest, TheResetOfAUnitInACornerKeepsOnlyItsNeighboursOnTheGrid) {
    const auto target = Unit(kFoe, 0, 0);
    auto& memory = battle::unit_ai_get(*target);
    // Neither cell borders the corner, so the final comparison also shows that the old trail was
    // dropped.
    memory.trail = {5, 6};
    logic::participant_t& user = Target(target);
    auto action = Use<logic::rev_log_t>(user, Row(25, {0, 0, 0, 0}));
    ASSERT_TRUE(action->apply(Subject(*target), user));
    std::vector<std::int32_t> cells;
    for (const std::int32_t cell : memory.trail)
        if (cell != -1) cells.push_back(cell);
    // East, south-east and south of (0, 0) on a grid ten cells wide.
    EXPECT_EQ(cells, (std::vector<std::int32_t>{1, 11, 10}));
}

}  // namespace
