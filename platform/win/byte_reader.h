// Bounded reading of little-endian records and file formats. A read past the
// end sets a sticky error and yields zeros (or an empty range), and so does
// every read after it, so a reader checks ok() once after its last field, as
// with a stream's error flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace win {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    ByteReader(const void* data, std::size_t size)
        : bytes_(static_cast<const std::uint8_t*>(data), size) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint64_t U64();
    float F32();  // IEEE single
    // The next `count` bytes, in place; empty once failed.
    std::span<const std::uint8_t> Bytes(std::size_t count);
    void Skip(std::size_t count) { Bytes(count); }
    // `count` UTF-16LE units as wide text (see utf16le.h).
    std::wstring Utf16(std::size_t count);

    // Moves to `offset` from the start; past the end is an error.
    bool Seek(std::uint64_t offset);
    // Marks the input bad, for a field whose value breaks the format.
    void Fail() { ok_ = false; }

    bool ok() const { return ok_; }
    // Whether `count` more bytes can be read without an error.
    bool Has(std::uint64_t count) const { return ok_ && count <= remaining(); }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool at_end() const { return position_ == bytes_.size(); }

private:
    // The address of the next `count` bytes, moving past them; null (and the
    // error set) when they are not all there.
    const std::uint8_t* Take(std::size_t count);

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace win
