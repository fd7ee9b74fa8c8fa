// File-data cache: inserting 1,000 small pictures (decode, re-encode as BMP,
// eviction scan) and reading them back as hits.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/file_data_cache.h"
#include "graphics/graphics_services.h"
#include "platform/gpu/image.h"

namespace {

std::map<std::wstring, std::vector<std::uint8_t>> MakeFiles() {
    std::vector<std::uint32_t> pixels(16 * 16, 0xFF336699);
    std::vector<std::uint8_t> png;
    gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), 16, 16, true, &png);
    std::map<std::wstring, std::vector<std::uint8_t>> files;
    for (int i = 0; i < 1000; ++i) files[L"pic" + std::to_wstring(i) + L".png"] = png;
    return files;
}

void BM_GpuFileCacheInsert1000(benchmark::State& state) {
    static const auto files = MakeFiles();
    graphics::services().load_file =
        [](const std::wstring& path) -> std::optional<std::vector<std::uint8_t>> {
        const auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
    double clock = 0;
    graphics::services().now = [&clock] { return clock; };
    // A budget of 900 pictures, so the last hundred insertions evict.
    std::uint32_t size = 0;
    ReadFileData("pic0.png", true, &size);
    for (auto _ : state) {
        state.PauseTiming();
        ClearFileDataCache();
        set_file_data_cache_budget_for_testing(std::uint64_t(size) * 900);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            clock += 1;
            const std::string name = "pic" + std::to_string(i) + ".png";
            benchmark::DoNotOptimize(ReadFileData(name.c_str(), true, nullptr));
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 1000);
    graphics::reset_services_for_testing();
    reset_file_data_cache_for_testing();
}
BENCHMARK(BM_GpuFileCacheInsert1000)->Unit(benchmark::kMillisecond);

}  // namespace
