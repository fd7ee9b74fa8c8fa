// The file-data cache: pictures kept as uncompressed BMP images (DDS files as
// they are) under a memory budget, least recently used out first.
#include "graphics/device/file_data_cache.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "core/elapsed_clock.h"
#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_log.h"
#include "platform/gpu/image.h"
#include "platform/sysinfo/memory_status.h"
#include "platform/win/code_page.h"
#include "vlib/file_access.h"

std::uint8_t ImageCacheBypass = 0;

namespace {

struct Entry {
    // Shared with the FileData results handed out, so evicting an entry drops only the cache's
    // reference and a caller's picture stays valid.
    ImageMemory image;
    double last_used = 0;
    std::uint64_t order = 0;  // insertion order, for ties
};

// The first encode moves kUntried to kReady or kFailed. ReleaseImageCodec undoes only kReady, so a
// failure stays, and its warning is not logged again, until one of the testing functions resets
// it.
enum class CodecState { kUntried, kReady, kFailed };

struct Cache {
    std::unordered_map<std::string, Entry> entries;
    // Sum of the image sizes in entries; each insertion, eviction and clear must change both
    // together under D3DLock.
    std::int64_t used = 0;
    std::uint64_t budget = 0;
    std::uint64_t next_order = 0;
    CodecState codec = CodecState::kUntried;
    bool codec_fails = false;
};

std::uint64_t MachineBudget() {
    sysinfo::MemoryStatus status;
    if (!sysinfo::GlobalMemoryStatusEx(&status)) status = {};
    // A 64-bit process has far more than 2.5 GiB of address space.
    return FileDataCacheBudget(status.total_phys, ~std::uint64_t(0));
}

// Built on the first call, which is when the machine's memory is measured. Callers hold D3DLock
// for as long as they use the reference.
Cache& TheCache() {
    static Cache cache = [] {
        Cache c;
        c.budget = MachineBudget();
        return c;
    }();
    return cache;
}

std::string LowerKey(const char* path) {
    return win::LowerCaseAscii932(path ? path : "");
}

std::unique_ptr<std::vector<std::uint8_t>> ReadStraight(const char* path) {
    auto bytes = LoadWholeFile(path);
    if (!bytes) return nullptr;
    return std::make_unique<std::vector<std::uint8_t>>(std::move(*bytes));
}

// A DDS file already holds the device's own layout: every cube face, every
// mipmap and its compressed format. Re-encoded it would keep only the first
// face's top level, so it is cached as read.
bool IsDds(const std::vector<std::uint8_t>& bytes) {
    gpu::ImageInfo info;
    return gpu::Succeeded(
               gpu::GetImageInfoFromMemory(bytes.data(), std::uint32_t(bytes.size()), &info)) &&
           info.image_file_format == gpu::ImageFileFormat::kDds;
}

}  // namespace

// The cap is 512 MiB from 2.5 GiB of address space upwards, otherwise 256 MiB; an eighth of
// physical memory may lower it, but never below 128 MiB. With the large address space, 16 GiB of
// memory gives 512 MiB, 2 GiB gives 256 MiB, and 512 MiB gives 64 MiB, raised to 128 MiB.
std::uint64_t FileDataCacheBudget(std::uint64_t total_physical, std::uint64_t total_virtual) {
    std::uint64_t budget = total_virtual >= 0xA0000000ull ? 0x20000000ull : 0x10000000ull;
    budget = std::min(budget, total_physical / 8);
    return std::max<std::uint64_t>(budget, 0x8000000ull);
}

// Without the cache the caller owns the file's bytes exactly as read. The cached route may return
// a BMP re-encoding instead, so contents and size can differ from the file's. A failed read gives
// an empty result and size 0.
FileData ReadFileData(const char* path, bool use_cache, std::uint32_t* size) {
    if (size) *size = 0;
    if (use_cache) return ReadFileDataCached(path, size);
    FileData out;
    if (!path) {
        log_printf("File not found. \"(NULL)\"");
        return out;
    }
    out.owned_ = ReadStraight(path);
    if (out.owned_ && size) *size = std::uint32_t(out.owned_->size());
    return out;
}

