// A golden run of the battle's turns as the battle driver plays them: a
// small battle on fixed seeds plays 50 turns of the player's moves and
// stays, each unit turn followed by the player's turn pass. The floor
// spawns enemies every few rounds, units carry timed conditions,
// regeneration, poison and a rot that turns regeneration into damage, an
// enemy dies of it (with its experience, DP and level orders), the party
// spends TP and the DP a companion lives on, and reservations count down.
// Each turn's act lists, summarised as text (order kinds, units, cells,
// amounts, log lines) with a line of the battle's state, are compared with
// battle/tests/golden/turn_run.txt. After an intended change of the turn
// logic, rewrite the file with
//   SOLVENK_UPDATE_GOLDEN=1 build/test/battle/battle_tests --gtest_filter='TurnGolden*'
// and say in the commit why it changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>

#include "battle/actions/reservations.h"
#include "battle/acts/act_action.h"
#include "battle/acts/act_orders.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/player_upkeep.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/unit_turn.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/tests/view_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/valet_order.h"
#include "battle/units/valet_unit.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/rules/game_mode.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"
#include "data/tests/data_test_support.h"
#include "tests/support/build_paths.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;

// Conditions: regeneration (its id is the regeneration cause), one that
// makes its unit live on DP, one that makes it wander off its steps, one
// that turns regeneration into damage, and poison.
constexpr std::int32_t kRegeneration = 0x24000001;
constexpr std::int32_t kDpBound = 0x24000100;
constexpr std::int32_t kWander = 0x24000226;
constexpr std::int32_t kRot = 0x24000301;
constexpr std::int32_t kPoison = 0x24000302;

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

// An eighth of a turn in radians: the angle between two directions.
constexpr float kEighthTurn = 0.785398163f;

// Units are named by their serial within the battle (u1 is the first unit
// made), so that the lines stay short.
std::string Unit(std::uint32_t id) {
    return "u" + std::to_string(id & 0xFFFFu);
}

std::string Summary(const act::order_t& order) {
    std::ostringstream line;
    if (const auto* move = dynamic_cast<const act::move_t*>(&order)) {
        line << "move " << Unit(move->unit) << " to " << move->to_x << "," << move->to_y
             << " facing " << move->facing << (move->lead ? " lead" : "") << " speed "
             << move->speed;
    } else if (const auto* still = dynamic_cast<const act::still_t*>(&order)) {
        line << "still " << Unit(still->unit) << " facing " << still->facing;
    } else if (const auto* end = dynamic_cast<const act::turnend_t*>(&order)) {
        line << "turnend " << end->flag << " " << end->reset_step_rhythm;
    } else if (const auto* text = dynamic_cast<const act::log_t*>(&order)) {
        line << "log " << (text->text.empty() ? "" : text->text.c_str());
    } else if (const auto* action = dynamic_cast<const act::action_t*>(&order)) {
        line << "action of " << action->suborders.size() << " sub-orders";
    } else if (const auto* hp = dynamic_cast<const act::change_hp_t*>(&order)) {
        line << "change_hp " << Unit(hp->target) << " by " << hp->hp.amount << " to "
             << hp->hp.hp_after;
    } else if (const auto* pop = dynamic_cast<const act::pop_hp_t*>(&order)) {
        line << "pop_hp " << Unit(pop->target) << " " << pop->hp.amount << " after " << pop->delay;
    } else if (const auto* tp = dynamic_cast<const act::change_tp_t*>(&order)) {
        line << "change_tp " << Unit(tp->target) << " to " << tp->tp;
    } else if (const auto* dp = dynamic_cast<const act::change_dp_t*>(&order)) {
        line << "change_dp to " << dp->dp;
    } else if (const auto* added = dynamic_cast<const act::add_unit_actor_t*>(&order)) {
        const auto unit = added->act::base_add_unit_actor_t::unit.lock();
        line << "add_unit_actor " << (unit ? Unit(unit->id()) : "gone") << " at " << added->cell_x
             << "," << added->cell_y;
    } else if (const auto* speak = dynamic_cast<const act::speak_t*>(&order)) {
        line << "speak " << Unit(speak->unit);
        if (speak->speech)
            for (const auto& entry : *speak->speech) line << " voice " << entry.kind;
    } else if (const auto* top = dynamic_cast<const act::toppable_t*>(&order)) {
        line << ShortTypeName(typeid(order).name());
        if (top->unit != 0) line << " " << Unit(top->unit);
        if (const auto* target = dynamic_cast<const act::has_target_t*>(&order))
            line << " on " << Unit(target->target);
    } else {
        line << ShortTypeName(typeid(order).name());
    }
    return line.str();
}

