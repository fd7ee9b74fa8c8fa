// Settling a condition change: form changes (visible or silent, disguises,
// HP after a new maximum), the take-over that skips the form and level
// steps, hugs that end, and the end lines with their timing and flag.
#include "battle/logic/logic_condition_change.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/tests/logic_emitter_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_hold.h"

namespace {

namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace act = vessik::battle::act;
using ::testing::HasSubstr;

// Records each report as one line.
class recording_callbacks_t final : public logic::condition_callbacks_i {
public:
    struct form_t {
        float size = 0.0f, shrink = 0.0f;
        bool marker_flag = false, not_visible = false;
        std::int32_t marker = 0;
        std::string name;
    };
    struct line_t {
        std::string text;
        logic::CL_TIMING timing = 0;
        bool flag = false;
    };

    void end_line(const act::text_t& text, logic::CL_TIMING timing, bool flag) override {
        calls.push_back("end_line");
        lines.push_back({text.c_str(), timing, flag});
    }
    void modify_actor(act::actor_shape_id, float size, float shrink, bool marker_flag,
                      bool not_visible, vessik::Interface::marker marker,
                      const act::footer_value_t& footer) override {
        calls.push_back("modify_actor");
        forms.push_back({size, shrink, marker_flag, not_visible, static_cast<std::int32_t>(marker),
                         footer.name.c_str()});
    }
    void state6_changed(bool set_after) override {
        calls.push_back(set_after ? "state6 on" : "state6 off");
    }
    void hug_changed(unit::unit_t& other, bool released) override {
        calls.push_back(released ? "hug released" : "hug began");
        hugged = other.id();
    }
    void aura_decided(bool) override { calls.push_back("aura"); }
    bool take_over() override {
        calls.push_back("take_over");
        return take_over_answer;
    }
    void level_restored(std::int32_t result, const act::text_t& text) override {
        calls.push_back("level_restored");
        lines.push_back({text.c_str(), result, false});
    }