FileData ReadFileDataCached(const char* path, std::uint32_t* size) {
    // Held across the file read, the encoding and the insertion, so no other thread can add the
    // same key in between. EncodeImageAsBmp takes D3DLock again on this thread, so the lock has to
    // be recursive.
    std::lock_guard lock(D3DLock);
    Cache& cache = TheCache();
    FileData out;
    if (size) *size = 0;
    const std::string key = LowerKey(path);
    if (auto it = cache.entries.find(key); it != cache.entries.end()) {
        it->second.last_used = elapsed_clock();
        out.memory_ = it->second.image;
        if (size) *size = std::uint32_t(out.memory_->size());
        return out;
    }
    if (!path) {
        log_printf("File not found. \"(NULL)\"");
        return out;
    }
    auto bytes = ReadStraight(path);
    if (!bytes) return out;
    ImageMemory image = IsDds(*bytes)
                            ? std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes))
                            : EncodeImageAsBmp(bytes->data(), std::uint32_t(bytes->size()));
    // Data that cannot be turned into a picture is handed over as read and not cached, so the next
    // request reads the file again.
    if (!image) {
        if (size) *size = std::uint32_t(bytes->size());
        out.owned_ = std::move(bytes);
        return out;
    }
    const auto image_size = std::int64_t(image->size());
    // Evicts until the new image fits: with budget 100, used 90 and an image of 20, entries go
    // until used is 80 or less. An image larger than the whole budget empties the cache and is
    // stored anyway, leaving used above the budget until the next insertion evicts it.
    while (std::int64_t(cache.budget) < cache.used + image_size) {
        if (cache.entries.empty()) {
            cache.used = 0;
            break;
        }
        // A linear scan for the smallest last_used. Entries stamped with the same clock reading
        // are told apart by insertion order, so the choice does not depend on the map's iteration
        // order.
        auto oldest = cache.entries.begin();
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
            if (it->second.last_used < oldest->second.last_used ||
                (it->second.last_used == oldest->second.last_used &&
                 it->second.order < oldest->second.order)) {
                oldest = it;
            }
        }
        // The size must be taken off before the erase, which destroys the entry it is read from.
        cache.used -= std::int64_t(oldest->second.image->size());
        cache.entries.erase(oldest);
    }
    cache.entries[key] = {image, elapsed_clock(), cache.next_order++};
    cache.used += image_size;
    out.memory_ = image;
    if (size) *size = std::uint32_t(image_size);
    return out;
}

ImageMemory EncodeImageAsBmp(const std::uint8_t* bytes, std::uint32_t count) {
    std::lock_guard lock(D3DLock);
    Cache& cache = TheCache();
    if (cache.codec == CodecState::kUntried) {
        if (cache.codec_fails) {
            cache.codec = CodecState::kFailed;
            log_printf("Warning: WIC cannot initialized. %s", DeviceResultText(gpu::kErrFail));
        } else {
            cache.codec = CodecState::kReady;
        }
    }
    if (cache.codec != CodecState::kReady || !bytes || count == 0) return nullptr;
    gpu::DecodedImage image;
    if (gpu::Failed(gpu::DecodeImage(bytes, count, &image))) return nullptr;
    const auto argb = image.Argb(0, 0);
    auto out = std::make_shared<std::vector<std::uint8_t>>();
    const gpu::Format f = image.info.format;
    // Alpha is kept for these two source formats and for any DDS source; other pictures are
    // encoded without it. ReadFileDataCached stores DDS files unencoded, so the DDS case matters
    // only to direct callers.
    const bool alpha = f == gpu::kFmtA8R8G8B8 || f == gpu::kFmtA8L8 ||
                       image.info.image_file_format == gpu::ImageFileFormat::kDds;
    if (gpu::Failed(gpu::EncodeImage(gpu::ImageFileFormat::kBmp, argb.data(), image.info.width,
                                     image.info.height, alpha, out.get()))) {
        return nullptr;
    }
    return out;
}

// The budget, codec state and insertion counter stay as they are.
void ClearFileDataCache() {
    std::lock_guard lock(D3DLock);
    TheCache().entries.clear();
    TheCache().used = 0;
}

void ReleaseImageCodec() {
    std::lock_guard lock(D3DLock);
    if (TheCache().codec == CodecState::kReady) TheCache().codec = CodecState::kUntried;
}

std::size_t file_data_cache_entries() {
    std::lock_guard lock(D3DLock);
    return TheCache().entries.size();
}

std::int64_t file_data_cache_used() {
    std::lock_guard lock(D3DLock);
    return TheCache().used;
}

// Lowering the budget evicts nothing by itself; the next insertion does.
void set_file_data_cache_budget_for_testing(std::uint64_t budget) {
    std::lock_guard lock(D3DLock);
    TheCache().budget = budget;
}

void set_image_codec_failure_for_testing(bool fail) {
    std::lock_guard lock(D3DLock);
    TheCache().codec_fails = fail;
    // Back to untried, so the next encode acts on the new setting even if the codec was already
    // ready.
    TheCache().codec = CodecState::kUntried;
}

void reset_file_data_cache_for_testing() {
    std::lock_guard lock(D3DLock);
    Cache& cache = TheCache();
    cache.entries.clear();
    cache.used = 0;
    cache.budget = MachineBudget();
    cache.codec = CodecState::kUntried;
    cache.codec_fails = false;
    ImageCacheBypass = 0;
}
