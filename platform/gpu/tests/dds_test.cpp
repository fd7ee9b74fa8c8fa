// DDS files as other tools write them, and the block and 16-bit colour rules.
#include "platform/gpu/dds.h"

#include <gtest/gtest.h>

#include "platform/gpu/dxt.h"
#include "platform/gpu/format.h"
#include "platform/win/byte_order.h"

namespace gpu {
namespace {

// One 5-6-5 colour and the A8R8G8B8 value decoders give it.
struct ExpandCase {
    const char* what;
    std::uint16_t rgb565;
    std::uint32_t argb;
};

TEST(DdsColours, DxtEndPointsAndUncompressed565ExpandByBitReplication) {
    const ExpandCase cases[] = {
        {"red 16 of 31", 16 << 11, 0xFF840000}, {"green 33 of 63", 33 << 5, 0xFF008600},
        {"blue 3 of 31", 3, 0xFF000018},        {"blue 1 of 31", 1, 0xFF000008},
        {"white", 0xFFFF, 0xFFFFFFFF},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A DXT1 block whose first end point is the colour and whose
        // indices all pick it.
        std::uint8_t block[8] = {};
        win::WriteLe16(block, c.rgb565);
        std::uint32_t pixels[16];
        DecodeDxt(kFmtDxt1, block, 8, 4, 4, pixels);
        EXPECT_EQ(pixels[0], c.argb);
        std::uint8_t bits[2];
        win::WriteLe16(bits, c.rgb565);
        EXPECT_EQ(ReadArgb(kFmtR5G6B5, bits, 2, 1, 1).at(0), c.argb);
    }
}

constexpr std::size_t kPixelFormatFlags = 4 + 72 + 4;  // after the magic and header fields

TEST(DdsReader, EightBitLuminanceReadsAsL8UnderEitherFlag) {
    const std::uint8_t pixels[4] = {0x00, 0x40, 0x80, 0xFF};
    std::vector<std::uint8_t> file = WriteDds(kFmtL8, 2, 2, pixels, 2);
    EXPECT_EQ(win::ReadLe32(file.data() + kPixelFormatFlags), 0x20000u);  // written as luminance
    struct Case {
        const char* what;
        std::uint32_t flags;
        Format format;
    };
    const Case cases[] = {
        {"rgb flag with a red mask of 0xff", 0x40, kFmtL8},
        {"luminance flag", 0x20000, kFmtL8},
        {"alpha-only flag", 0x2, kFmtUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win::WriteLe32(file.data() + kPixelFormatFlags, c.flags);
        DdsImage image;
        const Hresult hr = ReadDds(file.data(), file.size(), &image, false);
        EXPECT_EQ(image.format, c.format);
        if (c.format == kFmtUnknown) {
            EXPECT_EQ(hr, kErrInvalidData);
            continue;
        }
        ASSERT_EQ(hr, kOk);
        ASSERT_EQ(image.surfaces.size(), 1u);
        EXPECT_EQ(ReadArgb(image.format, image.surfaces[0].data(), 2, 2, 2).at(1), 0xFF404040u);
    }
}

}  // namespace
}  // namespace gpu
