// One sound through SDL's audio output (the dummy driver in tests): the
// output thread pulls the mixer, so the sound plays to its end on its own.
#include <chrono>
#include <thread>

#include "audio_fixture.h"

namespace {

using audio_test::AudioTest;

class OutputSmokeTest : public AudioTest {};

TEST_F(OutputSmokeTest, GeneratedWavePlaysThroughTheSystemOutput) {
    sound::SetOutputMode(sound::OutputMode::kSystem);
    ASSERT_GE(DirectSound::Initialize(main_window_), 0);
    std::vector<std::uint8_t> tone(44100 / 5 * 4);  // 0.2 s, 16-bit stereo
    for (std::size_t i = 0; i + 3 < tone.size(); i += 4) {
        const auto v = static_cast<std::uint16_t>((i / 4) % 100 < 50 ? 8000 : -8000);
        tone[i] = tone[i + 2] = static_cast<std::uint8_t>(v);
        tone[i + 1] = tone[i + 3] = static_cast<std::uint8_t>(v >> 8);
    }
    WriteFile("sound\\tone.wav", audio_test::MakeWave(tone));
    sound::sound_list list;
    ASSERT_NE(PlaySoundByName("tone", 1.0f, 0.0f, &list), nullptr);
    ASSERT_EQ(list.size(), 1u);
    DSSound* sound = list.front();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((sound->GetStatus() & sound::kStatusPlaying) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sound->GetStatus() & sound::kStatusPlaying, 0u);
    sound->Release();
}

}  // namespace
