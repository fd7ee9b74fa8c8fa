// Little-endian fields of stored records and file formats, read and written
// byte by byte so that neither the host's byte order nor alignment matters.
// The caller checks the bounds; byte_reader.h and byte_writer.h walk a whole
// record with the bounds checked.
#pragma once

#include <bit>
#include <cstdint>

namespace win {

inline std::uint16_t ReadLe16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t ReadLe32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

inline std::int16_t ReadLeI16(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(ReadLe16(bytes));
}

inline std::int32_t ReadLeI32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(ReadLe32(bytes));
}

inline std::uint64_t ReadLe64(const std::uint8_t* bytes) {
    return std::uint64_t{ReadLe32(bytes)} | std::uint64_t{ReadLe32(bytes + 4)} << 32;
}

// IEEE 754 reals stored in their little-endian bit patterns.
inline float ReadLeFloat(const std::uint8_t* bytes) {
    return std::bit_cast<float>(ReadLe32(bytes));
}

inline double ReadLeDouble(const std::uint8_t* bytes) {
    return std::bit_cast<double>(ReadLe64(bytes));
}

inline void WriteLe16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void WriteLe32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void WriteLe64(std::uint8_t* out, std::uint64_t value) {
    WriteLe32(out, static_cast<std::uint32_t>(value));
    WriteLe32(out + 4, static_cast<std::uint32_t>(value >> 32));
}

inline void WriteLeFloat(std::uint8_t* out, float value) {
    WriteLe32(out, std::bit_cast<std::uint32_t>(value));
}

inline void WriteLeDouble(std::uint8_t* out, double value) {
    WriteLe64(out, std::bit_cast<std::uint64_t>(value));
}

}  // namespace win
