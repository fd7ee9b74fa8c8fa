// What the camp's option screens cost: the record menu's archive list
// over 1,000 valet races and 200 valets (sorted by the readings of their
// names, with its first focus), with the allocations it makes; and the key
// configuration's reception node scanning the 255 keys (argument 1) or the
// 32 pad buttons (argument 2) of one frame in which nothing went down.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/allocation_count.h"
#include "bench/support/data_folder.h"
#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/facilities/opening.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/menus/key_config_menus.h"
#include "camp/menus/record_menu.h"
#include "camp/nodes/menu_stack.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "core/suicider.h"
#include "data/keys/key_config.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "tools/doc_json_reader.h"
#include "tools/record_recipe.h"
#include "vlib/fld_table.h"

namespace {

using namespace vessik;

// Times the archive list over a large set of records, and the key configuration's wait for a key
// while none is pressed. For the list, a fixture generates the race table and matching names,
// enters the valets in the save data and opens the barn; the benchmark makes a record menu under
// the command menu, then opens and removes the archive list over it in each pass. The key scan
// needs no such tables, so it sets up its own folder and barn and feeds one reception node the
// same input again and again.
constexpr int kRaces = 1000;
constexpr int kValets = 200;
constexpr std::int32_t kFirstUnit = 0x01000100;

// A program folder with 1,000 races of one unit each, the names and
// readings of units and races, and 200 of those units held as valets; the
// barn open over it with its command menu.
struct records_fixture_t {
    DataFolder folder;

    records_fixture_t() {
        std::string races;
        std::string names = R"({"0": {"41": "Back", "73": "Records", "74": "Races",
                                      "75": "Archive", "187": "unmet"}, "1": {)";
        std::string race_names = R"(, "9": {)";
        // Unit k gets race number k + 1, and both share one reading. As 7919 and 1000 have no
        // common factor, the readings are a reordering of 0 to 999 without repeats: k = 1 gives
        // R919 and k = 2 gives R838. The list therefore has real sorting to do and no ties among
        // the races.
        for (int k = 0; k < kRaces; ++k) {
            const std::int32_t unit = kFirstUnit + k;
            races += "record\nkey_lo 0x10020\nkey_hi " + std::to_string(unit) + "\nvalue " +
                     std::to_string(k + 1) + "\n";
            // Readings in another order than the table's.
            const std::string reading = "R" + std::to_string((k * 7919) % kRaces);
            const std::string separator = k == 0 ? "" : ", ";
            names += separator + "\"" + std::to_string(unit) + "\": [\"Valet " + std::to_string(k) +
                     "\", \"\", \"" + reading + "\"]";
            // Races are keyed by their number, the value written to btRaceNo above, and not by the
            // unit's id.
            race_names += separator + "\"" + std::to_string(k + 1) + "\": [\"Race " +
                          std::to_string(k) + "\", \"\", \"" + reading + "\"]";
        }
        std::vector<std::uint8_t> texts;
        std::string error;
        json_to_doc_options_t options;
        options.keep_utf8 = true;
        // The first brace closes section 1; the last two close section 9 and the whole object.
        if (json_to_doc(names + "}" + race_names + "}}", options, texts, error))
            folder.Write("btText", texts);
        if (const auto bytes = tools::WriteRecordRecipe("table btRaceNo\n" + races, error))
            folder.Write("btRaceNo", *bytes);
        data::text_table().unload();
        // Both tables are dropped before the barn opens, so that they are read again from the
        // files just written.
        fld_unload(info::raceno_table());
        for (int k = 0; k < kValets; ++k) {
            // Every fifth unit is held: the last one, k = 199, is unit 995, still inside the
            // 1,000. Levels go from 1 to 50 and start over, so k = 49 has level 50 and k = 50 has
            // level 1.
            data::valet_record_t& valet = data::dvalet_section()[kFirstUnit + k * 5];
            valet.level = valet.best_level = 1 + k % 50;
        }
        camp::open_barn(std::nullopt);
    }
    // The valets and tables are global, so they are cleared here once the camp that shows them is
    // gone.
    ~records_fixture_t() {
        camp::drop_camp_body();
        camp::current_system().reset();
        data::text_table().unload();
        fld_unload(info::raceno_table());
        data::clear_data_store_for_testing();
        info::unload_master_tables();
        core::reset_scene_core_for_testing();
    }
};

void BM_CampArchiveListOfAThousandRaces(benchmark::State& state) {
    records_fixture_t fixture;
    camp::system_t* system = camp::running_system();
    const std::shared_ptr<camp::menu_node_t> command = camp::newest_camp_menu();
    if (system == nullptr || !command) return state.SkipWithError("no barn");
    // Made once, outside the timing: only the archive list above it is opened anew in each pass.
    const auto records = pre_shared::make<camp::record_menu_t>(*system, command->path);
    if (!records || !records->menu) return state.SkipWithError("no record menu");
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        camp::make_itemlike_menu(
            *records, std::make_unique<camp::record_menu_t::plugin_t>(*system, /*archive=*/true));
        const std::shared_ptr<camp::menu_node_t> list = camp::newest_camp_menu();
        benchmark::DoNotOptimize(list->captions.data());
        // Without this, each pass would leave another list of the archive open.
        node_suicide(list.get());
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CampArchiveListOfAThousandRaces);

void BM_CampKeyReceptionScanOfAQuietFrame(benchmark::State& state) {
    DataFolder folder;
    data::reset_key_config_for_testing();
    camp::open_barn(std::nullopt);
    camp::system_t* system = camp::running_system();
    const std::shared_ptr<camp::menu_node_t> command = camp::newest_camp_menu();
    if (system == nullptr || !command) return state.SkipWithError("no barn");
    const auto device = static_cast<std::int32_t>(state.range(0));
    // Held for its path, under which the reception node is made.
    const auto list = pre_shared::make<camp::kc_targets_menu_t>(*system, command->path, device);
    const auto node =
        pre_shared::make<camp::kc_reception_node_t>(*system, list->path, device, /*action=*/2);
    if (!node || !node->menu) return state.SkipWithError("no reception");
    // Input is accepted but no key or button is set as down, so the node finds nothing to take and
    // goes on waiting. That lets one node serve all passes.
    inputter::state_t input;
    input.accept_input = true;
    for (auto _ : state) {
        node->input(input);
        benchmark::DoNotOptimize(node->menu.get());
    }
    camp::drop_camp_body();
    camp::current_system().reset();
    data::reset_key_config_for_testing();
    core::reset_scene_core_for_testing();
}
BENCHMARK(BM_CampKeyReceptionScanOfAQuietFrame)
    ->Arg(camp::kc_targets_menu_t::kKeyboard)
    ->Arg(camp::kc_targets_menu_t::kPad);

}  // namespace
