// The 128-byte block checksum.
#include "core/block_checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>

namespace {

// Checks the block checksum against a fixed value for zeros and against zlib's crc32 over the same
// 128 bytes.
TEST(BlockChecksum, ZeroBlockHasTheStandardValue) {
    const std::array<unsigned char, 128> zeros{};
    EXPECT_EQ(crc32_block(zeros.data()), 0xC2A8FA9Du);
}

TEST(BlockChecksum, MatchesZlibAndReadsExactly128Bytes) {
    std::array<unsigned char, 200> bytes{};
    // The pattern differs from byte to byte and wraps at 256: index 7 gives 270, stored as 14.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    const uLong expected = crc32(0L, bytes.data(), 128);
    EXPECT_EQ(crc32_block(bytes.data()), static_cast<std::uint32_t>(expected));
    bytes[128] ^= 0xFF;  // beyond the block: no effect
    EXPECT_EQ(crc32_block(bytes.data()), static_cast<std::uint32_t>(expected));
    // Byte 127 is the last one inside the block, so flipping a single bit of it must change the
    // result.
    bytes[127] ^= 0x01;
    EXPECT_NE(crc32_block(bytes.data()), static_cast<std::uint32_t>(expected));
}

}  // namespace
