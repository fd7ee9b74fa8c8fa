// The player's commands as the driver carries them out, the uses it
// performs, and the upkeep at the end of a move: which turn each plays, what
// it records, and what a refused command leaves behind.
#include "battle/driver/executors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/driver/driver_clock.h"
#include "battle/driver/end_of_move.h"
#include "battle/driver/name_format.h"
#include "battle/resolver/use_context.h"
#include "battle/system/auto_save.h"
#include "battle/system/lifecycle.h"
#include "battle/system/save_services.h"
#include "battle/system/system.h"
#include "battle/tests/driver/driver_floor_support.h"
#include "battle/tests/driver/scripted_resolver.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "core/advance_info.h"
#include "core/input_info.h"
#include "data/keys/key_config.h"
#include "data/records/master_tables.h"

namespace battle = vessik::battle;

namespace {

using battle_test::g_now;

// Conditions: the two dormant entries that block the player (with their
// logged lines) and the binding that has its own step notice.
constexpr std::int32_t kFirstBlock = 0x24000004;
constexpr std::int32_t kSecondBlock = 0x24000002;
constexpr std::int32_t kBound = 0x24000007;
// A slowing condition (passive kind 28) and a hastening one (kind 27).
constexpr std::int32_t kSlowed = 0x24000A01;
constexpr std::int32_t kHastened = 0x24000A02;
// Skills: free (byte 87 bit 1), free and always planning (byte 77 bit 5),
// and a plain one.
constexpr std::int32_t kFreeSkill = 0x10000301;
constexpr std::int32_t kFreePlanSkill = 0x10000302;
constexpr std::int32_t kPlainSkill = 0x10000303;
// A combination skill (its id's top byte 0x14).
constexpr std::int32_t kCombinationSkill = 0x14000001;

// The automatic save's writer: whether the interface's command container
// was still empty at each save.
class save_recorder_t final : public battle::save_services_i {
public:
    explicit save_recorder_t(vessik::Interface::interface_t& ui) : ui_(ui) {
        battle::set_save_services(this);
    }
    ~save_recorder_t() override { battle::set_save_services(nullptr); }
    save_recorder_t(const save_recorder_t&) = delete;
    save_recorder_t& operator=(const save_recorder_t&) = delete;
    std::int32_t save_game(const char*, const char*, bool, bool, bool) override {
        saved_before_commands.push_back(ui_.driver_a().empty());
        return 0;
    }
    void request_snapshot_for_save() override {}
    bool saving_allowed_outside_battle() override { return false; }
    std::string auto_save_label() override { return {}; }

    std::vector<bool> saved_before_commands;

private:
    vessik::Interface::interface_t& ui_;
};

class ExecutorsTest : public battle_test::DriverFloorTest {
protected:
    void SetUp() override {
        DriverFloorTest::SetUp();
        vessik::data::reset_key_config_for_testing();
        WriteRecords("table btUnit\nrecord\nid 10\nkind 1\nsize 1\n");
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000004\nrecord\nid 0x24000002\n"
            "record\nid 0x24000007\nrecord\nid 0x24000A01\nrecord\nid 0x24000A02\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000004\nkind 54\nrecord\nid 0x24000002\nkind 54\n"
            "record\nid 0x24000007\nkind 40\n"
            "record\nid 0x24000A01\nkind 28\nrecord\nid 0x24000A02\nkind 27\n");
        WriteRecords(
            "table btSkill\nrecord\nid 0x10000301\nflag_bytes[11] 2\n"
            "record\nid 0x10000302\nflag_bytes[11] 2\nflag_bytes[1] 32\n"
            "record\nid 0x10000303\nrecord\nid 0x14000001\n");
        Texts(R"({"2": {"124": "<unit> cannot move.", "125": "<unit> is asleep.",
                        "137": "You cannot move.", "138": "You are bound."}})");
    }
    void TearDown() override {
        vessik::data::reset_key_config_for_testing();
        DriverFloorTest::TearDown();
    }

    // The room with character 10 at (4, 4) facing south and a driver whose
    // presentation has caught up; nothing recorded yet.
    battle::system_t& Start(bool with_player = true) {
        battle::system_t& system = DriverFloorTest::Start(with_player);
        pushed_.clear();
        return system;
    }
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> lines;
        for (const auto& p : pushed_)
            if (p.kind == vessik::Interface::command_kind_t::log) lines.push_back(p.text);
        return lines;
    }
};

