// What the camp's viewers cost as the player moves the cursor: one cursor
// move over an item row (its balloon entry, the status panel's preview and
// the balloon's rebuild two frames later), one valet page (three stat
// computations and the skill list) and the passive paragraph of an item
// with 30 passive records; each with the allocations it makes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/allocation_count.h"
#include "bench/support/data_folder.h"
#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/passive_texts.h"
#include "camp/viewers/status_viewer.h"
#include "core/scene_core.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"
#include "tools/doc_json_reader.h"
#include "tools/record_recipe.h"

namespace {

using namespace vessik;

// Times the work the camp's viewers do when the cursor moves, and counts its allocations. The
// fixture writes small text, unit, passive and master tables, enters one valet and opens a camp
// without menus, so that the balloon and status viewers can be called directly. One benchmark
// replaces an item's balloon entry and preview and advances the balloon until it is rebuilt;
// another makes a valet's page. The third joins passive texts from a table built in memory.
// Entries are made anew in each pass, so that none is timed as a mere reuse.
constexpr std::int32_t kSword = 0x02000100;
constexpr std::int32_t kValet = 0x01000010;

// A facility whose camp opens no menu: the viewers alone.
class viewers_facility_t final : public camp::command_facilitator_t {
public:
    // The arguments are opened_by_script and runs_scenario: this camp has no scenario to advance.
    viewers_facility_t() : command_facilitator_t(true, false) {}
    void open_first_menu(camp::system_t&) override {}
    std::vector<command_row_t> list_commands(camp::io_t&) override { return {}; }
};

// A program folder with the texts and tables the viewers read, and a camp
// kept open over it.
struct camp_fixture_t {
    DataFolder folder;
    std::shared_ptr<camp::system_t> system;

    camp_fixture_t() {
        std::vector<std::uint8_t> texts;
        std::string error;
        json_to_doc_options_t options;
        options.keep_utf8 = true;
        // Section 1 is keyed by decimal ids: 33554688 is kSword, and 268435457 is 0x10000001, the
        // first skill in btMaster below. The other nine skills get no name here.
        if (json_to_doc(R"json({"0": {"135": " <%s>", "203": "%d(%d)%s%d", "205": "Atk ",
                                "208": " up", "214": "* ", "215": ", ", "285": "S0",
                                "231": "up %s", "232": "down %s", "233": "faster",
                                "196": "A", "197": "B", "198": "C", "199": "D", "200": "R"},
                          "1": {"33554688": ["Sword", "A blade"], "268435457": "Slash"}})json",
                        options, texts, error))
            folder.Write("btText", texts);
        // The second record, 16777232, is kValet with four different base stats.
        Table("btUnit",
              "record\nid 33554688\nkind 7\ngrow_id 8\nbase_stat[1] 3\nflags68 1\n"
              "record\nid 16777232\nkind 1\nbase_stat[0] 10\nbase_stat[1] 20\n"
              "base_stat[2] 30\nbase_stat[3] 40\n");
        std::string youkon;
        // Writes levels 1 to 5 of the second youkon kind, ids 0x2C010201 to 0x2C010205.
        for (int level = 1; level <= 5; ++level)
            youkon += "record\nid " + std::to_string(0x2C010200 + level) +
                      "\nkind 1\nparam[0] 1\namount[0] 2\n";
        Table("btPassive", youkon);
        std::string master = "record\nid 16777232\n";
        // The ten skills start at 1, 4, 7 and so on up to 28, and all end at 100, so their ranges
        // open one after another.
        for (int k = 0; k < 10; ++k)
            master += "learn_skill[" + std::to_string(k) + "] " + std::to_string(0x10000001 + k) +
                      "\nlearn_from[" + std::to_string(k) + "] " + std::to_string(1 + 3 * k) +
                      "\nlearn_to[" + std::to_string(k) + "] 100\n";
        Table("btMaster", master);
        data::text_table().unload();
        // Makes the valet's entry first, so that the lookup on the next line has a record to find.
        data::valet_entry(kValet, 12);
        data::valet_record_t* record = data::find_valet(kValet);
        if (record != nullptr) record->youkon = {0, 1, 3, 2};
        camp::open_camp(std::make_shared<viewers_facility_t>());
    }
    ~camp_fixture_t() {
        camp::drop_camp_body();
        camp::current_system().reset();
        data::text_table().unload();
        data::clear_data_store_for_testing();
        core::reset_scene_core_for_testing();
    }
    // The name serves both as the recipe's table header and as the file's name, so the two can't
    // differ. A recipe that fails to convert writes no file.
    void Table(const std::string& name, const std::string& recipe) {
        std::string error;
        if (const auto bytes = tools::WriteRecordRecipe("table " + name + "\n" + recipe, error))
            folder.Write(name, *bytes);
    }
};

