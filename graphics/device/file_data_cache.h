// Reading picture files for the texture loader, straight or through a
// memory-budgeted cache that keeps each picture decoded once and re-encoded
// as an uncompressed BMP (a DDS file as it is, with its cube faces, mipmaps
// and compressed format), evicting the least recently used entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ImageMemory = std::shared_ptr<const std::vector<std::uint8_t>>;

// The bytes of one read: an owned buffer (a straight read, or a picture the
// codec could not decode) or a reference to a cache entry's image, which
// stays readable after the entry is evicted.
class FileData {
public:
    const std::uint8_t* data() const {
        return owned_ ? owned_->data() : memory_ ? memory_->data() : nullptr;
    }
    bool empty() const { return data() == nullptr; }

private:
    friend FileData ReadFileData(const char*, bool, std::uint32_t*);
    friend FileData ReadFileDataCached(const char*, std::uint32_t*);
    std::unique_ptr<std::vector<std::uint8_t>> owned_;
    ImageMemory memory_;
};

// Reads the file whole; `size` receives the byte count (0 when nothing was
// read). With `use_cache` the cached read below.
FileData ReadFileData(const char* path, bool use_cache, std::uint32_t* size);
// The cached read: a hit returns the entry's BMP (or DDS); a miss reads,
// decodes and inserts it (evicting the oldest entries while the budget is exceeded).
FileData ReadFileDataCached(const char* path, std::uint32_t* size);
// The picture as an uncompressed BMP, or null when it is no picture we decode
// (or the codec failed to start).
ImageMemory EncodeImageAsBmp(const std::uint8_t* bytes, std::uint32_t count);
void ClearFileDataCache();

// Set for the length of one operation whose pictures must not be cached.
extern std::uint8_t ImageCacheBypass;

// The cache budget for a machine: 512 MiB when the address space is at least
// 2.5 GiB, else 256 MiB; no more than an eighth of the physical memory; no
// less than 128 MiB.
std::uint64_t FileDataCacheBudget(std::uint64_t total_physical, std::uint64_t total_virtual);

// Test support and figures.
std::size_t file_data_cache_entries();
std::int64_t file_data_cache_used();
void set_file_data_cache_budget_for_testing(std::uint64_t budget);
// Makes the codec's start fail (true) or succeed, and forgets the attempt.
void set_image_codec_failure_for_testing(bool fail);
void reset_file_data_cache_for_testing();
// Marks a ready codec as never tried (the device release does this).
void ReleaseImageCodec();