// The first direction, clockwise from `planned`, in which the player may
// step (as the driver's step request answers it); -1 when none is open.
std::int32_t OpenDirection(const battle::unit::unit_t& player, std::int32_t planned) {
    for (std::int32_t k = 0; k < 8; ++k) {
        const std::int32_t d = (planned + k) % 8;
        const std::int32_t open =
            logic::player_step_dir(player, d, static_cast<float>(d) * kEighthTurn);
        if (open >= 0) return open;
    }
    return -1;
}

void Record(std::ostringstream& text, const act::act_list_t& acts) {
    for (const auto& order : acts)
        if (order) text << "  " << Summary(*order) << "\n";
}

// The battle's state after a turn: the units' HP, the party's TP and DP,
// the round counter and the reservations with their delays.
std::string State(const battle::system_t& system) {
    std::ostringstream line;
    line << "  state round " << system.turn.second_counter << " tp " << battle::unit::player_tp()
         << " dp " << battle::unit::player_dp_stored() << " hp";
    for (const auto& [id, object] : system.units)
        if (const auto* unit = dynamic_cast<const battle::unit::unit_t*>(object.get()))
            line << " " << Unit(id) << ":" << static_cast<std::int32_t>(unit->hp());
    line << " reservations";
    for (const auto& [kind, record] : data::dung2_instance().reservations)
        if (record) line << " " << kind << ":" << record->third;
    return line.str();
}

// Compares `text` with the golden file `name`, or rewrites the file when
// SOLVENK_UPDATE_GOLDEN is set.
void ExpectGolden(const std::string& name, const std::string& text) {
    const std::filesystem::path path = solvenk::testing::source_path("battle/tests/golden") / name;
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
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\nexp 10\n"
            "record\nid 600\nkind 1\nsize 1\nbase_stat[0] 12\nexp 10\n");
        // Floor 1001 checks for a spawn every 4 rounds and keeps 1 to 3
        // enemies of race 600.
        WriteRecords(
            "table btFloor\n"
            "record\nid 0x80000000\nweight[0] 600\n"
            "record\nid 1001\nweight[0] 1\nspawn_interval 4\nspawn_min 1\nspawn_max 3\n");
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000001\nrecord\nid 0x24000100\nrecord\nid 0x24000226\n"
            "record\nid 0x24000301\nrecord\nid 0x24000302\n");
        // Regeneration heals 2 (party) or 3 (enemies) a round; rot turns it
        // into damage; poison takes 3 (party) or 2 (enemies).
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000001\nkind 22\namount[0] 2\namount[1] 3\n"
            "record\nid 0x24000100\nkind 134\n"
            "record\nid 0x24000226\nkind 26\n"
            "record\nid 0x24000301\nkind 124\n"
            "record\nid 0x24000302\nkind 22\namount[0] -3\namount[1] -2\n");
        // Experience at full rate; level 2 from 5 points, 3 from 40.
        WriteRecords("table btDifficulty\nrecord\nid 0\nmultiplier[3] 1\nreward_rate 1\n");
        WriteRecords(
            "table btLevel\nrecord\nexp 0\nrecord\nexp 0\nrecord\nexp 5\nrecord\nexp 40\n");
        info::unload_master_tables();
        info::reset_current_difficulty();
        std::map<std::uint32_t, std::string> config;
        // TP and the TP mark count up to 30.
        config[3] = config[4] = data_test::Int(30);
        config[6] = data_test::Int(99);
        for (std::uint32_t id : {21u, 22u, 23u, 24u}) config[id] = data_test::Double(0.5);
        config[25] = data_test::Double(1.0);
        // A wandering unit loses half its steps and strays on half the rest.
        config[32] = config[33] = data_test::Double(0.5);
        // A defeat brings 1 DP.
        for (std::uint32_t id : {48u, 49u, 50u}) config[id] = data_test::Int(1);
        // Half a DP drains at each player turn end; a room keeps up to 4
        // enemies.
        config[70] = data_test::Double(0.5);
        config[94] = data_test::Double(4.0);
        Config(config);
        Texts(R"({"2": {"3": "<unit> rises", "14": "<unit> suffers <num>",
                        "15": "<unit> rots <num>", "16": "<unit> recovers <num>",
                        "20": "<unit> gains <num>", "106": "<unit> dies",
                        "140": "<skill> awakens", "159": "<unit> regenerates <num>"},
                  "1": {"10": "Hero", "300": "Imp", "600": "Ghoul", "268435712": "Null",
                        "268435717": "Five", "268435722": "Ten"}})");
        data::dung2_instance().reservations.clear();
        data::dung2_instance().field4 = 0;
        data::result_section().result = -1;
    }
    void TearDown() override {
        data::dung2_instance().reservations.clear();
        data::dung2_instance().field4 = 0;
        data::result_section().result = -1;
        ViewTest::TearDown();
        // The difficulty read from this test's table goes with the battle.
        info::unload_master_tables();
        info::reset_current_difficulty();
    }

    // A unit given its HP and conditions (id, turns).
    static void Prepare(battle::unit::unit_t& unit, double hp,
                        std::initializer_list<std::pair<std::int32_t, std::int32_t>> conditions) {
        unit.set_hp_direct(hp, false);
        for (const auto& [id, turns] : conditions)
            ASSERT_TRUE(unit.add_passive(info::conditioninf_by_id(id), turns).exists) << id;
    }
};

