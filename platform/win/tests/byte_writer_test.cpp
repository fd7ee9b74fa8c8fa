// Little-endian writing, read back by the reader.
#include "platform/win/byte_writer.h"

#include <gtest/gtest.h>

#include "platform/win/byte_reader.h"

namespace win {
namespace {

// Writes a small record with a size field that is filled in last, takes the bytes and reads them
// in the same order, so writer and reader have to agree on widths and byte order.
TEST(ByteWriter, FieldsReadBackThroughTheReader) {
    ByteWriter out;
    out.U8(7);
    out.U16(0xBEEF);
    // The field's offset, 1 + 2 = 3, is kept because the final size is not known yet.
    const std::size_t size_field = out.size();
    out.U32(0);
    out.U64(0x1122334455667788u);
    out.F32(-2.5f);
    EXPECT_EQ(out.Utf16(L"A\U0001F600"), 3u);  // one unit and a surrogate pair
    out.Align(4);
    // Patched after the alignment so that the padding counts: 1 + 2 + 4 + 8 + 4 + 6 = 25 bytes,
    // rounded up to 28.
    out.PatchU32(size_field, static_cast<std::uint32_t>(out.size()));

    const std::vector<std::uint8_t> bytes = out.Take();
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(bytes[1], 0xEF);  // low byte first
    ByteReader in(bytes);
    EXPECT_EQ(in.U8(), 7);
    EXPECT_EQ(in.U16(), 0xBEEF);
    EXPECT_EQ(in.U32(), 28u);
    EXPECT_EQ(in.U64(), 0x1122334455667788u);
    EXPECT_EQ(in.F32(), -2.5f);
    EXPECT_EQ(in.Utf16(3), L"A\U0001F600");
    const std::span<const std::uint8_t> padding = in.Bytes(3);  // to 28 bytes
    EXPECT_EQ(std::vector<std::uint8_t>(padding.begin(), padding.end()),
              std::vector<std::uint8_t>(3, 0));
    EXPECT_TRUE(in.ok());
    EXPECT_TRUE(in.at_end());
}

}  // namespace
}  // namespace win
