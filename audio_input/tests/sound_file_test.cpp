// Decoding sound files to PCM, the Ogg reader callbacks and the driver report.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_fixture.h"
#include "audio_input/sound_file.h"
#include "audio_input/tests/ogg_encoder.h"

namespace {

using audio_test::AudioTest;
using audio_test::MakeWave;
using sound::Dword;
using sound::WaveFormat;

class SoundFileTest : public AudioTest {};

std::vector<std::uint8_t> Ramp(std::size_t bytes) {
    std::vector<std::uint8_t> out(bytes);
    // Steps of 7 run through all 256 byte values before repeating (1, 8, 15, and 253 wraps to 4),
    // so data that is shifted or cut shows up in a memcmp.
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return out;
}

TEST_F(SoundFileTest, WaveWithLimitIsPaddedWithSilenceAndWithoutLimitIsItsData) {
    const auto samples = Ramp(1000);
    WriteFile("sound\\w.wav", MakeWave(samples));
    void* data = nullptr;
    WaveFormat format;
    // With a limit the result has exactly that size: the 1000 bytes of data and then 3096 zeros,
    // which is silence in 16-bit samples.
    ASSERT_EQ(sound::LoadSoundFile("sound\\w.wav", &format, &data, 4096, 1.0f), 4096u);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    EXPECT_EQ(std::memcmp(bytes, samples.data(), 1000), 0);
    EXPECT_TRUE(std::all_of(bytes + 1000, bytes + 4096, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(format.format_tag, sound::kWaveFormatPcm);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samples_per_sec, 44100u);
    EXPECT_EQ(format.avg_bytes_per_sec, 176400u);
    EXPECT_EQ(format.block_align, 4);
    EXPECT_EQ(format.bits_per_sample, 16);
    sound::FreeSoundData(data);

    data = nullptr;
    // Without a limit nothing is padded, so the size is that of the data alone.
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\w.wav", &format, &data, 1.0f), 1000u);
    EXPECT_EQ(std::memcmp(data, samples.data(), 1000), 0);
    sound::FreeSoundData(data);
}

TEST_F(SoundFileTest, SizeQueryReadsOnlyTheHeader) {
    // The header promises 50000 bytes, the file holds 100 of them: only a
    // query that reads no further than the header answers the promise.
    std::vector<std::uint8_t> wave = MakeWave(std::vector<std::uint8_t>(50000, 3));
    wave.resize(44 + 100);
    WriteFile("sound\\x.wav", wave);
    // With no place for the data and a limit of 0, the call only reports the size. The real load
    // further down returns the 100 bytes that are there.
    EXPECT_EQ(sound::LoadSoundFile("sound\\x.wav", nullptr, nullptr, 0, 1.0f), 50000u);
    void* data = nullptr;
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\x.wav", nullptr, &data, 1.0f), 100u);
    sound::FreeSoundData(data);
}

TEST_F(SoundFileTest, ShortAndTruncatedWavesAreBoundedByTheBytesPresent) {
    // Shorter than the header: no sound.
    auto header = MakeWave({});
    // A wave header takes 44 bytes; 30 of them are too few to describe any sound, and the data
    // pointer must stay null.
    header.resize(30);
    WriteFile("sound\\short.wav", header);
    void* data = nullptr;
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\short.wav", nullptr, &data, 1.0f), 0u);
    EXPECT_EQ(data, nullptr);

    // A header claiming far more data than follows.
    const auto samples = Ramp(100);
    // The header claims 1 << 20 = 1048576 bytes where 100 follow. The count returned must be what
    // could be read, or a caller would run past the samples.
    WriteFile("sound\\trunc.wav", MakeWave(samples, 2, 44100, 16, 1 << 20));
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\trunc.wav", nullptr, &data, 1.0f), 100u);
    EXPECT_EQ(std::memcmp(data, samples.data(), 100), 0);
    sound::FreeSoundData(data);

    data = nullptr;
    // The limit still decides the size, and the fill starts where the real bytes end, at 100, not
    // where the header says they do.
    EXPECT_EQ(sound::LoadSoundFile("sound\\trunc.wav", nullptr, &data, 4000, 1.0f), 4000u);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    EXPECT_EQ(std::memcmp(bytes, samples.data(), 100), 0);
    EXPECT_TRUE(std::all_of(bytes + 100, bytes + 4000, [](std::uint8_t b) { return b == 0; }));
    sound::FreeSoundData(data);
}

TEST_F(SoundFileTest, MissingFileGivesNothing) {
    void* data = nullptr;
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\none.wav", nullptr, &data, 1.0f), 0u);
    // The loader itself logs a missing file; it's playing by name that keeps quiet about it.
    EXPECT_NE(LogText().find("File not found."), std::string::npos);
}

TEST_F(SoundFileTest, GainScalesAndClipsSamples) {
    struct Case {
        std::uint16_t bits;
        std::vector<std::uint8_t> in;
        std::vector<std::uint8_t> out;
    };
    // Splits a sample low byte first, the order in which a wave file stores it.
    const auto s16 = [](std::int16_t v) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v & 0xFF),
                                         static_cast<std::uint8_t>((v >> 8) & 0xFF)};
    };
    auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // A gain of 2.0 takes 20000 to 40000, held at 32767. 8-bit samples are unsigned around 128, so
    // the distance from 128 is what doubles: 200 becomes 128 + 144 = 272, held at 255, and 100
    // becomes 128 - 56 = 72.
    const Case cases[] = {
        {16, join({s16(20000), s16(-20000), s16(1000), s16(-3)}),
         join({s16(32767), s16(-32768), s16(2000), s16(-6)})},
        {8, {200, 100, 128, 130}, {255, 72, 128, 132}},
    };
    for (const Case& c : cases) {
        WriteFile("sound\\g.wav", MakeWave(c.in, 1, 22050, c.bits));
        void* data = nullptr;
        ASSERT_EQ(sound::LoadSoundFileAll("sound\\g.wav", nullptr, &data, 2.0f), c.in.size());
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + c.in.size()), c.out) << c.bits;
        sound::FreeSoundData(data);
    }
}

