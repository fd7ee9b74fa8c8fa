// The tagged binary document format: one tag byte per value (type in bits
// 0-3, size class in bits 4-6, end flag in bit 7) followed by its payload,
// and an optional key table of texts at the start, present when the first
// byte is 0x00. Shared by the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace doc {

enum doc_type_t : std::uint8_t {
    kTypeNone = 0,  // never a value; 0x80 is the standalone end marker
    kTypeNull = 1,
    kTypeFalse = 2,
    kTypeTrue = 3,
    kTypeInt = 4,      // two's complement, 0/1/2/4/8 bytes
    kTypeUint = 5,     // unsigned, 0/1/2/4/8 bytes
    kTypeReal = 6,     // class 0: 0; class 3: single; class 4: double
    kTypeText = 7,     // length of the size class, then the bytes
    kTypeArray = 8,    // elements follow
    kTypeObject = 9,   // key value, member value, ...
    kTypeBinary = 10,  // as text
    kTypeKeyRef = 11,  // index of the size class into the key table
};

inline constexpr std::uint8_t kEndFlag = 0x80;
inline constexpr std::uint8_t kEndMarker = 0x80;
// Size classes 5 to 7 are invalid.
inline constexpr unsigned kMaxSizeClass = 4;

inline constexpr unsigned tag_type(std::uint8_t tag) {
    return tag & 0x0F;
}
inline constexpr unsigned tag_size_class(std::uint8_t tag) {
    return (tag >> 4) & 0x07;
}
inline constexpr bool tag_ends(std::uint8_t tag) {
    return (tag & kEndFlag) != 0;
}
inline constexpr std::uint8_t make_tag(unsigned type, unsigned size_class) {
    return static_cast<std::uint8_t>(16 * size_class + type);
}
// Bytes of the payload's first field: 0 for class 0, else 2^(class-1).
inline constexpr std::size_t size_class_bytes(unsigned size_class) {
    return size_class == 0 ? 0 : std::size_t{1} << (size_class - 1);
}

}  // namespace doc
