// A golden run of the unit-turn routine: a small battle on fixed seeds plays
// 20 turns of the player's moves and stays, and each turn's act list,
// summarised as text (order kinds, units, cells), is compared with
// battle/tests/golden/turn_run.txt. After an intended change of the turn
// logic, rewrite the file with
//   SOLVENK_UPDATE_GOLDEN=1 build/test/battle/battle_tests --gtest_filter='TurnGolden*'
// and say in the commit why it changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "battle/act_action.h"
#include "battle/act_orders.h"
#include "battle/enemy_unit.h"
#include "battle/system.h"
#include "battle/tests/view_test_support.h"
#include "battle/unit_turn.h"
#include "battle/valet_order.h"
#include "battle/valet_unit.h"
#include "data/data_store.h"
#include "data/dungeon_record.h"
#include "data/master_tables.h"
#include "data/tests/data_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;

// A condition whose passive (kind 26) makes its unit wander off its steps.
constexpr std::int32_t kWander = 0x24000226;

// The last name of a mangled class name ("N6vessik6battle3act6move_tE"
// gives "move_t"), so that orders without a line of their own below still
// show their kind.
std::string ShortTypeName(const char* mangled) {
    std::string last;
    const std::string name(mangled);
    std::size_t i = 0;
    while (i < name.size()) {
        if (name[i] < '0' || name[i] > '9') {
            ++i;
            continue;
        }
        std::size_t length = 0;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9')
            length = length * 10 + static_cast<std::size_t>(name[i++] - '0');
        last = name.substr(i, length);
        i += length;
    }
    return last.empty() ? name : last;
}

std::string Summary(const act::order_t& order) {
    std::ostringstream line;
    if (const auto* move = dynamic_cast<const act::move_t*>(&order)) {
        line << "move u" << move->unit << " to " << move->to_x << "," << move->to_y << " facing "
             << move->facing << (move->lead ? " lead" : "") << " speed " << move->speed;
    } else if (const auto* still = dynamic_cast<const act::still_t*>(&order)) {
        line << "still u" << still->unit << " facing " << still->facing;
    } else if (const auto* end = dynamic_cast<const act::turnend_t*>(&order)) {
        line << "turnend " << end->flag << " " << end->reset_step_rhythm;
    } else if (const auto* text = dynamic_cast<const act::log_t*>(&order)) {
        line << "log " << (text->text.empty() ? "" : text->text.c_str());
    } else if (const auto* action = dynamic_cast<const act::action_t*>(&order)) {
        line << "action of " << action->suborders.size() << " sub-orders";
    } else if (const auto* top = dynamic_cast<const act::toppable_t*>(&order)) {
        line << ShortTypeName(typeid(order).name()) << " u" << top->unit;
    } else {
        line << ShortTypeName(typeid(order).name());
    }
    return line.str();
}

// Compares `text` with the golden file `name`, or rewrites the file when
// SOLVENK_UPDATE_GOLDEN is set.
void ExpectGolden(const std::string& name, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(SOLVENK_BATTLE_GOLDEN) / name;
    if (std::getenv("SOLVENK_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << "the turns' act lists changed";
}

class TurnGoldenTest : public battle_test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        WriteRecords("table btCondition\nrecord\nid 0x24000226\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000226\nkind 26\n");
        // A wandering unit loses half its steps and strays on half the rest.
        Config({{32, data_test::Double(0.5)}, {33, data_test::Double(0.5)}});
    }
};

TEST_F(TurnGoldenTest, TwentyTurnsOfASmallBattle) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    data::dungeon_instance().change() = data::dungeon_t::seeded({11, 22, 33, 44});
    // The party's unit, wandering so that its steps draw from the streams.
    const auto player = Player(system, 2, 3);
    ASSERT_TRUE(player->add_passive(info::conditioninf_by_id(kWander), 99).exists);
    data::sections().dvalet.change()[kEnemyKind] = data::valet_record_t{};
    auto valet = std::make_shared<battle::unit::valet_unit_t>(
        Args(system, kEnemyKind, 2, 4, 0x0002), battle::unit::valet_extension_t{{1, false}, 10});
    system.units[valet->id()] = valet;
    battle::add_valet_to_order(battle::order_maps(system), valet);
    for (const auto& [x, y] : {std::pair{6, 2}, std::pair{7, 5}}) {
        auto enemy = std::make_shared<battle::unit::enemy_unit_t>(
            Args(system, kEnemyKind, x, y, 0x0100), battle::unit::enemy_creation_t{}, system.ritem);
        system.units[enemy->id()] = enemy;
    }

    // Direction 8 stays on the spot; -1 is a stay command.
    const std::int32_t plan[20] = {2, 2, 3, 4, -1, 6, 6, 7, 0, 1, 2, 8, 5, 4, -1, 2, 2, 0, 6, 3};
    std::ostringstream text;
    for (int turn = 0; turn < 20; ++turn) {
        const std::int32_t direction = plan[turn];
        const logic::command_t command =
            direction < 0 ? logic::stay_command(player, 4) : logic::move_command(player, direction);
        const act::act_list_t acts = logic::unit_turn(player, command, false, false);
        text << "turn " << turn + 1 << "\n";
        for (const auto& order : acts)
            if (order) text << "  " << Summary(*order) << "\n";
    }
    ExpectGolden("turn_run.txt", text.str());
}

}  // namespace
