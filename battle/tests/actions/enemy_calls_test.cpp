// Enemies calling others: the units a hit target calls from the floor's
// lottery, the floor summon's ring, levels, conditions and refills, its
// count on the expedition's record, and when its evaluator wants it.
#include "battle/actions/enemy_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/effect_evaluators.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/condition_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "data/rules/game_style.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace data = vessik::data;
using row_t = battle_test::condition_row_t;
using vessik::stratum::point_t;
constexpr float kNan = battle_test::kNoChance;

constexpr std::int32_t kImp = 300;
// A condition whose passive (kind 95) shows effect 7 on the unit's actor.
constexpr std::int32_t kGift = 0x24000170;
constexpr std::uint32_t kRanked = 0x0100;
constexpr std::uint32_t kBoss = 0x0200;

class EnemyCallsTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        Texts(R"({"2": {"89": "reinforcements!"}})");
        // The header row names 300 and an id without record; floor 1001
        // weighs 300.
        WriteRecords(
            "table btFloor\n"
            "record\nid 0x80000000\nweight[0] 300\nweight[1] 9999\n"
            "record\nid 1001\nweight[0] 1\n");
        // Floors up to level 5 take 1 off a summon's level, up to 10 two;
        // a boss's summons lose 4 up to level 3.
        WriteRecords(
            "table btDifficulty\nrecord\nid 0\n"
            "level_threshold[0] 5\nlevel_offset[0] 1\nlevel_threshold[1] 10\nlevel_offset[1] 2\n"
            "boss_level_threshold[0] 3\nboss_level_offset[0] 4\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000100\nrecord\nid 0x24000170\n");
        WriteRecords(
            "table btPassive\nrecord\nid 0x24000100\nkind 134\n"
            "record\nid 0x24000170\nkind 95\nparam[0] 7\n");
        info::unload_master_tables();
        const data::dungeon_t& record = data::dungeon_instance().get();
        summons_ = record.summons;
        valets_summoned_ = record.valets_summoned;
    }
    void TearDown() override {
        data::dungeon_t& record = data::dungeon_instance().change();
        record.summons = summons_;
        record.valets_summoned = valets_summoned_;
        data::reset_game_style();
        ConditionTest::TearDown();
    }
    void OpenOn(std::int32_t floor_level) {
        system_ = &FloorAt(battle_test::kWideRoom, 1001, floor_level);
    }
    // A y_summon_t row: p0 the count, p1 the ids taken from the header row,
    // p3 and p4 conditions; f0 and f1 the evaluator's chances.
    static row_t FloorSummon(std::int32_t count, std::int32_t ids, float hurt = kNan,
                             float worse = kNan) {
        return row_t(73, count, hurt, worse).param(1, ids);
    }
    std::vector<std::shared_ptr<battle::unit::unit_t>> Made(
        const battle::unit::unit_t& except) const {
        std::vector<std::shared_ptr<battle::unit::unit_t>> made;
        for (const auto& [id, object] : system_->units)
            if (auto unit = std::dynamic_pointer_cast<battle::unit::enemy_unit_t>(object);
                unit && unit.get() != &except)
                made.push_back(unit);
        return made;
    }
    static data::dungeon_t& Record() { return data::dungeon_instance().change(); }

private:
    std::int32_t summons_ = 0;
    std::uint8_t valets_summoned_ = 0;
};

// Facing east, the ring is walked clockwise from the east cell: east,
// south-east, south. The one named kind fills every place by refills, each
// unit faces away from the user, holds the condition and counts as hit.
TEST_F(EnemyCallsTest, TheFloorSummonFillsTheRingClockwiseFromTheFacing) {
    OpenOn(3);
    const auto user = Unit(kRanked, 4, 3);
    user->unit_level = 10;
    user->place(user->area(), 2);
    Record().summons = 0;
    Record().valets_summoned = 1;
    battle_test::condition_use_t<logic::y_summon_t> use(*system_, user, user,
                                                        FloorSummon(3, 2).param(3, kGift));
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(data::dungeon_instance().get().summons, 1);
    EXPECT_EQ(data::dungeon_instance().get().valets_summoned, 0);

    const struct {
        point_t cell;
        std::int32_t facing;
    } expected[] = {{{5, 3}, 2}, {{5, 4}, 3}, {{4, 4}, 4}};
    const auto made = Made(*user);
    ASSERT_EQ(made.size(), 3u);
    for (const auto& place : expected) {
        const auto at = std::find_if(made.begin(), made.end(), [&](const auto& unit) {
            return point_t{unit->area().x0, unit->area().y0} == place.cell;
        });
        ASSERT_NE(at, made.end()) << place.cell.x << "," << place.cell.y;
        battle::unit::unit_t& unit = **at;
        EXPECT_EQ(unit.base_record().id(), kImp);
        EXPECT_EQ(unit.direction(), place.facing);
        EXPECT_EQ(unit.level(), 9) << "10 less the step 1 of a level-3 floor";
        EXPECT_TRUE(unit.has_passive_id(kGift));
        EXPECT_FALSE(battle::unit_ai_get(unit).done) << "the round is kept";
    }
    std::size_t hit = 0;
    for (const act::subject_t& subject : use.act.subjects)
        if (subject.id != user->id() && subject.hit_result == 2) ++hit;
    EXPECT_EQ(hit, 3u);
    const auto actors = battle_test::SubOrdersOf<act::add_actor_t>(use.act);
    for (const act::add_actor_t* add : actors) {
        EXPECT_EQ(add->entry, 2);
        ASSERT_EQ(add->new_conditions.size(), 1u) << "the condition's effect is shown";
        EXPECT_EQ(add->new_conditions[0].id, 7u);
    }
    EXPECT_EQ(actors.size(), 3u);
}