TEST_F(SoundFileTest, MpegFrameHeaders) {
    struct Case {
        std::uint8_t header[4];
        bool ok;
        Dword rate;
        int channels;
        Dword kbits;
        int block;
    };
    // The block size is 144 x bit rate / sample rate, rounded down: 144 x 128000 / 44100 = 417.9
    // gives 417. The same factor is expected for the lower-rate versions, so 80 kbit/s at 22050 Hz
    // gives 522.
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, true, 44100, 2, 128, 417},
        {{0xFF, 0xFB, 0xB0, 0x64}, true, 44100, 2, 192, 626},
        {{0xFF, 0xFB, 0x94, 0xC4}, true, 48000, 1, 128, 384},
        {{0xFF, 0xF3, 0x90, 0x64}, true, 22050, 2, 80, 522},   // MPEG-2 layer III
        {{0xFF, 0xE3, 0x90, 0x64}, true, 11025, 2, 80, 1044},  // MPEG-2.5
        {{0xFF, 0xFB, 0x9C, 0x64}, false, 0, 0, 0, 0},         // reserved rate index
        {{0xFF, 0xFB, 0xF0, 0x64}, false, 0, 0, 0, 0},         // bad bit rate
    };
    for (const Case& c : cases) {
        sound::MpegFrameInfo info;
        ASSERT_EQ(sound::ParseMpegFrameHeader(c.header, &info), c.ok) << int(c.header[2]);
        // After a refusal the fields of info have no meaning, so they aren't compared.
        if (!c.ok) continue;
        EXPECT_EQ(info.sample_rate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.kbits, c.kbits);
        EXPECT_EQ(info.block_size, c.block);
    }
}

