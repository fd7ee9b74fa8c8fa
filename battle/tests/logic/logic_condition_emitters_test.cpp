// The two flavours of condition-change emission: which orders or sub-orders
// a form change, an end line, a hug and a returned level give, in which
// order, and about which units.
#include "battle/logic/logic_condition_emitters.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/resolver/logic_resolver_entries.h"
#include "battle/tests/logic_emitter_support.h"
#include "battle/units/unit_hold.h"

namespace {

namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace act = vessik::battle::act;

class ConditionEmitterTest : public battle_test::EmitterTest {
protected:
    void TearDown() override {
        logic::take_refresh_list();
        EmitterTest::TearDown();
    }
    static act::action_t Action(const unit::unit_t& user) {
        return act::action_t(nullptr, {}, 0, 0, act::user_t(user, false, false), false);
    }
};

template <typename T>
bool is(const auto& object) {
    return dynamic_cast<const T*>(object.get()) != nullptr;
}

TEST_F(ConditionEmitterTest, AFormChangeGivesHpActorAuraAndForThePlayerTp) {
    auto player = Player();
    act::act_list_t acts;
    logic::emit_condition_change(acts, *player, {}, {0x24000011}, {}, nullptr, 0);
    ASSERT_EQ(acts.size(), 4u);
    EXPECT_TRUE(is<act::change_hp_t>(acts[0]));
    EXPECT_TRUE(is<act::modify_actor_t>(acts[1]));
    EXPECT_TRUE(is<act::change_aura_t>(acts[2]));
    EXPECT_TRUE(is<act::change_tp_t>(acts[3]));
    const auto& hp = static_cast<const act::change_hp_t&>(*acts[0]);
    EXPECT_EQ(hp.unit, player->id());
    EXPECT_TRUE(hp.wait_for_actors);
    EXPECT_TRUE(hp.party_gauge);
    EXPECT_EQ(static_cast<const act::change_aura_t&>(*acts[2]).aura_kind, 5);
    EXPECT_TRUE(static_cast<const act::modify_actor_t&>(*acts[1]).fast);

    auto other = FormUnit();
    auto source = FormUnit();
    act::act_list_t pair_acts;
    logic::emit_condition_change(pair_acts, *other, {}, {0x24000011}, {}, source.get(), 0);
    ASSERT_EQ(pair_acts.size(), 3u);
    for (const auto& order : pair_acts) {
        const auto& top = static_cast<const act::toppable_t&>(*order);
        EXPECT_EQ(top.unit, 0u);
        EXPECT_EQ(top.units, (std::vector<vessik::gameid::UNIT_ID>{other->id(), source->id()}));
        EXPECT_FALSE(top.wait_for_actors);
    }
    EXPECT_FALSE(static_cast<const act::modify_actor_t&>(*pair_acts[1]).fast);

    auto action = Action(*player);
    auto again = FormUnit();
    logic::emit_condition_change_so(action, *again, {}, {0x24000011}, {}, 0, -4);
    ASSERT_EQ(action.suborders.size(), 3u);
    EXPECT_TRUE(is<act::show_hp_t>(action.suborders[0]));
    ASSERT_TRUE(is<act::modify_actor_s>(action.suborders[1]));
    EXPECT_TRUE(static_cast<const act::modify_actor_s&>(*action.suborders[1]).immediate);
    EXPECT_TRUE(is<act::change_aura_so>(action.suborders[2]));
}

TEST_F(ConditionEmitterTest, AFormChangeShowsTheDangerMarkAndTheNewMaximum) {
    const struct {
        const char* name;
        double hp;
        std::int32_t flag;
    } cases[] = {{"5 of 40 is in danger", 5.0, 1}, {"30 of 40 is not", 30.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = FormUnit();
        unit->max_by_record = {{kPlainKind, 100.0}, {kSharedForm, 40.0}};
        unit->raw_hp = c.hp;
        act::act_list_t acts;
        logic::emit_condition_change(acts, *unit, {}, {0x24000011}, {}, nullptr, 0);
        ASSERT_EQ(acts.size(), 3u);
        const auto& hp = static_cast<const act::change_hp_t&>(*acts[0]);
        EXPECT_EQ(hp.footer_arg, c.flag);
        EXPECT_EQ(hp.hp.hp_max, 40.0);
        const auto& modify = static_cast<const act::modify_actor_t&>(*acts[1]);
        EXPECT_EQ(modify.footer_arg, c.flag);
        EXPECT_EQ(modify.hp_max, 40.0);

        auto again = FormUnit();
        again->max_by_record = {{kPlainKind, 100.0}, {kSharedForm, 40.0}};
        again->raw_hp = c.hp;
        auto action = Action(*again);
        logic::emit_condition_change_so(action, *again, {}, {0x24000011}, {}, 0, -4);
        ASSERT_FALSE(action.suborders.empty());
        const auto* shown = dynamic_cast<const act::show_hp_t*>(action.suborders[0].get());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->footer_arg, c.flag);
        EXPECT_EQ(shown->hp_max, 40.0);
    }
}

TEST_F(ConditionEmitterTest, SubOrderEndLinesGoToTheirMoment) {
    struct case_t {
        std::int32_t id;
        std::int32_t default_timing;
        std::int32_t timing;  // -1: no line
    };
    for (const case_t& c :
         {case_t{0x24000001, -4, 0}, case_t{0x24000001, -3, 1}, case_t{0x24000001, -2, 2},
          case_t{0x24000001, -1, 3}, case_t{0x24000001, 0, 4}, case_t{0x24000001, 1, 5},
          case_t{0x24000001, 2, 6}, case_t{0x24000001, 3, 7}, case_t{0x24000001, 4, 8},
          case_t{0x24000001, 5, -1}, case_t{0x24000001, 9, 4}, case_t{0x24000015, -4, 6}}) {
        auto unit = FormUnit();
        auto action = Action(*unit);
        logic::emit_condition_change_so(action, *unit, {c.id}, {}, {}, 0, c.default_timing);
        if (c.timing < 0) {
            EXPECT_TRUE(action.suborders.empty()) << c.default_timing;
            continue;
        }
        ASSERT_EQ(action.suborders.size(), 1u) << c.default_timing;
        const auto* line = dynamic_cast<const act::show_log_t<0>*>(action.suborders[0].get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->timing, c.timing)
            << std::hex << c.id << std::dec << " " << c.default_timing;
    }
}

TEST_F(ConditionEmitterTest, AFlaggedLineAboutAHostileUnitWaitsWhenAPartyUnitCausedIt) {
    auto hostile = FormUnit(/*flags=*/0x0100);
    auto party = FormUnit(/*flags=*/0x0002);
    for (const auto& [id, waits] : {std::pair{0x24000004, true}, std::pair{0x24000001, false}}) {
        act::act_list_t acts;
        logic::emit_condition_change(acts, *hostile, {id}, {}, {}, party.get(), 0);
        ASSERT_EQ(acts.size(), 1u);
        const auto& line = static_cast<const act::log_t&>(*acts[0]);
        EXPECT_EQ(line.units.size(), 2u);
        EXPECT_EQ(line.wait_for_actors, waits) << std::hex << id;
    }
}

TEST_F(ConditionEmitterTest, ABeginningHugEmitsNothing) {
    auto holder = FormUnit();
    auto held = FormUnit(0, 4, 4);
    unit::unit_t::hold(*holder, *held);
    act::act_list_t acts;
    logic::emit_condition_change(acts, *holder, {}, {0x24000007}, {}, nullptr, 0);
    EXPECT_TRUE(acts.empty());
    auto action = Action(*holder);
    logic::emit_condition_change_so(action, *holder, {}, {0x24000007}, {}, 0, 0);
    EXPECT_TRUE(action.suborders.empty());
    EXPECT_EQ(logic::take_refresh_list().size(), 1u) << "the holder is refreshed";
}

TEST_F(ConditionEmitterTest, AnEndedHugMovesTheActionsRecordsOfTheReleasedUnit) {
    auto holder = FormUnit();
    auto held = FormUnit(0, 4, 4);
    unit::unit_t::hold(*holder, *held);
    auto action = Action(*holder);
    action.subjects.emplace_back(*held);
    logic::emit_condition_change_so(action, *holder, {0x24000007}, {}, {0x24000007}, 0, 0);
    ASSERT_EQ(action.suborders.size(), 1u);
    const auto* end = dynamic_cast<const act::end_hug_so*>(action.suborders[0].get());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->unit, held->id());
    EXPECT_EQ(end->cell.x, held->area().x0);
    EXPECT_EQ(action.subjects[0].home, act::rect_of(*held));
    EXPECT_FALSE(held->hugged_by());
}

TEST_F(ConditionEmitterTest, AReturnedLevelWithoutTextGivesOnlyTheLevelUp) {
    WriteTexts(R"({"1": {"200": "Slime"}})");
    auto unit = FormUnit();
    unit->unit_level = 3;
    auto action = Action(*unit);
    logic::emit_condition_change_so(action, *unit, {0x2400002d}, {}, {}, 0, 0);
    ASSERT_EQ(action.suborders.size(), 1u);
    const auto* level = dynamic_cast<const act::show_levelup_t*>(action.suborders[0].get());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->level, 4);
    EXPECT_EQ(level->gained, 1);

    act::act_list_t acts;
    logic::emit_condition_change(acts, *unit, {0x2400002d}, {}, {}, nullptr, 0);
    ASSERT_EQ(acts.size(), 2u) << "the order flavour always adds the line";
    EXPECT_EQ(static_cast<const act::change_lv_t&>(*acts[0]).level, 5);
    EXPECT_TRUE(is<act::log_t>(acts[1]));
}

}  // namespace
