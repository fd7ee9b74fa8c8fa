// The floor stage load of a generated 70 x 70 floor with the sample cave's
// pieces from a mounted pack, as the game reads them, on the recording
// device: cold (no piece model alive, so every piece file is read and parsed
// once) and warm (the previous stage's models still hold every piece, so
// each cell only chooses, shares and places).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/recording_device_folder.h"
#include "dungeon/create_rogue_map.h"
#include "dungeon/floor_stage.h"
#include "dungeon/layout.h"
#include "dungeon/room_tables.h"
#include "graphics/device/object_workers.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "platform/win/event.h"
#include "tools/pack_builder.h"
#include "tools/x_file_models.h"
#include "vlib/pack.h"

namespace {

namespace stratum = vessik::stratum;

// Five by five blocks of 13 cells: a 70 x 70 floor of rooms and corridors.
constexpr std::array<std::int32_t, 14> kSeventy = {5, 5, 1, 1, 2, 2, 9, 9, 13, 13, 13, 13, 6, 6};

class StageBench : public RecordingDeviceFolder {
public:
    StageBench() : RecordingDeviceFolder("stage-bench") {
        tools::PackItem stage{"cave01", true, {}, {}, {}};
        for (const tools::StageFile& file : tools::StageFiles("cave01"))
            stage.children.push_back(
                {file.name, false, {file.text.begin(), file.text.end()}, {}, {}});
        const tools::PackItem mesh{
            "mesh", true, {}, {}, {tools::PackItem{"map", true, {}, {}, {stage}}}};
        std::string error;
        mounted_ = tools::WritePack({mesh}, folder() / "stage.pak", {}, &error);
        // Lookups trust a folder's listing once it has been quiet for two
        // seconds, as an installed game's folder is.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        reset_packs_for_testing();
        mounted_ = mounted_ && MountPacks((GetBaseFolder(0) + L"*.pak").c_str());
        win::WaitForMultipleObjects(pack_events(), /*wait_all=*/true, win::kInfinite);
        layout_ = std::make_unique<stratum::implement_t>(
            &seed_, nullptr, nullptr, [](vessik::ROGUE::CRogueMap& map) {
                vessik::ROGUE::CreateRogueMapWith(map, kSeventy, {5, 6, 7, 8});
            });
    }
    ~StageBench() {
        previous_.clear();
        layout_.reset();
        stratum::unload_floor_tables();
        stratum::reset_grid_for_testing();
        ShutdownObjects();
        reset_packs_for_testing();
    }

    // One stage load into a new field map; the models are kept in `models`.
    bool Load(std::vector<gpu::Ref<CModel>>& models) {
        gpu::Ref<CFieldMap> map(new CFieldMap);
        SFieldEnvironment environment;
        return layout_->load_stage({environment, *map, models}, seed_, 2, "cave01");
    }

    bool mounted() const { return mounted_; }
    const stratum::implement_t& layout() const { return *layout_; }
    std::vector<gpu::Ref<CModel>> previous_;

private:
    bool mounted_ = false;
    stratum::floor_seed_t seed_{1, 2, 3, 4};
    std::unique_ptr<stratum::implement_t> layout_;
};

void StageLoad(benchmark::State& state, bool warm) {
    StageBench bench;
    if (!bench.started() || !bench.mounted()) {
        state.SkipWithError("no recording device or no pack");
        return;
    }
    if (warm && !bench.Load(bench.previous_)) {
        state.SkipWithError("the stage did not load");
        return;
    }
    std::size_t pieces = 0;
    for (auto _ : state) {
        std::vector<gpu::Ref<CModel>> models;
        if (!bench.Load(models)) {
            state.SkipWithError("the stage did not load");
            return;
        }
        pieces = models.size();
        state.PauseTiming();
        models.clear();
        state.ResumeTiming();
    }
    state.counters["width"] = double(bench.layout().width());
    state.counters["height"] = double(bench.layout().height());
    state.counters["pieces"] = double(pieces);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pieces));
}

void BM_FloorStageLoad70Cold(benchmark::State& state) {
    StageLoad(state, false);
}
BENCHMARK(BM_FloorStageLoad70Cold)->Unit(benchmark::kMillisecond);

void BM_FloorStageLoad70Warm(benchmark::State& state) {
    StageLoad(state, true);
}
BENCHMARK(BM_FloorStageLoad70Warm)->Unit(benchmark::kMillisecond);

}  // namespace
