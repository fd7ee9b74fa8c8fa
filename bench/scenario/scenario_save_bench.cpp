// The scenario player's save file and backlog: a 200 KB save image written
// zipped through a temporary file, beside the zipped write of the same bytes
// without building the image (the bare baseline); the recording of a
// three-line page into the backlog.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/save_folder.h"
#include "core/log.h"
#include "scenario/messages/backlog.h"
#include "scenario/saves/save_slot_file.h"

namespace {

save_data_t Save200KB() {
    save_data_t save;
    save.header.marker = -1;
    save.data.resize(200 * 1024);
    for (std::size_t i = 0; i < save.data.size(); ++i)
        save.data[i] = static_cast<std::uint8_t>(i * 7 % 251);
    return save;
}

void BM_WriteSaveFile200KB(benchmark::State& state) {
    static SaveFolder folder;
    const std::wstring target = folder.Target();
    const save_data_t save = Save200KB();
    for (auto _ : state) benchmark::DoNotOptimize(WriteSaveFile(target.c_str(), save, false));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * save.data.size()));
}
BENCHMARK(BM_WriteSaveFile200KB)->Unit(benchmark::kMicrosecond);

void BM_BareZippedWrite200KB(benchmark::State& state) {
    static SaveFolder folder;
    const std::wstring target = folder.Target();
    const save_data_t save = Save200KB();
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveZippedFile(target.c_str(), save.data.data(),
                                                static_cast<win::Dword>(save.data.size()), false));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * save.data.size()));
}
BENCHMARK(BM_BareZippedWrite200KB)->Unit(benchmark::kMicrosecond);

void BM_RecordThreeLinePage(benchmark::State& state) {
    CBacklog& backlog = GetBacklog();
    for (auto _ : state) {
        backlog.RecordMessage("[ff0000]The first line[]\r\nThe second line\r\nThe third line", "Me",
                              "v001", nullptr);
        if (backlog.history().size() >= 4096) {
            state.PauseTiming();
            backlog.ClearBacklog();
            state.ResumeTiming();
        }
    }
    backlog.ClearBacklog();
}
BENCHMARK(BM_RecordThreeLinePage)->Unit(benchmark::kMicrosecond);

}  // namespace
