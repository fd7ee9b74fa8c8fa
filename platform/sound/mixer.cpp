// Software mixing with linear interpolation.
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/mixer_core.h"

namespace sound {
namespace {

// One sample of a channel at an integer frame, as a signed 16-bit value.
inline std::int32_t SampleAt(const Voice& voice, std::size_t frame, int channel) {
    const std::size_t offset = frame * voice.format.block_align;
    if (voice.format.bits_per_sample == 8) {
        // Centres the unsigned byte and scales it to the 16-bit range: 0 gives -32768, 128 gives 0
        // and 255 gives 32512.
        return (static_cast<std::int32_t>(voice.data[offset + channel]) - 128) << 8;
    }
    std::int16_t sample;
    // Copying the bytes avoids reading a 16-bit value through a byte pointer that may not be
    // suitably aligned.
    std::memcpy(&sample, voice.data.data() + offset + channel * 2, 2);
    return sample;
}

}  // namespace

// SampleAt depends on these limits: it knows only 8-bit and 16-bit samples, and finds the second
// channel right after the first.
bool IsPlayablePcm(const WaveFormat& format) {
    if (format.format_tag != kWaveFormatPcm) return false;
    if (format.channels != 1 && format.channels != 2) return false;
    if (format.bits_per_sample != 8 && format.bits_per_sample != 16) return false;
    if (format.samples_per_sec < kFrequencyMin || format.samples_per_sec > kFrequencyMax)
        return false;
    return format.block_align == format.channels * format.bits_per_sample / 8;
}

// Attenuation is in hundredths of a decibel: -600 gives about 0.5 and -2000 gives 0.1. The minimum
// is cut to exact silence, and positive values do not amplify.
float AttenuationToGain(Long attenuation) {
    if (attenuation <= kVolumeMin) return 0.0f;
    if (attenuation >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(attenuation) / 2000.0f);
}

// Only the pointer is stored, so the voice must stay alive until Remove has returned.
void MixerCore::Add(Voice* voice) {
    std::lock_guard lock(mutex_);
    voices_.push_back(voice);
}

void MixerCore::Remove(Voice* voice) {
    std::lock_guard lock(mutex_);
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

std::size_t MixerCore::PlayingCount() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice* v) { return v->playing; }));
}

// Sums the playing voices into 32-bit totals and narrows them at the end. The mutex is held for
// the whole block, so buffer calls wait until it is done.
void MixerCore::Mix(std::int16_t* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    accumulator_.assign(frames * 2, 0);
    for (Voice* voice : voices_) {
        if (!voice->playing || voice->format.block_align == 0) continue;
        const std::size_t total_frames = voice->data.size() / voice->format.block_align;
        // An empty voice is stopped here; the wrap further down would otherwise divide by a length
        // of zero.
        if (total_frames == 0) {
            voice->playing = false;
            continue;
        }
        const Dword rate = voice->frequency != 0 ? voice->frequency : voice->format.samples_per_sec;
        // Source frames per output frame: a 22050 Hz sound at 44100 Hz output advances 0.5, so
        // each source frame spans two output frames.
        const double step = static_cast<double>(rate) / output_rate_;
        const float gain = AttenuationToGain(voice->volume);
        // Pan only weakens the opposite side: a pan of 600 halves the left channel roughly and
        // leaves the right at the volume's gain.
        const float left_gain = gain * (voice->pan > 0 ? AttenuationToGain(-voice->pan) : 1.0f);
        const float right_gain = gain * (voice->pan < 0 ? AttenuationToGain(voice->pan) : 1.0f);
        const bool stereo = voice->format.channels == 2;
        double position = voice->position;
        for (std::size_t i = 0; i < frames; ++i) {
            // Tested before a frame is read, so a one-shot sound that ends exactly with the block
            // still counts as playing until the next Mix.
            if (position >= static_cast<double>(total_frames)) {
                if (!voice->looping) {
                    voice->playing = false;
                    position = 0.0;  // a finished sound plays again from its start
                    break;
                }
                // Keeps the overshoot so the loop stays in time: in a 100-frame buffer, 100.5
                // becomes 0.5.
                position = std::fmod(position, static_cast<double>(total_frames));
            }
            const auto frame = static_cast<std::size_t>(position);
            const float fraction = static_cast<float>(position - static_cast<double>(frame));
            std::size_t next = frame + 1;
            // The last frame has no successor in the data. A loop blends into its first frame,
            // while a one-shot sound holds its last value.
            if (next >= total_frames) next = voice->looping ? 0 : frame;
            const float l0 = static_cast<float>(SampleAt(*voice, frame, 0));
            const float l1 = static_cast<float>(SampleAt(*voice, next, 0));
            const float left = l0 + (l1 - l0) * fraction;
            float right = left;
            if (stereo) {
                const float r0 = static_cast<float>(SampleAt(*voice, frame, 1));
                const float r1 = static_cast<float>(SampleAt(*voice, next, 1));
                right = r0 + (r1 - r0) * fraction;
            }
            accumulator_[i * 2] += static_cast<std::int32_t>(left * left_gain);
            accumulator_[i * 2 + 1] += static_cast<std::int32_t>(right * right_gain);
            position += step;
        }
        voice->position = position;
    }
    for (std::size_t i = 0; i < frames * 2; ++i) {
        // Loud sums are limited instead of wrapping round: 30000 + 10000 becomes 32767.
        out[i] = static_cast<std::int16_t>(std::clamp(accumulator_[i], -32768, 32767));
    }
}

// The core is shared because buffers and the audio output keep their own references to it.
Mixer::Mixer(Dword output_rate) : core_(std::make_shared<MixerCore>(output_rate)) {}

Mixer::~Mixer() = default;

Dword Mixer::output_rate() const {
    return core_->output_rate();
}

void Mixer::Mix(std::int16_t* out, std::size_t frames) {
    core_->Mix(out, frames);
}

std::size_t Mixer::playing_count() const {
    return core_->PlayingCount();
}

}  // namespace sound
