// What the camp's growth screens cost: the youkon panel's lines for three
// kinds of 50 described levels each with a preview taking points away
// (time and allocations), and one frame of the camp's own effect loop
// (advance and draw on the recording device) while the growth effect's
// two pillars live.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/allocation_count.h"
#include "bench/support/recording_device_folder.h"
#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/effects/growth_effect.h"
#include "camp/facilities/facilitator.h"
#include "camp/growth/growth_panel.h"
#include "core/scene_core.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "effect/engine/effect_list.h"

namespace {

using namespace vessik;

constexpr std::int32_t kValet = 0x01000010;

// A facility whose camp opens no menu.
class bare_facility_t final : public camp::command_facilitator_t {
public:
    bare_facility_t() : command_facilitator_t(true, false) {}
    void open_first_menu(camp::system_t&) override {}
    std::vector<command_row_t> list_commands(camp::io_t&) override { return {}; }
};

// A program folder with the texts the panels read and a camp kept open.
struct growth_fixture_t {
    RecordingDeviceFolder folder{"camp_growth"};

    growth_fixture_t() {
        std::string json = R"({"0": {"145": "Lv", "151": "%s", "286": "A", "287": "B",
                                    "288": "C"}, "1": {)";
        for (int kind = 1; kind <= 3; ++kind)
            for (int level = 1; level <= 50; ++level)
                json += std::string(kind == 1 && level == 1 ? "" : ", ") + "\"" +
                        std::to_string(0x2C010000 + kind * 0x100 + level) + "\": [\"\", \"Level " +
                        std::to_string(level) + " of youkon\"]";
        json += "}}";
        folder.WriteTextTable(json);
        data::text_table().unload();
        battle_config().unload();
        data::dvalet_section()[kValet].youkon = {0, 50, 50, 50};
        camp::open_camp(std::make_shared<bare_facility_t>());
    }
    ~growth_fixture_t() {
        camp::drop_camp_body();
        camp::current_system().reset();
        reset_effect_list_for_testing();
        camp::reset_growth_effect_for_testing();
        data::text_table().unload();
        data::clear_data_store_for_testing();
        core::reset_scene_core_for_testing();
    }
};

void BM_CampYoukonPanelOf150Levels(benchmark::State& state) {
    growth_fixture_t fixture;
    const std::array<std::int32_t, 4> changes{0, -5, 0, 0};
    std::size_t lines = 0;
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        camp::growth_panel_t panel = camp::youkon_panel_lines(kValet, 4, changes.data(), -1, 1.0);
        panel.finish();
        lines = panel.lines.size();
        benchmark::DoNotOptimize(panel.height);
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CampYoukonPanelOf150Levels);

bool AnyLiveEffect() {
    return std::any_of(g_effects.begin(), g_effects.end(),
                       [](const CEffect* effect) { return effect != nullptr; });
}

void BM_CampEffectLoopFrameWithTwoPillars(benchmark::State& state) {
    growth_fixture_t fixture;
    camp::system_t* system = camp::running_system();
    if (!fixture.folder.started() || system == nullptr) return state.SkipWithError("no camp");
    camp::play_growth_effect(*system);
    const std::shared_ptr<camp::camp_effects_t> loop = camp::current_effects().lock();
    if (!loop) return state.SkipWithError("no effect loop");
    advance_info_t info;
    info.dt = info.advance_dt = 1.0 / 60;
    info.running = info.advancing = info.is_top = true;
    draw::context_t context;
    for (auto _ : state) {
        if (!AnyLiveEffect()) {
            // The pillars last 0.3 s: two new ones, outside the timing.
            state.PauseTiming();
            camp::play_growth_effect(*system);
            state.ResumeTiming();
        }
        loop->remaining = 10.0;
        loop->advance(info);
        loop->draw(context);
    }
    state.counters["effects"] = static_cast<double>(
        std::count_if(g_effects.begin(), g_effects.end(), [](const CEffect* e) { return e; }));
}
BENCHMARK(BM_CampEffectLoopFrameWithTwoPillars);

}  // namespace
