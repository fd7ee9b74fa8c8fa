// Cost of one log line: formatting, conversion and one open, append and
// close of the log file in a temporary user folder. The debugger output is
// replaced by an empty sink so that only the file is measured.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "bench/support/temp_home.h"
#include "core/log.h"
#include "platform/win/debug_output.h"
#include "platform/win/folders.h"

namespace {

void BM_LogPrintfLine(benchmark::State& state) {
    static TempHome home;
    reset_log_for_testing();
    win::SetDebugOutputSink([](std::wstring_view) {});
    const std::filesystem::path file = win::ToHostPath(std::wstring_view(log_file_path()));
    std::filesystem::create_directories(file.parent_path());
    std::error_code ignored;
    std::filesystem::remove(file, ignored);

    int line = 0;
    for (auto _ : state) {
        log_printf("D3DApplication::Reset: frame %d, result %s (0x%08lx)", line,
                   "D3DERR_DEVICELOST", 0x88760868u);
        ++line;
    }
    state.SetItemsProcessed(state.iterations());
    win::SetDebugOutputSink({});
}
BENCHMARK(BM_LogPrintfLine)->Iterations(10'000);

}  // namespace
