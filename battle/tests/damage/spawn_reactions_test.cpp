// The spawn reactions of a hit unit: the transformation and the split take
// the unit's place (it leaves the unit map without a defeat), the
// reinforcements come beside it; where no cell is free nothing happens.
#include "battle/damage/spawn_reactions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;

constexpr std::int32_t kSmall = 300;   // size 1, maximum 20
constexpr std::int32_t kOgre = 310;    // size 1, maximum 20
constexpr std::int32_t kMedium = 320;  // size 2
constexpr std::int32_t kLarge = 330;   // size 3
constexpr std::int32_t kSturdy = 340;  // size 1, maximum 40
constexpr std::int32_t kHuge = 350;    // size 9: never fits the room
// The cause of a split is a passive record whose param[1] is 7, and the split's sound is named
// from that number with three digits: sc007.
constexpr std::int32_t kSplitCause = 0x13000001;
constexpr std::int32_t kCondition = 0x24000100;

// The tests share one course: a floor, the player as the user and an enemy U, an action whose
// first subject is U, and a target record that carries the request. One reaction is then called.
// Its results are read in three places: the battle's unit map and added-units list, the action's
// subjects, and the suborders the reaction appended.
class SpawnReactionsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // base_stat[0] becomes the maximum HP, which the expected values below depend on: 20 for
        // id 300, 40 for id 340.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 310\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 320\nkind 1\nsize 2\nbase_stat[0] 20\n"
            "record\nid 330\nkind 1\nsize 3\nbase_stat[0] 20\n"
            "record\nid 340\nkind 1\nsize 1\nbase_stat[0] 40\n"
            "record\nid 350\nkind 1\nsize 9\nbase_stat[0] 20\n");
        WriteRecords(
            "table btPassive\nrecord\nid 0x24000100\nkind 134\n"
            "record\nid 0x13000001\nkind 49\nparam[1] 7\n");
        // Group 2 holds the battle lines and group 1 the names put in for <unit>. The tests
        // recognise a reaction's line by the words calls and splits, so those have to stay unique
        // to their lines.
        Texts(R"({"2": {"165": "<unit> appears", "158": "<unit> calls", "108": "<unit> splits"},
                  "1": {"300": "Imp", "310": "Ogre", "320": "Pair", "330": "Giant"}})");
    }

    // An enemy U of `kind` with its top-left cell at (x, y), facing south.
    std::shared_ptr<unit::enemy_unit_t> AddEnemy(battle::system_t& system, std::int32_t kind, int x,
                                                 int y, double hp,
                                                 std::uint32_t flags = unit::kOrdinaryEnemyFlag) {
        auto enemy = std::make_shared<unit::enemy_unit_t>(
            Args(system, kind, x, y, flags), unit::enemy_creation_t{true, 4, {}}, system.ritem);
        // The limit passed is the larger of hp and the record's maximum, so a test can start U
        // above that maximum: with hp 30 and a maximum of 20 the limit is 30.
        enemy->set_hp(hp, false, std::max(hp, enemy->max_hp()));
        system.units[enemy->id()] = enemy;
        return enemy;
    }
    // The action of a use by `user`, with the act target record of U as its
    // first subject (hit state 2).
    static std::shared_ptr<act::action_t> Action(battle::system_t& system, const unit::unit_t& user,
                                                 const unit::unit_t& target) {
        auto action = std::make_shared<act::action_t>(&system, info::skillinf_t{}, 0, 0,
                                                      act::user_t(user, false, false), false);
        action->subjects.emplace_back(target);
        action->subjects.back().hit_result = 2;
        return action;
    }
    static std::vector<info::unitinf_t> Records(std::initializer_list<std::int32_t> ids) {
        std::vector<info::unitinf_t> records;
        for (const std::int32_t id : ids) records.push_back(info::find_unitinf(id));
        return records;
    }
    // Collects the suborders of one type in the order they stand in the action. The pointers
    // belong to the action and are good only while it lives.
    template <typename Suborder>
    static std::vector<const Suborder*> All(const act::action_t& action) {
        std::vector<const Suborder*> found;
        for (const auto& suborder : action.suborders)
            if (const auto* as = dynamic_cast<const Suborder*>(suborder.get())) found.push_back(as);
        return found;
    }
    static std::vector<std::string> Lines(const act::action_t& action) {
        std::vector<std::string> lines;
        for (const auto* line : All<act::show_log_t<0>>(action))
            lines.emplace_back(line->text.c_str());
        return lines;
    }
    // The units the reaction made: the added-units list of the battle.
    static std::vector<std::shared_ptr<unit::unit_t>> Made(const battle::system_t& system) {
        std::vector<std::shared_ptr<unit::unit_t>> made;
        // The list holds weak pointers. lock returns null when nothing else owns the unit, so the
        // tests' use of the result also depends on the unit map keeping the new units alive.
        for (const auto& weak : system.added_units) made.push_back(weak.lock());
        return made;
    }
    static bool Registered(const battle::system_t& system, const unit::unit_t& unit) {
        return system.units.contains(unit.id());
    }
};