TEST_F(SoundFileTest, MpegFramesDecodeAndATrailingTagIsLeftOut) {
    std::vector<std::uint8_t> frames;
    for (int i = 0; i < 12; ++i) {
        const std::uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x64};
        frames.insert(frames.end(), header, header + 4);
        // The header announces a 417-byte frame (128 kbit/s at 44100 Hz): 4 bytes of header and
        // 413 of zeros. Any other length would put the next header where the decoder doesn't look
        // for it.
        frames.resize(frames.size() + 413, 0);  // silent side info and data
    }
    std::vector<std::uint8_t> tagged = frames;
    // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG". The resize counts from
    // the length of the frames, so those three letters are part of the 128.
    tagged.insert(tagged.end(), {'T', 'A', 'G'});
    tagged.resize(frames.size() + 128, 0x55);
    WriteFile("sound\\plain.mp3", frames);
    WriteFile("sound\\tagged.mp3", tagged);
    WaveFormat format;
    void* data = nullptr;
    const Dword plain = sound::LoadSoundFileAll("sound\\plain.mp3", &format, &data, 1.0f);
    ASSERT_GT(plain, 0u);
    // One frame of 16-bit stereo is 4 bytes, so a remainder would mean that a frame was cut.
    EXPECT_EQ(plain % 4, 0u);
    EXPECT_EQ(format.format_tag, sound::kWaveFormatPcm);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samples_per_sec, 44100u);
    EXPECT_EQ(format.bits_per_sample, 16);
    sound::FreeSoundData(data);
    data = nullptr;
    // The same length as the plain file shows that the tag's bytes weren't decoded as sound.
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\tagged.mp3", nullptr, &data, 1.0f), plain);
    sound::FreeSoundData(data);
    data = nullptr;
    EXPECT_EQ(sound::LoadSoundFile("sound\\plain.mp3", nullptr, &data, 1000, 1.0f), 1000u);
    sound::FreeSoundData(data);

    // A buffer asked larger than the decoded sound is silent after it.
    DSSound* sound = nullptr;
    ASSERT_GE(DirectSound::instance()->CreateWaveBuffer("sound\\plain.mp3", &sound, 0x80,
                                                        plain + 40000, 1.0f),
              0);
    sound::BufferCaps caps;
    sound->buffer()->GetCaps(&caps);
    EXPECT_EQ(caps.buffer_bytes, plain + 40000);
    sound->Release();
}

TEST_F(SoundFileTest, FramesWithAReservedRateYieldNothing) {
    // The two rate bits of the third byte are both set in 0x9C, a reserved value, so no sample
    // rate can be read and no data is handed out.
    std::vector<std::uint8_t> bytes{0xFF, 0xFB, 0x9C, 0x64};
    bytes.resize(600, 0);
    WriteFile("sound\\bad.mp3", bytes);
    void* data = nullptr;
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\bad.mp3", nullptr, &data, 1.0f), 0u);
    EXPECT_EQ(data, nullptr);
}

TEST_F(SoundFileTest, AcmErrorTexts) {
    EXPECT_STREQ(sound::AcmErrorText(1), "unspecified error.");
    EXPECT_STREQ(sound::AcmErrorText(21), "more data to be returned.");
    EXPECT_STREQ(sound::AcmErrorText(513), "busy.");
    // A code without a text of its own, such as 22 right after the known 21, gets the general
    // answer.
    EXPECT_STREQ(sound::AcmErrorText(22), "unknown error.");
}

TEST_F(SoundFileTest, OggDecodesToExactlyItsSamples) {
    constexpr long kFrames = 30000;
    const auto ogg = audio_test::EncodeOgg(kFrames);
    WriteFile("sound\\t.ogg", ogg);
    WaveFormat format;
    void* data = nullptr;
    // 30000 frames x 2 channels x 2 bytes = 120000 bytes. The encoder works in blocks, so an exact
    // count shows that the padding of the last block is cut off.
    ASSERT_EQ(sound::LoadSoundFileAll("sound\\t.ogg", &format, &data, 1.0f), kFrames * 2u * 2u);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samples_per_sec, 44100u);
    EXPECT_EQ(format.bits_per_sample, 16);
    EXPECT_EQ(format.block_align, 4);
    EXPECT_EQ(format.avg_bytes_per_sec, 176400u);
    // The tone is audible, its channels opposite.
    const std::int16_t* samples = static_cast<const std::int16_t*>(data);
    int loud = 0;
    for (long f = 0; f < kFrames; ++f) {
        // The tone peaks near 0.3 x 32767 = 9830 and is above 3000 for about four fifths of the
        // time, so asking for a quarter leaves ample room.
        if (std::abs(samples[f * 2]) > 3000) ++loud;
        // The channels were encoded as exact opposites, but Vorbis is lossy; up to 64 is allowed
        // for the difference.
        EXPECT_LE(std::abs(samples[f * 2] + samples[f * 2 + 1]), 64) << f;
    }
    EXPECT_GT(loud, kFrames / 4);
    // The samples are copied before the buffer is freed, because the limited load below is
    // compared with them.
    const std::vector<std::int16_t> whole(samples, samples + kFrames * 2);
    sound::FreeSoundData(data);
    samples = whole.data();

    // With a limit: exactly the limit, decoding stops there.
    data = nullptr;
    // 40000 bytes are 10000 frames, a third of the sound, and must match the start of the full
    // decode byte for byte.
    EXPECT_EQ(sound::LoadSoundFile("sound\\t.ogg", nullptr, &data, 40000, 1.0f), 40000u);
    EXPECT_EQ(std::memcmp(data, samples, 40000), 0);
    sound::FreeSoundData(data);
}

