// Tone, click and rest synthesis.
#include "tools/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tools {
namespace {

// Builds sounds one sample at a time and appends them to the caller's vector, so successive calls
// play one after another. For a tone, a running phase picks a point on the waveform, and the
// envelope and volume scale it. A click scales pseudo-random noise by an exponential fall. Tones,
// clicks and rests share one rounding from milliseconds to samples. Nothing is kept between calls,
// so each tone starts at phase 0 and each click from the same seed.
std::size_t SampleCount(std::uint32_t rate, double length_ms) {
    // Halves round away from zero: 10 ms at 22050 Hz is 220.5, so 221 samples. A negative length
    // gives 0.
    return static_cast<std::size_t>(std::max(std::lround(rate * length_ms / 1000.0), 0L));
}

std::int16_t ToSample(double value) {
    // The clamp makes an over-loud value stick at full scale instead of wrapping to the opposite
    // sign.
    return static_cast<std::int16_t>(std::clamp(std::lround(value * 32767.0), -32767L, 32767L));
}

// One period of the waveform over phase 0 to 1.
double WaveValue(Waveform waveform, double phase) {
    switch (waveform) {
        case Waveform::kSine:
            return std::sin(2 * std::numbers::pi * phase);
        case Waveform::kSquare:
            return phase < 0.5 ? 1.0 : -1.0;
        case Waveform::kTriangle:
            return phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4;
        case Waveform::kSaw:
            return phase < 0.5 ? 2 * phase : 2 * phase - 2;
    }
    return 0;
}

}  // namespace

double EnvelopeGain(const Envelope& envelope, double time_ms, double length_ms) {
    double gain = envelope.sustain;
    if (time_ms < envelope.attack_ms) {
        // The strict comparisons keep a stage of length 0 from being entered at its own boundary,
        // so a zero attack or decay is not divided by.
        gain = time_ms / envelope.attack_ms;
    } else if (time_ms < envelope.attack_ms + envelope.decay_ms) {
        gain = 1 - (1 - envelope.sustain) * (time_ms - envelope.attack_ms) / envelope.decay_ms;
    }
    const double left = length_ms - time_ms;
    if (left < envelope.release_ms) gain *= std::max(left, 0.0) / envelope.release_ms;
    return gain;
}

void AppendTone(std::vector<std::int16_t>& samples, std::uint32_t rate, const Tone& tone) {
    const std::size_t count = SampleCount(rate, tone.length_ms);
    double phase = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const double time_ms = n * 1000.0 / rate;
        const double gain = EnvelopeGain(tone.envelope, time_ms, tone.length_ms);
        samples.push_back(ToSample(tone.volume * gain * WaveValue(tone.waveform, phase)));
        const double frequency =
            tone.frequency + (tone.end_frequency - tone.frequency) * n / static_cast<double>(count);
        // Adding up small steps keeps the wave continuous while the frequency glides; computing
        // the phase from the time and the current frequency would distort the sweep.
        phase += frequency / rate;
        // WaveValue expects a phase from 0 up to, but not including, 1.
        phase -= std::floor(phase);
    }
}

void AppendClick(std::vector<std::int16_t>& samples, std::uint32_t rate, double length_ms,
                 double volume) {
    const std::size_t count = SampleCount(rate, length_ms);
    const double fall = std::log(100.0);  // to 1% over the click
    std::uint32_t state = 0x1234567u;
    for (std::size_t n = 0; n < count; ++n) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, divided by 8388608 and less 1, give noise from -1 to
        // just under 1.
        const double noise = static_cast<double>(state >> 8) / (1u << 23) - 1.0;
        const double gain = std::exp(-fall * n / static_cast<double>(count));
        samples.push_back(ToSample(volume * gain * noise));
    }
}

void AppendRest(std::vector<std::int16_t>& samples, std::uint32_t rate, double length_ms) {
    samples.insert(samples.end(), SampleCount(rate, length_ms), 0);
}

}  // namespace tools
