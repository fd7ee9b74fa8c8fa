// File-data cache: inserting 1,000 small pictures (decode, re-encode as BMP,
// eviction scan) and reading them back as hits.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/temp_home.h"
#include "graphics/device/file_data_cache.h"
#include "platform/gpu/image.h"
#include "platform/win/folders.h"

namespace {

// A program folder of its own holding 1,000 loose pictures, removed at the
// end of the run.
class PictureFolder {
public:
    PictureFolder() {
        if (folder_.path().empty()) return;
        std::vector<std::uint32_t> pixels(16 * 16, 0xFF336699);
        std::vector<std::uint8_t> png;
        gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), 16, 16, true, &png);
        for (int i = 0; i < 1000; ++i) {
            std::ofstream(folder_.path() / ("pic" + std::to_string(i) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
        win::OverrideProgramFolder(folder_.path());
    }
    ~PictureFolder() { win::OverrideProgramFolder({}); }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

private:
    TempFolder folder_{"cache-bench"};
};

void BM_GpuFileCacheInsert1000(benchmark::State& state) {
    const PictureFolder folder;
    // A budget of 900 pictures, so the last hundred insertions evict.
    std::uint32_t size = 0;
    ReadFileData("pic0.png", true, &size);
    for (auto _ : state) {
        state.PauseTiming();
        ClearFileDataCache();
        set_file_data_cache_budget_for_testing(std::uint64_t(size) * 900);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            const std::string name = "pic" + std::to_string(i) + ".png";
            benchmark::DoNotOptimize(ReadFileData(name.c_str(), true, nullptr));
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 1000);
    reset_file_data_cache_for_testing();
}
BENCHMARK(BM_GpuFileCacheInsert1000)->Unit(benchmark::kMillisecond);

}  // namespace
