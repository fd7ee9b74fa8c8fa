// The floor stage load of a generated 70 x 70 floor with the sample cave's
// pieces, on the recording device: cold (no piece model alive, so every
// piece file is read and parsed once) and warm (the previous stage's models
// still hold every piece, so each cell only chooses, shares and places).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/recording_device_folder.h"
#include "dungeon/create_rogue_map.h"
#include "dungeon/floor_stage.h"
#include "dungeon/layout.h"
#include "dungeon/room_tables.h"
#include "graphics/field_environment.h"
#include "graphics/field_map.h"
#include "graphics/field_model.h"
#include "graphics/object_workers.h"
#include "tools/x_file_models.h"

namespace {

namespace stratum = vessik::stratum;

// Five by five blocks of 14 cells: a 70 x 70 floor of rooms and corridors.
constexpr std::array<std::int32_t, 14> kSeventy = {5, 5, 1, 1, 2, 2, 9, 9, 14, 14, 14, 14, 6, 6};

class StageBench : public RecordingDeviceFolder {
public:
    StageBench() : RecordingDeviceFolder("stage-bench") {
        const std::filesystem::path stage = folder() / "mesh" / "map" / "cave01";
        std::filesystem::create_directories(stage);
        for (const tools::StageFile& file : tools::StageFiles("cave01"))
            std::ofstream(stage / file.name, std::ios::binary) << file.text;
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
    }

    // One stage load into a new field map; the models are kept in `models`.
    bool Load(std::vector<gpu::Ref<CModel>>& models) {
        gpu::Ref<CFieldMap> map(new CFieldMap);
        SFieldEnvironment environment;
        return layout_->load_stage({environment, *map, models}, seed_, 2, "cave01");
    }

    const stratum::implement_t& layout() const { return *layout_; }
    std::vector<gpu::Ref<CModel>> previous_;

private:
    stratum::floor_seed_t seed_{1, 2, 3, 4};
    std::unique_ptr<stratum::implement_t> layout_;
};

void StageLoad(benchmark::State& state, bool warm) {
    StageBench bench;
    if (!bench.started()) {
        state.SkipWithError("no recording device");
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
