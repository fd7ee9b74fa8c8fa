// The pack layer, each beside its bare baseline in the same run: mounting
// 10 archives of 10,000 entries (until the last event, in process CPU of all
// threads) beside a single-threaded index build over plain zlib and hash
// maps; reading packed entries (one of 1 MB; 2,000 of 1 to 16 KB) beside bare
// zlib raw inflate of the same streams; FindFileW of a packed path beside a
// stat of a loose file; and path lookups.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/support/paired_timing.h"
#include "bench/support/temp_home.h"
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
constexpr int kSmallEntries = 2000;
constexpr size_t kSmallMinBytes = 1 << 10;
constexpr size_t kSmallMaxBytes = 16 << 10;

// Text-like data that compresses about 3:1, as game tables do.
std::string TextLike(std::mt19937& random, size_t size) {
    std::string text(size, '\0');
    const char* words[] = {"monster", "level", "item ", "0x1F ", "script", "\r\n", "skill", "=42,"};
    for (size_t i = 0; i < text.size();) {
        for (const char* c = words[random() % 8]; *c && i < text.size(); ++c) text[i++] = *c;
        if (random() % 4 == 0 && i < text.size()) text[i++] = static_cast<char>(random());
    }
    return text;
}

// The raw deflate stream the pack builder stores for `data`.
std::vector<std::uint8_t> RawDeflate(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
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
        if (folder_.path().empty()) return;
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
            many_small_.Add(L"small\\s" + std::to_wstring(e) + L".dat", data);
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
                tools::PackItem big_file;
                big_file.name = "big.bin";
                big_file.data.assign(big.begin(), big.end());
                folders.push_back(std::move(big_file));
                folders.push_back(small_folder);
            }
            std::string error;
            archives_.push_back(folder_.path() / ("bench" + std::to_string(a) + ".pak"));
            tools::WritePack(folders, archives_.back(), {}, &error);
        }
        loose_file_ = (folder_.path() / "loose.dat").string();
        std::ofstream(loose_file_) << "loose";
        // Lookups trust a folder's listing once the folder has been quiet for
        // two seconds, as an installed game's folder is.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
    ~PackFolder() { win::OverrideProgramFolder({}); }
    PackFolder(const PackFolder&) = delete;
    PackFolder& operator=(const PackFolder&) = delete;

    // Mounts every archive and waits for the last event.
    void Mount() const {
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        win::OverrideProgramFolder(folder_.path());
        CPathTable::Init(product::kKeyPathW);
        MountPacks((GetBaseFolder(0) + L"*.pak").c_str());
        win::WaitForMultipleObjects(pack_events(), /*wait_all=*/true, win::kInfinite);
    }

    const Workload& one_big() const { return one_big_; }
    const Workload& many_small() const { return many_small_; }
    const std::vector<std::filesystem::path>& archives() const { return archives_; }
    // The host path of a loose file in the program folder.
    const std::string& loose_file() const { return loose_file_; }

private:
    TempFolder folder_{"pack-bench"};
    std::vector<std::filesystem::path> archives_;
    std::string loose_file_;
    Workload one_big_;
    Workload many_small_;
};

const PackFolder& Folder() {
    static PackFolder folder;
    return folder;
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::uint64_t Le(const std::uint8_t* bytes, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// The floor of mounting: one thread reads each archive's directory, inflates
// it with zlib and inserts every record, its ASCII name upper-cased in place,
// into a hash map per directory, folders of the same name merged. No checks,
// no conversion, no locks.
class BareIndex {
public:
    void Add(const std::filesystem::path& archive) {
        std::ifstream in(archive, std::ios::binary);
        std::uint8_t header[16], info[24];
        in.read(reinterpret_cast<char*>(header), sizeof header);
        in.seekg(static_cast<std::streamoff>(Le(header + 4, 2)));
        in.read(reinterpret_cast<char*>(info), sizeof info);
        const auto root_count = static_cast<std::uint32_t>(Le(info + 8, 4));
        const auto size = static_cast<uInt>(Le(info + 12, 4));
        const auto packed_size = static_cast<uInt>(Le(info + 16, 4));
        in.seekg(static_cast<std::streamoff>(Le(header + 4, 2) + Le(info, 4)));
        std::vector<std::uint8_t> packed(packed_size);
        in.read(reinterpret_cast<char*>(packed.data()), packed_size);
        buffers_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
        std::uint8_t* directory = buffers_.back().get();
        z_stream stream{};
        inflateInit2(&stream, -15);
        stream.next_in = packed.data();
        stream.avail_in = packed_size;
        stream.next_out = directory;
        stream.avail_out = size;
        inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        if (directories_.empty()) directories_.emplace_back();
        cursor_ = directory;
        Level(0, root_count);
    }

private:
    void Level(std::uint32_t directory, std::uint32_t count) {
        directories_[directory].reserve(directories_[directory].size() + count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* record = cursor_;
            char* name = reinterpret_cast<char*>(cursor_ + 52);
            const std::size_t length = std::strlen(name);
            for (std::size_t c = 0; c < length; ++c)
                name[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[c])));
            cursor_ += 52 + length + 1;
            const bool is_directory = (Le(record + 24, 4) & 0x10) != 0;
            auto [it, inserted] = directories_[directory].try_emplace(
                std::string_view(name, length), is_directory ? directories_.size() : 0);
            if (!is_directory) continue;
            const std::uint32_t child = it->second;  // before the vector may move
            if (inserted) directories_.emplace_back();
            Level(child, static_cast<std::uint32_t>(Le(record + 8, 4)));
        }
    }

    std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;
    std::vector<std::unordered_map<std::string_view, std::uint32_t>> directories_;
    std::uint8_t* cursor_ = nullptr;
};