TEST_F(SpawnReactionsTest, ATransformationTakesUsPlaceWithItsHpWithinTheNewMaximum) {
    const struct {
        double hp;
        std::uint32_t flags;
        double expected;
    } cases[] = {
        {0.4, unit::kOrdinaryEnemyFlag, 1.0},  // below 1: 1
        {30.0, unit::kBossFlag, 20.0},         // capped at the new maximum, the boss flag kept
        {12.0, unit::kOrdinaryEnemyFlag, 12.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hp);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto u = AddEnemy(system, kSmall, 4, 3, c.hp, c.flags);
        u->add_passive(info::conditioninf_by_id(kCondition), 5);
        const auto action = Action(system, *player, *u);
        logic::target_record_t target(u);
        target.transform_target = info::find_unitinf(kOgre);

        logic::transform_unit(*action, action->subjects[0], target);

        const auto made = Made(system);
        ASSERT_EQ(made.size(), 1u);
        const auto& v = made[0];
        EXPECT_EQ(v->base_record().id(), kOgre);
        // Areas end before their second corner, so {4, 3, 5, 4} is the single cell (4, 3). U has
        // to be off the map while a place is looked for, or its own cell would count as taken.
        EXPECT_EQ(v->area(), (unit::area_t{4, 3, 5, 4})) << "on U's own cell";
        EXPECT_EQ(v->hp(), c.expected);
        EXPECT_EQ(v->level(), u->level());
        EXPECT_EQ(v->flags() & unit::kBossFlag, c.flags & unit::kBossFlag);
        EXPECT_TRUE(v->has_passive_id(kCondition)) << "U's conditions are copied";
        // The test's own pointer keeps U alive after it has left the map, so its id and area can
        // still be checked.
        EXPECT_FALSE(Registered(system, *u)) << "U leaves without a defeat";
        EXPECT_TRUE(Registered(system, *v));
        EXPECT_EQ(u->area(), (unit::area_t{4, 3, 5, 4})) << "U is put back";

        // V is appended as a second subject, and U's entry stays first without a home cell, so
        // positions in the list do not shift.
        ASSERT_EQ(action->subjects.size(), 2u);
        EXPECT_EQ(action->subjects[0].home.x0, act::kNoCell);
        EXPECT_EQ(action->subjects[1].id, v->id());
        EXPECT_EQ(action->subjects[1].hit_result, 2);
        const auto hp = All<act::show_hp_t>(*action);
        ASSERT_EQ(hp.size(), 1u);
        EXPECT_EQ(hp[0]->unit, v->id());
        EXPECT_EQ(hp[0]->hp_after, c.expected);
        EXPECT_TRUE(hp[0]->immediate);
        EXPECT_EQ(All<act::actor_condition_so>(*action).size(), 1u);
        // U's size appears as smoke only in a transformation; the reinforcements and the split
        // expect 0 there.
        const auto erase = All<act::erase_actors_t>(*action);
        ASSERT_EQ(erase.size(), 1u);
        EXPECT_EQ(erase[0]->units, std::vector<std::uint32_t>{u->id()});
        EXPECT_NE(erase[0]->object, nullptr) << "the batch of V's figure";
        EXPECT_TRUE(erase[0]->late);
        EXPECT_EQ(erase[0]->smoke, 1) << "U's size";
        ASSERT_EQ(Lines(*action).size(), 1u);
        EXPECT_NE(Lines(*action)[0].find("Ogre"), std::string::npos);
        EXPECT_TRUE(All<act::shake_so>(*action).empty());
        EXPECT_TRUE(All<act::sound_so>(*action).empty());
    }
}

TEST_F(SpawnReactionsTest, WithoutAFreeCellNothingIsMadeAndUStaysInPlace) {
    for (const bool transform : {true, false}) {
        SCOPED_TRACE(transform ? "transformation" : "reinforcements");
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto u = AddEnemy(system, kSmall, 4, 3, 9.0);
        const auto action = Action(system, *player, *u);
        // A copy is needed, since the subject is what a successful reaction would change: its
        // home.x0 would become kNoCell.
        const act::rect_t home = action->subjects[0].home;
        logic::target_record_t target(u);
        if (transform) {
            target.transform_target = info::find_unitinf(kHuge);
            logic::transform_unit(*action, action->subjects[0], target);
        } else {
            target.spawn_records =
                std::make_unique<std::vector<info::unitinf_t>>(Records({kHuge, kHuge}));
            logic::spawn_beside(*action, action->subjects[0], target);
        }
        // A failed search has to leave no trace: no suborder, no second subject, no added unit,
        // and U on the map at its cell. A reaction that took U off the map to look for a place
        // must put it back before it returns.
        EXPECT_TRUE(action->suborders.empty());
        EXPECT_EQ(action->subjects.size(), 1u);
        EXPECT_EQ(action->subjects[0].home, home);
        EXPECT_TRUE(system.added_units.empty());
        EXPECT_TRUE(Registered(system, *u));
        EXPECT_EQ(u->area(), (unit::area_t{4, 3, 5, 4}));
    }
}

