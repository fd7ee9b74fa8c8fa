// The sample sounds of the volume page's sliders: a looping sample per
// channel played while the slider is dragged, the channel level applied to
// every playing sound of the channel's kind, and the voice-power sample.
#pragma once

#include <cstdint>
#include <string>

#include "audio_input/sound_by_name.h"

class DSSound;

namespace sound {

// One channel's sample: created on start with the gain of the moment, played
// looping, released on stop.
class VolumeSamplePlayer {
public:
    explicit VolumeSamplePlayer(const VolumeSampleInfo& info);
    ~VolumeSamplePlayer();
    VolumeSamplePlayer(const VolumeSamplePlayer&) = delete;
    VolumeSamplePlayer& operator=(const VolumeSamplePlayer&) = delete;

    // Plays the sample looping unless it plays already; an empty name, a
    // missing file or no device leave the player silent.
    void Start();
    void Stop();
    // Sets the channel level on every playing sound of the sample's kind
    // (the sample included) under SoundLock.
    void UpdateVolume();
    bool playing() const { return playing_; }

private:
    void Release();

    int kind_;
    std::string sample_;
    VolumeSetting channel_;
    bool voice_power_;
    float factor_ = 1.0f;  // the gain the sound was created with
    bool playing_ = false;
    DSSound* sound_ = nullptr;
};

// The level (0..10000) a channel's sounds play at now.
std::int32_t channel_level(VolumeSetting channel);

// Registers the sample players with the shell's volume page (start-up) and
// takes them out again, releasing their sounds (shut-down).
void register_volume_samples();
void unregister_volume_samples();

}  // namespace sound
