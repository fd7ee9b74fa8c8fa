// The typed diagnostic commands of a running battle: what each word does to
// the battle's result, the floor state and the party, with its tag and sound.
#include "battle/diagnostics/commands.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/shell_fakes.h"
#include "battle/diagnostics/command_state.h"
#include "battle/driver/battle_main.h"
#include "battle/driver/driver_clock.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/driver/driver_test_clock.h"
#include "battle/tests/party_test_support.h"
#include "battle/units/player_unit.h"
#include "core/advance_info.h"
#include "core/debug_overlay.h"
#include "core/input_info.h"
#include "core/tests/scene_fakes.h"
#include "core/typed_word.h"
#include "data/keys/key_config.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace battle = vessik::battle;
namespace diagnostics = vessik::battle::diagnostics;
namespace debugdraw = vessik::debugdraw;

namespace {

// The cast turns the unsigned bit pattern into the negative std::int32_t that the result's value
// field holds. A floor jump, "lose" and "next" are expected to record it, while "esc" and "out"
// record 0.
constexpr std::int32_t kNextFloor = static_cast<std::int32_t>(0x80000001u);
// The Windows virtual-key code of the Applications key, used as an index into the fake device's
// key table.
constexpr int kAppsKey = 0x5D;

using battle_test::g_now;

// Start() builds a battle and brings its driver to the player's phase, HoldApps() sets the key,
// and Type() fills the global typed text and runs the commands once against that driver. Tests
// then read the effects from the result record, the log lines and the recorded sounds. Start() has
// to come before Type(), which dereferences driver_.
class DiagnosticCommandsTest : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        g_now = 100.0;
        battle::set_driver_clock_for_testing(&battle_test::DriverTestClock);
        vessik::data::reset_key_config_for_testing();
        // The registered pointer leads to a member of this fixture, so TearDown() has to take it
        // back before the fixture is destroyed.
        vessik::core::set_input_device(&input_);
        diagnostics::reset_command_state_for_testing();
        WriteRecords(
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nrecord\nid 30\nkind 1\nsize 1\n");
        // The floor word 196621 is 0x0003000D: the low half is floor 13, the high half is type 3,
        // a boss floor. Serial 1001 lies past the limit of a thousand, so a jump typed as 14 finds
        // no target although the table still has a later record.
        WriteRecords(
            "table btFloor\nrecord\nid 5\nlevel 1\nrecord\nid 13\nlevel 4\nfloor_word 196621\n"
            "record\nid 1001\nlevel 9\n");
        info_.focus = true;
        info_.is_top = true;
        info_.accept_input = true;
    }
    void TearDown() override {
        // Driver and player are dropped before the base class tears down. As members they would
        // otherwise live until the fixture's destructor, which runs after TearDown().
        driver_.reset();
        player_.reset();
        // The typed text is global, so letters left by one test would stand in front of the next
        // test's word.
        debugdraw::typed_text().clear();
        diagnostics::reset_command_state_for_testing();
        vessik::core::set_input_device(nullptr);
        battle::set_driver_clock_for_testing(nullptr);
        vessik::data::reset_key_config_for_testing();
        PartyTest::TearDown();
    }

