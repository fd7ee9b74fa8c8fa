// The read-text flags' write after a new page: the page marked and file 900
// rewritten whole through a temporary file, flushed to the disk, for 50
// scripts of 512 read pages each; beside the flushed crash-safe write of the
// same number of bytes (the bare baseline of the file layer).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/paired_timing.h"
#include "bench/support/temp_home.h"
#include "scenario/player/read_flags.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

constexpr int kScripts = 50;
constexpr int kReadPages = 512;

std::string ScriptName(int index) {
    return "script\\s" + std::to_string(index) + ".scb";
}

void BM_SaveReadFlagsAfterANewPage(benchmark::State& state) {
    TempHome home;
    CPathTable::Init(L"");
    reset_read_flags_for_testing();
    for (int script = 0; script < kScripts; ++script)
        for (int page = 0; page < kReadPages; ++page)
            MarkPageRead(ScriptName(script).c_str(), page);
    SaveNewReadFlags();
    const std::wstring path = ReadFlagsPath();
    const std::wstring bare_path = path + L".bare";
    const std::vector<std::uint8_t> bytes = ReadFlagsImage(read_flags_records());
    PairedTiming timing;
    int next = 0;
    timing.Run(
        state,
        [&] {
            MarkPageRead(ScriptName(next % kScripts).c_str(), kReadPages + next / kScripts);
            ++next;
            SaveNewReadFlags();
        },
        [&] {
            benchmark::DoNotOptimize(SaveFileBuffer(bare_path.c_str(), bytes.data(),
                                                    static_cast<win::Dword>(bytes.size()), true));
        });
    timing.Report(state, "bare_save");
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    reset_read_flags_for_testing();
}
BENCHMARK(BM_SaveReadFlagsAfterANewPage)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
