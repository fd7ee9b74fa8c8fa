// The warp and the oust: where a warp sends its target (far traps first,
// the rings around them, a free cell nearby, the warp stream among several),
// who it leaves in place, the hugs it ends, the party that joins it; the
// oust's hit and the conditions it moves; their evaluators.
#include "battle/actions/warp_actions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/system/system.h"
#include "battle/tests/attack_test_support.h"
#include "core/random_engine.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using vessik::stratum::point_t;

// Applies a warp or an oust to a target on a small floor and compares where units stand and which
// conditions they hold afterwards. The fixture writes its own unit and condition records and sets
// up one user with its act; the tests add traps and targets. Build ties an action to that act, and
// Subject adds the target's entry, already marked as hit, for apply to work on. The random streams
// are global state, saved before a test and put back after it. The evaluators are called straight
// on units.
constexpr std::int32_t kWarpTrap = 500;  // a trap of kind 4
constexpr std::int32_t kHug = 0x24000007;
constexpr std::int32_t kOustable = 0x24000100;
constexpr std::int32_t kOustableByCompanions = 0x24000101;
constexpr std::int32_t kFixed = 0x24000102;

class WarpActionsTest : public battle_test::AttackTest {
protected:
    void SetUp() override {
        AttackTest::SetUp();
        // A warp can draw from these streams and one test seeds them, so the copy is taken before
        // either happens.
        streams_ = vessik::data::dungeon_instance().get().streams;
        // Unit 302 with flags70 2 serves as the object in the evaluation test. Unit 300 has a
        // base_stat of 20, the full HP of which the weak foe's 2 is a tenth.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 310\nkind 1\nsize 1\nbase_stat[0] 100\nflags70 32\n"
            "record\nid 500\nkind 4\nsize 1\n");
        Passives({{kHug, 1}, {kOustable, 1}, {kOustableByCompanions, 1}, {kFixed, 1}});
        // flags50 decides who may oust a condition: 64 is enough for the enemy user, a companion
        // needs 68, which is 64 + 4, and kFixed without flags stays where it is.
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000007\n"
            "record\nid 0x24000100\nflags50 64\n"
            "record\nid 0x24000101\nflags50 68\n"
            "record\nid 0x24000102\n");
        // These calls come after the writes and before the first unit is made, so that lookups
        // find the new records and not tables or caches loaded earlier.
        info::unload_master_tables();
        vessik::data::release_passive_caches();
        // Ten columns of floor, three rows.
        system_ = &Floor(
            {"############", "#1111111111#", "#1111111111#", "#1111111111#", "############"});
        // The bottom row keeps the user off the cells in rows 1 and 2, where the warp tests put
        // their traps and targets.
        user_ = &Enemy(*system_, 1, 3, 100.0);
        Act(*user_);
    }

    void TearDown() override {
        vessik::data::dungeon_instance().change().streams = streams_;
        AttackTest::TearDown();
    }

    // A warp row: variant and destination mode.
    info::skillinf_t WarpRow(std::int32_t variant, std::int32_t mode) {
        // With variant 0, mode 2 makes the warp look for traps, and mode 0 is the one that gathers
        // the party.
        return IntParamsRow({variant, mode});
    }
    template <typename Action>
    Action Build(const info::skillinf_t& row) {
        // The action gets raw pointers to the act, the user and the use context, so it must not
        // outlive them.
        return Action(act_.get(), user_, &identified_, use_.get(), row, info::skillinf_t{});
    }
    void AddTrap(int x, int y) {
        battle::unit::object_args_t args{system_,
                                         battle::unit::next_object_id(system_->serial_counter),
                                         info::find_unitinf(kWarpTrap),
                                         nullptr,
                                         {x, y}};
        system_->lowers.add(std::make_shared<battle::unit::ltrap_t>(args, 0, false, 1));
    }
    battle::act::subject_t& Subject(const logic::participant_t& target) {
        // A test of the hit result itself has to add its subject by hand, since this helper
        // presets a hit.
        battle::act::subject_t& subject = act_->subjects.emplace_back(*target.unit);
        subject.hit_result = 2;
        return subject;
    }
    static point_t Cell(const battle::unit::unit_t& unit) {
        // One corner is enough as the position, because the unit records written in SetUp have
        // size 1.
        return {unit.area().x0, unit.area().y0};
    }

    battle::system_t* system_ = nullptr;
    logic::participant_t* user_ = nullptr;
    std::array<vessik::data::dungeon_t::stream_t, vessik::data::kDungeonStreams> streams_{};
};