// The level is the user's less the difficulty's step for the floor (the
// boss steps for a boss), less configuration 118 for rank bit 2 or 3, and
// at least 1.
TEST_F(EnemyCallsTest, TheSummonedLevelFollowsTheDifficultysSteps) {
    Config({{118, data_test::Int(3)}});
    const struct {
        const char* name;
        std::int32_t floor_level;
        std::uint32_t flags;
        std::int32_t user_level;
        std::int32_t expected;
    } cases[] = {
        {"first step", 3, kRanked, 10, 9},       {"second step", 7, kRanked, 10, 8},
        {"past the steps", 12, kRanked, 10, 10}, {"boss step", 3, kBoss, 10, 6},
        {"rank bit 2", 3, 0x0400, 10, 6},        {"never below 1", 3, kRanked, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenOn(c.floor_level);
        const auto user = Unit(c.flags, 4, 3);
        user->unit_level = c.user_level;
        battle_test::condition_use_t<logic::y_summon_t> use(*system_, user, user,
                                                            FloorSummon(1, 1));
        ASSERT_TRUE(use.action.apply(use.subject(), use.target));
        const auto made = Made(*user);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made.front()->level(), c.expected);
        system_->units.clear();
        battle::_BTL_Release();
        system_ = nullptr;
    }
}

// Without ids from the header row the floor's lottery gives the units; a
// fallen target summons nothing and counts nothing.
TEST_F(EnemyCallsTest, TheLotteryStandsInForTheHeaderAndAFallenTargetDoesNothing) {
    OpenOn(3);
    const auto user = Unit(kRanked, 4, 3);
    Record().summons = 0;
    battle_test::condition_use_t<logic::y_summon_t> lottery(*system_, user, user,
                                                            FloorSummon(2, 0));
    ASSERT_TRUE(lottery.action.apply(lottery.subject(), lottery.target));
    EXPECT_EQ(Made(*user).size(), 2u);

    const auto fallen = Unit(kRanked, 1, 1);
    fallen->raw_hp = 0.0;
    battle_test::condition_use_t<logic::y_summon_t> none(*system_, user, fallen, FloorSummon(2, 1));
    EXPECT_FALSE(none.action.apply(none.subject(), none.target));
    EXPECT_EQ(data::dungeon_instance().get().summons, 1);
}

// Wanted once per floor while hurt; right after the party called its
// companions it is wanted again, whatever the count.
TEST_F(EnemyCallsTest, TheFloorSummonIsWantedOncePerFloorUnlessCompanionsCame) {
    OpenOn(3);
    const auto user = Unit(kRanked, 4, 3);
    const double full = user->max_hp();
    const struct {
        const char* name;
        bool quiet;
        std::int32_t summons;
        std::uint8_t valets_summoned;
        double share;
        float hurt, worse;
        bool wanted;
    } cases[] = {
        {"quiet floor", true, 0, 1, 0.1, 1.0f, 1.0f, false},
        {"companions came after a summon", false, 1, 1, 1.0, 0.0f, 0.0f, true},
        {"already summoned", false, 1, 0, 0.1, 1.0f, 1.0f, false},
        {"two thirds of its HP", false, 0, 0, 0.7, 1.0f, 1.0f, false},
        {"hurt: f0", false, 0, 0, 0.5, 1.0f, 0.0f, true},
        {"hurt, f0 zero", false, 0, 0, 0.5, 0.0f, 1.0f, false},
        {"below a third: f1", false, 0, 0, 0.2, 0.0f, 1.0f, true},
        {"below a third, f1 unset", false, 0, 0, 0.2, 1.0f, kNan, false},
    };
    battle::ai_evaluators_i& evaluators = battle::effect_evaluators();
    EXPECT_TRUE(evaluators.has_evaluator(73));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.quiet)
            data::set_game_style(0, 0, 0, true);
        else
            data::reset_game_style();
        Record().summons = c.summons;
        Record().valets_summoned = c.valets_summoned;
        user->raw_hp = full * c.share;
        const row_t row = FloorSummon(1, 1, c.hurt, c.worse);
        EXPECT_EQ(logic::y_summon_wanted(*user, row.record()), c.wanted);
        EXPECT_EQ(logic::y_summon_evaluate(*user, *user, row.record(), 0),
                  c.wanted ? logic::kVerdictUseful : logic::kVerdictNeutral);
    }
}

// A hit target calls p0 units of the floor's lottery beside itself; they
// drop in and, unless p1 is 0, keep their round.
TEST_F(EnemyCallsTest, AHitTargetCallsUnitsOfTheFloorBesideItself) {
    OpenOn(3);
    const auto caller = Unit(kBoss, 4, 3);
    const row_t row = row_t(13, 2, 0.0f, kNan).param(1, 0);
    battle_test::condition_use_t<logic::call_t> use(*system_, caller, caller, row);
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    const auto made = Made(*caller);
    ASSERT_EQ(made.size(), 2u);
    for (const auto& unit : made) {
        EXPECT_LE(std::abs(unit->area().x0 - 4), 2);
        EXPECT_LE(std::abs(unit->area().y0 - 3), 2);
        EXPECT_TRUE(battle::unit_ai_get(*unit).done) << "p1 0: the round is spent";
    }
    std::size_t drops = 0;
    for (const act::add_actor_t* add : battle_test::SubOrdersOf<act::add_actor_t>(use.act))
        drops += add->entry == 1 ? 1 : 0;
    EXPECT_EQ(drops, 2u);

    caller->raw_hp = 0.0;
    battle_test::condition_use_t<logic::call_t> fallen(*system_, caller, caller, row);
    EXPECT_FALSE(fallen.action.apply(fallen.subject(), fallen.target));
    EXPECT_EQ(Made(*caller).size(), 2u);
}

}  // namespace
