// The battle record and its restore: a battle saved with the game data and
// rebuilt after a load, the readers' defaults for damaged records, and the
// order in which the restore rebuilds the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "battle/system/battle_record.h"
#include "battle/system/battle_restore.h"
#include "battle/system/battle_services.h"
#include "battle/system/enemy_spawning.h"
#include "battle/system/floor_change.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_hold.h"
#include "battle/units/valet_order.h"
#include "battle/units/valet_unit.h"
#include "data/save/data_store.h"
#include "data/save/save_packer.h"
#include "data/save/script_vars.h"
#include "interface/commands/implement.h"
#include "tests/support/build_paths.h"
#include "tests/support/manual_clock.h"
#include "vlib/doc_reader.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;
using vessik::Interface::command_kind_t;

// Ids of the btUnit records that SetUp writes. The fixture makes its objects from them, and the
// handwritten records further down name them under "race".
constexpr std::int32_t kPlayer = 100;
constexpr std::int32_t kValetA = 300;
constexpr std::int32_t kValetB = 301;
constexpr std::int32_t kEnemy = 200;
constexpr std::int32_t kTrap = 400;
constexpr std::int32_t kItemObject = 500;
constexpr std::int32_t kHerb = 501;

// The saved record as the game data holds it after a load.
std::vector<std::uint8_t> HeldRecord() {
    // Has to be called before BTL_RestoreData, which takes the bytes out of the section.
    return data::sections().battle;
}

class BattleRecordTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 100\nbase_stat[0] 50\n"
            "record\nid 200\nkind 1\nbase_stat[0] 40\n"
            "record\nid 300\nbase_stat[0] 60\n"
            "record\nid 301\nbase_stat[0] 70\n"
            "record\nid 400\nkind 3\n"
            "record\nid 500\nkind 6\n"
            "record\nid 501\nkind 6\n");
        // The enemy's visibility is tracked, so that it can be hidden.
        WriteRecords("table btPassive\nrecord\nid 200\nkind 91\n");
        // Connects the game data to the running battle, so that data_save_writer can include its
        // record. TearDown disconnects it before the base class cleans up.
        data::set_running_battle(&battle::running_battle_service());
    }
    void TearDown() override {
        data::set_running_battle(nullptr);
        FloorContentsTest::TearDown();
    }

    // `count_or_owner` is used as the count here; the restored floor item is checked through
    // count(), which must give the same number.
    static data::item_t Herb(std::int32_t count) {
        data::item_t item;
        item.id = kHerb;
        item.master = info::find_unitinf(kHerb).bytes();
        item.count_or_owner = count;
        return item;
    }

    // A battle on a fixed room of 8 x 6 with the party, an enemy carrying a
    // herb and holding the second companion, a trap, a herb on the floor,
    // markers, the view queue and every floor-state record.
    battle::system_t& Fixture() {
        EXPECT_TRUE(battle::_BTL_Initialize(false, false));
        battle::system_t& system = *battle::current_system();
        const basic_string_t<char> name("room", 4);
        // Cells are numbered x + 12 * row in this room, so the player's cell {3, 3} is 3 + 12 * 3
        // = 39. The trails, target cells and player_cell below use that numbering.
        system.load_stratum_by_size(8, 6, name, 3, false);
        EXPECT_TRUE(system.floor_ready());
        // An object made and gone: the saved ids are not those a restore
        // gives out again.
        AddUnit(system, kEnemy, 2, 2);
        system.units.clear();

        player_ = AddPlayer(system, kPlayer, 3, 3, 2);
        data::sections().dvalet.change()[kValetA] = data::valet_record_t{};
        data::sections().dvalet.change()[kValetB] = data::valet_record_t{};
        // The order numbers 3 and 5 leave a gap, so a restore that numbered the companions afresh
        // in sequence would not match. The entry values come out as 300 - 290 = 10 and 301 - 290 =
        // 11.
        for (const auto& [record, x, number] : {std::tuple{kValetA, 4, 3u}, {kValetB, 6, 5u}}) {
            auto valet = std::make_shared<unit::valet_unit_t>(
                Args(system, record, x, 3, 0x0002),
                unit::valet_extension_t{{number, false}, record - 290});
            // A companion has to be entered twice, among the units and in the order maps; the
            // restore test checks both places.
            system.units[valet->id()] = valet;
            battle::add_valet_to_order(battle::order_maps(system), valet);
            valets_.push_back(valet);
        }
        enemy_ = std::make_shared<unit::enemy_unit_t>(
            Args(system, kEnemy, 7, 3, 0x0100), unit::enemy_creation_t{true, 4, {}}, system.ritem);
        enemy_->carry(Herb(1));
        // What is set on the controllers from here on is not checked field by field. The restore
        // test saves each controller to an array before and after the load and compares the bytes,
        // so a field the record lost would show there.
        battle::logic::ai_t& ai = battle::unit_ai_get(*enemy_);
        ai.hidden = true;
        ai.trail = {3 + 12 * 3, -1};
        ai.held_item =
            std::make_unique<battle::logic::held_item_t>(unit::npc_unit_t::roll_held_item(*enemy_));
        ai.condition_engine = std::make_unique<battle::engine64_t>(enemy_->seeds);
        ai.target_cells = {4};
        battle::unit_ai_get(*valets_[0]).anchor_cell = -1;
        battle::unit_ai_get(*valets_[1]).target_cells = {5 + 12 * 4};
        // The player gets a pc controller but no ai one. The restore test relies on this when it
        // checks that no controller is invented for a unit.
        battle::logic::pc_t& pc = battle::unit_pc_get(*player_);
        pc.exit_cell = 5 + 12 * 2;
        pc.trail = {2, 1};
        battle::logic::range_generator_for(battle::logic::kRandomRangeFirst, *player_);
        enemy_->set_hp_direct(17.0, false);
        system.units[enemy_->id()] = enemy_;
        // The enemy at x 7 holds the companion next to it at x 6. The link joins two objects whose
        // ids change on a restore, so it has to be bound again between the new ones, in both
        // directions.
        unit::unit_t::hold(*enemy_, *valets_[1]);

        const unit::object_args_t trap_args{&system,
                                            unit::next_object_id(system.serial_counter),
                                            info::find_unitinf(kTrap),
                                            nullptr,
                                            {5, 5}};
        // The arguments 9, true and 3 are the trap's `no`, `ext` and `rem`, each of which is
        // checked after the load.
        trap_ = std::make_shared<unit::ltrap_t>(trap_args, 9, true, 3);
        system.lowers.add(trap_);
        const unit::object_args_t item_args{&system,
                                            unit::next_object_id(system.serial_counter),
                                            info::find_unitinf(kItemObject),
                                            nullptr,
                                            {6, 6}};
        item_ = std::make_shared<unit::litem_t>(item_args, Herb(2));
        system.lowers.add(item_);

        // The enemy's and the trap's markers have settled: the set the save
        // keeps.
        system.ui().implement().settle_marker(enemy_->id());
        system.ui().implement().settle_marker(trap_->id());
        // The queue names units by id, as the markers above do. Since a restore hands out new ids,
        // both have to be translated, and the queue must also keep its order.
        system.hi = std::make_unique<std::deque<std::int32_t>>(std::deque<std::int32_t>{
            static_cast<std::int32_t>(enemy_->id()), static_cast<std::int32_t>(player_->id())});

        // Each record gets values of its own, while `anacoustic` is left empty, so the restore can
        // be checked for not creating a record that was not there.
        battle::floor_state_t& state = system.floor_state;
        state.entries = {{7, 0x10}, {9, 0x200}};
        state.alert =
            std::make_shared<battle::indicator_record_t>(battle::indicator_record_t{2, 1.5f, 3});
        state.loss = std::make_shared<battle::loss_record_t>(battle::loss_record_t{2});
        state.darkness =
            std::make_shared<battle::darkness_record_t>(battle::darkness_record_t{0.25f});
        state.stw = std::make_shared<battle::stw_record_t>(battle::stw_record_t{4, nullptr});
        state.first_value = 6;
        state.second_value = -2;
        state.words[2] = 0x12;
        system.lyki = {200, 310};
        // These counters also feed values that are not set here: after a restore the second
        // counter of 1 gives a timing of 1, and the 12 player turns give 12 turns checked.
        system.turn.first_counter = 5;
        system.turn.second_counter = 1;
        system.turn.gauge_counter = 33;
        system.miasma.player_turns = 12;
        system.miasma.uncounted_turns = 2;
        system.zako_reserved = true;
        system.player_cell = 3 + 12 * 3;
        system.floor_effect.word = 0x0302;
        // Moves two engines on from their seeded state. A restore that merely seeded them again
        // from the battle's seed would then fail the comparison of engine states.
        system.rlocate.next();
        system.reloc.next();
        // Marks a visited cell, so the layout's saved block holds more than the shape of the room.
        system.floor_holder().layout()->visit_cell({3, 3}, 1);
        return system;
    }

    // Saves the game data and loads it again; the battle record is then
    // held for the restore.
    static void SaveAndLoad() {
        // The battle is written while it runs and released before the load, so the restore has to
        // rebuild it from the bytes alone. A failed ASSERT here leaves just this helper; the
        // calling test goes on.
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(data::data_save_writer(bytes));
        battle::_BTL_Release();
        ASSERT_TRUE(data::data_save_reader(bytes.data(), bytes.data() + bytes.size()));
    }

    // Handles to the fixture's objects. Tests reset them before the battle is released, so that no
    // old unit outlives its system.
    std::shared_ptr<unit::player_unit_t> player_;
    std::vector<std::shared_ptr<unit::valet_unit_t>> valets_;
    std::shared_ptr<unit::enemy_unit_t> enemy_;
    std::shared_ptr<unit::ltrap_t> trap_;
    std::shared_ptr<unit::litem_t> item_;
};

