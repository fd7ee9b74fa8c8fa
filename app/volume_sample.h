// What the volume settings page asks of the sound layer, which lives above
// the shell: the sample sounds played while a slider is dragged, the levels
// of the sounds playing in a channel, and the voice-power sample. The sound
// layer registers its implementation at start-up; until then nothing plays.
#pragma once

#include <string>

#include "core/seam.h"

namespace app {

// The channels with a sample, in the order of the sound layer's sample table.
enum class sample_channel_t { kSound, kVoice, kBackVoice };

class volume_sample_i {
public:
    virtual ~volume_sample_i() = default;

    // Whether the sound device runs.
    virtual bool sound_running() = 0;
    // Starts the channel's sample looping (nothing for a channel without one).
    virtual void start_sample(sample_channel_t channel) = 0;
    // Releases the channel's sample.
    virtual void stop_sample(sample_channel_t channel) = 0;
    // Applies the channel's current level to its sample and to every playing
    // sound of its kind.
    virtual void update_sample_volume(sample_channel_t channel) = 0;
    // Plays the voice sample once at the voice level with `factor`.
    virtual void play_voice_sample(float factor) = 0;

    // The speaker's sample of the voice page: the voice file `voice` played
    // looping with gain `factor`; false when it cannot play (no device, no
    // file). One at a time: starting another releases the first.
    virtual bool start_speaker_sample(const std::string& voice, float factor) = 0;
    // Plays it at the voice level scaled by `percent` (0 to 100).
    virtual void set_speaker_sample_percent(int percent) = 0;
    virtual void stop_speaker_sample() = 0;
};

// Registers the sound layer's implementation (null empties the seam).
void set_volume_sample(volume_sample_i* sample);
// The registered implementation, else one that plays nothing.
volume_sample_i& volume_sample();
const vessik::core::seam_base_t& volume_sample_seam();

}  // namespace app