TEST_F(WarpActionsTest, FarTrapsAreChosenFirst) {
    // Traps 2 and 5 cells away: the one beyond three cells.
    AddTrap(3, 1);
    AddTrap(6, 1);
    logic::participant_t& first = Enemy(*system_, 1, 1, 50.0);
    logic::warp_t warp = Build<logic::warp_t>(WarpRow(0, 2));
    ASSERT_TRUE(warp.apply(Subject(first), first));
    EXPECT_EQ(Cell(*first.unit), (point_t{6, 1}));
    // The act's own entry for the target has to move along with the unit.
    EXPECT_EQ(act_->subjects.back().home.x0, 6);
    // With one 8 cells away as well: that one.
    AddTrap(9, 1);
    // The first target still stands on the trap at (6, 1), so the one at (9, 1) is both free and
    // farthest.
    logic::participant_t& second = Enemy(*system_, 1, 1, 50.0);
    ASSERT_TRUE(warp.apply(Subject(second), second));
    EXPECT_EQ(Cell(*second.unit), (point_t{9, 1}));
}

TEST_F(WarpActionsTest, SeveralCandidatesArePickedByTheWarpStream) {
    for (const int x : {8, 9, 10}) AddTrap(x, 2);
    // From x 1 the traps are 7, 8 and 9 cells away, so all three lie beyond three cells.
    logic::participant_t& target = Enemy(*system_, 1, 1, 50.0);
    auto& stream = vessik::data::dungeon_instance().change().stream(logic::kWarpStream);
    // The seed must not be 0, since a xorshift generator at 0 stays at 0.
    stream.x = 0x12345678u;
    // The destination is candidate (s >> 1) mod 3 of the next state s.
    vessik::Xorshift::xorshift_t<32> expected = stream;
    // Only the copy advances here, so the real stream is still at the seed when the warp draws
    // from it.
    const std::uint32_t s = expected.next();
    logic::warp_t warp = Build<logic::warp_t>(WarpRow(0, 2));
    ASSERT_TRUE(warp.apply(Subject(target), target));
    // Candidates keep the order in which the traps were added, x 8, 9, 10, so a remainder of 2
    // means x 10.
    EXPECT_EQ(Cell(*target.unit), (point_t{8 + static_cast<int>((s >> 1) % 3), 2}));
    EXPECT_EQ(vessik::data::dungeon_instance().get().stream(logic::kWarpStream).x, expected.x)
        << "one draw";
}

TEST_F(WarpActionsTest, WithoutTrapsTheTargetLandsNearby) {
    logic::participant_t& target = Enemy(*system_, 5, 2, 50.0);
    logic::warp_t warp = Build<logic::warp_t>(WarpRow(0, 2));
    ASSERT_TRUE(warp.apply(Subject(target), target));
    const point_t at = Cell(*target.unit);
    // Distance is the larger of the two axis differences, so from (5, 2) any x from 2 to 8 passes;
    // the exact cell is left open.
    EXPECT_LE(std::max(std::abs(at.x - 5), std::abs(at.y - 2)), 3);
}

TEST_F(WarpActionsTest, ATakenTrapSendsTheTargetBesideIt) {
    AddTrap(9, 2);
    // This unit takes the only trap, so the warp has to search around it.
    Enemy(*system_, 9, 2, 50.0);
    logic::participant_t& target = Enemy(*system_, 1, 2, 50.0);
    logic::warp_t warp = Build<logic::warp_t>(WarpRow(0, 2));
    ASSERT_TRUE(warp.apply(Subject(target), target));
    const point_t at = Cell(*target.unit);
    // Exactly 1 rules out the occupied trap cell, at 0, and a second ring, at 2. The ring is open
    // floor, x 8 to 10 and y 1 to 3, so the search need not go further out.
    EXPECT_EQ(std::max(std::abs(at.x - 9), std::abs(at.y - 2)), 1) << "the first ring";
}

TEST_F(WarpActionsTest, ShieldedOrFallenTargetsStay) {
    AddTrap(9, 2);
    logic::participant_t& shielded = Enemy(*system_, 1, 1, 50.0);
    shielded.shielded = true;
    // 0.5 HP is above 0 but below 1, and the warp counts such a target as fallen.
    logic::participant_t& fallen = Enemy(*system_, 2, 1, 0.5);
    logic::warp_t warp = Build<logic::warp_t>(WarpRow(0, 2));
    // The trap is free and both subjects are marked as hits, so the refusals come from the state
    // of the targets.
    EXPECT_FALSE(warp.apply(Subject(shielded), shielded));
    EXPECT_FALSE(warp.apply(Subject(fallen), fallen));
    EXPECT_EQ(Cell(*shielded.unit), (point_t{1, 1}));
    EXPECT_EQ(Cell(*fallen.unit), (point_t{2, 1}));
}

TEST_F(WarpActionsTest, AWarpedHolderLosesItsHugFirst) {
    AddTrap(9, 2);
    logic::participant_t& holder = Enemy(*system_, 1, 1, 50.0);
    const auto held = Foe(*system_, 2, 1);
    // The hug is set up in two parts, the link between the units here and the holder's kHug entry
    // on the next line.
    battle::unit::unit_t::hold(*holder.unit, *held);
    Give(*holder.unit, kHug);
    logic::warp_t warp = Build<logic::warp_t>(WarpRow(0, 2));
    ASSERT_TRUE(warp.apply(Subject(holder), holder));
    EXPECT_FALSE(holder.unit->has_passive_id(kHug));
    EXPECT_EQ(Cell(*holder.unit), (point_t{9, 2}));
}