// Describes one frame of a sixtieth of a second in which everything runs and the receiver is on
// top.
advance_info_t Advancing() {
    advance_info_t info;
    info.dt = info.advance_dt = 1.0 / 60;
    info.running = info.advancing = info.is_top = true;
    return info;
}

void BM_CampCursorMoveOverAnItem(benchmark::State& state) {
    camp_fixture_t fixture;
    camp::system_t* system = camp::running_system();
    if (system == nullptr || !system->status_viewer) return state.SkipWithError("no camp");
    camp::balloon_viewer_t& balloon = *system->balloon_viewer;
    camp::status_viewer_t& status = *system->status_viewer;
    data::item_t sword;
    sword.id = kSword;
    // Points the item at its unit record's bytes, which come from the btUnit the fixture wrote.
    sword.master = info::find_unitinf(kSword).bytes();
    sword.flags = data::kItemEquipment | data::kItemIdentified;
    // Kept in a named local so that what show returns lives through the loop; an unused result
    // would be destroyed at once.
    const auto shown = balloon.show();
    const advance_info_t info = Advancing();
    camp::balloon_viewer_t::handle_t entry;
    std::shared_ptr<camp::status_viewer_t::equipment_t> preview;
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        // The row the cursor left lets go of what it held.
        entry = {};
        // Old entry and preview go before new ones are made, so two rows' worth never exists at
        // the same time.
        preview.reset();
        entry = balloon.make_item_entry(sword, 0, 0);
        preview = status.preview(&sword, true, 1);
        balloon.advance(info);
        // The balloon is rebuilt two frames after the entry changes, so a single advance would
        // leave the rebuild out of the timing.
        balloon.advance(info);
        benchmark::DoNotOptimize(balloon.drawables().data());
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
    // Read while the last entry is still held, so it counts the widgets of the sword's balloon.
    state.counters["balloon_widgets"] = static_cast<double>(balloon.drawables().size());
}
BENCHMARK(BM_CampCursorMoveOverAnItem);

void BM_CampValetPage(benchmark::State& state) {
    camp_fixture_t fixture;
    camp::system_t* system = camp::running_system();
    if (system == nullptr) return state.SkipWithError("no camp");
    camp::balloon_viewer_t& balloon = *system->balloon_viewer;
    // Two points more in the second kind. The valet holds 3 there, so the preview reaches 5, the
    // last level btPassive describes.
    const std::array<std::int32_t, 4> changes{0, 0, 2, 0};
    std::size_t parts = 0;
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        // The entry lives for one pass only, so making and releasing the page are both in the
        // figure.
        const auto page = balloon.make_valet_entry(kValet, 0, false, nullptr, false,
                                                   {changes.data(), 2, 2, false}, {}, 2);
        if (page.content == nullptr) return state.SkipWithError("no valet page");
        parts = page.content->parts.size();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_CampValetPage);

void BM_CampPassiveParagraphOf30Records(benchmark::State& state) {
    camp_fixture_t fixture;
    // Thirty records of five kinds, several of them giving equal texts.
    std::deque<std::array<std::uint8_t, 48>> records;
    // The deque above matters: adding to its end doesn't move earlier elements, so the addresses
    // given to the passives stay valid. A vector would move the bytes as it grew.
    data::unordered_multimap_ex table;
    for (int n = 0; n < 30; ++n) {
        const std::int32_t kinds[] = {8, 9, 2, 62, 3};
        const std::int32_t kind = kinds[n % 5];
        // Kinds repeat every 5 records, targets every 3, rates every 7 and flat amounts every 4.
        // Record 7 has kind 2, target 0x24000002, a rate of -0.1 and a flat amount of 3.
        const std::int32_t target = kind == 8 ? 1 : 0x24000001 + n % 3;
        const float rate = 0.05f * float(n % 7) - 0.1f;
        const float flat = float(n % 4);
        // The new array starts zeroed, so every byte not copied below stays 0.
        std::array<std::uint8_t, 48>& bytes = records.emplace_back();
        std::memcpy(bytes.data() + 12, &kind, 4);
        std::memcpy(bytes.data() + 16, &target, 4);
        std::memcpy(bytes.data() + 32, &flat, 4);
        std::memcpy(bytes.data() + 36, &rate, 4);
        data::passive_t passive;
        passive.record = info::passiveinf_t(bytes.data());
        // Keyed by kind, which gives each of the five kinds six entries under one key.
        table.emplace(kind, std::make_pair(passive, 1u));
    }
    std::size_t length = 0;
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        // Collects the texts and joins them afresh in each pass, so both steps are timed.
        const std::string paragraph =
            camp::passive_paragraph(camp::passive_effect_texts(table, nullptr, 0));
        length = paragraph.size();
        benchmark::DoNotOptimize(paragraph.data());
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["paragraph_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_CampPassiveParagraphOf30Records);

}  // namespace
