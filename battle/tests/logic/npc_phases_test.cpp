// The non-player phases over scripted unit steps: which units step, in
// which order and with which step and mode, the extra-action grant, the
// trigger queue, when a pass repeats, and the cap on its repeats.
#include "battle/logic/npc_phases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "battle/acts/act_orders.h"
#include "battle/logic/unit_turn.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr std::int32_t kTriggered = 301;  // byte 0x45 bit 6: may be queued
// A condition whose passive (kind 27, value 0) gives its unit extra actions.
constexpr std::int32_t kHaste = 0x24000127;
// A slowing condition: its passive (kind 28, below 1) keeps the unit's turn
// toggle.
constexpr std::int32_t kSlow = 0x24000129;

// One call of the scripted step.
struct call_t {
    // The fields mirror what the phases hand to a step: the unit's id, the step and mode numbers,
    // and the two permissions. Comparing whole calls pins all five at once.
    std::uint32_t unit = 0;
    std::int32_t step = 0;
    std::int32_t mode = 0;
    bool skills = false;
    bool moves = false;
    bool operator==(const call_t&) const = default;
};
// The test library prints calls through this operator, so a failed comparison shows readable steps
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const call_t& c) {
    return out << "{u" << c.unit << " step " << c.step << " mode " << c.mode << " skills "
               << c.skills << " moves " << c.moves << "}";
}

// The scripted decisions: by unit id, what a step does (appends orders,
// answers a result); every call is recorded.
struct script_t {
    // Keyed by unit id. A unit without an entry answers 0, that is, it did nothing. The other
    // answers used here are 1 for appended orders, -1 for a move and 2 for a request for step 2.
    std::map<std::uint32_t, std::function<std::int32_t(act::act_list_t&)>> by_unit;
    std::vector<call_t> calls;
};
// The step hook is a free function and cannot see the fixture, so it reaches the script through
// this pointer. It is set only between SetUp and TearDown.
script_t* g_script = nullptr;

std::int32_t ScriptedStep(act::act_list_t& acts, logic::action_slot_t&,
                          const std::shared_ptr<unit::unit_t>& unit,
                          const logic::npc_step_args_t& args) {
    // The call is recorded before the script is looked up, so units without an entry leave their
    // trace too.
    g_script->calls.push_back(
        {unit->id(), args.step, args.mode, args.skills_allowed, args.moves_allowed});
    const auto found = g_script->by_unit.find(unit->id());
    return found == g_script->by_unit.end() ? 0 : found->second(acts);
}

// The smallest acting step: one order that changes nothing on the floor, and the answer 1, which
// makes the phases count the unit as having acted and repeat the pass.
std::int32_t Acts(act::act_list_t& acts) {
    auto still = std::make_shared<act::still_t>();
    acts.push_back(std::move(still));
    return 1;
}

class NpcPhasesTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 301\nkind 1\nsize 1\nflags69 0x40\n");
        // The condition ids must exist in both tables: the condition is what a unit is given, and
        // the passive of the same id carries its effect.
        WriteRecords("table btCondition\nrecord\nid 0x24000127\nrecord\nid 0x24000129\n");
        WriteRecords(
            "table btPassive\nrecord\nid 0x24000127\nkind 27\nparam[0] 0\n"
            "record\nid 0x24000129\nkind 28\nparam[0] 0\n");
        // The pointer is set before the hook goes in, since the hook follows it without a check.
        g_script = &script_;
        logic::set_npc_step_for_testing(&ScriptedStep);
    }
    // The hook goes first and the pointer after it, so no step can run without a script. The
    // resolver is taken out as well, because a test's resolver is a local object that is gone by
    // now.
    void TearDown() override {
        logic::set_npc_step_for_testing(nullptr);
        battle::set_skill_resolver(nullptr);
        g_script = nullptr;
        LogicTest::TearDown();
    }

    // Builds a real enemy and enters it into the floor's units under its own id, where the phases
    // find it. Facing 4 is south and 0 is north; another record can be named, as for the unit that
    // may be queued.
    std::shared_ptr<unit::enemy_unit_t> Enemy(battle::system_t& system, int x, int y,
                                              std::int32_t facing = 4,
                                              std::int32_t record = kEnemyKind) {
        auto args = Args(system, record, x, y, 0x0100);
        args.direction = facing;
        auto made =
            std::make_shared<unit::enemy_unit_t>(args, unit::enemy_creation_t{}, system.ritem);
        system.units[made->id()] = made;
        return made;
    }

    // Runs the phases of a turn of `acting` without its command.
    void Run(battle::system_t& system, const std::shared_ptr<unit::unit_t>& acting,
             std::span<const logic::phase_t> schedule = logic::kPhaseTable) {
        // Orders of an earlier run are dropped, the snapshot is taken from the floor as it stands,
        // and the acting unit is marked as having acted, so the phases treat it like a player who
        // has finished the command. A test may pass a part of the table to run fewer phases.
        acts_.clear();
        logic::phase_context_t context(system, acts_, acting);
        context.snapshot = logic::snapshot_units(system);
        context.acted_set.insert(acting->id());
        logic::run_phases(context, schedule);
    }

    script_t script_;
    act::act_list_t acts_;
};