// Each iteration mounts the archives (tearing the previous index down first)
// and then builds the bare index of the same archives, timing both in process
// CPU of all threads; the counters give the bare figure and the ratios.
void BM_MountTenArchivesOf10000Entries(benchmark::State& state) {
    const PackFolder& folder = Folder();
    using Clock = std::chrono::steady_clock;
    double mount_cpu = 0, bare_cpu = 0, mount_wall = 0, bare_wall = 0;
    for (auto _ : state) {
        const double cpu_start = ProcessCpuSeconds();
        const Clock::time_point wall_start = Clock::now();
        folder.Mount();
        const double cpu_mounted = ProcessCpuSeconds();
        const Clock::time_point wall_mounted = Clock::now();
        {
            BareIndex bare;
            for (const auto& archive : folder.archives()) bare.Add(archive);
            benchmark::DoNotOptimize(bare);
        }
        const double cpu_bare = ProcessCpuSeconds();
        const Clock::time_point wall_bare = Clock::now();
        mount_cpu += cpu_mounted - cpu_start;
        bare_cpu += cpu_bare - cpu_mounted;
        mount_wall += std::chrono::duration<double>(wall_mounted - wall_start).count();
        bare_wall += std::chrono::duration<double>(wall_bare - wall_mounted).count();
        state.SetIterationTime(std::chrono::duration<double>(wall_mounted - wall_start).count());
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["entries"] = kArchives * kEntriesPerArchive;
    state.counters["cpu_ms"] = mount_cpu / iterations * 1e3;
    state.counters["bare_cpu_ms"] = bare_cpu / iterations * 1e3;
    state.counters["bare_wall_ms"] = bare_wall / iterations * 1e3;
    state.counters["ratio"] = bare_cpu > 0 ? mount_cpu / bare_cpu : 0;
    state.counters["wall_ratio"] = bare_wall > 0 ? mount_wall / bare_wall : 0;
}
BENCHMARK(BM_MountTenArchivesOf10000Entries)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each iteration reads every entry through ReadPackEntry (the reported,
// manually timed part), then inflates the same streams from memory with bare
// zlib; the counters give the bare time and the ratio of the two.
void BM_PackReadAgainstBareInflate(benchmark::State& state,
                                   const Workload& (PackFolder::*workload)() const) {
    const PackFolder& folder = Folder();
    folder.Mount();
    const Workload& w = (folder.*workload)();
    std::vector<std::uint8_t> out(*std::max_element(w.sizes.begin(), w.sizes.end()));
    using Clock = std::chrono::steady_clock;
    Clock::duration pack_time{}, bare_time{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < w.paths.size(); ++i) {
            win::Dword read = 0;
            const bool done = ReadPackEntry(w.paths[i].c_str(), out.data(),
                                            static_cast<win::Dword>(w.sizes[i]), &read);
            if (!done || read != w.sizes[i]) state.SkipWithError("a pack read failed");
        }
        const Clock::time_point packed = Clock::now();
        for (size_t i = 0; i < w.packed.size(); ++i) {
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
    state.counters["bare_us"] = bare_seconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = bare_seconds > 0 ? pack_seconds / bare_seconds : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.total));
}
BENCHMARK_CAPTURE(BM_PackReadAgainstBareInflate, one_1MB_entry, &PackFolder::one_big)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PackReadAgainstBareInflate, entries_2000_of_1_to_16KB, &PackFolder::many_small)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_FindPackEntry(benchmark::State& state) {
    Folder().Mount();
    SPackFind find;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindPackEntry(find, L"folder57\\entry_3_4321.dat"));
}
BENCHMARK(BM_FindPackEntry);

// FindFileW of a packed entry (the disk is asked first, then the index),
// 1,000 per iteration, beside a stat of a loose file by its host path.
void BM_FindFileWPackedAgainstStat(benchmark::State& state) {
    constexpr int kLookups = 1000;
    const PackFolder& folder = Folder();
    folder.Mount();
    const char* loose = folder.loose_file().c_str();
    PairedTiming timing;
    timing.Run(
        state,
        [] {
            for (int i = 0; i < kLookups; ++i)
                benchmark::DoNotOptimize(
                    FindFileW(L"folder57\\entry_3_4321.dat", nullptr, nullptr));
        },
        [loose] {
            struct stat status {};
            for (int i = 0; i < kLookups; ++i) benchmark::DoNotOptimize(::stat(loose, &status));
        });
    timing.Report(state, "stat", kLookups, "lookups");
}
BENCHMARK(BM_FindFileWPackedAgainstStat)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
