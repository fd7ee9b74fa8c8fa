// What the camp's lists cost: opening a shop's sales list, a page of ten
// ware rows with its first focus (the money preview and the ware's balloon
// entry), and rebuilding the shop's command menu; each with the
// allocations it makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/allocation_count.h"
#include "bench/support/data_folder.h"
#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/sell_menu.h"
#include "camp/nodes/menu_stack.h"
#include "core/scene_core.h"
#include "core/suicider.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "tools/doc_json_reader.h"
#include "tools/record_recipe.h"

namespace {

using namespace vessik;

// Times two menu operations in an open shop and counts their allocations. The fixture writes the
// text and unit tables to a program folder, fills a shop with wares looked up from them and opens
// the camp, which leaves the command menu as the newest menu. One benchmark opens a sales list on
// top of that menu and removes it again in every pass; the other rebuilds the command menu in
// place. The tables must be written before the wares are looked up, and the shop filled before the
// camp opens.
constexpr int kWares = 12;
constexpr std::int32_t kFirstWare = 0x02000100;

// A program folder with a money shop of twelve priced wares, and the shop
// open over it with its command menu.
struct shop_fixture_t {
    DataFolder folder;

    shop_fixture_t() {
        std::vector<std::uint8_t> texts;
        std::string error;
        json_to_doc_options_t options;
        options.keep_utf8 = true;
        if (json_to_doc(R"json({"0": {"41": "Close", "43": ["Buy", "Buy wares"],
                                "44": ["Sell", "Sell belongings"], "129": "Price",
                                "191": "%u/%u", "192": "%u/%u pages", "216": "Price"}})json",
                        options, texts, error))
            folder.Write("btText", texts);
        std::string units;
        // Ids run on from kFirstWare and prices from 3, so the twelfth ware (k = 11) costs 14.
        // Twelve wares are more than the ten rows of a page, so the page is full.
        for (int k = 0; k < kWares; ++k)
            units += "record\nid " + std::to_string(kFirstWare + k) +
                     "\nkind 6\nquantity 9\nflags68 1\nprice_word " + std::to_string(3 + k) + "\n";
        if (const auto bytes = tools::WriteRecordRecipe("table btUnit\n" + units, error))
            folder.Write("btUnit", *bytes);
        // Drops texts loaded earlier, so that the next read takes the btText written above.
        data::text_table().unload();
        auto shop = std::make_shared<camp::shop_t>(0);
        for (int k = 0; k < kWares; ++k) shop->wares.push_back(info::find_unitinf(kFirstWare + k));
        camp::open_camp(shop);
    }
    // The camp goes first, while the tables its menus were built from are still loaded.
    ~shop_fixture_t() {
        camp::drop_camp_body();
        camp::current_system().reset();
        data::text_table().unload();
        data::clear_data_store_for_testing();
        info::unload_master_tables();
        core::reset_scene_core_for_testing();
    }
};

void BM_CampSalesListPageWithFirstFocus(benchmark::State& state) {
    shop_fixture_t fixture;
    camp::system_t* system = camp::running_system();
    const std::shared_ptr<camp::menu_node_t> command = camp::newest_camp_menu();
    if (system == nullptr || !command) return state.SkipWithError("no shop");
    // Taken after the fixture is built, so the set-up's allocations are left out of the average.
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        camp::make_itemlike_menu(*command, std::make_unique<camp::sell_plugin_t>(*system, 0));
        // The list just made is now the newest menu, in place of the command menu.
        const std::shared_ptr<camp::menu_node_t> list = camp::newest_camp_menu();
        benchmark::DoNotOptimize(list->captions.data());
        // Takes the list away again, so each pass opens it over the command menu alone and lists
        // don't pile up.
        node_suicide(list.get());
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CampSalesListPageWithFirstFocus);

void BM_CampCommandMenuRebuild(benchmark::State& state) {
    shop_fixture_t fixture;
    const std::shared_ptr<camp::menu_node_t> command = camp::newest_camp_menu();
    if (!command) return state.SkipWithError("no shop");
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        // Works on the same node in each pass; the menu pointer is read afresh afterwards, as a
        // rebuild may replace it.
        command->rebuild();
        benchmark::DoNotOptimize(command->menu.get());
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CampCommandMenuRebuild);

}  // namespace
