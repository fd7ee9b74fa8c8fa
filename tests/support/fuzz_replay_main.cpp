// Replays a kept fuzz corpus through one fuzz target's entry, so that every
// input that once found a fault stays a regression test. Usage:
// solvenk_fuzz_replay <target> <corpus folder or file>...
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/fuzz_replay_entries.h"

namespace {

using one_input_t = int (*)(const std::uint8_t* data, std::size_t size);

// Compares whole names, case included, and takes the first match. A null result means the name is
// not in the table, and main must check for it before any file is run.
one_input_t FindEntry(const char* name) {
    for (std::size_t i = 0; i < kFuzzReplayEntryCount; ++i) {
        if (std::strcmp(kFuzzReplayEntries[i].name, name) == 0)
            return kFuzzReplayEntries[i].one_input;
    }
    return nullptr;
}

// The whole file is read as raw bytes and handed over in one call. An empty file still runs the
// target, with size 0 and a data pointer that may be null.
void RunFile(one_input_t one_input, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <target> <corpus folder or file>...\n", argv[0]);
        return 2;
    }
    const one_input_t one_input = FindEntry(argv[1]);
    if (one_input == nullptr) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    std::size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path root(argv[i]);
        std::error_code error;
        // With the error_code argument a path that does not exist answers false instead of
        // throwing, so it falls through both tests and adds nothing to the count.
        if (std::filesystem::is_directory(root, error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                // The recursive walk also yields the subfolders themselves, which have no bytes to
                // replay.
                if (!entry.is_regular_file()) continue;
                RunFile(one_input, entry.path());
                ++count;
            }
        } else if (std::filesystem::is_regular_file(root, error)) {
            RunFile(one_input, root);
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
