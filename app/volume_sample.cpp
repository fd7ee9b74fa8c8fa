/*
 * Gives the volume controls a sound layer to call through one replaceable seam, built with a
 * silent implementation as its default, so playing requests are harmless before registration.
 */
#include "app/volume_sample.h"

namespace app {
namespace {

// A program without sound: no device runs and nothing plays.
class silent_sample_t final : public volume_sample_i {
public:
    bool sound_running() override { return false; }
    void start_sample(sample_channel_t) override {}
    void stop_sample(sample_channel_t) override {}
    void update_sample_volume(sample_channel_t) override {}
    void play_voice_sample(float) override {}
    // False tells the caller that no sample has started.
    bool start_speaker_sample(const std::string&, float) override { return false; }
    void set_speaker_sample_percent(int) override {}
    void stop_speaker_sample() override {}
};

silent_sample_t silent_sample;
vessik::core::seam_t<volume_sample_i> sample_seam{"volume sample", &silent_sample};

}  // namespace

void set_volume_sample(volume_sample_i* sample) {
    sample_seam.set(sample);
}

// Dereferences without a check, relying on get() to fall back to the silent object.
volume_sample_i& volume_sample() {
    return *sample_seam.get();
}

const vessik::core::seam_base_t& volume_sample_seam() {
    return sample_seam;
}

}  // namespace app
