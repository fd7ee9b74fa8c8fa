// The battle's automatic and interrupt saves through a recording save
// writer: when each refreshes or writes, with which texts, and the
// save-pending flag.
#include "battle/system/auto_save.h"

#include <gtest/gtest.h>

#include <optional>

#include "battle/system/save_services.h"
#include "battle/tests/battle_test_support.h"
#include "data/save/script_vars.h"
#include "data/tests/text_document.h"

namespace {

namespace battle = vessik::battle;

// One recorded save_game call. The texts are copied into optionals, so a null pointer stays
// distinct from an empty string and the caller's buffers need not outlive the call.
struct save_call_t {
    std::optional<std::string> caption, label;
    bool write_now = false, overwrite_allowed = false, interrupt = false;
};

// Both overridden actions write to the one list `events`, so a test can check their order and not
// just that each happened; `calls` keeps the arguments of the saves alone.
class recording_saves_t final : public battle::save_services_i {
public:
    std::int32_t save_game(const char* caption, const char* label, bool write_now,
                           bool overwrite_allowed, bool interrupt) override {
        calls.push_back({caption ? std::optional<std::string>(caption) : std::nullopt,
                         label ? std::optional<std::string>(label) : std::nullopt, write_now,
                         overwrite_allowed, interrupt});
        events.push_back("save");
        return 3;  // a failure, which nobody looks at
    }
    void request_snapshot_for_save() override { events.push_back("snapshot"); }
    bool saving_allowed_outside_battle() override { return flag1; }
    std::string auto_save_label() override { return "cave entrance"; }

    bool flag1 = false;
    std::vector<save_call_t> calls;
    std::vector<std::string> events;
};

class AutoSaveTest : public battle_test::BattleTest {
protected:
    // The static save state is reset before the recorder goes in, so a pending flag left by an
    // earlier test cannot leak into this one.
    void SetUp() override {
        BattleTest::SetUp();
        battle::reset_saves_for_testing();
        battle::set_save_services(&saves_);
    }
    // The base class tears down while the recorder is still installed. The pointer must then be
    // cleared, because `saves_` dies with the fixture and the battle code would keep a dangling
    // pointer.
    void TearDown() override {
        BattleTest::TearDown();
        battle::set_save_services(nullptr);
        battle::reset_saves_for_testing();
    }
    void WriteTexts(const char* json) {
        WriteLoose("data/btText.dat", data_test::TextDocument(json));
    }

    recording_saves_t saves_;
};

TEST_F(AutoSaveTest, AnUnwrittenSaveOnlyMarksItselfPending) {
    // The first argument decides: with false, neither the snapshot nor the caption asked for by
    // the other two has any effect yet.
    battle::auto_save(false, true, true);
    EXPECT_TRUE(battle::save_pending());
    EXPECT_TRUE(saves_.events.empty());
}

TEST_F(AutoSaveTest, TheAutomaticImageIsRefreshedWhenSavingIsAllowedAndTextsOnlyWithFlagOne) {
    // The rows follow two rules. An image is refreshed when saving is not disabled and either a
    // battle runs or flag 1 is set; it is captioned when a battle runs, flag 1 is set and a
    // caption was asked for.
    const struct {
        const char* name;
        bool flag1, battle, disabled, with_caption;
        bool refreshed, captioned;
    } cases[] = {
        {"outside a battle, flag 1 clear", false, false, false, true, false, false},
        {"outside a battle, flag 1 set", true, false, false, true, true, false},
        {"in a battle, flag 1 clear", false, true, false, true, true, false},
        {"in a battle, flag 1 set", true, true, false, true, true, true},
        {"in a battle, no caption asked", true, true, false, false, true, false},
        {"saving disabled", true, true, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning in place keeps the address of `saves_`, so the pointer given to
        // set_save_services stays valid.
        saves_ = {};
        saves_.flag1 = c.flag1;
        if (c.battle) {
            ASSERT_TRUE(battle::_BTL_Initialize(false, true));
            battle::current_system()->save_disabled = c.disabled;
        }
        // Raises the pending flag first, so that the check after the second call shows it being
        // cleared, even where saving is refused.
        battle::auto_save(false);
        battle::auto_save(true, /*snapshot=*/true, c.with_caption);
        EXPECT_FALSE(battle::save_pending()) << "cleared in every case";
        if (!c.refreshed) {
            EXPECT_TRUE(saves_.events.empty());
        } else {
            EXPECT_EQ(saves_.events, (std::vector<std::string>{"save", "snapshot"}));
            ASSERT_EQ(saves_.calls.size(), 1u);
            const save_call_t& call = saves_.calls[0];
            EXPECT_FALSE(call.write_now) << "no file is written";
            EXPECT_FALSE(call.interrupt);
            EXPECT_EQ(call.caption, c.captioned ? std::optional<std::string>("*") : std::nullopt);
            EXPECT_EQ(call.label,
                      c.captioned ? std::optional<std::string>("cave entrance") : std::nullopt);
        }
        // Also called for the rows that began no battle; each row has to start without one.
        battle::_BTL_Release();
    }
}

TEST_F(AutoSaveTest, TheInterruptSaveIsCaptionedWithTheFloorsLongName) {
    // Floor 1001 has name 2000, whose text "Cave" fills the %s of text 100. Name 2001 of floor
    // 1002 has no text and floor 4242 has no record, so both fall back on text 19, which has no
    // placeholder.
    WriteTexts(R"({"0": {"100": "Suspended at %s", "19": "Suspended"}, "1": {"2000": "Cave"}})");
    WriteRecords("table btFloor\nrecord\nid 1001\nname_id 2000\nrecord\nid 1002\nname_id 2001\n");
    const struct {
        std::int32_t floor;
        const char* caption;
    } cases[] = {{1001, "Suspended at Cave"}, {1002, "Suspended"}, {4242, "Suspended"}};
    ASSERT_TRUE(battle::_BTL_Initialize(false, true));
    for (const auto& c : cases) {
        saves_ = {};
        // The floor is read from variable 7 at each save, so one battle can serve all three rows.
        vessik::data::set_ivalue(7, c.floor);
        battle::interrupt_save();
        ASSERT_EQ(saves_.calls.size(), 1u) << c.floor;
        const save_call_t& call = saves_.calls[0];
        EXPECT_EQ(call.caption, c.caption);
        EXPECT_EQ(call.label, "cave entrance") << "the location taken when the battle began";
        EXPECT_TRUE(call.write_now);
        EXPECT_TRUE(call.interrupt);
    }

    saves_ = {};
    battle::current_system()->save_disabled = true;
    battle::interrupt_save();
    battle::_BTL_Release();
    battle::interrupt_save();
    EXPECT_TRUE(saves_.calls.empty()) << "saving disabled, then no battle";
}

}  // namespace