// Each command: whether it is carried out, the turn it records, whether the
// player moved and whether the logic counted a turn.
TEST_F(ExecutorsTest, EachCommandPlaysItsTurnOrIsRefusedWithoutOne) {
    struct case_t {
        const char* name;
        bool with_player;
        std::vector<std::int32_t> held;
        battle::command_record_t command;
        bool carried_out;
        std::int32_t kind;  // last_command afterwards; 7 = untouched
        vessik::stratum::point_t cell;
        bool notice;
    };
    const case_t cases[] = {
        {"no player", false, {}, {1, 2}, false, 7, {4, 4}, false},
        {"a step east", true, {}, {1, 2}, true, battle::kCommandStep, {5, 4}, false},
        {"a step of direction 9 moves nothing",
         true,
         {},
         {1, 9},
         true,
         battle::kCommandStep,
         {4, 4},
         false},
        {"a dormant player may not step", true, {kFirstBlock}, {1, 2}, false, 7, {4, 4}, true},
        {"a bound player may not step", true, {kBound}, {1, 2}, false, 7, {4, 4}, true},
        {"a stay", true, {}, {2, 8}, true, battle::kCommandStay, {4, 4}, false},
        {"an attack", true, {}, {3, 8}, true, battle::kCommandAttack, {4, 4}, false},
        {"an attack the player cannot make", true, {kSecondBlock}, {3, 8}, false, 7, {4, 4}, false},
        {"an unknown kind", true, {}, {4, 8}, false, 7, {4, 4}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Start(c.with_player);
        for (const std::int32_t id : c.held) Hold(id);
        driver_->last_command = 7;
        driver_->after_move_phase = 3;
        driver_->menu_hold = true;
        const std::uint32_t turns = system.turn.first_counter;
        battle::clear_save_pending();
        const auto state = State();
        EXPECT_EQ(battle::execute_command(*driver_, state, c.command), c.carried_out);
        EXPECT_EQ(battle::save_pending(), c.carried_out) << "a played turn asks for the save";
        EXPECT_EQ(driver_->last_command, c.kind);
        EXPECT_EQ(driver_->command_executed, c.carried_out);
        EXPECT_EQ(driver_->after_move_phase, c.carried_out ? 0 : 3);
        EXPECT_EQ(system.turn.first_counter, turns + (c.carried_out ? 1u : 0u));
        EXPECT_EQ(state.available(), !c.carried_out) << "a turn uses the frame's command up";
        if (c.with_player) {
            EXPECT_EQ(player_->area().x0, c.cell.x);
            EXPECT_EQ(player_->area().y0, c.cell.y);
            EXPECT_EQ(driver_->menu_hold, false);
        }
        if (!c.carried_out) {
            EXPECT_EQ(!driver_->is_ready(), c.notice) << "a refused step's notice is waited for";
        }
        Stop();
    }
}

TEST_F(ExecutorsTest, TheBoundConditionHasItsOwnStepNotice) {
    Start();
    EXPECT_EQ(battle::step_refusal_text(*player_), battle::kCannotStepText);
    Hold(kBound);
    EXPECT_EQ(battle::step_refusal_text(*player_), battle::kBoundStepText);
    Stop();
}

// Facing the current direction changes nothing but the pointer copy (and
// the facing target when asked); another direction turns the player.
TEST_F(ExecutorsTest, FacingTheCurrentDirectionOnlyCopiesThePointer) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        Start();
        driver_->focus.cell = {6, 2};
        driver_->facing_target = 42;
        const std::int32_t facing = player_->direction();
        battle::face_direction(*driver_, {static_cast<std::uint32_t>(facing), reset});
        EXPECT_EQ(player_->direction(), facing);
        EXPECT_EQ(driver_->pointer_copy, (vessik::stratum::point_t{6, 2}));
        EXPECT_EQ(driver_->facing_target, reset ? battle::kNoFacingTarget : 42);
        EXPECT_EQ(driver_->last_input_time, g_now);

        battle::face_direction(*driver_, {static_cast<std::uint32_t>((facing + 2) % 8), false});
        EXPECT_EQ(player_->direction(), (facing + 2) % 8);
        Stop();
    }
}

// A free use that produced nothing leaves the driver as it was: no save,
// no turn kind, the frame's command unused, and no plan, even from a skill
// that always plans.
TEST_F(ExecutorsTest, AFreeUseWithoutOrdersChangesNothing) {
    for (const std::int32_t skill : {kFreeSkill, kFreePlanSkill}) {
        SCOPED_TRACE(skill);
        battle::system_t& system = Start();
        driver_->last_command = 7;
        const std::uint32_t turns = system.turn.first_counter;
        const auto state = State();
        battle::use_context_t use(info::skillinf_by_id(skill), 0, 0, {}, false);
        battle::perform_use(*driver_, player_, state, use);
        EXPECT_EQ(driver_->last_command, 7);
        EXPECT_EQ(driver_->plan(), nullptr);
        EXPECT_TRUE(state.available());
        EXPECT_EQ(system.turn.first_counter, turns);
        EXPECT_FALSE(battle::save_pending());
        Stop();
    }
}

