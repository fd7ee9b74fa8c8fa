// MPEG audio conversion calls.
#include "platform/sound/acm.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// These tests take a fixed MPEG layer 3 source through the conversion calls: suggest a PCM format,
// open a stream, estimate the output size, prepare a header, convert, unprepare and close. Each
// call feeds the next, so the order matters: the suggested format opens the stream, and the
// estimate sizes the output buffer. The last test checks that formats which cannot be converted
// are refused and leave no stream behind.
sound::MpegLayer3Format Mp3Source() {
    sound::MpegLayer3Format source;
    source.wave = {sound::kWaveFormatMpegLayer3, 2, 44100, 16000, 1, 0, 12};
    source.id = 1;
    source.flags = 2;
    source.block_size = 417;
    source.frames_per_block = 1;
    source.codec_delay = 1393;
    return source;
}

TEST(AcmTest, SuggestsSixteenBitPcmOfTheSameShape) {
    const auto source = Mp3Source();
    sound::WaveFormat pcm{};
    pcm.format_tag = sound::kWaveFormatPcm;
    // 18 is the sum of the record's field sizes (five words and two dwords); the C++ struct is
    // padded to 20.
    ASSERT_EQ(sound::AcmFormatSuggest(&source, &pcm, 18, sound::kAcmFormatSuggestTag),
              sound::kAcmOk);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.samples_per_sec, 44100u);
    EXPECT_EQ(pcm.bits_per_sample, 16);
    EXPECT_EQ(pcm.block_align, 4);
    EXPECT_EQ(pcm.avg_bytes_per_sec, 176400u);
}

TEST(AcmTest, EstimatesWholeBlocksAndConvertsGarbageWithoutHarm) {
    const auto source = Mp3Source();
    sound::WaveFormat pcm{};
    pcm.format_tag = sound::kWaveFormatPcm;
    sound::AcmFormatSuggest(&source, &pcm, 18, sound::kAcmFormatSuggestTag);
    sound::AcmStreamPtr stream;
    ASSERT_EQ(sound::AcmStreamOpen(&stream, &source, &pcm, sound::kAcmStreamOpenNonRealtime),
              sound::kAcmOk);

    std::vector<std::uint8_t> input(16000,
                                    0x5A);  // one second's worth of bytes that are not MPEG audio
    sound::Dword estimate = 0;
    ASSERT_EQ(sound::AcmStreamSize(stream.get(), static_cast<sound::Dword>(input.size()), &estimate,
                                   sound::kAcmStreamSizeSource),
              sound::kAcmOk);
    EXPECT_EQ(estimate % 4, 0u);
    // 16000 input bytes at 16000 bytes per second are one second of sound, so at least 44100 * 4 =
    // 176400 bytes must fit.
    EXPECT_GE(estimate, 176400u);

    std::vector<std::uint8_t> output(estimate, 0);
    sound::AcmStreamHeader header;
    header.source = input.data();
    header.source_length = static_cast<sound::Dword>(input.size());
    header.destination = output.data();
    header.destination_length = estimate;
    // Converting before the header is prepared must be refused; the same call succeeds once it is
    // prepared.
    EXPECT_EQ(sound::AcmStreamConvert(stream.get(), &header, 0), sound::kAcmErrorUnprepared);
    ASSERT_EQ(sound::AcmStreamPrepareHeader(stream.get(), &header, 0), sound::kAcmOk);
    ASSERT_EQ(sound::AcmStreamConvert(stream.get(), &header, 0), sound::kAcmOk);
    EXPECT_LE(header.destination_used, estimate);
    EXPECT_EQ(sound::AcmStreamUnprepareHeader(stream.get(), &header, 0), sound::kAcmOk);
    EXPECT_EQ(sound::AcmStreamClose(std::move(stream), 0), sound::kAcmOk);
}

TEST(AcmTest, RefusesFormatsItCannotConvert) {
    auto source = Mp3Source();
    // The record is consistent in itself (22050 * 2 = 44100); only its rate and channel count
    // differ from the stereo 44100 Hz source.
    sound::WaveFormat pcm{sound::kWaveFormatPcm, 1, 22050, 44100, 2, 16, 0};
    sound::AcmStreamPtr stream;
    EXPECT_EQ(sound::AcmStreamOpen(&stream, &source, &pcm, 0), sound::kAcmErrorNotPossible);
    source.wave.samples_per_sec = 0;  // the reserved rate index
    EXPECT_EQ(sound::AcmStreamOpen(&stream, &source, &pcm, 0), sound::kAcmErrorInvalidParam);
    EXPECT_EQ(stream, nullptr);
}

}  // namespace
