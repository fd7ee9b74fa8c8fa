// The zlib wrapper and the ZF container.
#include "vlib/zip.h"
#include "platform/win/byte_order.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "platform/win/last_error.h"
#include "platform/win/local_alloc.h"

namespace {

// A negative value makes zlib read and write bare deflate data with no zlib header or checksum
// trailer, and 15 gives a 32 KiB window. Both start methods use it, so what one packs the other
// can unpack.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
constexpr int kDefaultWorkSize = 32768;
// Deflate cannot expand data more than 1032 times; a size field beyond that
// for its packed size cannot be true.
constexpr std::uint64_t kMaxInflateRatio = 1032;

}  // namespace

// Any negative size picks the default, not just -1. Zero leaves the work buffer empty, so the
// caller must use set_output before the first flush.
_CZip::_CZip(int work_size)
    : work_(work_size < 0 ? kDefaultWorkSize : static_cast<std::size_t>(work_size)) {
    reset();
}

_CZip::~_CZip() {
    reset();
}

void _CZip::reset() {
    // The matching end call has to run before stream_ is overwritten below, because the stream
    // holds the only pointer to zlib's internal state and that memory would leak.
    if (mode_ == kDeflating) deflateEnd(&stream_);
    if (mode_ == kInflating) inflateEnd(&stream_);
    mode_ = kNone;
    stream_ = z_stream{};
    last_flush_ = Z_NO_FLUSH;
    message_ = nullptr;
    drain();
}

int _CZip::start_deflate(int level) {
    reset();
    const int status =
        deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    // The mode changes only on success, so after a failed init reset has nothing to end and flush
    // refuses to run.
    if (status == Z_OK) mode_ = kDeflating;
    drain();
    return status;
}

int _CZip::start_inflate() {
    reset();
    const int status = inflateInit2(&stream_, kRawWindowBits);
    if (status == Z_OK) mode_ = kInflating;
    drain();
    return status;
}

void _CZip::set_input(const void* data, std::size_t size) {
    // The const_cast only satisfies zlib's field type; zlib reads the input and does not write to
    // it.
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream_.avail_in = static_cast<uInt>(size);
}

void _CZip::set_output(void* data, std::size_t size) {
    stream_.next_out = static_cast<Bytef*>(data);
    stream_.avail_out = static_cast<uInt>(size);
    produced_ = 0;
}

void _CZip::drain() {
    stream_.next_out = work_.empty() ? nullptr : work_.data();
    stream_.avail_out = static_cast<uInt>(work_.size());
    produced_ = 0;
}

int _CZip::flush(int flush_value) {
    last_flush_ = flush_value;
    // The -1 returned here equals Z_ERRNO, so message() is what tells a stream that was never
    // started from a zlib failure.
    if (mode_ == kNone) {
        message_ = "Call deflate/inflate first.";
        return -1;
    }
    const uInt before = stream_.avail_out;
    const int status =
        mode_ == kDeflating ? deflate(&stream_, flush_value) : inflate(&stream_, flush_value);
    // The count adds up over several runs until the output is pointed elsewhere: with 100 bytes
    // free before a call and 30 after, it grows by 70.
    produced_ += before - stream_.avail_out;
    message_ = stream_.msg;
    return status;
}

std::uint64_t _CZip::deflate_bound(std::uint64_t size) {
    return mode_ == kDeflating ? deflateBound(&stream_, static_cast<uLong>(size)) : 0;
}

const char* zlib_status_name(int status) {
    switch (status) {
        case Z_OK:
            return "Ok";
        case Z_STREAM_END:
            return "Stream end";
        case Z_NEED_DICT:
            return "Need dict";
        case Z_ERRNO:
            return "Errno";
        case Z_STREAM_ERROR:
            return "Stream error";
        case Z_DATA_ERROR:
            return "Data error";
        case Z_MEM_ERROR:
            return "Mem error";
        case Z_BUF_ERROR:
            return "Buf error";
        case Z_VERSION_ERROR:
            return "Version error";
        default:
            return status < 0 ? "Unknown error" : "Unknown ok";
    }
}

