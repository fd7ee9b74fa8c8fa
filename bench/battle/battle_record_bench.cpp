// The battle record: writing a battle of 100 enemies and 300 floor objects
// (traps and items) on a room of 60 x 60 into its tagged record, and
// restoring a battle from those bytes (a new battle made, the floor rebuilt
// from its size, every object made anew and the screen rebuilt).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/system/battle_record.h"
#include "battle/system/battle_restore.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "bench/support/data_folder.h"
#include "core/scene_core.h"
#include "data/save/data_store.h"
#include "data/save/save_packer.h"
#include "tools/record_recipe.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;

// Fills one battle with made-up enemies, traps and items, then times either packing it into bytes
// or bringing it back from them. The fixture puts a small unit table into a data folder, Filled()
// builds the battle from it, and Write() packs the battle into a map record. The battle, the data
// store and the scene core are process-wide, so the fixture must exist before Filled() runs, and
// its destructor clears all three. The restore run hands its bytes over through the battle section
// of the data store.
constexpr std::int32_t kEdge = 60;
constexpr int kEnemies = 100;
constexpr int kObjects = 300;

struct record_fixture_t {
    DataFolder folder;
    record_fixture_t() {
        // Each id serves one group below: 200 the enemies, 400 the traps, 500 the floor objects of
        // the items and 501 the item data they carry.
        const std::string units =
            "table btUnit\nrecord\nid 200\nkind 1\nbase_stat[0] 40\n"
            "record\nid 400\nkind 3\nrecord\nid 500\nkind 6\nrecord\nid 501\nkind 6\n";
        std::string error;
        if (const auto bytes = tools::WriteRecordRecipe(units, error))
            folder.Write("btUnit", *bytes);
    }
    // The battle goes first, while the data store, the scene core and the folder are still there;
    // the folder is a member and is destroyed only after this body.
    ~record_fixture_t() {
        battle::_BTL_Release();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }
    // A battle with its enemies and floor objects; null without a floor.
    static battle::system_t* Filled() {
        // Drops a battle that is still current, so each call starts from a new one.
        battle::_BTL_Release();
        battle::_BTL_Initialize(false, false);
        battle::system_t* system = battle::current_system();
        if (system == nullptr) return nullptr;
        // No stage files: the layout stays without its stage.
        system->load_stratum_by_size(kEdge, kEdge, basic_string_t<char>("room", 4), 0, false);
        if (!system->floor_ready()) return nullptr;
        for (int k = 0; k < kEnemies; ++k) {
            // The enemies fill two rows of 50 (x 2 to 51, y 2 and 3), clear of the objects, which
            // start at y 10: k = 73 stands at (25, 3).
            auto args = unit::unit_t::args_new(system, system->serial_counter,
                                               info::find_unitinf(200), {2 + k % 50, 2 + k / 50}, 4,
                                               system->seed, unit::kOrdinaryEnemyFlag);
            auto enemy = std::make_shared<unit::enemy_unit_t>(
                args, unit::enemy_creation_t{true, 1 + k % 9, {}}, system->ritem);
            system->units[enemy->id()] = enemy;
        }
        for (int k = 0; k < kObjects; ++k) {
            // Even numbers become traps and odd ones items, 150 of each; k = 299 is an item at
            // (26, 15).
            const bool trap = k % 2 == 0;
            const unit::object_args_t args{system,
                                           unit::next_object_id(system->serial_counter),
                                           info::find_unitinf(trap ? 400 : 500),
                                           nullptr,
                                           {2 + k % 55, 10 + k / 55}};
            if (trap) {
                system->lowers.add(std::make_shared<unit::ltrap_t>(args, k, k % 4 == 0, k));
            } else {
                vessik::data::item_t item;
                item.id = 501;
                item.master = info::find_unitinf(501).bytes();
                item.count_or_owner = 1 + k % 3;
                system->lowers.add(std::make_shared<unit::litem_t>(args, item));
            }
        }
        return system;
    }
    static std::vector<std::uint8_t> Write(battle::system_t& system) {
        vessik::data::packer_t root(vessik::data::packer_t::root_t::map);
        battle::write_record(system, root);
        return root.finish();
    }
};

void BM_WriteBattleRecord(benchmark::State& state) {
    record_fixture_t fixture;
    battle::system_t* system = record_fixture_t::Filled();
    if (system == nullptr) return state.SkipWithError("no floor");
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = record_fixture_t::Write(*system);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteBattleRecord)->Unit(benchmark::kMicrosecond);

void BM_RestoreBattleRecord(benchmark::State& state) {
    record_fixture_t fixture;
    battle::system_t* system = record_fixture_t::Filled();
    if (system == nullptr) return state.SkipWithError("no floor");
    const std::vector<std::uint8_t> bytes = record_fixture_t::Write(*system);
    std::size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Releasing the old battle and setting the bytes again stay outside the timing, so each
        // restore starts with no battle and the same record. The pointer from Filled() must not be
        // used from here on; the restored battle is fetched anew.
        battle::_BTL_Release();
        vessik::data::sections().battle = bytes;
        state.ResumeTiming();
        if (!battle::BTL_RestoreData()) return state.SkipWithError("not restored");
        const battle::system_t* restored = battle::current_system();
        // 100 enemies and 300 floor objects were put in, so a full restore counts 400.
        objects = restored->units.size() + restored->lowers.size();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_RestoreBattleRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
