// Bounded little-endian reading with a sticky error.
#include "platform/win/byte_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace win {
namespace {

// Feeds fixed byte lists to a reader and checks the values, the position and the error state.
// Reads run strictly in sequence, so the order of the calls has to match the order of the bytes:
// 1, 2, 4, 4, 8 and 4 of them, 23 in all.
TEST(ByteReader, ReadsLittleEndianFieldsInOrder) {
    const std::vector<std::uint8_t> bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE,
                                             0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04,
                                             0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F};
    ByteReader in(bytes);
    EXPECT_EQ(in.U8(), 0x01);
    EXPECT_EQ(in.U16(), 0x1234);
    EXPECT_EQ(in.U32(), 0x12345678u);
    EXPECT_EQ(in.I32(), -2);
    EXPECT_EQ(in.U64(), 0x0102030405060708u);
    EXPECT_EQ(in.F32(), 1.0f);
    EXPECT_TRUE(in.ok());
    EXPECT_TRUE(in.at_end());
}

TEST(ByteReader, AReadPastTheEndFailsEveryLaterRead) {
    const std::vector<std::uint8_t> bytes = {0xAA, 0xBB, 0xCC};
    ByteReader in(bytes);
    EXPECT_EQ(in.U32(), 0u);  // one byte short
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.U8(), 0);  // the bytes are there, but the error stays
    EXPECT_TRUE(in.Bytes(1).empty());
    // The failed four-byte read consumed nothing, so the position is still the start.
    EXPECT_EQ(in.position(), 0u);

    struct Case {
        const char* what;
        bool (*read)(ByteReader&);
    };
    // Four other ways to raise the error; the unit count of 2^40 must be refused by the length
    // check, before any such amount is read.
    const Case cases[] = {
        {"seek past the end", [](ByteReader& r) { return r.Seek(4); }},
        {"bytes past the end", [](ByteReader& r) { return !r.Bytes(4).empty(); }},
        {"more UTF-16 units than bytes",
         [](ByteReader& r) { return !r.Utf16(std::size_t{1} << 40).empty(); }},
        {"a field found bad", [](ByteReader& r) { return r.Fail(), true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The error sticks to its reader, so each case starts with a new one.
        ByteReader reader(bytes);
        // The result means something different from case to case and is dropped; the error left
        // behind is what counts.
        c.read(reader);
        EXPECT_FALSE(reader.ok());
        EXPECT_EQ(reader.U8(), 0);
    }
    ByteReader end(bytes);
    EXPECT_TRUE(end.Seek(3));  // the end itself is a position
    EXPECT_TRUE(end.ok());
    EXPECT_TRUE(end.at_end());
}

}  // namespace
}  // namespace win
