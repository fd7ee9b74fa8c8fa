// SaveFile: a 64 KB save written through a temporary file and moved over the
// target, with and without flushing to the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win/folders.h"
#include "vlib/file_access.h"

namespace {

// Times SaveFileBuffer writing the same 64 KB block to one file in its own temporary folder, in a
// separate run for each value of the flush argument. The folder's owner is a static in the
// benchmark, so both runs share one target path, and the folder is removed with its contents when
// the process exits normally.
class SaveFolder {
public:
    SaveFolder() {
        // mkdtemp writes the final name over the X's, so it needs a writable string. On failure
        // path_ stays empty and the destructor removes nothing.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "solvenk-save-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~SaveFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    std::wstring Target() const { return win::FromHostPath(path_ / "save001.dat"); }

private:
    std::filesystem::path path_;
};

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
