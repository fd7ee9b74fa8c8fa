// Bounded little-endian reading.
#include "platform/win/byte_reader.h"

#include <cstring>

#include "platform/win/byte_order.h"
#include "platform/win/utf16le.h"

namespace win {

// Walks a byte span from front to back, with Take as the one place that checks the bounds and
// moves the position for the fixed-size fields and Bytes. A failed Take leaves the position where
// it was and clears ok_, which makes Has refuse every later request, even one that would fit.
const std::uint8_t* ByteReader::Take(std::size_t count) {
    if (!Has(count)) {
        ok_ = false;
        return nullptr;
    }
    const std::uint8_t* at = bytes_.data() + position_;
    position_ += count;
    return at;
}

std::uint8_t ByteReader::U8() {
    const std::uint8_t* at = Take(1);
    return at ? *at : 0;
}

std::uint16_t ByteReader::U16() {
    const std::uint8_t* at = Take(2);
    return at ? ReadLe16(at) : 0;
}

std::uint32_t ByteReader::U32() {
    const std::uint8_t* at = Take(4);
    return at ? ReadLe32(at) : 0;
}

std::uint64_t ByteReader::U64() {
    const std::uint8_t* at = Take(8);
    return at ? ReadLe64(at) : 0;
}

float ByteReader::F32() {
    const std::uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t count) {
    const std::uint8_t* at = Take(count);
    return at ? std::span(at, count) : std::span<const std::uint8_t>();
}

std::wstring ByteReader::Utf16(std::size_t count) {
    // Dividing what remains, instead of doubling count, keeps a huge count from overflowing; with
    // 5 bytes left, 2 units pass and 3 fail.
    if (count > remaining() / 2) {
        ok_ = false;
        return {};
    }
    return Utf16LeToWide(Bytes(count * 2));
}

bool ByteReader::Seek(std::uint64_t offset) {
    // An offset equal to the size is valid and leaves the reader at the end.
    if (offset > bytes_.size()) ok_ = false;
    if (ok_) position_ = static_cast<std::size_t>(offset);
    return ok_;
}

}  // namespace win
