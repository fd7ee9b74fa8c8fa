// The unit-turn protocol: the turn-end flags and counters by kind of
// command, the schedule of the non-player phases, and which queued
// reaction runs after the command.
#include "battle/logic/unit_turn.h"

#include <gtest/gtest.h>

#include "battle/acts/act_orders.h"
#include "battle/driver/battle_main.h"
#include "battle/logic/unit_step.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/floor_items.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/save_packer.h"
#include "data/tests/data_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

constexpr std::int32_t kSelfSkill = 0x10000300;      // byte 0x54 bit 0x10: aimed at its user
constexpr std::int32_t kReactionSkill = 0x13000300;  // the same, of the reaction class
// SetUp writes the btUnit row for this id. The pick-up case needs it, because both the floor item
// and the master bytes inside it are taken from that row through find_unitinf.
constexpr std::int32_t kHerb = 0x21000100;
// A condition whose passive (kind 26) makes its unit wander off its steps.
constexpr std::int32_t kWander = 0x24000226;

// Records the users of every resolution.
class users_t final : public battle::skill_resolver_i {
public:
    // Only the user's id is kept and no effect is applied, so a test can read from `users` which
    // queued reactions were carried out and in what order. The request must have a user, since it
    // is dereferenced unchecked.
    std::int32_t resolve_effect(logic::resolve_request_t& request) override {
        users.push_back(request.user->id());
        return 1;
    }
    logic::bonus_flags_t compute_bonus(const battle::unit::unit_t&,
                                       const battle::use_context_t&) override {
        return {};
    }
    bool enter_pending_valet(battle::system_t&, act::act_list_t&) override { return false; }
    std::vector<std::uint32_t> users;
};

class UnitTurnTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x21000100\nkind 6\nsize 1\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000300\nflag_bytes[8] 0x10\n"
            "record\nid 0x13000300\nflag_bytes[8] 0x10\n");
        // The condition and the passive share one id: the test adds the condition through
        // conditioninf_by_id, while the kind 26 stands on the passive row.
        WriteRecords("table btCondition\nrecord\nid 0x24000226\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000226\nkind 26\n");
        Texts(R"({"2": {"9": "Took <item>", "109": "Left <item>"}})");
        // The resolver is registered by address and belongs to the fixture, so TearDown must
        // unregister it before the fixture object is destroyed.
        battle::set_skill_resolver(&resolver_);
    }
    void TearDown() override {
        battle::set_skill_resolver(nullptr);
        LogicTest::TearDown();
    }

    // Looks at the last act alone, so a non-null result also proves that the turn end closes the
    // list. An empty list or another last act gives null. The pointer is borrowed from `acts` and
    // is valid only as long as that list.
    static const act::turnend_t* TurnEnd(const act::act_list_t& acts) {
        return acts.empty() ? nullptr : dynamic_cast<const act::turnend_t*>(acts.back().get());
    }

    // A self-aimed reaction of `user` queued on the system.
    static void Queue(battle::system_t& system, const std::shared_ptr<battle::unit::unit_t>& user,
                      std::int32_t skill) {
        // The entry is aimed at its own user, which fits the two skills written in SetUp. It goes
        // to the back, so the order of Queue calls is the order of the reactions in the queue.
        auto entry = std::make_unique<logic::reaction_t>();
        entry->user = user;
        entry->target = user;
        entry->forced = 1;
        entry->skill = info::skillinf_by_id(skill);
        system.reaction_queue.push_back(std::move(entry));
    }

    users_t resolver_;
};

