// File-data cache: inserting 1,000 small pictures (decode, re-encode as BMP,
// eviction scan) and reading them back as hits.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "graphics/file_data_cache.h"
#include "platform/gpu/image.h"
#include "platform/win/folders.h"

namespace {

// A program folder of its own holding 1,000 loose pictures, removed at the
// end of the run.
class PictureFolder {
public:
    PictureFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "solvenk-cache-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        std::vector<std::uint32_t> pixels(16 * 16, 0xFF336699);
        std::vector<std::uint8_t> png;
        gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), 16, 16, true, &png);
        for (int i = 0; i < 1000; ++i) {
            std::ofstream(path_ / ("pic" + std::to_string(i) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
        win::OverrideProgramFolder(path_);
    }
    ~PictureFolder() {
        win::OverrideProgramFolder({});
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

private:
    std::filesystem::path path_;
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