// A free use whose resolution made orders writes the automatic save before
// they play and records a use; a user it leaves blocked without a plan
// loses one more turn, while a plan (the default one of a skill that always
// plans: no steps, from where the user stood) costs none.
TEST_F(ExecutorsTest, AFreeUseSavesBeforeItsOrdersAndABlockedUserWithoutAPlanLosesATurn) {
    struct case_t {
        const char* name;
        std::int32_t skill;
        bool blocked;
        std::uint32_t turns_added;
        bool plan;
    };
    const case_t cases[] = {
        {"a free user", kFreeSkill, false, 0, false},
        {"a blocked user without a plan", kFreeSkill, true, 1, false},
        {"a blocked user with the default plan", kFreePlanSkill, true, 0, true},
    };
    battle_test::scripted_resolver_t resolver;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Start();
        if (c.blocked) Hold(kFirstBlock);
        ASSERT_TRUE(system.ui().driver_a().empty());
        const save_recorder_t saves(system.ui());
        resolver.script = [](battle::logic::resolve_request_t& request) {
            auto turn = std::make_shared<battle::act::still_t>();
            turn->unit = request.user->id();
            turn->facing = (request.user->direction() + 2) % 8;
            request.acts.push_back(std::move(turn));
            return 1;
        };
        const vessik::stratum::point_t cell{player_->area().x0, player_->area().y0};
        const std::uint32_t turns = system.turn.first_counter;
        const auto state = State();
        battle::use_context_t use(info::skillinf_by_id(c.skill), 0, 0, {}, false);
        battle::perform_use(*driver_, player_, state, use);
        EXPECT_EQ(saves.saved_before_commands, std::vector<bool>{true}) << "saved first";
        EXPECT_FALSE(system.ui().driver_a().empty()) << "then the orders played";
        EXPECT_EQ(driver_->last_command, battle::kCommandUse);
        EXPECT_EQ(driver_->after_move_phase, battle::kAfterMoveCollect);
        EXPECT_FALSE(state.available());
        EXPECT_EQ(system.turn.first_counter, turns + c.turns_added);
        ASSERT_EQ(driver_->plan() != nullptr, c.plan);
        if (c.plan) {
            EXPECT_EQ(driver_->plan()->steps, 0);
            EXPECT_EQ(driver_->plan()->flag, 1);
            EXPECT_EQ(driver_->plan()->start, cell);
        }
        Stop();
    }
}

// Any other use is the user's turn: a use of kind 4.
TEST_F(ExecutorsTest, APlainUseIsTheUsersTurn) {
    battle::system_t& system = Start();
    const std::uint32_t turns = system.turn.first_counter;
    const auto state = State();
    battle::use_context_t use(info::skillinf_by_id(kPlainSkill), 0, 0, {}, false);
    battle::perform_use(*driver_, player_, state, use);
    EXPECT_EQ(driver_->last_command, battle::kCommandUse);
    EXPECT_EQ(system.turn.first_counter, turns + 1);
    EXPECT_FALSE(state.available());
    Stop();
}

// A combination skill used by character 10 names character 20 as its
// partner while the party has two player characters; a named partner stays.
TEST_F(ExecutorsTest, ACombinationSkillNamesTheOtherPlayerCharacterAsPartner) {
    struct case_t {
        std::int32_t skill;
        vessik::data::id_set_value_t characters;
        std::int32_t named;
        std::int32_t partner;
    };
    const case_t cases[] = {
        {kCombinationSkill, {10, 20}, 0, 20},
        {kCombinationSkill, {10}, 0, 0},
        {kCombinationSkill, {10, 20}, 30, 30},
        {kPlainSkill, {10, 20}, 0, 0},
    };
    battle::system_t& system = Start();
    static_cast<void>(system);
    const vessik::data::id_set_value_t saved = vessik::data::exist_section();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.skill);
        vessik::data::exist_section() = c.characters;
        const auto state = State();
        battle::use_context_t use(info::skillinf_by_id(c.skill), 0, 0, {}, false);
        use.aux0 = c.named;
        battle::perform_use(*driver_, player_, state, use);
        EXPECT_EQ(use.aux0, c.partner);
    }
    vessik::data::exist_section() = saved;
    Stop();
}

