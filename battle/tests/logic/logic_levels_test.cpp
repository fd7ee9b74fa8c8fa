// Level results: the level act, the rise and fall lines, the skills learnt
// and the presentation on the learners, in order and sub-order form.
#include "battle/logic/logic_levels.h"

#include <gtest/gtest.h>

#include "battle/acts/act_suborders.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/player_unit.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// Follows a level result from its numbers to what is shown. The first number is the kind: 0 for no
// change, negative for a fall, positive for a rise. level_change_lines turns a result into texts
// plus the cells of those who learnt something. The two on_level_result forms put a level act
// first, the lines after it and, where a skill was learnt, a presentation last, as orders in a
// list or as sub-orders of an action. The fixture gives both races the same skills, so the
// expected ones depend on the levels passed through.
constexpr std::int32_t kA = 0x10000201, kB = 0x10000202, kC = 0x10000203, kD = 0x10000204;

class LogicLevelsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // The skill records carry ids alone; the names shown in the lines come from the texts
        // below, keyed by the id in decimal, so 0x10000201 is 268435969.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000201\nrecord\nid 0x10000202\n"
            "record\nid 0x10000203\nrecord\nid 0x10000204\n");
        // The learnt skills of races 10 (the player) and 300: A always, B from
        // 5, C from 6, D from 7.
        const std::string entries =
            "learn_skill[0] 0x10000201\nlearn_from[0] 1\nlearn_to[0] 99\n"
            "learn_skill[1] 0x10000202\nlearn_from[1] 5\nlearn_to[1] 99\n"
            "learn_skill[2] 0x10000203\nlearn_from[2] 6\nlearn_to[2] 99\n"
            "learn_skill[3] 0x10000204\nlearn_from[3] 7\nlearn_to[3] 99\n";
        WriteRecords("table btMaster\nrecord\nid 10\n" + entries + "record\nid 300\n" + entries);
        Texts(R"({"2": {"3": "<unit> rises", "4": "<unit> falls", "5": "<unit> learns <skill>"},
                  "1": {"10": "Hero", "300": "Imp", "268435969": "A", "268435970": "B",
                        "268435971": "C", "268435972": "D"}})");
    }

    static std::vector<std::string> Lines(const logic::level_lines_t& lines) {
        std::vector<std::string> texts;
        for (const auto& line : lines.lines) texts.emplace_back(line.c_str());
        return texts;
    }
};

TEST_F(LogicLevelsTest, LinesFollowTheKindAndWhoRose) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto valet = Npc(system, kEnemyKind, 0x02, 3, 3);
    // A companion's own level is the top of its learning range. From 4 before to 6 now it passes 5
    // and 6, so it learns B and C; D needs 7 and stays out although the result says 8.
    valet->unit_level = 6;
    const auto enemy = Npc(system, kEnemyKind, 0x0100, 4, 3);
    // For the player with kind 2 the range comes from the result and not from before: 4 to 6
    // passes 5 and 6, which gives B and C, where starting from 5 would lose B. Kind 1 gives the
    // player the rise line alone.
    const struct {
        const char* name;
        const battle::unit::unit_t* unit;
        logic::level_result_t result;
        std::int32_t before;
        std::vector<std::string> lines;
    } cases[] = {
        {"unchanged", player.get(), {0, 0, 0}, 9, {}},
        {"a fall", player.get(), {-1, 12, 12}, 9, {"[80ffff]Hero[] falls"}},
        {"up below the best", player.get(), {1, 12, 12}, 9, {"[80ffff]Hero[] rises"}},
        {"a new best",
         player.get(),
         {2, 4, 6},
         5,
         {"[80ffff]Hero[] rises", "[80ffff]Hero[] learns [ff80ff]B[]",
          "[80ffff]Hero[] learns [ff80ff]C[]"}},
        {"a companion two levels up",
         valet.get(),
         {1, 8, 8},
         4,
         {"[80ffff]Imp[] rises", "[80ffff]Imp[] learns [ff80ff]B[]",
          "[80ffff]Imp[] learns [ff80ff]C[]"}},
        {"a companion not above the level before",
         valet.get(),
         {1, 8, 8},
         6,
         {"[80ffff]Imp[] rises"}},
        {"an enemy learns nothing", enemy.get(), {2, 4, 6}, 4, {"[ff8000]Imp[] rises"}},
    };
    for (const auto& c : cases) {
        const logic::level_lines_t lines =
            logic::level_change_lines(*c.unit, c.result, c.before, nullptr);
        EXPECT_EQ(Lines(lines), c.lines) << c.name;
        // A second line can only be a learnt skill here, so more than one line means one learner,
        // however many skills it learnt.
        EXPECT_EQ(lines.learners.size(), c.lines.size() > 1 ? 1u : 0u) << c.name;
    }
    // A companion's presentation moves to a given cell, keeping its size.
    const vessik::stratum::point_t cell{6, 2};
    // The unit stands at 3,3 and fills one cell, so at 6,2 its rectangle runs to 7,3, the far
    // edges lying one past the cell.
    const auto moved = logic::level_change_lines(*valet, {1, 8, 8}, 4, &cell);
    EXPECT_EQ(moved.learners.at(valet->id()), (act::rect_t{6, 2, 7, 3}));
}