TEST_F(NpcPhasesTest, TheEnemiesGetExtraPassesOnlyWhenGranted) {
    for (const bool hasted : {false, true}) {
        SCOPED_TRACE(hasted ? "granted" : "no grant");
        battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto enemy = Enemy(system, 6, 5);
        if (hasted) {
            ASSERT_TRUE(enemy->add_passive(info::conditioninf_by_id(kHaste), 99).exists);
        }
        // Calls are kept across the cases, so they are cleared before the second one; its enemy
        // gets a script entry under its own id.
        script_.calls.clear();
        // A step moves it: it has acted, the pass repeats without it.
        script_.by_unit[enemy->id()] = [](act::act_list_t&) { return -1; };
        // The log position is read just before the run, so the difference counts only what the
        // phases added: one entry with the grant, none without.
        const std::uint64_t shown = battle::log_sequence();
        Run(system, player);
        // Without a grant the enemy steps once, in mode 0. With one it steps in mode 1 and again
        // in mode 2, although its move had already ended its part in the first pass. Each mode
        // thus counts anew who has acted.
        std::vector<call_t> expected{{enemy->id(), 1, hasted ? 1 : 0, true, true}};
        if (hasted) expected.push_back({enemy->id(), 1, 2, true, true});
        EXPECT_EQ(script_.calls, expected);
        EXPECT_EQ(battle::log_sequence(), shown + (hasted ? 1 : 0)) << "one step per grant";
        EXPECT_EQ(system.extra_pending[1], false) << "the extra round was announced";
        EXPECT_TRUE(battle::unit_ai_get(*enemy).third_round) << "kept by the grant";
    }
}

TEST_F(NpcPhasesTest, WhoStepsAndWhenAPassRepeats) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto thinker = Enemy(system, 3, 5);
    const auto actor = Enemy(system, 5, 5);
    const auto toggled = Enemy(system, 7, 5);
    // The slowing passive is needed for the toggle to last. Without it the phases would set the -1
    // back to 0 and this enemy would step as well.
    ASSERT_TRUE(toggled->add_passive(info::conditioninf_by_id(kSlow), 99).exists);
    battle::unit_ai_get(*toggled).turn_toggle = -1;
    // The round was announced already: no upkeep moves the toggle on.
    system.extra_pending = {false, false};
    // Only the actor has a script; the thinker answers 0 each time and so is asked again on the
    // repeat and at step 2.
    script_.by_unit[actor->id()] = Acts;
    Run(system, player);
    // The thinker's step does nothing, so the actor tries next; the actor's
    // orders repeat the pass, where only the thinker is left; nothing
    // happens and the next pair comes. The toggled enemy never steps.
    const std::vector<call_t> expected{{thinker->id(), 1, 0, true, true},
                                       {actor->id(), 1, 0, true, true},
                                       {thinker->id(), 1, 0, true, true},
                                       {thinker->id(), 2, 0, true, true}};
    EXPECT_EQ(script_.calls, expected);
}

