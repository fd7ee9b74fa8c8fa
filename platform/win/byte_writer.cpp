// Little-endian writing.
#include "platform/win/byte_writer.h"

#include <cassert>
#include <cstring>

#include "platform/win/byte_order.h"
#include "platform/win/utf16le.h"

namespace win {

// Appends fields to one byte vector and lets earlier fields be overwritten once their value is
// known. The multi-byte integers grow the vector first and then fill its new tail; the data
// pointer is fetched after the resize because growing may move the buffer.
void ByteWriter::U16(std::uint16_t value) {
    bytes_.resize(bytes_.size() + 2);
    WriteLe16(bytes_.data() + bytes_.size() - 2, value);
}

void ByteWriter::U32(std::uint32_t value) {
    bytes_.resize(bytes_.size() + 4);
    WriteLe32(bytes_.data() + bytes_.size() - 4, value);
}

void ByteWriter::U64(std::uint64_t value) {
    bytes_.resize(bytes_.size() + 8);
    WriteLe64(bytes_.data() + bytes_.size() - 8, value);
}

void ByteWriter::F32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The float's bit pattern goes out as an integer, so it gets the same byte order.
    U32(bits);
}

void ByteWriter::Bytes(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

// At size 5 with alignment 4 this adds three zeros; at size 8 it adds none. The alignment must not
// be 0, as it is a divisor.
void ByteWriter::Align(std::size_t alignment) {
    while (bytes_.size() % alignment != 0) bytes_.push_back(0);
}

std::size_t ByteWriter::Utf16(std::wstring_view text) {
    const std::size_t before = bytes_.size();
    AppendUtf16Le(text, bytes_);
    return (bytes_.size() - before) / 2;
}

void ByteWriter::PatchU16(std::size_t at, std::uint16_t value) {
    assert(at + 2 <= bytes_.size());
    WriteLe16(bytes_.data() + at, value);
}

void ByteWriter::PatchU32(std::size_t at, std::uint32_t value) {
    assert(at + 4 <= bytes_.size());
    WriteLe32(bytes_.data() + at, value);
}

}  // namespace win