// Each case plays one player turn on a new floor and checks the same two facts twice: in the flags
// of the turn-end act, and in the counters of the system. `flag` goes with first_counter,
// reset_step_rhythm with second_counter.
TEST_F(UnitTurnTest, TurnEndFlagsAndCountersByCommand) {
    enum class kind_t { stay, idle, no_command, driver_plan, move_onto_item };
    const struct {
        const char* name;
        kind_t kind;
        bool command_called;
        bool player_turn_done;
        bool round_done;
    } cases[] = {
        {"a stay returns false yet the round ends", kind_t::stay, true, true, true},
        {"an idle turn", kind_t::idle, false, true, true},
        {"no_command keeps the player's turn open", kind_t::no_command, false, false, true},
        {"a driver plan ends neither", kind_t::driver_plan, true, false, false},
        {"a move that picks up items keeps the round", kind_t::move_onto_item, true, true, false},
    };
    for (const auto& c : cases) {
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 3, 3);
        // The item section is global and survives from case to case. It is emptied here so that
        // the pick-up case can expect exactly one item, and the limit of 10 leaves room for it.
        vessik::data::sections().items.get().items.clear();
        vessik::data::sections().items.get().limit = 10;
        // Both counters are read before the turn, so the checks below compare increments and do
        // not depend on the values a new floor starts with.
        const std::uint32_t player_turns = system.turn.first_counter;
        const std::uint32_t rounds = system.turn.second_counter;
        bool called = false;
        logic::command_t command;
        std::int32_t move_dir = -1;
        switch (c.kind) {
            // These three cases pass the very same stay command. What sets them apart is the plan
            // given to the driver or the last argument of unit_turn, so a difference in the result
            // cannot come from the command.
            case kind_t::stay:
            case kind_t::no_command:
            case kind_t::driver_plan:
                // The wrapper notes that unit_turn really called the command, then passes the call
                // on unchanged. It owns `inner` but holds `called` by reference, so it must not be
                // kept beyond this pass of the loop.
                command = [&, inner = logic::stay_command(player, 2)](
                              act::act_list_t& acts, logic::action_slot_t& slot, bool& flick) {
                    called = true;
                    return inner(acts, slot, flick);
                };
                break;
            // The command stays default-constructed here. The turn has nothing to call, and its
            // list holds the turn end alone.
            case kind_t::idle:
                break;
            case kind_t::move_onto_item: {
                vessik::data::item_t herb;
                herb.id = kHerb;
                herb.master = info::find_unitinf(kHerb).bytes();
                herb.count_or_owner = 1;
                ASSERT_TRUE(battle::add_item(system, info::find_unitinf(kHerb), {4, 3},
                                             battle::kInitialItem, herb, {})
                                .object);
                // The direction is found by trying all eight from (3, 3) and keeping the one that
                // lands on (4, 3), the item's cell. The test therefore does not rely on how
                // directions are numbered; if none matched, -1 would stop it at the assertion.
                for (std::int32_t d = 0; d < 8; ++d)
                    if (logic::make_step_choice({3, 3}, d).x == 4 &&
                        logic::make_step_choice({3, 3}, d).y == 3)
                        move_dir = d;
                ASSERT_GE(move_dir, 0);
                command = [&, inner = logic::move_command(player, move_dir)](
                              act::act_list_t& acts, logic::action_slot_t& slot, bool& flick) {
                    called = true;
                    return inner(acts, slot, flick);
                };
                break;
            }
        }
        // The plan has to be in place before unit_turn runs, as it is what keeps both flags false
        // and both counters unchanged even though the command is called.
        if (c.kind == kind_t::driver_plan) {
            battle::make_battle_main(system)->set_plan(std::make_unique<battle::plan_t>());
        }
        // The moving pick-up takes items only while the battle has its driver.
        if (c.kind == kind_t::move_onto_item) battle::make_battle_main(system);
        const act::act_list_t acts =
            logic::unit_turn(player, command, false, c.kind == kind_t::no_command);
        EXPECT_EQ(called, c.command_called) << c.name;
        const act::turnend_t* end = TurnEnd(acts);
        ASSERT_NE(end, nullptr) << c.name;
        EXPECT_EQ(end->flag, c.player_turn_done) << c.name;
        EXPECT_EQ(end->reset_step_rhythm, c.round_done) << c.name;
        EXPECT_EQ(system.turn.first_counter, player_turns + (c.player_turn_done ? 1 : 0)) << c.name;
        EXPECT_EQ(system.turn.second_counter, rounds + (c.round_done ? 1 : 0)) << c.name;
        if (c.kind == kind_t::idle) {
            EXPECT_EQ(acts.size(), 1u) << "only the turn end";
        }
        if (c.kind == kind_t::stay) {
            EXPECT_NE(dynamic_cast<const act::still_t*>(acts.front().get()), nullptr) << c.name;
        }
        if (c.kind == kind_t::move_onto_item) {
            EXPECT_EQ(player->area().x0, 4) << c.name;
            EXPECT_TRUE(vessik::data::sections().items.get().items.size() == 1u) << c.name;
            // The round goes on: the command stays recorded.
            EXPECT_EQ(battle::unit_pc_get(*player).command_kind, logic::kMoveCommand) << c.name;
        }
        // The plan is taken off again at the end of its own case, through the driver reference
        // that the system holds.
        if (c.kind == kind_t::driver_plan) system.driver.lock()->set_plan(nullptr);
    }
}

