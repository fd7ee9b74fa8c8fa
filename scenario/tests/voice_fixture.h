// Test fixture of the scenario's voices and sounds: the sound layer's
// fixture (the device on the manual mixer, a program folder of the test's
// own, timers on a manual clock) with the scenario's voice state, channels
// and music put back to a fresh program's.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "app/speaker_table.h"
#include "audio_input/scenario_voices.h"
#include "audio_input/tests/audio_fixture.h"
#include "scenario/messages/back_voices.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/channel_sounds.h"
#include "scenario/messages/music_functions.h"
#include "scenario/messages/speaker_voices.h"
#include "scenario/player/scenario_host.h"
#include "script/script_variables.h"

namespace scenario_test {

class VoiceTest : public audio_test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        ResetScenarioSounds();
    }
    void TearDown() override {
        ClearBackVoiceChannels();
        StopChannelSounds();
        StopAllVoices();
        ResetScenarioSounds();
        AudioTest::TearDown();
    }

    static void ResetScenarioSounds() {
        scenario_voices() = {};
        GetBacklog().ClearBacklog();
        reset_speaker_table_for_testing();
        reset_speaker_voices_for_testing();
        reset_scenario_host_for_testing();
        reset_music_functions_for_testing();
        reset_script_variables_for_testing();
    }

    // A voice file of `seconds` (16-bit stereo at 44100 Hz).
    static void WriteVoice(const std::string& name, double seconds = 0.5) {
        const auto frames = static_cast<std::size_t>(seconds * 44100);
        WriteFile("voice\\" + name + ".wav",
                  audio_test::MakeWave(audio_test::NumberedFrames(frames, 1)));
    }

    static bool Playing(const DSSound* sound) {
        return sound != nullptr && (sound->GetStatus() & sound::kStatusPlaying) != 0;
    }

    // Polls `done` for at most ten seconds.
    template <typename Predicate>
    static bool WaitFor(Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

}  // namespace scenario_test