    // A room with the player in its phase and no battle result yet.
    // The battle is made as the script's _BTL_Initialize(init_flag) makes it.
    battle::system_t& Start(bool init_flag = false) {
        EXPECT_TRUE(battle::_BTL_Initialize(init_flag, true));
        battle::system_t& system = *battle::current_system();
        EXPECT_TRUE(system.create_layout([](vessik::ROGUE::CRogueMap& map) {
            dungeon_test::DrawMap(map, {"#######", "#11111#", "#11111#", "#11111#", "#######"});
        }));
        // The record is built over the fixture's own bytes, which are zero unless FixLevels() has
        // set its flag. A test that wants fixed levels calls that before Start().
        system.difficulty = info::difficultyinf_t(difficulty_.data());
        player_ = AddPlayer(system, 10, 2, 2);
        driver_ = battle::make_battle_main(system);
        // The driver's counters start equal to the turn's two counters. The single Step() below
        // must then leave the driver in the player's phase, which the check after it confirms.
        system.turn.driver_counters = {system.turn.first_counter, system.turn.second_counter};
        // After this reset the result reads -1, the value the tests take as proof that a word
        // recorded nothing.
        vessik::data::reset_result();
        Step();
        EXPECT_TRUE(driver_->player_phase());
        return system;
    }
    // Built afresh on each call from the current info_, so a test that changes accept_input
    // affects the next Step() or Type(). The state points into info_ and record_ and must not
    // outlive them.
    vessik::inputter::state_t State() {
        return vessik::inputter::state_t{&info_,   &record_.cursor(), info_.accept_input,
                                         1.0 / 60, &record_,          {}};
    }
    void Step() { driver_->input(State()); }
    // The high bit 0x80 marks a key as down, as in a Windows keyboard state array.
    void HoldApps(bool held) { input_.keys[kAppsKey] = held ? 0x80 : 0; }
    // Types the word and runs the commands once; their answer.
    bool Type(const std::string& word) {
        // Characters are added to whatever text is already there. A word that no command used up
        // stays, so tests clear the text where a leftover could matter.
        for (const char c : word) debugdraw::type_character(c);
        // Kept in a member, not a local, so that a test can still ask after the call whether the
        // command used up the input.
        state_ = std::make_unique<vessik::inputter::state_t>(State());
        return diagnostics::battle_state_dump(*driver_, *state_);
    }
    bool Tagged(const std::string& tag) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test. The tab closes the tag, so "@UU" does not match a longer tag. Tags
        // such as "@opm on " carry a padding space that belongs to them.
        for (const std::string& line : LogLines())
            if (line.rfind(tag + "\t", 0) == 0) return true;
        return false;
    }
    static const vessik::data::result_record_t& Result() { return vessik::data::result_section(); }
    // With this flag set, "full" is expected to restore the gauges and leave the character's level
    // alone.
    void FixLevels() { difficulty_[info::difficultyinf_t::kFlags.offset] = 0x40; }

    vessik::testing::fake_input_t input_;
    // Declared before sound_sink_, which receives its address, so the vector is built first and
    // destroyed last.
    std::vector<std::string> sounds_;
    app_testing::RecordingSound sound_sink_{&sounds_};
    std::array<std::uint8_t, info::difficultyinf_t::kRecordSize> difficulty_{};
    vessik::advance_info_t info_;
    vessik::input_info::input_inf_t record_;
    // Declared after info_ and record_, whose addresses the state holds, so it is destroyed before
    // them.
    std::unique_ptr<vessik::inputter::state_t> state_;
    std::shared_ptr<battle::unit::player_unit_t> player_;
    std::shared_ptr<battle::main_t> driver_;
};

TEST_F(DiagnosticCommandsTest, AFloorJumpLeavesForTheFirstFloorFromTheTypedNumber) {
    battle::system_t& system = Start();
    HoldApps(true);
    // An unusable number is treated as no command at all: no result and no sound, unlike a refused
    // jump, which sounds "se003".
    EXPECT_FALSE(Type("0f")) << "floor 0 is no command";
    EXPECT_EQ(Result().result, -1);
    EXPECT_FALSE(Type("99999999999999999999f")) << "a number past an int is no command";
    EXPECT_EQ(Result().result, -1);
    EXPECT_TRUE(sounds_.empty());
    debugdraw::typed_text().clear();

    // The letters before the digits are skipped and the capital F counts. From 12 the serials are
    // tried upwards: 5 is too low, 13 is the first match.
    EXPECT_TRUE(Type("zz12F"));
    EXPECT_EQ(Result().result, 4);
    EXPECT_EQ(Result().value, kNextFloor);
    // Script variable 33 carries the target's serial, while the result's value holds just the
    // next-floor marker.
    EXPECT_EQ(vessik::data::ivalue_at(33), 13) << "the first floor from 12 below 1000";
    EXPECT_EQ(sounds_, (std::vector<std::string>{"se001"}));
    // A jump that was carried out uses up the frame's input, so nothing later in the same frame
    // may act on it.
    EXPECT_FALSE(state_->available());
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "@12F"), lines.end());
    EXPECT_TRUE(Tagged("before"));
    // Floor and type come from the word in the floor record, 0x0003000D, so this line also checks
    // how its two halves are split.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "after \tserial:13 floor:13 level:4 type:boss"),
              lines.end());
    (void)system;
}

