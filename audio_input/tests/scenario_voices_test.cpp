/*
 * Checks that StopAllVoices empties the shared voice list, clears both of its flags and takes the
 * sounds off the device, using two playing voices pushed into the list by hand.
 */
#include "audio_input/scenario_voices.h"

#include <vector>

#include "audio_fixture.h"

namespace {

const sound::WaveFormat kMono16{sound::kWaveFormatPcm, 1, 22050, 44100, 2, 16, 0};

class ScenarioVoicesTest : public audio_test::AudioTest {};

TEST_F(ScenarioVoicesTest, StoppingDropsEveryHeldVoiceAndClearsTheFlags) {
    std::vector<std::uint8_t> data(4000, 0x10);
    for (int i = 0; i < 2; ++i) {
        DSSound* voice = nullptr;
        ASSERT_GE(DirectSound::instance()->CreateBuffer(&voice, sound::kCapsCtrlVolume, &kMono16,
                                                        data.data(), 4000),
                  0);
        voice->Play(0);
        scenario_voices().voices.push_back(voice);
    }
    scenario_voices().playing = scenario_voices().stop_before_play = true;
    // Counted while both voices are alive, so the drop of two shows that they were let go and not
    // merely forgotten by the list.
    const std::size_t before = DirectSound::GetSoundList().size();
    StopAllVoices();
    EXPECT_TRUE(scenario_voices().voices.empty());
    EXPECT_FALSE(scenario_voices().playing);
    EXPECT_FALSE(scenario_voices().stop_before_play);
    EXPECT_EQ(DirectSound::GetSoundList().size(), before - 2);
    StopAllVoices();  // an empty list is fine
}

}  // namespace
