// The software mixer: every playing buffer is resampled to the output rate,
// scaled by its volume and pan and summed into 16-bit stereo. Mix runs on
// the audio thread (or a test's thread); buffer calls take the same lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/sound/wave_format.h"

namespace sound {

class MixerCore;

class Mixer {
public:
    explicit Mixer(Dword output_rate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    Dword output_rate() const;
    // Fills `frames` stereo frames (interleaved left, right) and advances
    // every playing buffer.
    void Mix(std::int16_t* out, std::size_t frames);
    // Buffers playing now.
    std::size_t playing_count() const;

    const std::shared_ptr<MixerCore>& core() const { return core_; }

private:
    std::shared_ptr<MixerCore> core_;
};

}  // namespace sound