TEST_F(WarpActionsTest, APartyWarpTakesThePlayerAndCompanionsAlongInOrder) {
    const auto player = Player(*system_, 4, 2);
    const auto companion = Foe(*system_, 5, 2, kCompanionSide, kTough);
    // The companion is now both a listener and a target, so it could be gathered twice; the size
    // of 2 below shows that it is listed once.
    system_->listeners.entries[{1, false}] = companion;
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(companion));
    logic::warp_t warp = Build<logic::warp_t>(WarpRow(0, 0));
    // The list starts with the companion alone, and this hook puts the player in front of it.
    EXPECT_TRUE(warp.global_before_compute(targets));
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0]->unit, player.get());
    EXPECT_EQ(targets[1]->unit, companion.get());
}

TEST_F(WarpActionsTest, OustMovesOnlyOustableConditions) {
    logic::participant_t& target = Enemy(*system_, 2, 3, 50.0, kTough, {kOustable, kFixed});
    logic::oust_t oust = Build<logic::oust_t>(Row({}));
    EXPECT_TRUE(oust.is_hit(target));
    ASSERT_TRUE(oust.apply(Subject(target), target));
    // The condition changes hands and is not copied: the user gains it, the target loses it, and
    // each of them counts one change.
    EXPECT_TRUE(user_->unit->has_passive_id(kOustable));
    EXPECT_FALSE(target.unit->has_passive_id(kOustable));
    EXPECT_TRUE(target.unit->has_passive_id(kFixed));
    EXPECT_EQ(target.conditions_changed, 1);
    EXPECT_EQ(user_->conditions_changed, 1);
}

TEST_F(WarpActionsTest, OustWithoutOustableConditionMisses) {
    logic::participant_t& target = Enemy(*system_, 2, 3, 50.0, kTough, {kFixed});
    logic::oust_t oust = Build<logic::oust_t>(Row({}));
    // Added without the helper, which would preset a hit; the result read after apply is a miss,
    // 1.
    battle::act::subject_t& subject = act_->subjects.emplace_back(*target.unit);
    EXPECT_FALSE(oust.apply(subject, target));
    EXPECT_EQ(subject.hit_result, 1);
    EXPECT_TRUE(target.unit->has_passive_id(kFixed));
}

TEST_F(WarpActionsTest, WhatACompanionMayOust) {
    const auto companion = Foe(*system_, 5, 1, kCompanionSide, kTough);
    const auto foe = Foe(*system_, 6, 1);
    Give(*foe, kOustable);
    // The holder comes first here and the taker second, while oust_evaluate takes the user first
    // and the target second. Swapped arguments would still compile, as both are units.
    EXPECT_FALSE(logic::holds_oustable(*foe, *companion));
    // The evaluator answers 2 when there is nothing this user may take and 0 when there is.
    EXPECT_EQ(logic::oust_evaluate(*companion, *foe, info::skillinf_t{}, 0), 2);
    // kOustable is still held as well, so one suitable condition is enough.
    Give(*foe, kOustableByCompanions);
    EXPECT_TRUE(logic::holds_oustable(*foe, *companion));
    EXPECT_EQ(logic::oust_evaluate(*companion, *foe, info::skillinf_t{}, 0), 0);
}

TEST_F(WarpActionsTest, WarpEvaluation) {
    Player(*system_, 8, 3);
    const auto companion = Foe(*system_, 5, 1, kCompanionSide, kTough);
    const auto foe = Foe(*system_, 6, 1);
    const auto object = Foe(*system_, 7, 1, kEnemySide, 302);
    const auto weak_foe = Foe(*system_, 8, 1);
    weak_foe->raw_hp = 2.0;  // a tenth of its 20 HP
    const info::skillinf_t none;
    // The row is empty and the last argument 0 in these calls, so the answers rest on the units
    // and their surroundings: 0 is in favour of the warp, 2 against it.
    EXPECT_EQ(logic::warp_evaluate(*foe, *object, none, 0), 2) << "an object";
    EXPECT_EQ(logic::warp_evaluate(*foe, *companion, none, 0), 0) << "an enemy warps the party";
    EXPECT_EQ(logic::warp_evaluate(*companion, *foe, none, 0), 0) << "the player is not alarmed";
    // The foe as its own target stands for an ally at full HP. It shares its record and side with
    // weak_foe, whose low HP turns the answer to 0.
    EXPECT_EQ(logic::warp_evaluate(*foe, *foe, none, 0), 2) << "a sound ally";
    EXPECT_EQ(logic::warp_evaluate(*foe, *weak_foe, none, 0), 0) << "a weakened ally";
}

}  // namespace