TEST_F(SpawnReactionsTest, ReinforcementsComeBesideUWithHalfItsHp) {
    const struct {
        const char* name;
        std::vector<std::int32_t> records;
        double shake;  // 0: none, and no sound
    } cases[] = {
        {"size 1 only", {kSmall, kSmall}, 0.0},
        {"a size-2 one", {kSmall, kMedium}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto u = AddEnemy(system, kSmall, 4, 3, 9.0);
        const auto action = Action(system, *player, *u);
        logic::target_record_t target(u);
        target.spawn_records = std::make_unique<std::vector<info::unitinf_t>>();
        for (const std::int32_t id : c.records)
            target.spawn_records->push_back(info::find_unitinf(id));

        logic::spawn_beside(*action, action->subjects[0], target);

        const auto made = Made(system);
        ASSERT_EQ(made.size(), 2u);
        for (const auto& v : made) {
            // Half of 9 is 4.5 and becomes 5, so the half is rounded and not cut off. The
            // newcomers' own maximum of 20 plays no part here.
            EXPECT_EQ(v->hp(), 5.0);
            EXPECT_TRUE(Registered(system, *v));
        }
        EXPECT_TRUE(Registered(system, *u)) << "reinforcements keep U";
        EXPECT_EQ(u->area(), (unit::area_t{4, 3, 5, 4}));
        EXPECT_EQ(action->subjects.size(), 3u);
        EXPECT_EQ(action->subjects[0].home.x0, act::kNoCell);
        EXPECT_EQ(All<act::show_hp_t>(*action).size(), 2u);
        // U is named in the erase batch although it stays in the unit map, so this suborder says
        // nothing about whether a unit has left the battle.
        const auto erase = All<act::erase_actors_t>(*action);
        ASSERT_EQ(erase.size(), 1u);
        EXPECT_EQ(erase[0]->units, std::vector<std::uint32_t>{u->id()});
        EXPECT_EQ(erase[0]->smoke, 0);
        // One line covers the whole group. Imp is the name of id 300, which is U's own record as
        // well as the first newcomer's.
        ASSERT_EQ(Lines(*action).size(), 1u);
        EXPECT_NE(Lines(*action)[0].find("Imp"), std::string::npos);
        EXPECT_NE(Lines(*action)[0].find("calls"), std::string::npos);
        const auto shakes = All<act::shake_so>(*action);
        const auto sounds = All<act::sound_so>(*action);
        // A newcomer of size 2 gives 0.5, used both as amplitude and as duration; with newcomers
        // of size 1 alone there is neither a shake nor a sound.
        if (c.shake == 0.0) {
            EXPECT_TRUE(shakes.empty());
            EXPECT_TRUE(sounds.empty());
        } else {
            ASSERT_EQ(shakes.size(), 1u);
            EXPECT_EQ(shakes[0]->amplitude, c.shake);
            EXPECT_EQ(shakes[0]->duration, c.shake);
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_STREQ(sounds[0]->sound.c_str(), "sc165");
            EXPECT_EQ(sounds[0]->volume, 1.0f);
        }
    }
}

TEST_F(SpawnReactionsTest, ASplitPlacesItsFirstUnitOnTheCornerNearestTheUser) {
    // U (size 3) covers x 4..6, y 2..4: its corners are 0 from its old
    // rectangle, the other five cells 1; then the user decides.
    const struct {
        vessik::stratum::point_t user;
        vessik::stratum::point_t first;
    } cases[] = {
        {{1, 3}, {4, 2}},  // two corners tie on both measures: scan order
        {{5, 6}, {4, 4}},  // the lower corners tie: the left one
        {{8, 1}, {6, 2}},  // the nearest by the larger of |dx| and |dy|
        {{8, 4}, {6, 4}},  // a tie there, broken by |dx| + |dy|
    };
    // For the user at (8, 4) the corners (6, 2) and (6, 4) are both 2 away by the larger
    // difference; the sums are 4 and 2, so (6, 4) wins. At (1, 3) the corners (4, 2) and (4, 4)
    // both give 3 and then 4, and the smaller y comes first. At (5, 6) the lower corners both give
    // 2 and then 3, and the smaller x comes first.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user.x << "," << c.user.y);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, c.user.x, c.user.y);
        const auto u = AddEnemy(system, kLarge, 4, 2, 20.0);
        const auto action = Action(system, *player, *u);
        logic::target_record_t target(u);
        target.split_records = std::make_unique<logic::target_record_t::split_request_t>();
        target.split_records->records = Records({kSmall, kSmall});
        target.split_records->ratio = 1.0;

        logic::split_unit(*action, action->subjects[0], target);

        const auto made = Made(system);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[0]->area().x0, c.first.x);
        EXPECT_EQ(made[0]->area().y0, c.first.y);
        EXPECT_FALSE(Registered(system, *u)) << "U leaves without a defeat";
        EXPECT_EQ(u->area(), (unit::area_t{4, 2, 7, 5}));
    }
}