// Both cases start from the same toggle of -1 and differ only in the passive. With it the enemy
// sits the turn out and the toggle stays; without it the toggle returns to 0 and the enemy steps
// in the same turn.
TEST_F(NpcPhasesTest, ASlowedEnemyStepsAgainOnceItsSlowingHasEnded) {
    for (const bool slowed : {true, false}) {
        SCOPED_TRACE(slowed ? "still slowed" : "recovered");
        battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto enemy = Enemy(system, 6, 5);
        if (slowed) {
            ASSERT_TRUE(enemy->add_passive(info::conditioninf_by_id(kSlow), 99).exists);
        }
        battle::unit_ai_get(*enemy).turn_toggle = -1;  // the toggle of a slowed turn
        // With no round left to announce, a changed toggle can only come from the check for the
        // slowing itself, not from the upkeep of a new round.
        system.extra_pending = {false, false};
        script_.calls.clear();
        Run(system, player);
        // This asks only whether any step took place; how many and in which order is left to the
        // test above.
        EXPECT_EQ(script_.calls.empty(), slowed);
        EXPECT_EQ(battle::unit_ai_get(*enemy).turn_toggle, slowed ? -1 : 0);
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(NpcPhasesTest, AResultOfTwoIsFollowedByAStepTwoWithoutSkills) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Enemy(system, 5, 5);
    int calls = 0;
    // The first call answers 2 and the later ones 0. The counter is a local captured by reference,
    // which is sound because the phases run inside this test.
    script_.by_unit[enemy->id()] = [&calls](act::act_list_t&) { return ++calls == 1 ? 2 : 0; };
    // One row of the table, index 6, is enough and keeps the calls of other passes out of the
    // record.
    Run(system, player, std::span(logic::kPhaseTable).subspan(6, 1));
    // At least two calls are required before they are read by index. Any later ones, from the pass
    // going on, are not pinned.
    ASSERT_GE(script_.calls.size(), 2u);
    EXPECT_EQ(script_.calls[0], (call_t{enemy->id(), 1, 0, true, true}));
    EXPECT_EQ(script_.calls[1], (call_t{enemy->id(), 2, 0, false, true}));
}

// The queue is served before the ordinary candidates, and its steps forbid moves. That missing
// permission is what tells a queued step from an ordinary one in the record.
TEST_F(NpcPhasesTest, ATriggeredUnitStepsFirstWithSkillsOnly) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto other = Enemy(system, 3, 5);
    const auto queued = Enemy(system, 5, 5, 4, kTriggered);
    // The queue exists only while something waits in it, so the test creates it. Both enemies are
    // entered, and only the first has a record with flag 0x40.
    system.trigger_queue = std::make_unique<std::deque<std::uint32_t>>();
    system.trigger_queue->push_back(queued->id());
    system.trigger_queue->push_back(other->id());  // its record does not allow it
    Run(system, player, std::span(logic::kPhaseTable).subspan(6, 1));
    ASSERT_FALSE(script_.calls.empty());
    EXPECT_EQ(script_.calls.front(), (call_t{queued->id(), 1, 0, true, false}));
    // The whole queue is gone after the phase, including the entry that was refused.
    EXPECT_EQ(system.trigger_queue, nullptr);
    // The refused unit may still step in the ordinary way, with moves allowed, so only its calls
    // without moves are counted.
    EXPECT_EQ(std::count_if(script_.calls.begin(), script_.calls.end(),
                            [&](const call_t& c) { return c.unit == other->id() && !c.moves; }),
              0);
}

TEST_F(NpcPhasesTest, AUnitThatAppendsButReportsNothingRepeatsItsPairOnlyUpToTheCap) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto stuck = Enemy(system, 5, 5);
    // The answer of the helper is thrown away and 0 returned. The grown list makes the pass
    // repeat, yet the unit is not marked as having acted, so it would be chosen again without end
    // if the repeats were not limited.
    script_.by_unit[stuck->id()] = [](act::act_list_t& acts) {
        Acts(acts);
        return 0;
    };
    Run(system, player, std::span(logic::kPhaseTable).subspan(6, 1));
    // Two units: 4 * 2 + 8 repeats after the first pass.
    EXPECT_EQ(logic::phase_repeat_cap(system), 16u);
    // Each pass calls the single enemy once: the first pass and 16 repeats make 17.
    EXPECT_EQ(script_.calls.size(), 17u);
}

TEST_F(NpcPhasesTest, AdjacentEnemiesInACorridorStepByTheirFacing) {
    // The two enemies stand one above the other in a corridor one cell wide, at y = 4 and y = 5,
    // with the player north of them in the room. Facing south puts the lower one first although it
    // is farther from the player, so here the facing decides and not the distance.
    const std::vector<std::string> floor = {"#####", "#111#", "#111#", "##+##",
                                            "##+##", "##+##", "#####"};
    const struct {
        const char* name;
        std::int32_t facing;
        bool upper_first;
    } cases[] = {
        {"facing north: the smaller y first", 0, true},
        {"facing south: the larger y first", 4, false},
    };
    for (const auto& c : cases) {
        battle::system_t& system = Floor(floor);
        const auto player = AddPlayer(system, kPlayerKind, 2, 1);
        const auto upper = Enemy(system, 2, 4, c.facing);
        const auto lower = Enemy(system, 2, 5, c.facing);
        act::act_list_t acts;
        logic::phase_context_t context(system, acts, player);
        // Both starting orders are tried, so a sort that merely leaves the list as it was cannot
        // pass.
        for (const bool upper_listed_first : {false, true}) {
            std::vector<std::weak_ptr<unit::unit_t>> list{lower, upper};
            if (upper_listed_first) std::swap(list[0], list[1]);
            // The same list is ordered in place; only its first entry is checked, which settles a
            // list of two.
            logic::order_candidates(context, 2, list);
            EXPECT_EQ(list[0].lock(), c.upper_first ? upper : lower) << c.name;
        }
    }
}

