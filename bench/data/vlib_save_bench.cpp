// SaveFile: a 64 KB save written through a temporary file and moved over the
// target, with and without flushing to the disk.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/save_folder.h"
#include "vlib/file_access.h"

namespace {

void BM_SaveFile64KB(benchmark::State& state) {
    static SaveFolder folder;
    const std::wstring target = folder.Target();
    const std::vector<std::uint8_t> data(64 * 1024, 0x5A);
    const bool flush = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveFileBuffer(target.c_str(), data.data(),
                                                static_cast<win::Dword>(data.size()), flush));
    }
}
BENCHMARK(BM_SaveFile64KB)->ArgName("flush")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
