// Internal state shared by buffers and the mixer. Not for game code.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sound/wave_format.h"

namespace sound {

// One buffer's data and playing state; guarded by MixerCore::mutex.
struct Voice {
    WaveFormat format;
    std::vector<std::uint8_t> data;
    bool playing = false;
    bool looping = false;
    double position = 0.0;  // in frames of the buffer's own format
    Long volume = kVolumeMax;
    Long pan = 0;
    Dword frequency = 0;  // 0: the format's own rate
};

class MixerCore {
public:
    explicit MixerCore(Dword output_rate) : output_rate_(output_rate) {}

    std::mutex& mutex() { return mutex_; }
    Dword output_rate() const { return output_rate_; }

    // Both take the lock themselves.
    void Add(Voice* voice);
    void Remove(Voice* voice);

    void Mix(std::int16_t* out, std::size_t frames);
    std::size_t PlayingCount();

private:
    std::mutex mutex_;
    Dword output_rate_;
    std::vector<Voice*> voices_;
    std::vector<std::int32_t> accumulator_;
};

}  // namespace sound
