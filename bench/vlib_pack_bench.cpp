// The pack layer: mounting 10 archives of 10,000 entries (time until the
// last event), reading packed entries (one of 1 MB; 2,000 of 1 to 16 KB)
// beside bare zlib raw inflate of the same streams in the same run, and path
// lookups.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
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

// Builds a set of archives once in a temporary folder and measures mounting, reading and lookups
// against them. The folder object is created on first use and shared by the benchmarks; it also
// keeps the raw deflate streams of the entries to be read, so the pack layer and bare zlib work on
// equal data. Mounting acts on process-wide state: it clears the packs and path tables, points the
// program folder at the archives and waits until they are ready. The read and lookup benchmarks
// therefore mount before their timed loop, while the mount benchmark does so inside it.
constexpr int kArchives = 10;
constexpr int kEntriesPerArchive = 10000;
constexpr size_t kEntryBytes = 1 << 20;
constexpr int kSmallEntries = 2000;
constexpr size_t kSmallMinBytes = 1 << 10;
constexpr size_t kSmallMaxBytes = 16 << 10;

// Text-like data that compresses about 3:1, as game tables do.
std::string TextLike(std::mt19937& random, size_t size) {
    std::string text(size, '\0');
    const char* words[] = {"monster", "level", "item ", "0x1F ", "script", "\r\n", "skill", "=42,"};
    // The index moves only in the body. Each round writes at least one byte, since no word is
    // empty, so the loop ends.
    for (size_t i = 0; i < text.size();) {
        // The bound is checked for each character, so the last word is cut off where the text
        // reaches its size.
        for (const char* c = words[random() % 8]; *c && i < text.size(); ++c) text[i++] = *c;
        // About one round in four adds a random byte, which keeps the repeated words from
        // compressing too well.
        if (random() % 4 == 0 && i < text.size()) text[i++] = static_cast<char>(random());
    }
    return text;
}

