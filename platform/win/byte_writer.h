// Writing little-endian records and file formats into a growing buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace win {

class ByteWriter {
public:
    void U8(std::uint8_t value) { bytes_.push_back(value); }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void U64(std::uint64_t value);
    void F32(float value);  // IEEE single
    void Bytes(std::span<const std::uint8_t> bytes);
    void Zeros(std::size_t count) { bytes_.resize(bytes_.size() + count, 0); }
    // Zeros up to the next multiple of `alignment` bytes.
    void Align(std::size_t alignment);
    // The text as UTF-16LE units (see utf16le.h), without a terminator;
    // gives the number of units written.
    std::size_t Utf16(std::wstring_view text);

    // Overwrite a field written earlier, such as a size known only at the
    // end; the field must lie inside what was written.
    void PatchU16(std::size_t at, std::uint16_t value);
    void PatchU32(std::size_t at, std::uint32_t value);

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace win