TEST_F(LogicLevelsTest, TheOrderFlavourShowsTheLevelActLinesAndLearners) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Npc(system, kEnemyKind, 0x0100, 4, 3);

    act::act_list_t list;
    logic::on_level_result(list, nullptr, *player, *enemy, {0, 0, 0}, 5, true);
    EXPECT_TRUE(list.empty()) << "kind 0: not even the level act";

    // A fall gives the level act and one line, with no learning and so no presentation.
    logic::on_level_result(list, nullptr, *player, *enemy, {-1, 6, 6}, 5, true);
    ASSERT_EQ(list.size(), 2u);
    const auto* level = As<act::change_lv_t>(list, 0);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->target, player->id());
    EXPECT_EQ(level->unit, enemy->id());
    // The value is the result's first number and not a difference of levels, as 6 and 6 would give
    // 0.
    EXPECT_EQ(level->gained, -1);
    EXPECT_TRUE(level->is_pc);
    EXPECT_FALSE(level->is_valet);
    EXPECT_TRUE(level->with_sound);
    EXPECT_EQ(level->focus_rect, (act::rect_t{1, 1, 2, 2}));
    EXPECT_EQ(TextOf(list, 1), "[80ffff]Hero[] falls");

    list.clear();
    // Kind 2 from 4 to 5 reaches B alone, so the list holds the level act, the rise line, one
    // learnt line and the presentation.
    logic::on_level_result(list, enemy.get(), *player, *player, {2, 4, 5}, 4, false);
    ASSERT_EQ(list.size(), 4u);
    // With a second unit given, every order names both, the levelled unit first, and none waits
    // for actors.
    const std::vector<vessik::gameid::UNIT_ID> pair{player->id(), enemy->id()};
    for (std::size_t k = 0; k < list.size(); ++k) {
        const auto* order = dynamic_cast<const act::toppable_t*>(list[k].get());
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->units, pair) << k;
        EXPECT_FALSE(order->wait_for_actors) << k;
    }
    EXPECT_EQ(TextOf(list, 2), "[80ffff]Hero[] learns [ff80ff]B[]");
    const auto* singly = As<act::singly_od>(list, 3);
    ASSERT_NE(singly, nullptr);
    EXPECT_EQ(singly->singly_id, 345);
    EXPECT_EQ(singly->from, (vessik::Interface::rs_volume_t{player->id(), 1, 1, 2, 2}));
    EXPECT_EQ(singly->to, singly->from);
}

TEST_F(LogicLevelsTest, TheSubOrderFlavourShowsTheLevelUpLinesAndALateSingly) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto valet = Npc(system, kEnemyKind, 0x02, 3, 3, 7.0);
    valet->unit_level = 6;
    act::action_t action(&system, {}, 0, 0, act::user_t(*player, false, false), false);
    logic::on_level_result_so(action, nullptr, *valet, *player, {0, 0, 0}, 4, true);
    EXPECT_TRUE(action.suborders.empty());

    // The companion's level 6 with 5 before reaches C alone, which makes four sub-orders: the
    // level, the rise, one skill and the presentation.
    logic::on_level_result_so(action, nullptr, *valet, *player, {1, 8, 8}, 5, true);
    ASSERT_EQ(action.suborders.size(), 4u);
    const auto* show = dynamic_cast<const act::show_levelup_t*>(action.suborders[0].get());
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->unit, valet->id());
    EXPECT_EQ(show->side, 0x02);
    // Taken from the unit and not from the 8 in the result.
    EXPECT_EQ(show->level, 6);
    EXPECT_EQ(show->hp_after, 7.0);
    EXPECT_EQ(show->gained, 1);
    EXPECT_TRUE(show->with_sound);
    const auto* rise = dynamic_cast<const act::show_log_t<8>*>(action.suborders[1].get());
    const auto* learnt = dynamic_cast<const act::show_log_t<8>*>(action.suborders[2].get());
    ASSERT_NE(rise, nullptr);
    ASSERT_NE(learnt, nullptr);
    EXPECT_STREQ(learnt->text.c_str(), "[80ffff]Imp[] learns [ff80ff]C[]");
    const auto* singly = dynamic_cast<const act::singly_so*>(action.suborders[3].get());
    ASSERT_NE(singly, nullptr);
    EXPECT_EQ(singly->singly_id, 345);
    EXPECT_DOUBLE_EQ(singly->offset, 0.1);
    EXPECT_TRUE(singly->late);
    EXPECT_EQ(singly->from, (vessik::Interface::rs_volume_t{valet->id(), 3, 3, 4, 4}));
}

}  // namespace