// Each case changes one condition after Start(), because Start() resets the result and builds a
// new floor. The typed numbers 12 and 5 do have a target in the table, so those refusals come from
// the arranged condition; 14 alone fails on the table.
TEST_F(DiagnosticCommandsTest, AFloorJumpIsRefusedWhereTheFloorOrTheTableForbidsIt) {
    const struct {
        const char* name;
        void (*arrange)(battle::system_t&);
        const char* typed;
    } cases[] = {
        {"a boss floor", [](battle::system_t& s) { s.floor_desc.word = 0x00030002u; }, "12f"},
        {"a marked floor", [](battle::system_t& s) { s.floor_desc.word = 0x80000002u; }, "12f"},
        {"past the table's thousand", [](battle::system_t&) {}, "14f"},
        {"mode 2", [](battle::system_t&) { vessik::data::set_game_style(2, 0, 0, false); }, "5f"},
        {"a skipped floor",
         [](battle::system_t&) {
             // Changes the value and leaves the result at -1, so the check below still shows that
             // the refused jump recorded nothing.
             vessik::data::sections().result.change().value =
                 static_cast<std::int32_t>(0x80000002u);
         },
         "5f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Start();
        c.arrange(system);
        HoldApps(true);
        // The sound list lives as long as the fixture, so it is emptied for every case.
        sounds_.clear();
        EXPECT_FALSE(Type(c.typed));
        EXPECT_EQ(sounds_, (std::vector<std::string>{"se003"}));
        EXPECT_EQ(Result().result, -1);
        EXPECT_TRUE(debugdraw::typed_text().empty()) << "the typed number is used up";
        driver_.reset();
        player_.reset();
        // Without this, mode 2 would last into the next case, where "5f" would then be refused for
        // the wrong reason.
        vessik::data::reset_game_style();
        battle::_BTL_Release();
    }
}

// The four words share one arrangement, a boss still on the floor, yet only "lose" is expected to
// set the result's flag. "lose" and "next" carry the next-floor marker, the other two carry 0.
TEST_F(DiagnosticCommandsTest, TheEndingWordsRecordTheirResults) {
    const struct {
        const char* word;
        std::int32_t kind;
        std::int32_t value;
        std::uint8_t boss;
        const char* tag;
    } cases[] = {
        {"lose", 3, kNextFloor, 1, "@LOSE"},
        {"esc", 1, 0, 0, "@ESC"},
        {"out", 2, 0, 0, "@OUT"},
        {"next", 4, kNextFloor, 0, "@NEXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        battle::system_t& system = Start();
        AddUnit(system, 30, 4, 3, 0x0200, 10.0);  // a boss still standing
        HoldApps(true);
        sounds_.clear();
        EXPECT_TRUE(Type(c.word));
        EXPECT_EQ(Result().result, c.kind);
        EXPECT_EQ(Result().value, c.value);
        EXPECT_EQ(Result().flag, c.boss);
        EXPECT_TRUE(Tagged(c.tag));
        EXPECT_EQ(sounds_, (std::vector<std::string>{"se001"}));
        // Driver and player belong to this battle, so they are let go before it is released and
        // the next case starts another.
        driver_.reset();
        player_.reset();
        battle::_BTL_Release();
    }
}

TEST_F(DiagnosticCommandsTest, NothingActsWithoutTheApplicationsKeyOrOutsideThePlayersPhase) {
    Start();
    HoldApps(false);
    EXPECT_FALSE(Type("next"));
    EXPECT_EQ(Result().result, -1);
    debugdraw::typed_text().clear();
    // The key is held from here on, so the second refusal can come only from the closed input,
    // which Type() picks up through State().
    HoldApps(true);
    info_.accept_input = false;
    EXPECT_FALSE(Type("next"));
    EXPECT_EQ(Result().result, -1);
    EXPECT_TRUE(sounds_.empty());
}

TEST_F(DiagnosticCommandsTest, OpmSwitchesTheWholeTypedWordAndRmapOneBit) {
    battle::system_t& system = Start();
    HoldApps(true);
    // A reference to the live word, so each check below reads what the last command left there.
    std::uint32_t& typed = system.floor_state.words[4];

    Type("opm");
    EXPECT_EQ(typed, 0xFFFFFFFFu);
    EXPECT_TRUE(Tagged("@opm on "));
    EXPECT_EQ(system.floor_state.words[0] & 0x01u, 0x01u) << "the combined flags follow";
    // The word goes from 0xFFFFFFFF to 0xFFFFFFFE. Since it is still not zero, the next "opm"
    // counts as switching off and clears it, instead of setting bit 0 again.
    Type("rmap");
    EXPECT_EQ(typed, 0xFFFFFFFEu) << "rmap takes only its own bit off";
    EXPECT_TRUE(Tagged("@rmap off"));
    Type("opm");
    EXPECT_EQ(typed, 0u) << "opm closes every reveal it opened";
    EXPECT_TRUE(Tagged("@opm off"));
    Type("ritem");
    EXPECT_EQ(typed, 0x20u);
    // Switching on sounds "se001" and switching off "se002", in the order opm on, rmap off, opm
    // off, ritem on.
    EXPECT_EQ(sounds_, (std::vector<std::string>{"se001", "se002", "se002", "se001"}));
}

TEST_F(DiagnosticCommandsTest, TheLevelShortcutsWorkWithoutTheKeyOnceALevelWordWasUsed) {
    Start();
    const std::int32_t start = vessik::data::pc_section().level;
    HoldApps(false);
    Type("uu");
    EXPECT_EQ(vessik::data::pc_section().level, start) << "no shortcut before a level word";
    debugdraw::typed_text().clear();

    HoldApps(true);
    Type("lvu");
    HoldApps(false);
    Type("uu");
    // One level comes from "lvu", typed with the key held, and one from "uu", typed without it.
    EXPECT_EQ(vessik::data::pc_section().level, start + 2);
    EXPECT_TRUE(Tagged("@LVU"));
    EXPECT_TRUE(Tagged("@UU"));
    Type("nn");
    EXPECT_EQ(vessik::data::pc_section().level, start + 1);

    // The latch is the battle's: the next floor's driver keeps it, the next
    // battle starts without it.
    battle::system_t& system = *battle::current_system();
    driver_ = battle::make_battle_main(system);
    // The same preparation as in Start(), but on the existing battle, so only the driver is new.
    system.turn.driver_counters = {system.turn.first_counter, system.turn.second_counter};
    Step();
    ASSERT_TRUE(driver_->player_phase());
    Type("uu");
    EXPECT_EQ(vessik::data::pc_section().level, start + 2);
    // Read just before the new battle, so the last check does not depend on the steps taken above.
    const std::int32_t before_new_battle = vessik::data::pc_section().level;
    Start();
    Type("uu");
    EXPECT_EQ(vessik::data::pc_section().level, before_new_battle);
}

TEST_F(DiagnosticCommandsTest, SpdnNeverTakesTheMpMaximumBelowTwo) {
    Start();
    HoldApps(true);
    // Variable 14 is the MP maximum and each word moves it by 2. From 5 it goes to 3, then stops
    // at 2 where plain subtraction would give 1, and "spup" brings it to 4.
    vessik::data::set_ivalue(14, 5);
    Type("spdn");
    EXPECT_EQ(vessik::data::ivalue_at(14), 3);
    Type("spdn");
    EXPECT_EQ(vessik::data::ivalue_at(14), 2);
    Type("spdn");
    EXPECT_EQ(vessik::data::ivalue_at(14), 2);
    Type("spup");
    EXPECT_EQ(vessik::data::ivalue_at(14), 4);
}

TEST_F(DiagnosticCommandsTest, DrainingWordsEmptyTheirGaugeAndFullRestoresEvenFixedLevels) {
    FixLevels();
    Start();
    // Gives "full" a known maximum to restore; the MP check below expects this same 20.
    vessik::data::set_ivalue(14, 20);
    HoldApps(true);
    Type("dying");
    // "dying" leaves one hit point, whereas the other three words empty their gauge to 0.
    EXPECT_EQ(player_->hp(), 1.0);
    Type("flabby");
    EXPECT_EQ(battle::unit::player_mp_stored(), 0);
    Type("hungry");
    EXPECT_EQ(battle::unit::player_tp_stored(), 0);
    // Filled first, so that the 0 after "denied" proves a drain and not merely an unused gauge.
    battle::unit::set_player_dp(50.0f);
    Type("denied");
    EXPECT_EQ(battle::unit::player_dp_stored(), 0.0f);

    const std::int32_t level = vessik::data::pc_section().level;
    Type("full");
    EXPECT_EQ(vessik::data::pc_section().level, level) << "the dungeon fixes the levels";
    EXPECT_EQ(player_->current_hp(), player_->max_hp());
    EXPECT_EQ(battle::unit::player_mp(), 20);
    EXPECT_EQ(battle::unit::player_tp(), battle::unit::player_tp_max());
    EXPECT_EQ(battle::unit::player_dp_stored(), 32767.0f);
    for (const char* tag : {"@DYING", "@FLABBY", "@HUNGRY", "@DENIED", "@FULL"})
        EXPECT_TRUE(Tagged(tag)) << tag;
    EXPECT_EQ(sounds_.size(), 5u);
}

TEST_F(DiagnosticCommandsTest, SaveSwitchesTheOverrideUnlessTheBattleForbidsSaving) {
    battle::system_t& system = Start();
    HoldApps(true);
    Type("save");
    EXPECT_EQ(diagnostics::save_override(), 1);
    EXPECT_TRUE(Tagged("@SAVE on "));
    Type("save");
    EXPECT_EQ(diagnostics::save_override(), 0);
    // The override is off here, so another switch would turn it on. Staying at 0 shows that the
    // word was refused.
    system.save_disabled = true;
    Type("save");
    EXPECT_EQ(diagnostics::save_override(), 0);
    EXPECT_EQ(sounds_, (std::vector<std::string>{"se001", "se002", "se003"}));
}

TEST_F(DiagnosticCommandsTest, TheQuickExitNeedsABattleStartedWithTheScriptsFlag) {
    Start(/*init_flag=*/false);
    // Pressed after Start(), whose Step() saw the key up. The empty word types nothing, so Escape
    // alone is tested, without the Applications key.
    input_.keys[0x1B] = 0x80;  // Escape, newly pressed
    EXPECT_FALSE(Type(""));
    EXPECT_EQ(Result().result, -1);
    EXPECT_TRUE(sounds_.empty());

    // As the script's _BTL_Initialize(true) makes it; Escape pressed anew.
    input_.keys[0x1B] = 0;
    Start(/*init_flag=*/true);
    input_.keys[0x1B] = 0x80;
    EXPECT_TRUE(Type(""));
    // The same result kind as the word "esc", but with the sound "se002".
    EXPECT_EQ(Result().result, 1);
    EXPECT_EQ(sounds_, (std::vector<std::string>{"se002"}));
}

}  // namespace
