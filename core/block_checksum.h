// The checksum of the save slots' fixed 128-byte blocks.
#pragma once

#include <cstdint>

inline constexpr int kChecksumBlockSize = 128;

// The reflected CRC-32 of IEEE 802.3 (polynomial 0xEDB88320, initial value
// and final inversion all ones) of exactly 128 bytes at `block`.
std::uint32_t crc32_block(const void* block);