TEST_F(SpawnReactionsTest, ASplitSharesTheNewMaximumByTheRatio) {
    const struct {
        double ratio;
        double hp;
    } cases[] = {
        {0.25, 10.0},
        {0.01, 1.0},
        {1.0, 40.0},  // the HP it was made with
        {std::numeric_limits<double>::quiet_NaN(), 40.0},
    };
    // The ratio is applied to the new unit's maximum of 40, not to U's 9 HP: 0.25 gives 10, and
    // 0.01 gives 0.4, which is raised to 1. With NaN the unit keeps the HP it was made with, since
    // a product with NaN would be NaN again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto u = AddEnemy(system, kSmall, 4, 3, 9.0);
        const auto action = Action(system, *player, *u);
        logic::target_record_t target(u);
        target.split_records = std::make_unique<logic::target_record_t::split_request_t>();
        target.split_records->records = Records({kSturdy});
        target.split_records->ratio = c.ratio;

        logic::split_unit(*action, action->subjects[0], target);

        const auto made = Made(system);
        ASSERT_EQ(made.size(), 1u);
        // Stops the case if the record did not give 40, because the expected HP values are worked
        // out from it.
        ASSERT_EQ(made[0]->max_hp(), 40.0);
        EXPECT_EQ(made[0]->hp(), c.hp);
        // A split reports no HP, while a transformation and reinforcements add one show_hp_t for
        // each new unit.
        EXPECT_TRUE(All<act::show_hp_t>(*action).empty());
    }
}

TEST_F(SpawnReactionsTest, ASplitShakesAndSoundsByUsSize) {
    const struct {
        std::int32_t kind;
        double shake;  // 0: none
        float volume;
    } cases[] = {
        {kSmall, 0.0, 0.75f},
        {kMedium, 0.5, 0.875f},
        {kLarge, 1.0, 1.0f},
    };
    // The shake is 0.5 for each size above 1, so sizes 1, 2 and 3 give 0, 0.5 and 1.0. The volume
    // starts at 0.75 and rises by 0.125 for each further size: 0.75 + 2 * 0.125 = 1.0 for size 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto u = AddEnemy(system, c.kind, 4, 2, 20.0);
        const auto action = Action(system, *player, *u);
        logic::target_record_t target(u);
        target.split_records = std::make_unique<logic::target_record_t::split_request_t>();
        // The new unit has size 1 in all three cases, so the differences between them come from
        // U's size; with reinforcements it is the size of a newcomer that brings the shake.
        target.split_records->records = Records({kSmall});
        target.split_records->ratio = 1.0;
        // equal_range can give several records for one id, and the first is taken. begin() may be
        // dereferenced because SetUp wrote a record with this id; on an empty range it would not
        // be valid.
        target.split_records->cause = *info::passive_table().equal_range(kSplitCause).begin();

        logic::split_unit(*action, action->subjects[0], target);

        const auto shakes = All<act::shake_so>(*action);
        if (c.shake == 0.0) {
            EXPECT_TRUE(shakes.empty());
        } else {
            ASSERT_EQ(shakes.size(), 1u);
            EXPECT_EQ(shakes[0]->amplitude, c.shake);
        }
        const auto sounds = All<act::sound_so>(*action);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_STREQ(sounds[0]->sound.c_str(), "sc007");
        EXPECT_EQ(sounds[0]->volume, c.volume);
        EXPECT_TRUE(sounds[0]->late);
        const auto erase = All<act::erase_actors_t>(*action);
        ASSERT_EQ(erase.size(), 1u);
        EXPECT_EQ(erase[0]->smoke, 0);
        ASSERT_EQ(Lines(*action).size(), 1u);
        EXPECT_NE(Lines(*action)[0].find("splits"), std::string::npos);
    }
}

}  // namespace
