// Wave files in the canonical 44-byte form the game's sound loader reads.
#include <gtest/gtest.h>

#include "platform/win/byte_order.h"
#include "tools/wave_writer.h"

namespace {

// Encodes three samples and checks the header field by field at its fixed offsets, then the sample
// bytes.
TEST(WaveWriter, WaveFileHasTheCanonicalHeaderAndLittleEndianSamples) {
    const std::int16_t samples[] = {1, -2, 0x1234};
    const std::vector<std::uint8_t> wave = tools::EncodeWave(22050, samples);
    ASSERT_EQ(wave.size(), 44u + 6u);
    EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 50 - 8 = 42.
    EXPECT_EQ(win::ReadLe32(&wave[4]), 42u);
    EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(win::ReadLe32(&wave[16]), 16u);
    EXPECT_EQ(win::ReadLe16(&wave[20]), 1);       // PCM
    EXPECT_EQ(win::ReadLe16(&wave[22]), 1);       // mono
    EXPECT_EQ(win::ReadLe32(&wave[24]), 22050u);  // rate
    // 22050 samples a second at 2 bytes each.
    EXPECT_EQ(win::ReadLe32(&wave[28]), 44100u);  // bytes a second
    EXPECT_EQ(win::ReadLe16(&wave[32]), 2);       // block
    EXPECT_EQ(win::ReadLe16(&wave[34]), 16);      // bits
    EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
    EXPECT_EQ(win::ReadLe32(&wave[40]), 6u);
    // The negative sample keeps its two's complement bits: -2 is 0xFFFE, stored as FE FF.
    EXPECT_EQ(std::vector<std::uint8_t>(wave.begin() + 44, wave.end()),
              (std::vector<std::uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12}));
}

}  // namespace
