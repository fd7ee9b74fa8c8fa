// The pack layer: mounting 10 archives of 10,000 entries (time until the
// last event), reading a packed entry beside bare zlib raw inflate of the
// same bytes, and path lookups.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "core/log.h"
#include "core/product.h"
#include "platform/win/event.h"
#include "platform/win/folders.h"
#include "tools/pack_builder.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

constexpr int kArchives = 10;
constexpr int kEntriesPerArchive = 10000;
constexpr size_t kEntryBytes = 1 << 20;

// A program folder of its own holding the archives, removed at exit.
class PackFolder {
public:
    PackFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "solvenk-pack-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        std::mt19937 random(1);
        // Text-like data that compresses about 3:1, as game tables do.
        entry_.resize(kEntryBytes);
        const char* words[] = {"monster", "level", "item ", "0x1F ",
                               "script",  "\r\n",  "skill", "=42,"};
        for (size_t i = 0; i < entry_.size();) {
            for (const char* c = words[random() % 8]; *c && i < entry_.size(); ++c)
                entry_[i++] = *c;
            if (random() % 4 == 0 && i < entry_.size()) entry_[i++] = static_cast<char>(random());
        }
        for (int a = 0; a < kArchives; ++a) {
            std::vector<tools::PackItem> folders;
            for (int f = 0; f < 100; ++f) {
                tools::PackItem folder;
                folder.name = "folder" + std::to_string(f);
                folder.directory = true;
                for (int e = 0; e < kEntriesPerArchive / 100; ++e) {
                    tools::PackItem file;
                    file.name = "entry_" + std::to_string(a) + "_" + std::to_string(e) + ".dat";
                    file.data.assign(16, static_cast<std::uint8_t>(e));
                    file.last_write_time = win::FileTime::FromTicks(1000 + a);
                    folder.children.push_back(std::move(file));
                }
                folders.push_back(std::move(folder));
            }
            if (a == 0) {
                tools::PackItem big;
                big.name = "big.bin";
                big.data.assign(entry_.begin(), entry_.end());
                folders.push_back(std::move(big));
            }
            std::string error;
            tools::WritePack(folders, path_ / ("bench" + std::to_string(a) + ".pak"), {}, &error);
        }
        // The same raw deflate stream the archive stores, for the bare inflate.
        z_stream stream{};
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        packed_.resize(deflateBound(&stream, entry_.size()));
        stream.next_in = reinterpret_cast<Bytef*>(entry_.data());
        stream.avail_in = static_cast<uInt>(entry_.size());
        stream.next_out = packed_.data();
        stream.avail_out = static_cast<uInt>(packed_.size());
        deflate(&stream, Z_FINISH);
        packed_.resize(stream.total_out);
        deflateEnd(&stream);
    }
    ~PackFolder() {
        win::OverrideProgramFolder({});
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    PackFolder(const PackFolder&) = delete;
    PackFolder& operator=(const PackFolder&) = delete;

    // Mounts every archive and waits for the last event.
    void Mount() const {
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        win::OverrideProgramFolder(path_);
        CPathTable::Init(product::kKeyPathW);
        MountPacks((GetBaseFolder(0) + L"*.pak").c_str());
        win::WaitForMultipleObjects(pack_events(), /*wait_all=*/true, win::kInfinite);
    }

    const std::vector<std::uint8_t>& packed() const { return packed_; }

private:
    std::filesystem::path path_;
    std::string entry_;
    std::vector<std::uint8_t> packed_;
};

const PackFolder& Folder() {
    static PackFolder folder;
    return folder;
}

void BM_MountTenArchivesOf10000Entries(benchmark::State& state) {
    const PackFolder& folder = Folder();
    for (auto _ : state) folder.Mount();
    state.counters["entries"] = kArchives * kEntriesPerArchive;
}
BENCHMARK(BM_MountTenArchivesOf10000Entries)->Unit(benchmark::kMillisecond);

void BM_ReadPackedEntry1MB(benchmark::State& state) {
    Folder().Mount();
    std::vector<std::uint8_t> out(kEntryBytes);
    for (auto _ : state) {
        win::Dword read = 0;
        const bool done = ReadPackEntry(L"big.bin", out.data(), kEntryBytes, &read);
        benchmark::DoNotOptimize(done);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntryBytes);
}
BENCHMARK(BM_ReadPackedEntry1MB)->Unit(benchmark::kMicrosecond);

void BM_BareRawInflate1MB(benchmark::State& state) {
    const std::vector<std::uint8_t>& packed = Folder().packed();
    std::vector<std::uint8_t> out(kEntryBytes);
    for (auto _ : state) {
        z_stream stream{};
        inflateInit2(&stream, -15);
        stream.next_in = const_cast<Bytef*>(packed.data());
        stream.avail_in = static_cast<uInt>(packed.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        benchmark::DoNotOptimize(inflate(&stream, Z_FINISH));
        inflateEnd(&stream);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntryBytes);
}
BENCHMARK(BM_BareRawInflate1MB)->Unit(benchmark::kMicrosecond);

void BM_FindPackEntry(benchmark::State& state) {
    Folder().Mount();
    SPackFind find;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindPackEntry(find, L"folder57\\entry_3_4321.dat"));
}
BENCHMARK(BM_FindPackEntry);

void BM_FindFileWPacked(benchmark::State& state) {
    // A packed entry: the disk is asked first, then the index.
    Folder().Mount();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindFileW(L"folder57\\entry_3_4321.dat", nullptr, nullptr));
}
BENCHMARK(BM_FindFileWPacked);

void BM_PathTableGet(benchmark::State& state) {
    Folder().Mount();
    for (auto _ : state)
        benchmark::DoNotOptimize(CPathTable::Get(path_category::kData, "monster_table"));
}
BENCHMARK(BM_PathTableGet);

void BM_PathTableGetWithFallback(benchmark::State& state) {
    // Category 8 looks for ".ogg" and falls back to ".wav".
    Folder().Mount();
    for (auto _ : state)
        benchmark::DoNotOptimize(CPathTable::Get(path_category::kSound, "missing_sound"));
}
BENCHMARK(BM_PathTableGetWithFallback);

}  // namespace