TEST_F(TurnGoldenTest, FiftyTurnsOfASmallBattle) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    system.zako_reserved = true;
    data::dungeon_instance().change() = data::dungeon_t::seeded({11, 22, 33, 44});
    // The party's unit, wounded and poisoned for 4 rounds, wandering so that
    // its steps draw from the streams.
    const auto player = Player(system, 2, 3);
    Prepare(*player, 30.0, {{kWander, 99}, {kPoison, 4}});
    battle::unit::set_player_tp(11);
    battle::unit::set_player_dp(3.0f);
    // A companion that lives on DP and regenerates for 10 rounds.
    data::sections().dvalet.change()[kEnemyKind] = data::valet_record_t{};
    auto valet = std::make_shared<battle::unit::valet_unit_t>(
        Args(system, kEnemyKind, 2, 4, 0x0002), battle::unit::valet_extension_t{{1, false}, 10});
    system.units[valet->id()] = valet;
    battle::add_valet_to_order(battle::order_maps(system), valet);
    Prepare(*valet, 12.0, {{kRegeneration, 10}, {kDpBound, 99}});
    // An enemy that rots away and one poisoned for 5 rounds.
    const auto enemy = [&](int x, int y) {
        auto made = std::make_shared<battle::unit::enemy_unit_t>(
            Args(system, kEnemyKind, x, y, 0x0100), battle::unit::enemy_creation_t{}, system.ritem);
        system.units[made->id()] = made;
        return made;
    };
    Prepare(*enemy(6, 2), 14.0, {{kRegeneration, 99}, {kRot, 99}});
    Prepare(*enemy(7, 5), 20.0, {{kPoison, 5}});
    // Reservations made by the party: one that marks 3 turns, one that
    // releases objects after 5, one that holds the companion's cell for 8.
    logic::reservation_t<1>({0x40000001, 0, 3, 0}, player, nullptr).before_compute();
    logic::reservation_t<2>({0x40000002, 0, 5, 7}, player, nullptr).before_compute();
    logic::reservation_t<3>({0x40000003, 0, 8, 0}, valet, nullptr).before_compute();

    // Direction 8 stays on the spot; -1 is a stay command.
    const std::int32_t plan[50] = {2, 2, 3,  4, -1, 6, 6, 7, 0,  1, 2, 8, 5,  4, -1, 2, 2,
                                   0, 6, 3,  2, 4,  4, 6, 0, -1, 1, 2, 3, 8,  6, 6,  7, 0,
                                   0, 2, -1, 4, 5,  6, 2, 2, 1,  0, 7, 6, -1, 3, 4,  2};
    std::ostringstream text;
    for (int turn = 0; turn < 50; ++turn) {
        // The driver steps only where the player may go: like a player
        // who meets a wall or a unit, the run turns clockwise from the
        // planned direction to the first open one, and stays when none is.
        const std::int32_t direction =
            plan[turn] >= 0 && plan[turn] < 8 ? OpenDirection(*player, plan[turn]) : plan[turn];
        const logic::command_t command =
            direction < 0 ? logic::stay_command(player, 4) : logic::move_command(player, direction);
        text << "turn " << turn + 1 << "\n";
        // The driver stamps each turn's log and prepares a fresh skill use.
        battle::advance_log_sequence();
        logic::begin_fresh_action(system);
        Record(text, logic::unit_turn(player, command, false, false));
        // The driver's end of the move: the player's turn passes.
        text << " pass\n";
        Record(text, logic::pass_player_turn(system));
        text << State(system) << "\n";
    }
    ExpectGolden("turn_run.txt", text.str());
}

}  // namespace