TEST_F(NpcPhasesTest, GoneCandidatesGoLast) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Enemy(system, 5, 5);
    act::act_list_t acts;
    logic::phase_context_t context(system, acts, player);
    std::weak_ptr<unit::unit_t> gone;
    {
        auto made = std::make_shared<unit::enemy_unit_t>(Args(system, kEnemyKind, 6, 5, 0x0100),
                                                         unit::enemy_creation_t{}, system.ritem);
        // The weak pointer outlives the block, but the only owner does not. The unit was never
        // entered into the floor's units, so it expires at the closing brace.
        gone = made;
    }
    // Two groups are tried, and in both the living enemy must move from the middle to the front.
    // An ordering that read the units without testing the pointers would follow an empty one here.
    for (const std::int32_t group : {0, 2}) {
        std::vector<std::weak_ptr<unit::unit_t>> list{gone, enemy, gone};
        logic::order_candidates(context, group, list);
        EXPECT_EQ(list[0].lock(), enemy) << group;
        EXPECT_TRUE(list[1].expired() && list[2].expired()) << group;
    }
}

// The actions' stand-in: brings in a waiting companion as a new unit.
class entering_resolver_t final : public battle::skill_resolver_i {
public:
    // The test needs only the entry of the companion, so effects and bonuses answer with empty
    // results.
    std::int32_t resolve_effect(logic::resolve_request_t&) override { return 0; }
    logic::bonus_flags_t compute_bonus(const unit::unit_t&, const battle::use_context_t&) override {
        return {};
    }
    // The newcomer is put both among the floor's units and in the list of added ones. True reports
    // that somebody came in, and no order is appended here.
    bool enter_pending_valet(battle::system_t& system, act::act_list_t&) override {
        system.units[came->id()] = came;
        system.added_units.push_back(came);
        return true;
    }
    // Must be set before the phases run, since the entry follows it without a check. It also keeps
    // the unit alive while it is off the floor.
    std::shared_ptr<unit::unit_t> came;
};

TEST_F(NpcPhasesTest, AWaitingCompanionEntersAndActsInTheStep) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Enemy(system, 5, 5);
    entering_resolver_t resolver;
    resolver.came = AddUnit(system, kEnemyKind, 2, 1, 0x02);
    // AddUnit has already put the companion on the floor, so it is taken out again to wait. Its
    // owner in the resolver keeps it from being destroyed.
    system.units.erase(resolver.came->id());
    battle::set_skill_resolver(&resolver);
    vessik::data::dungeon_instance().change().pending_valet =
        std::make_shared<const vessik::data::pending_valet_t>();
    script_.by_unit[enemy->id()] = Acts;
    act::act_list_t acts;
    logic::phase_context_t context(system, acts, player);
    // The snapshot comes before the step, so the newcomer is not part of it.
    context.snapshot = logic::snapshot_units(system);
    EXPECT_EQ(logic::run_npc_step(context, enemy, 0, 1, true, true), 1);
    // Taken out at once, before the checks, because the resolver is a local of this test.
    battle::set_skill_resolver(nullptr);
    EXPECT_EQ(vessik::data::dungeon_instance().get().pending_valet, nullptr);
    EXPECT_EQ(context.current_actor, resolver.came);
    EXPECT_EQ(context.last_actor, resolver.came) << "the action counts as the newcomer's";
    // Although the action is credited to the newcomer, the enemy whose step brought it in is the
    // one marked as having acted and as having used its skill. Without that it would be chosen
    // again in the same pass.
    EXPECT_TRUE(context.acted_set.contains(enemy->id()));
    EXPECT_TRUE(battle::unit_ai_get(*enemy).skill_used);
}

TEST_F(NpcPhasesTest, SplitBySpeed) {
    // Both tables are written anew, because this test needs a second value of passive kind 27: 0
    // grants extra actions and 2 slows. The slowing passive of kind 28 is not used here.
    WriteRecords("table btCondition\nrecord\nid 0x24000127\nrecord\nid 0x24000128\n");
    WriteRecords(
        "table btPassive\nrecord\nid 0x24000127\nkind 27\nparam[0] 0\n"
        "record\nid 0x24000128\nkind 27\nparam[0] 2\n");
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto plain = Enemy(system, 3, 5);
    const auto fast = Enemy(system, 5, 5);
    const auto slow = Enemy(system, 7, 5);
    ASSERT_TRUE(fast->add_passive(info::conditioninf_by_id(kHaste), 99).exists);
    ASSERT_TRUE(slow->add_passive(info::conditioninf_by_id(0x24000128), 99).exists);
    std::vector<std::shared_ptr<unit::unit_t>> slowed;
    // The answer is true only for the unit with extra actions. The slowed one answers false like
    // the plain one and is told apart by being added to the list.
    EXPECT_FALSE(logic::split_by_speed(slowed, plain));
    EXPECT_TRUE(logic::split_by_speed(slowed, fast));
    EXPECT_FALSE(logic::split_by_speed(slowed, slow));
    ASSERT_EQ(slowed.size(), 1u);
    EXPECT_EQ(slowed[0], slow);
}

}  // namespace