    bool take_over_answer = false;
    std::vector<std::string> calls;
    std::vector<form_t> forms;
    std::vector<line_t> lines;
    std::uint32_t hugged = 0;
};

using ConditionChangeTest = battle_test::EmitterTest;

// A held item of the unit-table id, which a disguise shows.
std::unique_ptr<logic::held_item_t> HeldItem(std::int32_t id) {
    auto held = std::make_unique<logic::held_item_t>();
    held->id = id;
    return held;
}

TEST_F(ConditionChangeTest, DisguisedEnemyShowsTheDisguiseWithoutBeingSeen) {
    vessik::battle::engine64_t engine;
    unit::unit_args_t args;
    args.id = 0x20000050;
    args.record = info::find_unitinf(kPlainKind);
    auto enemy =
        std::make_shared<unit::enemy_unit_t>(args, unit::enemy_creation_t{true, 1, {}}, engine);
    vessik::battle::unit_ai_get(*enemy).held_item = HeldItem(kLootKind);

    recording_callbacks_t seen;
    logic::apply_condition_change(*enemy, {}, {0x24000019}, {}, 0, seen);
    ASSERT_EQ(seen.forms.size(), 1u);
    EXPECT_EQ(seen.forms[0].marker, 3);
    EXPECT_EQ(seen.forms[0].name, "Box");
    EXPECT_TRUE(seen.forms[0].not_visible);
    EXPECT_EQ(enemy->current_record().id(), kLootKind);

    // A unit that is no enemy takes no disguise: its natural form is
    // already in force, so nothing changes.
    auto plain = FormUnit();
    vessik::battle::unit_ai_get(*plain).held_item = HeldItem(kLootKind);
    recording_callbacks_t plain_seen;
    logic::apply_condition_change(*plain, {}, {0x24000019}, {}, 0, plain_seen);
    EXPECT_TRUE(plain_seen.forms.empty());
}

TEST_F(ConditionChangeTest, PseudoIdsMakeAFormChangeSilent) {
    struct case_t {
        const char* name;
        logic::condition_ids_t after;
        bool not_visible;
    };
    for (const case_t& c :
         {case_t{"shown", {0x24000011}, false}, case_t{"silent", {0x24000011, 0x24800001}, true}}) {
        auto unit = FormUnit();
        recording_callbacks_t seen;
        logic::apply_condition_change(*unit, {}, c.after, {}, 0, seen);
        ASSERT_EQ(seen.forms.size(), 1u) << c.name;
        EXPECT_EQ(seen.forms[0].not_visible, c.not_visible) << c.name;
        EXPECT_EQ(seen.forms[0].marker, 0) << c.name;
        EXPECT_EQ(unit->current_record().id(), kSharedForm) << c.name;
    }
}

TEST_F(ConditionChangeTest, AWholeNewHitPointOfMaximumIsGivenToo) {
    struct case_t {
        double old_max, new_max, hp, hp_after;
    };
    for (const case_t& c : {case_t{10.1, 10.8, 5.0, 5.0}, case_t{10.9, 12.0, 5.0, 7.0},
                            case_t{20.0, 12.0, 5.0, 5.0}}) {
        auto unit = FormUnit();
        unit->max_by_record = {{kPlainKind, c.old_max}, {kSharedForm, c.new_max}};
        unit->raw_hp = c.hp;
        recording_callbacks_t seen;
        logic::apply_condition_change(*unit, {}, {0x24000011}, {}, 0, seen);
        EXPECT_DOUBLE_EQ(unit->hp(), c.hp_after) << c.old_max << " -> " << c.new_max;
    }
}

TEST_F(ConditionChangeTest, AHostileUnitLosingItsFormFlagKeepsHpWithinTheNewMaximum) {
    auto unit = FormUnit(/*flags=*/0x0100);
    unit->max_by_record = {{kPlainKind, 30.0}, {kSharedForm, 80.0}};
    unit->raw_hp = 70.0;
    ASSERT_TRUE(unit->set_form(info::find_unitinf(kSharedForm), true, false, 0));
    recording_callbacks_t seen;
    logic::apply_condition_change(*unit, {0x24000012}, {}, {}, 0, seen);
    EXPECT_DOUBLE_EQ(unit->hp(), 30.0);
}

TEST_F(ConditionChangeTest, TakeOverSkipsFormStateAndLevelButNotHugOrLines) {
    const logic::condition_ids_t before{0x24000001, 0x24000006, 0x24000007,
                                        0x24000011, 0x24000028, 0x2400002d};
    for (const bool taken : {false, true}) {
        auto holder = FormUnit();
        auto held = FormUnit(0, 8, 8);
        ASSERT_TRUE(holder->set_form(info::find_unitinf(kSharedForm), false, false, 1));
        unit::unit_t::hold(*holder, *held);
        recording_callbacks_t seen;
        seen.take_over_answer = taken;
        logic::apply_condition_change(*holder, before, {}, {}, 0, seen);
        const std::vector<std::string> expected =
            taken ? std::vector<std::string>{"take_over", "hug released", "end_line",
                                             "end_line",  "end_line",     "end_line"}
                  : std::vector<std::string>{"take_over",      "modify_actor", "state6 off",
                                             "level_restored", "hug released", "end_line",
                                             "end_line",       "end_line",     "end_line"};
        EXPECT_EQ(seen.calls, expected) << "taken " << taken;
        EXPECT_EQ(seen.hugged, held->id());
        EXPECT_FALSE(held->hugged_by());
    }
}

TEST_F(ConditionChangeTest, EndLinesFollowTheQuietSetTimingAndFlag) {
    struct case_t {
        std::int32_t id;
        logic::quiet_set_t quiet;
        const char* text;  // null: no line
        logic::CL_TIMING timing;
        bool flag;
    };
    for (const case_t& c : {
             case_t{0x24000001, {}, "wakes", 0, false},
             case_t{0x24000001, {0x24000001}, nullptr, 0, false},
             case_t{0x24000012, {}, nullptr, 0, false},
             case_t{0x24000015, {}, "speeds up", 2, false},
             case_t{0x24000004, {}, "calms", 0, true},
             case_t{0x24000037, {}, nullptr, 0, false},
         }) {
        auto unit = FormUnit();
        recording_callbacks_t seen;
        logic::apply_condition_change(*unit, {c.id}, {}, c.quiet, 0, seen);
        if (c.text == nullptr) {
            EXPECT_TRUE(seen.lines.empty()) << std::hex << c.id;
            continue;
        }
        ASSERT_EQ(seen.lines.size(), 1u) << std::hex << c.id;
        EXPECT_THAT(seen.lines[0].text, HasSubstr(c.text));
        EXPECT_THAT(seen.lines[0].text, HasSubstr("Slime"));
        EXPECT_EQ(seen.lines[0].timing, c.timing) << std::hex << c.id;
        EXPECT_EQ(seen.lines[0].flag, c.flag) << std::hex << c.id;
    }
}

TEST_F(ConditionChangeTest, TheHugLineIsChosenByTheVariantsLowByte) {
    auto unit = FormUnit();
    logic::CL_TIMING timing = 9;
    bool flag = true;
    EXPECT_THAT(logic::condition_end_text(*unit, 0x24000007, 0x101, timing, flag).c_str(),
                HasSubstr("drops"));
    EXPECT_EQ(timing, 0);
    EXPECT_FALSE(flag);
}

TEST_F(ConditionChangeTest, ADrainedLevelComesBackOnlyForOthersThanThePlayer) {
    auto other = FormUnit();
    other->unit_level = 4;
    recording_callbacks_t seen;
    logic::apply_condition_change(*other, {0x2400002d}, {}, {}, 0, seen);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"level_restored"}));

    auto player = Player();
    recording_callbacks_t player_seen;
    logic::apply_condition_change(*player, {0x2400002d}, {}, {}, 0, player_seen);
    EXPECT_TRUE(player_seen.calls.empty());
}

}  // namespace
