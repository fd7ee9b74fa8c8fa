// Little-endian fields read and written byte by byte at any alignment.
#include "platform/win/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Writes numbers at an odd address and reads them back both as values and as raw bits, so that
// 0xFFFE is also -2 and the low byte 0x9A of the double comes first in memory.
TEST(ByteOrder, SignedAndRealFieldsRoundTripAtOddOffsets) {
    std::uint8_t bytes[16] = {};
    std::uint8_t* odd = bytes + 1;
    win::WriteLe16(odd, 0xFFFE);
    EXPECT_EQ(win::ReadLeI16(odd), -2);
    EXPECT_EQ(win::ReadLe16(odd), 0xFFFE);
    win::WriteLeFloat(odd, -1.5f);
    EXPECT_EQ(win::ReadLe32(odd), 0xBFC00000u);
    EXPECT_EQ(win::ReadLeFloat(odd), -1.5f);
    win::WriteLeDouble(odd, 0.1);
    EXPECT_EQ(win::ReadLe64(odd), 0x3FB999999999999Aull);
    EXPECT_EQ(win::ReadLeDouble(odd), 0.1);
    EXPECT_EQ(odd[0], 0x9A);
}

}  // namespace
