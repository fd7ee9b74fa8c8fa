// Table-driven CRC-32 over one 128-byte block.
#include "core/block_checksum.h"

#include <array>

namespace {

// Each entry is the effect of eight single-bit shift steps on one byte value, worked out at
// compile time.
constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t crc32_block(const void* block) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    std::uint32_t crc = 0xFFFFFFFFu;
    // The low byte of the running value, combined with the input byte, picks the entry. A first
    // byte of 0 picks entry 255, because the start value is all ones.
    for (int i = 0; i < kChecksumBlockSize; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
