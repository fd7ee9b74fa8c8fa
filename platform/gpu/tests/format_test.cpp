// Conversions of whole surfaces to and from A8R8G8B8 for the 32-bit RGB
// formats, whose rows are copied whole: rows lie a pitch apart, which may be
// longer than the pixels, and the bytes past a row's pixels are neither read
// nor written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/format.h"

namespace gpu {
namespace {

constexpr std::uint32_t kWidth = 3, kHeight = 2;
constexpr std::int32_t kPitch = 20;  // 3 pixels of 4 bytes and 8 bytes of padding
constexpr std::uint8_t kPadding = 0xAB;

// Two rows of three pixels, with an alpha byte of 0x80 or 0x00 in some.
constexpr std::uint32_t kPixels[kWidth * kHeight] = {0x80112233, 0x00445566, 0xFF778899,
                                                     0x10AABBCC, 0xFFDDEEFF, 0x00010203};

std::vector<std::uint8_t> PaddedSurface() {
    std::vector<std::uint8_t> bits(std::size_t(kPitch) * kHeight, kPadding);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        std::memcpy(bits.data() + y * kPitch, kPixels + y * kWidth, kWidth * 4);
    return bits;
}

struct ReadCase {
    const char* name;
    Format format;
    std::uint32_t alpha_or;  // what the format makes of the alpha byte
};

class ArgbRowsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ArgbRowsTest, ReadTakesEachRowFromItsPitchAndLeavesThePaddingOut) {
    const std::vector<std::uint8_t> bits = PaddedSurface();
    const std::vector<std::uint32_t> argb =
        ReadArgb(GetParam().format, bits.data(), kPitch, kWidth, kHeight);
    ASSERT_EQ(argb.size(), std::size_t(kWidth * kHeight));
    for (std::size_t i = 0; i < argb.size(); ++i)
        EXPECT_EQ(argb[i], kPixels[i] | GetParam().alpha_or) << "pixel " << i;
}

TEST_P(ArgbRowsTest, WritePutsEachRowAtItsPitchAndKeepsThePadding) {
    std::vector<std::uint8_t> bits(std::size_t(kPitch) * kHeight, kPadding);
    WriteArgb(GetParam().format, kPixels, kWidth, kHeight, bits.data(), kPitch);
    EXPECT_EQ(bits, PaddedSurface());
}

INSTANTIATE_TEST_SUITE_P(Formats, ArgbRowsTest,
                         ::testing::Values(ReadCase{"A8R8G8B8", kFmtA8R8G8B8, 0},
                                           ReadCase{"X8R8G8B8", kFmtX8R8G8B8, 0xFF000000u}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gpu
