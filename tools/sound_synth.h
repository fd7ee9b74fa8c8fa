// Synthesised sounds for the sample content: tones with a waveform, a
// frequency sweep and an envelope; clicks of decaying noise; rests. Samples
// are 16-bit mono, appended to a growing sound.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

enum class Waveform { kSine, kSquare, kTriangle, kSaw };

// Times in milliseconds. The level rises from 0 to 1 over the attack, falls
// to the sustain level over the decay, and falls to 0 over the release, which
// takes the last milliseconds of the sound. Where the attack or decay
// overlaps the release, the two gains multiply.
struct Envelope {
    double attack_ms = 0;
    double decay_ms = 0;
    double sustain = 1;
    double release_ms = 0;
};

struct Tone {
    Waveform waveform = Waveform::kSine;
    double frequency = 440;      // Hz at the start
    double end_frequency = 440;  // Hz at the end; the pitch glides in between
    double length_ms = 100;
    double volume = 0.5;  // peak, 0 to 1 of full scale
    Envelope envelope;
};

// The envelope's gain at `time_ms` into a sound of `length_ms`.
double EnvelopeGain(const Envelope& envelope, double time_ms, double length_ms);

// Each appends round(rate * length / 1000) samples. Every waveform starts at
// phase 0, where it is 0 and rising (the square wave is +1 for its first half
// period).
void AppendTone(std::vector<std::int16_t>& samples, std::uint32_t rate, const Tone& tone);
// White noise from a fixed seed, so that every click of a length sounds the
// same, falling exponentially to 1% of `volume` at its end.
void AppendClick(std::vector<std::int16_t>& samples, std::uint32_t rate, double length_ms,
                 double volume);
void AppendRest(std::vector<std::int16_t>& samples, std::uint32_t rate, double length_ms);

}  // namespace tools