// The raw deflate stream the pack builder stores for `data`.
std::vector<std::uint8_t> RawDeflate(const std::string& data) {
    z_stream stream{};
    // Negative window bits select raw deflate with a 32 KB window and no zlib header or checksum;
    // the inflate side must pass -15 as well.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has room for
    // the whole stream; the buffer is cut to the real length afterwards.
    std::vector<std::uint8_t> packed(deflateBound(&stream, data.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// Entries read in one benchmark iteration: their paths in the packs, their
// sizes, and the same streams held in memory for the bare inflate.
struct Workload {
    std::vector<std::wstring> paths;
    std::vector<size_t> sizes;
    std::vector<std::vector<std::uint8_t>> packed;
    size_t total = 0;

    // Index i means the same entry in all three lists, so entries must be added only through here.
    // The total counts unpacked bytes.
    void Add(std::wstring path, const std::string& data) {
        paths.push_back(std::move(path));
        sizes.push_back(data.size());
        packed.push_back(RawDeflate(data));
        total += data.size();
    }
};

// A program folder of its own holding the archives, removed at exit.
class PackFolder {
public:
    PackFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "solvenk-pack-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        // A fixed seed gives the same texts and sizes on each run of the same build, so results
        // can be compared. The order of the draws matters: the big text comes first, then a size
        // and a text for each small entry.
        std::mt19937 random(1);
        const std::string big = TextLike(random, kEntryBytes);
        one_big_.Add(L"big.bin", big);
        tools::PackItem small_folder;
        small_folder.name = "small";
        small_folder.directory = true;
        std::uniform_int_distribution<size_t> small_size(kSmallMinBytes, kSmallMaxBytes);
        for (int e = 0; e < kSmallEntries; ++e) {
            const std::string data = TextLike(random, small_size(random));
            tools::PackItem file;
            file.name = "s" + std::to_string(e) + ".dat";
            file.data.assign(data.begin(), data.end());
            small_folder.children.push_back(std::move(file));
            // The path must match the folder and file name given to the pack item, with a
            // backslash between them: entry 7 is read as small\s7.dat.
            many_small_.Add(L"small\\s" + std::to_wstring(e) + L".dat", data);
        }
        // Each archive gets 100 folders of 100 files, which makes its 10,000 entries. The folder
        // names are the same in all archives; the archive number in the file name keeps the paths
        // apart, as in entry_3_42.dat for archive 3.
        for (int a = 0; a < kArchives; ++a) {
            std::vector<tools::PackItem> folders;
            for (int f = 0; f < 100; ++f) {
                tools::PackItem folder;
                folder.name = "folder" + std::to_string(f);
                folder.directory = true;
                for (int e = 0; e < kEntriesPerArchive / 100; ++e) {
                    tools::PackItem file;
                    file.name = "entry_" + std::to_string(a) + "_" + std::to_string(e) + ".dat";
                    // Sixteen equal bytes keep the files tiny, so that mounting is dominated by
                    // the number of entries. The value runs from 0 to 99 and fits in a byte.
                    file.data.assign(16, static_cast<std::uint8_t>(e));
                    file.last_write_time = win::FileTime::FromTicks(1000 + a);
                    folder.children.push_back(std::move(file));
                }
                folders.push_back(std::move(folder));
            }
            // Only the first archive carries the entries that the read benchmarks use, so each of
            // their paths exists once across the mounted packs.
            if (a == 0) {
                tools::PackItem big_file;
                big_file.name = "big.bin";
                big_file.data.assign(big.begin(), big.end());
                folders.push_back(std::move(big_file));
                folders.push_back(small_folder);
            }
            std::string error;
            tools::WritePack(folders, path_ / ("bench" + std::to_string(a) + ".pak"), {}, &error);
        }
    }
    // Runs at program exit, as the one instance is a static. The override is cleared first, so the
    // program folder does not go on naming a deleted directory.
    ~PackFolder() {
        win::OverrideProgramFolder({});
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    PackFolder(const PackFolder&) = delete;
    PackFolder& operator=(const PackFolder&) = delete;

    // Mounts every archive and waits for the last event.
    void Mount() const {
        // Packs and path tables of an earlier mount are dropped first, so repeated calls start
        // from nothing. The folder override has to precede the path table set-up and
        // GetBaseFolder, whose result selects bench0.pak to bench9.pak.
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        win::OverrideProgramFolder(path_);
        CPathTable::Init(product::kKeyPathW);
        MountPacks((GetBaseFolder(0) + L"*.pak").c_str());
        win::WaitForMultipleObjects(pack_events(), /*wait_all=*/true, win::kInfinite);
    }

    const Workload& one_big() const { return one_big_; }
    const Workload& many_small() const { return many_small_; }

private:
    std::filesystem::path path_;
    Workload one_big_;
    Workload many_small_;
};

// Built on the first call, which the benchmarks make before their timed loops, so generating and
// packing the data is not measured.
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

// Each iteration reads every entry through ReadPackEntry (the reported,
// manually timed part), then inflates the same streams from memory with bare
// zlib; the counters give the bare time and the ratio of the two.
void BM_PackReadAgainstBareInflate(benchmark::State& state,
                                   const Workload& (PackFolder::*workload)() const) {
    const PackFolder& folder = Folder();
    folder.Mount();
    const Workload& w = (folder.*workload)();
    // One buffer, as large as the largest entry, serves both halves, so neither is charged for
    // allocating output. The workload must hold at least one entry.
    std::vector<std::uint8_t> out(*std::max_element(w.sizes.begin(), w.sizes.end()));
    using Clock = std::chrono::steady_clock;
    Clock::duration pack_time{}, bare_time{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < w.paths.size(); ++i) {
            win::Dword read = 0;
            const bool done = ReadPackEntry(w.paths[i].c_str(), out.data(),
                                            static_cast<win::Dword>(w.sizes[i]), &read);
            // A short read counts as a failure too. SkipWithError does not leave the function: the
            // rest of this iteration still runs, and the loop stops at its next check.
            if (!done || read != w.sizes[i]) state.SkipWithError("a pack read failed");
        }
        // This one reading ends the pack half and starts the bare half, so no time falls between
        // them.
        const Clock::time_point packed = Clock::now();
        for (size_t i = 0; i < w.packed.size(); ++i) {
            // Each entry gets a fresh stream, so the bare time includes setting up and ending
            // zlib, 2,000 times per iteration for the small entries.
            z_stream stream{};
            inflateInit2(&stream, -15);
            stream.next_in = const_cast<Bytef*>(w.packed[i].data());
            stream.avail_in = static_cast<uInt>(w.packed[i].size());
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(w.sizes[i]);
            benchmark::DoNotOptimize(inflate(&stream, Z_FINISH));
            inflateEnd(&stream);
        }
        const Clock::time_point bare = Clock::now();
        pack_time += packed - start;
        bare_time += bare - packed;
        state.SetIterationTime(std::chrono::duration<double>(packed - start).count());
    }
    const double pack_seconds = std::chrono::duration<double>(pack_time).count();
    const double bare_seconds = std::chrono::duration<double>(bare_time).count();
    state.counters["entries"] = static_cast<double>(w.paths.size());
    // An average per iteration: 0.5 s of bare time over 1,000 iterations gives 500 microseconds.
    state.counters["bare_us"] = bare_seconds * 1e6 / static_cast<double>(state.iterations());
    // Above 1 is the share the pack layer adds: 3 s against 2 s gives 1.5. The check avoids
    // dividing by zero when no bare time was recorded.
    state.counters["ratio"] = bare_seconds > 0 ? pack_seconds / bare_seconds : 0;
    // Counts unpacked bytes, so the rate is that of data delivered, not of data read from the
    // archive.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.total));
}
BENCHMARK_CAPTURE(BM_PackReadAgainstBareInflate, one_1MB_entry, &PackFolder::one_big)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PackReadAgainstBareInflate, entries_2000_of_1_to_16KB, &PackFolder::many_small)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_FindPackEntry(benchmark::State& state) {
    // Mounting here, outside the loop, keeps the lookup independent of which benchmarks ran before
    // it.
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
    // The archives built above hold only .dat and .bin files, so neither extension can match there
    // and both are tried.
    for (auto _ : state)
        benchmark::DoNotOptimize(CPathTable::Get(path_category::kSound, "missing_sound"));
}
BENCHMARK(BM_PathTableGetWithFallback);

}  // namespace