TEST_F(SoundFileTest, BrokenOggIsLoggedAndGivesNothing) {
    auto ogg = audio_test::EncodeOgg(5000);
    // 60 bytes can't hold the three Vorbis headers that a decoder needs before any sound, so
    // opening fails and the pointer stays null.
    ogg.resize(60);  // the first page cut short
    WriteFile("sound\\cut.ogg", ogg);
    void* data = nullptr;
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\cut.ogg", nullptr, &data, 1.0f), 0u);
    EXPECT_EQ(data, nullptr);
}

TEST_F(SoundFileTest, Id3TagIsSkippedOnlyWhenItFits) {
    // A 20-byte tag before a wave: skipped.
    std::vector<std::uint8_t> file{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
    file.resize(20, 0);
    const auto wave = MakeWave(Ramp(64));
    file.insert(file.end(), wave.begin(), wave.end());
    WriteFile("sound\\id3.wav", file);
    void* data = nullptr;
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\id3.wav", nullptr, &data, 1.0f), 64u);
    sound::FreeSoundData(data);
    // A tag claiming more than the file: read as a (too short) wave.
    std::vector<std::uint8_t> big{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    WriteFile("sound\\id3big.wav", big);
    data = nullptr;
    EXPECT_EQ(sound::LoadSoundFileAll("sound\\id3big.wav", nullptr, &data, 1.0f), 0u);
}

TEST(MemoryReaderTest, ReadSeekTellClose) {
    const std::uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    sound::MemoryReader reader{bytes, 10, 0};
    std::uint8_t out[16] = {};
    EXPECT_EQ(sound::mem_read(out, 4, 2, &reader), 2u);
    EXPECT_EQ(sound::mem_tell(&reader), 8);
    // Only whole items: two bytes left is no 4-byte item.
    EXPECT_EQ(sound::mem_read(out, 4, 1, &reader), 0u);
    // Gets the last two bytes, 8 and 9, which shows that the refused 4-byte item before it didn't
    // move the position.
    EXPECT_EQ(sound::mem_read(out, 1, 5, &reader), 2u);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(sound::mem_read(out, 0, 5, &reader), 0u);
    EXPECT_EQ(sound::mem_read(out, 1, 1, nullptr), static_cast<std::size_t>(-1));

    struct Seek {
        std::int64_t offset;
        int origin;
        int result;
    };
    // The rows run in order on one reader, each from where the last one ended: 3, then 3 + 2 = 5,
    // then 10 - 1 = 9. A target past the end stops at 10, one before the start (10 - 20) is
    // refused with -1, and an unknown origin answers 0.
    const Seek seeks[] = {{3, SEEK_SET, 3},   {2, SEEK_CUR, 5},    {-1, SEEK_END, 9},
                          {50, SEEK_SET, 10}, {-20, SEEK_CUR, -1}, {4, 99, 0}};
    for (const Seek& s : seeks) {
        EXPECT_EQ(sound::mem_seek(&reader, s.offset, s.origin), s.result) << s.offset;
    }
    EXPECT_EQ(sound::mem_seek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(sound::mem_close(&reader), 0);
    EXPECT_EQ(sound::mem_close(nullptr), -1);
    EXPECT_EQ(sound::mem_tell(nullptr), -1);
}

TEST_F(SoundFileTest, DriverVersionLine) {
    // The version is four 16-bit parts from the top down: 6, 0, 1 and 8004. The two middle ones
    // are printed with two digits, hence 6.00.01.8004.
    sound::LogDriverVersion(static_cast<std::uint64_t>(6) << 48 | 0ull << 32 | 1ull << 16 | 8004);
    EXPECT_NE(LogText().find("Driver Version: 6.00.01.8004"), std::string::npos);
}

}  // namespace
