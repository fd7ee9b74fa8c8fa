/*
 * Keeps the one shared voice list and empties it under SoundLock, so stopping, releasing and
 * clearing form one step; tag_names keeps its value.
 */
#include "audio_input/scenario_voices.h"

#include <mutex>

#include "audio_input/direct_sound.h"

ScenarioVoiceList& scenario_voices() {
    static ScenarioVoiceList list;
    return list;
}

void StopAllVoices() {
    std::lock_guard lock(SoundLock());
    ScenarioVoiceList& list = scenario_voices();
    for (DSSound* voice : list.voices) {
        voice->Stop();
        voice->Release();
    }
    list.voices.clear();
    list.playing = false;
    list.stop_before_play = false;
}
