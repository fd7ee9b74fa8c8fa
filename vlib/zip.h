// Raw deflate streams and the "ZF" container: a 12-byte header ("ZF",
// version 1, the uncompressed size, the packed size; little-endian) followed
// by a raw deflate stream. `_CZip` is the thin wrapper over zlib's stream
// functions that the container and the pack reader share.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/types.h"

class _CZip {
public:
    enum Mode { kNone = 0, kDeflating = 1, kInflating = 2 };

    // `work_size` is the size of the owned output buffer: -1 for 32768
    // bytes, 0 for none (the caller then points the output elsewhere).
    explicit _CZip(int work_size = -1);
    ~_CZip();
    _CZip(const _CZip&) = delete;
    _CZip& operator=(const _CZip&) = delete;

    // Ends a running stream, clears the counters and points the output at
    // the work buffer.
    void reset();
    // Start a raw stream (window bits -15); return zlib's status.
    int start_deflate(int level);
    int start_inflate();

    // The input the next runs consume; the caller keeps it alive.
    void set_input(const void* data, std::size_t size);
    // Sends the output to the caller's buffer instead of the work buffer.
    void set_output(void* data, std::size_t size);
    // Points the output at the start of the work buffer again and clears
    // `produced`.
    void drain();

    // One deflate or inflate call with `flush_value`; adds the output made to
    // produced() and returns zlib's status. Without a started stream it sets
    // the message "Call deflate/inflate first." and returns -1.
    int flush(int flush_value);

    Mode mode() const { return mode_; }
    int last_flush() const { return last_flush_; }
    std::size_t produced() const { return produced_; }
    std::size_t input_left() const { return stream_.avail_in; }
    std::size_t output_left() const { return stream_.avail_out; }
    const unsigned char* work_buffer() const { return work_.data(); }
    std::size_t work_size() const { return work_.size(); }
    const char* message() const { return message_; }
    // The worst-case packed size of `size` bytes for the running deflate.
    std::uint64_t deflate_bound(std::uint64_t size);

private:
    Mode mode_ = kNone;
    z_stream stream_{};
    int last_flush_ = Z_NO_FLUSH;
    std::vector<unsigned char> work_;
    std::size_t produced_ = 0;
    const char* message_ = nullptr;
};

// The name of a zlib status ("Ok", "Data error", ...).
const char* zlib_status_name(int status);

inline constexpr std::size_t kZipHeaderSize = 12;

// Builds the container of `size` bytes at `data` (null only with size 0)
// with compression `level` (-1: zlib's default). Returns a LocalAlloc block
// (free it with LocalFree) and its length in `*total`, or null after logging
// the failure.
void* ByteToZip(int level, const void* data, win::Dword size, win::Dword* total);

// Restores the bytes of the container `zip` of `zip_size` bytes. Returns a
// LocalAlloc block of the uncompressed bytes and their count in `*size`
// (when given), or null with `*size` 0 after logging the failure. The header
// must say "ZF" version 1, its packed size must lie inside `zip_size`, and
// the stream must end within the header's size in bytes: a size field larger
// than the data gives the bytes the stream produced.
void* ZipToByte(const void* zip, win::Dword zip_size, win::Dword* size);