// The engines' states in the order the record writes them.
std::vector<std::uint64_t> Engines(const battle::system_t& system) {
    std::vector<std::uint64_t> states = {system.reloc.value(), system.rlocate.value(),
                                         system.ritem.value(), system.rtrap.value(),
                                         system.rbomb.value()};
    // The engines of `racqs` follow the five single ones, so two equal vectors also mean an equal
    // number of `racqs`.
    for (const auto& engine : system.racqs) states.push_back(engine.value());
    return states;
}

// Keeps the order of `system.units`. The restore test depends on that when it expects the
// companion with order number 3 at index 0 and the one with 5 at index 1.
template <typename Kind>
std::vector<std::shared_ptr<Kind>> UnitsOf(const battle::system_t& system) {
    std::vector<std::shared_ptr<Kind>> found;
    for (const auto& [id, object] : system.units)
        if (auto unit = std::dynamic_pointer_cast<Kind>(object)) found.push_back(unit);
    return found;
}

// Compares with the golden file, or rewrites it with SOLVENK_UPDATE_GOLDEN=1.
void ExpectGolden(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = solvenk::testing::source_path("battle/tests/golden") / name;
    // The variable counts as set whatever its value, even 0 or empty. The file is then written and
    // the comparison skipped, so such a run says nothing about the bytes.
    if (std::getenv("SOLVENK_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A missing golden file fails the test instead of being created.
    ASSERT_TRUE(in) << path;
    const std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, expected) << "the battle record's bytes changed";
}

// A controller's saved array.
template <typename Controller>
std::vector<std::uint8_t> ControllerArray(const std::shared_ptr<Controller>& controller) {
    // A missing controller gives an empty array, so a controller lost in the restore shows up as
    // empty bytes against the saved ones.
    if (!controller) return {};
    data::packer_t array;
    controller->save(array);
    return array.finish();
}

TEST_F(BattleRecordTest, ABattleSurvivesASaveAndALoad) {
    // Standing at 0: the loaded engines are not stirred.
    solvenk::testing::ManualClock clock;
    battle::system_t& system = Fixture();
    // Whatever is compared later is copied out as plain values first, since neither the units nor
    // this system exist after SaveAndLoad.
    const std::vector<std::uint8_t> player_pc = ControllerArray(player_->controllers().pc);
    const std::vector<std::uint8_t> enemy_ai = ControllerArray(enemy_->controllers().ai);
    // Keyed by order number because the companions' ids are not the same after the restore.
    std::map<std::uint32_t, std::vector<std::uint8_t>> valet_ais;  // by order number
    for (const auto& valet : valets_)
        valet_ais[valet->order_key.number] = ControllerArray(valet->controllers().ai);
    const battle::seed_t seed = system.seed;
    const std::vector<std::uint64_t> engines = Engines(system);
    const std::vector<std::uint8_t> block = system.floor_holder().layout()->saved_block();
    const std::uint64_t player_seeds = player_->seeds.value();
    const std::uint32_t old_enemy = enemy_->id();
    player_.reset();
    valets_.clear();
    enemy_.reset();
    trap_.reset();
    item_.reset();
    pushed_.clear();

    SaveAndLoad();
    // Copied before the restore empties the section; the golden comparison at the end uses these
    // bytes.
    const std::vector<std::uint8_t> record = HeldRecord();
    ASSERT_TRUE(battle::BTL_HasRestore());
    ASSERT_TRUE(battle::BTL_RestoreData());
    EXPECT_FALSE(battle::BTL_HasRestore());
    battle::system_t& restored = *battle::current_system();

    EXPECT_EQ(restored.seed, seed);
    EXPECT_EQ(Engines(restored), engines);
    EXPECT_EQ(restored.turn.first_counter, 5u);
    EXPECT_EQ(restored.turn.timing, 1) << "the second counter is 1";
    EXPECT_EQ(restored.turn.gauge_counter, 33);
    EXPECT_EQ(restored.miasma.player_turns, 12u);
    EXPECT_EQ(restored.miasma.uncounted_turns, 2u);
    EXPECT_EQ(restored.miasma.turns_checked, 12u);
    EXPECT_TRUE(restored.zako_reserved);
    EXPECT_EQ(restored.player_cell, 3 + 12 * 3);
    EXPECT_EQ(restored.floor_effect.word, 0x0302u);
    // The variable holds 1 although the floor state's first value is 6, so it tells that a value
    // is set and not which one.
    EXPECT_EQ(data::ivalue_at(25), 1) << "the floor state's first value is set";

    const battle::floor_state_t& state = restored.floor_state;
    EXPECT_EQ(state.entries,
              (std::vector<std::pair<std::int32_t, std::uint32_t>>{{7, 0x10}, {9, 0x200}}));
    // 0x10 | 0x200 = 0x210. The mask leaves other bits of the combined word out of the check.
    EXPECT_EQ(state.words[0] & 0x210u, 0x210u) << "the entries' flags join the combined word";
    ASSERT_TRUE(state.alert && state.loss && state.darkness && state.stw);
    EXPECT_EQ(state.alert->level, 2);
    EXPECT_EQ(state.alert->factor, 1.5f);
    EXPECT_EQ(state.alert->extra, 3);
    EXPECT_FALSE(state.anacoustic);
    EXPECT_EQ(state.loss->level, 2);
    EXPECT_EQ(state.darkness->darkness, 0.25f);
    EXPECT_EQ(state.stw->level, 4);
    EXPECT_EQ(state.first_value, 6);
    EXPECT_EQ(state.second_value, -2);
    EXPECT_EQ(state.words[2], 0x12u);
    EXPECT_EQ(restored.lyki, (std::set<std::int32_t>{200, 310}));
    ASSERT_TRUE(restored.stratum_source);
    EXPECT_EQ(restored.stratum_source->type, 2);
    EXPECT_EQ(restored.stratum_source->x, 8);
    EXPECT_EQ(restored.stratum_source->ver, 3);
    EXPECT_EQ(restored.floor_holder().layout()->saved_block(), block) << "cells and marks";

    const auto players = UnitsOf<unit::player_unit_t>(restored);
    const auto valets = UnitsOf<unit::valet_unit_t>(restored);
    const auto enemies = UnitsOf<unit::enemy_unit_t>(restored);
    ASSERT_EQ(players.size(), 1u);
    ASSERT_EQ(valets.size(), 2u);
    ASSERT_EQ(enemies.size(), 1u);
    // One player, two companions and one enemy; the trap and the item are counted among the lowers
    // instead.
    EXPECT_EQ(restored.units.size(), 4u);
    EXPECT_EQ(restored.active_player_cache.lock(), players[0]);
    EXPECT_EQ(players[0]->area().x0, 3);
    EXPECT_EQ(players[0]->direction(), 2);
    EXPECT_EQ(players[0]->seeds.value(), player_seeds);
    EXPECT_EQ(valets[0]->order_key, (battle::listener_key_t{3, false}));
    EXPECT_EQ(valets[1]->order_key, (battle::listener_key_t{5, false}));
    EXPECT_EQ(valets[1]->entry_value(), 11);
    EXPECT_EQ(restored.listeners.entries.size(), 2u);
    const auto& enemy = enemies[0];
    EXPECT_NE(enemy->id(), old_enemy) << "a new id";
    EXPECT_EQ(enemy->hp(), 17.0);
    EXPECT_EQ(enemy->level(), 4);
    ASSERT_EQ(enemy->status().carried.size(), 1u);
    EXPECT_EQ(enemy->status().carried[0].id, kHerb);
    EXPECT_TRUE(enemy->controller_flag()) << "still hidden";
    EXPECT_EQ(ControllerArray(players[0]->controllers().pc), player_pc);
    EXPECT_EQ(ControllerArray(enemy->controllers().ai), enemy_ai);
    for (const auto& valet : valets)
        EXPECT_EQ(ControllerArray(valet->controllers().ai), valet_ais[valet->order_key.number]);
    EXPECT_FALSE(players[0]->controllers().ai) << "no controller the unit did not have";
    EXPECT_EQ(enemy->hug_target(), valets[1]) << "the hold binds the new units";
    EXPECT_EQ(valets[1]->hugged_by(), enemy);

    ASSERT_EQ(restored.lowers.size(), 2u);
    std::shared_ptr<unit::ltrap_t> trap;
    std::shared_ptr<unit::litem_t> item;
    for (const auto& [cell, object] : restored.lowers.entries()) {
        if (auto t = std::dynamic_pointer_cast<unit::ltrap_t>(object)) trap = t;
        if (auto i = std::dynamic_pointer_cast<unit::litem_t>(object)) item = i;
    }
    ASSERT_TRUE(trap && item);
    EXPECT_EQ(trap->no, 9);
    EXPECT_TRUE(trap->ext);
    EXPECT_EQ(trap->rem, 3);
    EXPECT_EQ(trap->cell(), (unit::cell_t{5, 5}));
    EXPECT_EQ(item->item.id, kHerb);
    EXPECT_EQ(item->item.count(), 2);

    ASSERT_TRUE(restored.marked_units);
    // One marked id belongs to a unit and the other to a trap, so the translation from old to new
    // ids has to cover both the units and the lowers. The screen's own set of markers must agree
    // with the battle's.
    EXPECT_EQ(*restored.marked_units, (std::set<std::uint32_t>{enemy->id(), trap->id()}));
    EXPECT_EQ(restored.ui().implement().marked().ids(), *restored.marked_units);
    ASSERT_TRUE(restored.hi);
    EXPECT_EQ(*restored.hi,
              (std::deque<std::int32_t>{static_cast<std::int32_t>(enemy->id()),
                                        static_cast<std::int32_t>(players[0]->id())}));
    for (const auto& pushed : pushed_)
        EXPECT_NE(pushed.kind, command_kind_t::mp_gain_mark) << "no MP gain on a restore";
    // These are the bytes as written by the save, so this pins the format itself. Changing a saved
    // value in Fixture changes them too, and the golden file then has to be rewritten.
    ExpectGolden("battle_record.bin", record);
}

// A record written by hand: a floor layout of 8 x 6 and what `fill` adds.
std::vector<std::uint8_t> Record(const std::function<void(data::packer_t&)>& fill) {
    data::packer_t root(data::packer_t::root_t::map);
    {
        // The block ends the nested packer's life before `fill` adds further keys to the root. In
        // a map each key string is followed directly by its value.
        root.put_string("stratum");
        data::packer_t stratum(root, data::packer_t::root_t::map);
        stratum.put_string("type");
        stratum.put_int32(2);
        stratum.put_string("x");
        stratum.put_int32(8);
        stratum.put_string("z");
        stratum.put_int32(6);
    }
    fill(root);
    return root.finish();
}

// `old_id` is the id the object had in the saved battle, the one that markers and queues in the
// same record refer to. `race` is a btUnit id and may be one that has no record.
void PutUnit(data::packer_t& units, std::int32_t old_id, std::int32_t race, std::uint32_t type,
             bool with_seeds = true) {
    data::packer_t record(units, data::packer_t::root_t::map);
    record.put_string("unit");
    record.put_int32(old_id);
    record.put_string("race");
    record.put_int32(race);
    record.put_string("type");
    record.put_uint32(type);
    if (with_seeds) record.put_key_uint64("seeds", 0x1234);
}

void PutIds(data::packer_t& root, const char* key, std::initializer_list<std::int32_t> ids) {
    root.put_string(key);
    data::packer_t array(root);
    for (const std::int32_t id : ids) array.put_int32(id);
}

// Unlike the plain arrays of PutIds, the marker list is packed as a document of its own and then
// stored in the root as one binary value.
void PutMarker(data::packer_t& root, std::initializer_list<std::int32_t> ids) {
    data::packer_t marker(data::packer_t::root_t::array);
    for (const std::int32_t id : ids) marker.put_int32(id);
    root.put_string("marker");
    root.put_binary(marker.finish());
}

TEST_F(BattleRecordTest, ARestoredBattleDrawsTheEnemyKindsOfTheSavedOne) {
    // A floor of four enemy kinds: the lottery of three or more is shuffled.
    WriteRecords(
        "table btFloor\n"
        "record\nid 0x80000000\nweight[0] 600\nweight[1] 601\nweight[2] 602\nweight[3] 603\n"
        "record\nid 1001\nweight[0] 1\nweight[1] 2\nweight[2] 3\nweight[3] 4\n");
    data::set_ivalue(battle::kFloorSerialVar, 1001);
    battle::system_t& system = Fixture();
    // The fixture loads a bare room, so the floor's record is put in by hand, before the race
    // distributer is first asked for.
    system.floor_desc.record = info::floorinf_by_id(1001);
    battle::race_distributer_t& races = battle::race_distributer(system);
    ASSERT_EQ(races.entries.size(), 4u);
    // Five draws move the lottery on from its start, so a restore that began it anew would not
    // give the draws expected below.
    for (int k = 0; k < 5; ++k) races.pick(0);  // spawns before the save

    std::vector<std::uint8_t> bytes;
    // SaveAndLoad is not used here, because the old battle has to live on after the save: its next
    // 20 draws are the ones the restored battle must repeat.
    ASSERT_TRUE(data::data_save_writer(bytes));
    std::vector<std::int32_t> unsaved;
    for (int k = 0; k < 20; ++k) unsaved.push_back(races.pick(0));
    player_.reset();
    valets_.clear();
    enemy_.reset();
    trap_.reset();
    item_.reset();
    battle::_BTL_Release();
    ASSERT_TRUE(data::data_save_reader(bytes.data(), bytes.data() + bytes.size()));
    ASSERT_TRUE(battle::BTL_RestoreData());

    battle::race_distributer_t& restored = battle::race_distributer(*battle::current_system());
    std::vector<std::int32_t> drawn;
    for (int k = 0; k < 20; ++k) drawn.push_back(restored.pick(0));
    // Equal draws need both the same shuffled lottery and the same engine state, so this covers
    // the two together.
    EXPECT_EQ(drawn, unsaved);
}

TEST_F(BattleRecordTest, DamagedRecordsReadAsTheirDefaults) {
    // The seed rows compare a restored battle's seed with this one, which relies on make_seed
    // giving the same value again during the test.
    const battle::seed_t fresh_seed = battle::make_seed();
    // Each row adds its damage to a record that holds just a floor layout, so whatever `fill` does
    // not write is absent and has to read as its default.
    const struct {
        const char* name;
        std::function<void(data::packer_t&)> fill;
        std::function<void(const battle::system_t&)> expect;
    } cases[] = {
        {"no turn: counters 1 and 1, flags set, no counts", [](data::packer_t&) {},
         [](const battle::system_t& s) {
             EXPECT_EQ(s.turn.first_counter, 1u);
             EXPECT_EQ(s.turn.second_counter, 1u);
             EXPECT_TRUE(s.turn.first_flag && s.turn.second_flag);
             EXPECT_EQ(s.miasma.player_turns, 0u);
             EXPECT_EQ(s.miasma.uncounted_turns, 0u);
             EXPECT_EQ(s.player_cell, -1);
         }},
        {"a bool as the eighth general value, a mutant flag of 5",
         [](data::packer_t& root) {
             // The values count by position. The fourth is the mutant flag, where 5 is brought
             // down to 1; the eighth is the floor state's first value, where a bool true reads as
             // 1.
             root.put_string("general");
             data::packer_t general(root);
             for (int k = 0; k < 3; ++k) general.put_int32(0);
             general.put_int32(5);
             for (int k = 4; k < 7; ++k) general.put_int32(0);
             general.put_bool(true);
         },
         [](const battle::system_t& s) {
             EXPECT_EQ(s.floor_state.first_value, 1);
             EXPECT_EQ(s.mutant_reserved, 1);
         }},
        {"seeds of 15 bytes are ignored",
         [](data::packer_t& root) {
             // This row and the next lie one byte either side of 16. Bytes of the wrong length are
             // dropped as a whole, not padded or cut, and the battle keeps a fresh seed.
             root.put_string("seeds");
             root.put_binary(std::vector<std::uint8_t>(15, 0xAB));
         },
         [fresh_seed](const battle::system_t& s) { EXPECT_EQ(s.seed, fresh_seed); }},
        {"seeds of 17 bytes are ignored",
         [](data::packer_t& root) {
             root.put_string("seeds");
             root.put_binary(std::vector<std::uint8_t>(17, 0xAB));
         },
         [fresh_seed](const battle::system_t& s) { EXPECT_EQ(s.seed, fresh_seed); }},
        {"gacnd of 3 keys and 2 flags gives 2 entries",
         [](data::packer_t& root) {
             // The value is an array of two arrays, keys and flags, paired by position. The
             // shorter one sets the count, so key 3, which has no flag, is dropped.
             root.put_string("gacnd");
             data::packer_t both(root);
             {
                 data::packer_t keys(both);
                 for (std::int32_t key : {1, 2, 3}) keys.put_int32(key);
             }
             data::packer_t flags(both);
             flags.put_uint32(0x10);
             flags.put_uint32(0x20);
         },
         [](const battle::system_t& s) {
             EXPECT_EQ(s.floor_state.entries,
                       (std::vector<std::pair<std::int32_t, std::uint32_t>>{{1, 0x10}, {2, 0x20}}));
         }},
        {"an unknown race is skipped and references to it are gone",
         [](data::packer_t& root) {
             // Race 999 has no btUnit record, so its unit is not made. The two lists treat the
             // dead id differently: the marker set drops it, while the queue keeps its place with
             // a 0, giving {0, new id}.
             PutMarker(root, {0x20000050, 0x20000051});
             PutIds(root, "hi", {0x20000050, 0x20000051});
             root.put_string("units");
             data::packer_t units(root);
             PutUnit(units, 0x20000050, 999, 0);
             PutUnit(units, 0x20000051, kEnemy, 0);
             units.put_int32(7);  // not an object
         },
         [](const battle::system_t& s) {
             ASSERT_EQ(s.units.size(), 1u);
             const std::uint32_t id = s.units.begin()->first;
             EXPECT_EQ(*s.marked_units, (std::set<std::uint32_t>{id}));
             EXPECT_EQ(*s.hi, (std::deque<std::int32_t>{0, static_cast<std::int32_t>(id)}));
         }},
        {"two units of one old id: the later takes the references",
         [](data::packer_t& root) {
             // Both units are made, but the second replaces the first in the table of old ids, so
             // the single marker lands on it. It is the one with the higher new id, hence rbegin
             // in the check.
             PutMarker(root, {0x20000050});
             root.put_string("units");
             data::packer_t units(root);
             PutUnit(units, 0x20000050, kEnemy, 0);
             PutUnit(units, 0x20000050, kEnemy, 0x0100);
         },
         [](const battle::system_t& s) {
             ASSERT_EQ(s.units.size(), 2u);
             EXPECT_EQ(*s.marked_units, (std::set<std::uint32_t>{s.units.rbegin()->first}));
         }},
        {"an empty pc array leaves its slot empty; an ai array of a version makes one",
         [](data::packer_t& root) {
             // The record has no "unit" key, so the unit is made without an old id. The ai array
             // holds a lone 1: that is enough to create the controller, and what follows in the
             // array falls back on defaults, such as the remembered turn checked below.
             root.put_string("units");
             data::packer_t units(root);
             data::packer_t record(units, data::packer_t::root_t::map);
             record.put_string("race");
             record.put_int32(kEnemy);
             record.put_string("pc");
             { data::packer_t pc(record); }
             record.put_string("ai");
             data::packer_t ai(record);
             ai.put_int32(1);
         },
         [](const battle::system_t& s) {
             ASSERT_EQ(s.units.size(), 1u);
             const auto* enemy =
                 dynamic_cast<const unit::enemy_unit_t*>(s.units.begin()->second.get());
             ASSERT_NE(enemy, nullptr);
             EXPECT_FALSE(enemy->controllers().pc);
             ASSERT_TRUE(enemy->controllers().ai);
             EXPECT_EQ(enemy->controllers().ai->remembered_turn, 0xFFFFFFFEu);
         }},
        {"a unit without seeds, a trap without rem",
         [](data::packer_t& root) {
             root.put_string("units");
             {
                 // The inner block ends the units array before the "lowers" key is written to the
                 // root.
                 data::packer_t units(root);
                 PutUnit(units, 0x20000050, kEnemy, 0, /*with_seeds=*/false);
             }
             root.put_string("lowers");
             data::packer_t lowers(root);
             data::packer_t trap(lowers, data::packer_t::root_t::map);
             trap.put_string("race");
             trap.put_int32(kTrap);
         },
         [](const battle::system_t& s) {
             ASSERT_EQ(s.units.size(), 1u);
             const auto* enemy =
                 dynamic_cast<const unit::enemy_unit_t*>(s.units.begin()->second.get());
             ASSERT_NE(enemy, nullptr);
             // Without saved seeds the unit's engine still starts from a definite state, this
             // constant, and not from a random one.
             EXPECT_EQ(enemy->seeds.value(), 0x0139408D00000000ull);
             ASSERT_EQ(s.lowers.size(), 1u);
             const auto* trap =
                 dynamic_cast<const unit::ltrap_t*>(s.lowers.entries()[0].second.get());
             ASSERT_NE(trap, nullptr);
             // A missing `rem` means a trap without a turn limit, not one with 0 turns left.
             EXPECT_EQ(trap->rem, unit::kUnlimitedTurns);
             EXPECT_FALSE(trap->ext);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the bytes straight into the section, so the battle's own reader is tested without
        // the game data's loader in between.
        data::sections().battle = Record(c.fill);
        ASSERT_TRUE(battle::BTL_RestoreData());
        // An ASSERT that fails inside `expect` leaves only the lambda, so the release below still
        // runs and the next row starts without a battle.
        c.expect(*battle::current_system());
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// The floor layout is the one part a record cannot do without. The rows fail at successive stages:
// no bytes, unreadable bytes, a root that is not a map, and a proper map with a "turn" but no
// "stratum".
TEST_F(BattleRecordTest, RecordsWithoutAFloorAreRefusedAndTheBattleReleased) {
    const std::vector<std::uint8_t> array_root = [] {
        data::packer_t root(data::packer_t::root_t::array);
        root.put_int32(1);
        return root.finish();
    }();
    const std::vector<std::uint8_t> no_stratum = [] {
        data::packer_t root(data::packer_t::root_t::map);
        PutIds(root, "turn", {4, 4});
        return root.finish();
    }();
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"nothing held", {}},
        {"not a document", {0xFF, 0x01, 0x02}},
        {"an array root", array_root},
        {"no stratum", no_stratum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::sections().battle = c.bytes;
        EXPECT_FALSE(battle::BTL_RestoreData());
        // The bytes are gone after a refusal too, so a bad record is not tried a second time, and
        // the battle begun for it is released again.
        EXPECT_FALSE(battle::BTL_HasRestore()) << "the bytes are taken whatever the answer";
        EXPECT_EQ(battle::current_system(), nullptr);
    }
    // An absent radar keeps the regenerated map and the restore goes on.
    data::sections().battle = Record([](data::packer_t&) {});
    EXPECT_TRUE(battle::BTL_RestoreData());
    EXPECT_TRUE(battle::current_system()->floor_ready());
}

TEST_F(BattleRecordTest, TheRestoreRebuildsTheScreenInItsOrder) {
    Fixture();
    player_.reset();
    valets_.clear();
    enemy_.reset();
    trap_.reset();
    item_.reset();
    SaveAndLoad();
    // Drops the commands pushed while the fixture was built, so the indexes and steps below belong
    // to the restore alone.
    pushed_.clear();
    ASSERT_TRUE(battle::BTL_RestoreData());
    const battle::system_t& restored = *battle::current_system();
    // Ids in the order of the units map, which is the order they were restored in: index 0 is the
    // player, 1 and 2 the companions, 3 the enemy.
    std::vector<std::uint32_t> ids;
    for (const auto& [id, object] : restored.units) ids.push_back(id);
    ASSERT_EQ(ids.size(), 4u);  // player, two companions, the enemy
    // The trap comes first among the lowers and the item second, as the fixture added them.
    const std::uint32_t trap = restored.lowers.entries()[0].second->id();
    const std::uint32_t item = restored.lowers.entries()[1].second->id();

    struct step_t {
        command_kind_t kind;
        std::uint32_t actor;
        bool operator==(const step_t&) const = default;
    };
    std::vector<step_t> steps;
    // Holds the first command of each kind, since emplace does not replace an existing entry. The
    // pointers lead into `pushed_`, which must not change while they are used.
    std::map<command_kind_t, const battle_test::pushed_t*> first;
    // Where each actor's add_actor stands in `pushed_`. The `after` fields checked below are
    // indexes of the same sort.
    std::map<std::uint32_t, int> actor_index;
    for (std::size_t k = 0; k < pushed_.size(); ++k) {
        const auto& p = pushed_[k];
        switch (p.kind) {
            case command_kind_t::add_actor:
                actor_index[p.actor] = static_cast<int>(k);
                // Falls through so that adding an actor is also recorded as a step.
                [[fallthrough]];
            case command_kind_t::hide_actors:
            case command_kind_t::tracked_actor:
            case command_kind_t::begin_hug:
            case command_kind_t::stw:
            case command_kind_t::unit_display:
            case command_kind_t::reveal_flags:
            case command_kind_t::loss:
            case command_kind_t::darkness:
            // Listed although the expected steps hold none: a marker command pushed during the
            // restore makes the comparison fail.
            case command_kind_t::marker:
                steps.push_back({p.kind, p.actor});
                first.emplace(p.kind, &p);
                break;
            // Other kinds are passed over, so the test fixes the relative order of the listed
            // kinds and not the full stream of commands.
            default:
                break;
        }
    }
    // An actor is added before anything refers to it. The enemy is hidden right after its own add,
    // the hug waits until both its units exist, the lowers follow the units, and the commands for
    // the floor's state come last. Those with actor 0 belong to no single unit.
    const std::vector<step_t> expected = {
        {command_kind_t::add_actor, ids[0]},
        {command_kind_t::tracked_actor, ids[0]},
        {command_kind_t::add_actor, ids[1]},
        {command_kind_t::add_actor, ids[2]},
        {command_kind_t::add_actor, ids[3]},
        {command_kind_t::hide_actors, ids[3]},
        {command_kind_t::begin_hug, ids[2]},
        {command_kind_t::add_actor, trap},
        {command_kind_t::add_actor, item},
        {command_kind_t::stw, 0},
        {command_kind_t::unit_display, ids[0]},
        {command_kind_t::reveal_flags, 0},
        {command_kind_t::loss, 0},
        {command_kind_t::darkness, 0},
    };
    EXPECT_EQ(steps, expected);

    const auto* hide = first.at(command_kind_t::hide_actors);
    EXPECT_EQ(hide->after, actor_index[ids[3]]) << "on the enemy's chain";
    EXPECT_EQ(hide->ints, (std::vector<std::int32_t>{1, 0, 0, 0, 1}));
    EXPECT_EQ(hide->seconds, 0.0) << "an ordinary enemy hides at once";
    EXPECT_EQ(first.at(command_kind_t::tracked_actor)->after, actor_index[ids[0]]);
    const auto* hug = first.at(command_kind_t::begin_hug);
    // The command's actor is the held companion, ids[2]; the holder, ids[3], travels in the
    // integers.
    EXPECT_EQ(hug->ints, (std::vector<std::int32_t>{static_cast<std::int32_t>(ids[3])}));
    EXPECT_TRUE(hug->flag) << "the restored hug is in its hold at once";
    EXPECT_EQ(hug->after, actor_index[ids[2]]) << "after the held companion's chain";
    // The hug waits for two chains: the companion's, which ends with its add, and the enemy's,
    // which ends with the hide and not with its add.
    EXPECT_EQ(&pushed_[static_cast<std::size_t>(hug->after_also)], hide)
        << "and after the holder's chain";
    EXPECT_EQ(first.at(command_kind_t::unit_display)->container, "a");
    // The 0.25 the fixture put in the darkness record, carried through the save.
    EXPECT_EQ(first.at(command_kind_t::darkness)->reals, (std::vector<double>{0.25}));
}

}  // namespace