// A phase is a pair whose second number is the step. In the full schedule the step never falls:
// three entries of step 0, three of step 1, two of step 2 and three of step 3. The comparison
// covers the order too, so swapping two phases of one step also fails. The first call shows that a
// true first argument empties the schedule whatever the second one says.
TEST_F(UnitTurnTest, ScheduleOfThePhases) {
    EXPECT_TRUE(logic::turn_phases(true, true).empty()) << "a driver plan";
    const auto skipped = logic::turn_phases(false, true);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0], (logic::phase_t{0, 0})) << "only the valets' step-0 pass";
    const auto full = logic::turn_phases(false, false);
    const std::vector<logic::phase_t> expected{{1, 0}, {2, 0}, {3, 0}, {4, 1}, {2, 1}, {3, 1},
                                               {1, 2}, {2, 2}, {4, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(std::vector<logic::phase_t>(full.begin(), full.end()), expected);
}

TEST_F(UnitTurnTest, OnlyAnEnemyOrAReactionClassSkillReactsAfterTheCommand) {
    const struct {
        const char* name;
        std::int32_t valet_skill;
        bool valet_reacts;
    } cases[] = {
        {"a valet's ordinary skill queued first is dropped", kSelfSkill, false},
        {"a valet's reaction-class skill runs first", kReactionSkill, true},
    };
    for (const auto& c : cases) {
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 3, 3);
        const auto valet = Npc(system, kEnemyKind, 0x02, 5, 5);
        const auto enemy = Npc(system, kEnemyKind, 0x0100, 8, 5);
        // The flag is a second witness beside the resolver's list: it is cleared when the enemy's
        // reaction is the one that runs, and stays set when the valet's reaction takes the single
        // place.
        battle::unit_ai_get(*enemy).extra_action = true;
        // The resolver lives as long as the fixture, so the users of the previous case have to be
        // dropped.
        resolver_.users.clear();
        // Both reactions are queued while the command runs, the valet's ahead of the enemy's. With
        // the ordinary skill the valet's entry is passed over and the enemy reacts; with the
        // reaction-class skill the valet reacts and the enemy does not.
        const logic::command_t command = [&](act::act_list_t&, logic::action_slot_t&, bool&) {
            Queue(system, valet, c.valet_skill);
            Queue(system, enemy, kSelfSkill);
            return false;
        };
        const act::act_list_t acts = logic::unit_turn(player, command, false, false);
        const std::vector<std::uint32_t> expected{c.valet_reacts ? valet->id() : enemy->id()};
        EXPECT_EQ(resolver_.users, expected) << c.name << ": one reaction after the command";
        EXPECT_EQ(battle::unit_ai_get(*enemy).extra_action, c.valet_reacts) << c.name;
        EXPECT_TRUE(system.reaction_queue.empty()) << c.name << ": the phases empty the rest";
        ASSERT_NE(TurnEnd(acts), nullptr) << c.name;
    }
}

TEST_F(UnitTurnTest, AReloadBetweenTwoTurnsRepeatsTheStepDraws) {
    namespace data = vessik::data;
    // Half the steps wander, half of those are lost: the step streams decide.
    Config({{32, data_test::Double(0.5)}, {33, data_test::Double(0.5)}});
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto walker = Npc(system, kPlayerKind, 0x01, 5, 4);
    ASSERT_TRUE(walker->add_passive(info::conditioninf_by_id(kWander), 99).exists);
    // One turn is played before the save, so the snapshot is taken between two turns and not from
    // an untouched record.
    logic::unit_turn(walker, logic::move_command(walker, 2), false, false);

    data::packer_t out;
    data::encode_section(data::dungeon_instance().change(), out);
    const std::vector<std::uint8_t> saved = out.finish();
    // This is a copy of the stream as saved. Without the later check against it, two runs that
    // drew nothing would also compare equal.
    const auto s7 = data::dungeon_instance().get().stream(7);

    struct trace_t {
        // For example, a walker on (5, 4) facing 2 gives 542. The digits stay apart because y and
        // the facing are below 10 here.
        std::vector<std::int32_t> steps;  // x * 100 + y * 10 + facing per turn
        std::array<data::dungeon_t::stream_t, 3> streams;
    };
    const auto turns = [&] {
        trace_t trace;
        for (int k = 0; k < 8; ++k) {
            // The walker goes back to the same cell and facing before each turn. The reload
            // restores only the dungeon record and not the unit, so without this the second run
            // would start from wherever the first one ended.
            walker->place({5, 4, 6, 5}, 2);
            logic::unit_turn(walker, logic::move_command(walker, 2), false, false);
            trace.steps.push_back(walker->area().x0 * 100 + walker->area().y0 * 10 +
                                  walker->direction());
        }
        data::dungeon_t& record = data::dungeon_instance().change();
        trace.streams = {record.stream(7), record.stream(8), record.stream(12)};
        return trace;
    };
    const trace_t first = turns();
    ASSERT_FALSE(first.streams[0] == s7) << "the turns drew from the first step stream";
    // Only the record is decoded again. The same floor, walker and passive are used for the second
    // run, which leaves the restored streams to reproduce the eight steps.
    data::decode_section(data::open_section_document(saved), data::dungeon_instance().change());
    const trace_t second = turns();
    EXPECT_EQ(first.steps, second.steps);
    EXPECT_TRUE(first.streams == second.streams);
}

}  // namespace