// The follow-ups always leave an empty queue behind and record one use.
TEST_F(ExecutorsTest, FollowUpsEmptyTheQueueAsOneUse) {
    for (const std::size_t entries : {1u, 3u}) {
        SCOPED_TRACE(entries);
        battle::system_t& system = Start();
        for (std::size_t i = 0; i < entries; ++i)
            system.follow_up_queue.push_back({info::skillinf_by_id(kPlainSkill), i == 0});
        driver_->after_move_phase = 2;
        const std::uint32_t turns = system.turn.first_counter;
        battle::run_follow_ups(*driver_, player_, State());
        EXPECT_TRUE(system.follow_up_queue.empty());
        EXPECT_EQ(driver_->last_command, battle::kCommandUse);
        EXPECT_EQ(driver_->after_move_phase, 0);
        EXPECT_EQ(system.turn.first_counter, turns + 1) << "only the last is a turn";
        Stop();
    }
}

TEST_F(ExecutorsTest, AShortcutSkillTheTableLacksIsRefused) {
    Start();
    const auto state = State();
    EXPECT_FALSE(battle::use_skill_shortcut(*driver_, state, 0x10000999));
    EXPECT_TRUE(state.available());
    EXPECT_FALSE(driver_->command_executed);
    Stop();
}

// The upkeep by the player's block code: the logged conditions give their
// lines (125 before 124 when both hold) and every blocked player passes
// exactly one turn.
TEST_F(ExecutorsTest, TheUpkeepPassesABlockedPlayersTurnAndSaysWhy) {
    struct case_t {
        const char* name;
        std::vector<std::int32_t> held;
        std::vector<std::int32_t> texts;
        bool passes;
    };
    const case_t cases[] = {
        {"free", {}, {}, false},
        {"the first condition", {kFirstBlock}, {125}, true},
        {"the second condition", {kSecondBlock}, {124}, true},
        {"both", {kFirstBlock, kSecondBlock}, {125, 124}, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Start();
        for (const std::int32_t id : c.held) Hold(id);
        const std::uint32_t turns = system.turn.second_counter;
        battle::end_of_move(*driver_);
        EXPECT_EQ(system.turn.second_counter, turns + (c.passes ? 1u : 0u));
        EXPECT_EQ(driver_->last_command, c.passes ? battle::kCommandPassed : 0);
        std::vector<std::int32_t> texts;
        for (const std::string& line : LogTexts()) {
            if (line.find("is asleep.") != std::string::npos) texts.push_back(125);
            if (line.find("cannot move.") != std::string::npos) texts.push_back(124);
        }
        EXPECT_EQ(texts, c.texts);
        Stop();
    }
}

// A slowed free player passes exactly when its quick-step flag is clear.
TEST_F(ExecutorsTest, ASlowedPlayerPassesUnlessItIsQuick) {
    for (const bool quick : {false, true}) {
        SCOPED_TRACE(quick);
        battle::system_t& system = Start();
        Hold(kSlowed);
        battle::unit_log_get(*player_).turn_toggle = 1;
        if (quick) {
            Hold(kHastened);
            battle::unit_pc_get(*player_).extra_turn_toggle = true;
        }
        const std::uint32_t turns = system.turn.second_counter;
        battle::end_of_move(*driver_);
        EXPECT_EQ(system.turn.second_counter, turns + (quick ? 0u : 1u));
        Stop();
    }
}

// A turn the logic counted ahead of the played-out one is passed first and
// the stamp waits; once they agree the stamp catches up. Without a player
// the stamp is written at once.
TEST_F(ExecutorsTest, TheUpkeepPlaysOutATurnCountedAheadFirst) {
    for (const bool with_player : {true, false}) {
        SCOPED_TRACE(with_player);
        battle::system_t& system = Start(with_player);
        ++system.turn.first_counter;
        const std::uint32_t ahead = system.turn.first_counter;
        battle::end_of_move(*driver_);
        if (with_player) {
            EXPECT_EQ(driver_->last_command, battle::kCommandPassed);
            EXPECT_EQ(system.turn.first_counter, ahead) << "the passed turn was counted";
            EXPECT_EQ(system.turn.second_counter, ahead);
            EXPECT_NE(system.turn.driver_counters[0], ahead);
            battle::end_of_move(*driver_);
        }
        EXPECT_EQ(system.turn.driver_counters[0], system.turn.first_counter);
        EXPECT_EQ(system.turn.driver_counters[1], system.turn.second_counter);
        Stop();
    }
}

// A text of the data names one thing: only its first "%s" takes the name,
// "%%" is one "%", and nothing else is read as a conversion.
TEST(NameFormatTest, OnlyTheFirstNameSlotAndPercentSignsAreFilled) {
    struct case_t {
        const char* format;
        const char* expected;
    };
    const case_t cases[] = {
        {"Fall into %s?", "Fall into the pit?"},
        {"%s and %s", "the pit and %s"},
        {"100%% sure: %s", "100% sure: the pit"},
        {"%d %n %x%s", "%d %n %xthe pit"},
        {"ends in %", "ends in %"},
        {"", ""},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(battle::format_name(c.format, "the pit"), c.expected) << c.format;
}

}  // namespace