void* ByteToZip(int level, const void* data, win::Dword size, win::Dword* total) {
    // Null with size 0 goes on and yields a valid container: at the default level the empty stream
    // is 2 bytes, so the total is 14.
    if (data == nullptr && size != 0) {
        log_printf("ByteToZip:_CZip::flush: error. %s(%d)", zlib_status_name(Z_STREAM_ERROR),
                   Z_STREAM_ERROR);
        return nullptr;
    }
    _CZip zip(0);
    int status = zip.start_deflate(level);
    if (status != Z_OK) {
        log_printf("ByteToZip:_CZip::flush: error. %s(%d)", zlib_status_name(status), status);
        return nullptr;
    }
    // deflateBound is the true worst case, so one Z_FINISH run always ends
    // the stream; a container past 4 GiB cannot be described by its header.
    const std::uint64_t capacity = zip.deflate_bound(size);
    if (capacity + kZipHeaderSize > 0xFFFFFFFFull) {
        log_printf("ByteToZip:LocalAlloc: error. %lu", win::kErrorNotEnoughMemory);
        return nullptr;
    }
    // The smart pointer frees the block on every early return; release() hands it to the caller on
    // success.
    win::LocalPtr<unsigned char> container(
        static_cast<unsigned char*>(win::LocalAlloc(win::kLmemFixed, capacity + kZipHeaderSize)));
    if (!container) {
        log_printf("ByteToZip:LocalAlloc: error. %lu", win::GetLastError());
        return nullptr;
    }
    unsigned char* header = container.get();
    header[0] = 'Z';
    header[1] = 'F';
    win::WriteLe16(header + 2, 1);
    win::WriteLe32(header + 4, size);
    zip.set_input(data, size);
    zip.set_output(header + kZipHeaderSize, capacity);
    status = zip.flush(Z_FINISH);
    if (status != Z_STREAM_END) {
        // A status such as Z_OK means the stream did not finish, so it is logged as a buffer error
        // rather than as "Ok".
        if (status >= 0) status = Z_BUF_ERROR;
        log_printf("ByteToZip:_CZip::flush: error. %s(%d)", zlib_status_name(status), status);
        return nullptr;
    }
    const auto packed = static_cast<win::Dword>(zip.produced());
    // The packed size is known only once the stream has ended, so this header field is filled
    // last.
    win::WriteLe32(header + 8, packed);
    // Failed calls leave *total untouched, whereas ZipToByte zeroes its size at the start.
    if (total) *total = packed + static_cast<win::Dword>(kZipHeaderSize);
    return container.release();
}

void* ZipToByte(const void* zip, win::Dword zip_size, win::Dword* size) {
    if (size) *size = 0;
    const auto* bytes = static_cast<const unsigned char*>(zip);
    // The null and length tests come first so the byte reads stay in bounds, and they also keep
    // the subtraction from zip_size below from wrapping.
    if (bytes == nullptr || zip_size < kZipHeaderSize || bytes[0] != 'Z' || bytes[1] != 'F' ||
        bytes[2] != 1 || bytes[3] != 0) {
        log_printf("ZipToByte:header: error. --");
        return nullptr;
    }
    const std::uint32_t expected = win::ReadLe32(bytes + 4);
    const std::uint32_t packed = win::ReadLe32(bytes + 8);
    // Bytes after the packed stream are allowed and ignored.
    if (packed > zip_size - kZipHeaderSize) {
        log_printf("ZipToByte:header: error. --");
        return nullptr;
    }
    // A size field beyond what the stream can hold is not believed: the
    // block is only as large as the stream could fill.
    const auto capacity =
        static_cast<win::Dword>(std::min<std::uint64_t>(expected, packed * kMaxInflateRatio + 64));
    // With 10 packed bytes and a claimed size of 1,000,000, capacity is 10 * 1032 + 64 = 10384.
    win::LocalPtr<unsigned char> block(
        static_cast<unsigned char*>(win::LocalAlloc(win::kLmemFixed, capacity)));
    if (!block) {
        log_printf("ZipToByte:LocalAlloc: error. %lu", win::GetLastError());
        return nullptr;
    }
    _CZip stream(0);
    int status = stream.start_inflate();
    if (status == Z_OK) {
        stream.set_input(bytes + kZipHeaderSize, packed);
        stream.set_output(block.get(), capacity);
        status = stream.flush(Z_FINISH);
        // A stream that needs more room than the size field gives fails; one
        // that ends early gives the bytes it produced.
        if (status >= 0 && status != Z_STREAM_END) status = Z_BUF_ERROR;
    }
    if (status != Z_STREAM_END) {
        log_printf("ZipToByte:_CZip::flush: error. %s(%d)", zlib_status_name(status), status);
        return nullptr;
    }
    // The produced count is reported, not the header's size, so the block may be larger than
    // *size.
    if (size) *size = static_cast<win::Dword>(stream.produced());
    return block.release();
}
