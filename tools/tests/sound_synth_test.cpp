// Samples of tones, clicks and rests, and the envelope's shape.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/sound_synth.h"

namespace {

using tools::Tone;
using tools::Waveform;

constexpr std::uint32_t kRate = 8000;

std::vector<std::int16_t> Render(Waveform waveform, double frequency, double end_frequency,
                                 double length_ms, double volume, tools::Envelope envelope = {}) {
    Tone tone;
    tone.waveform = waveform;
    tone.frequency = frequency;
    tone.end_frequency = end_frequency;
    tone.length_ms = length_ms;
    tone.volume = volume;
    tone.envelope = envelope;
    std::vector<std::int16_t> samples;
    tools::AppendTone(samples, kRate, tone);
    return samples;
}

tools::Envelope MakeEnvelope(double attack_ms, double decay_ms, double sustain, double release_ms) {
    tools::Envelope envelope;
    envelope.attack_ms = attack_ms;
    envelope.decay_ms = decay_ms;
    envelope.sustain = sustain;
    envelope.release_ms = release_ms;
    return envelope;
}

struct WaveformCase {
    Waveform waveform;
    std::vector<std::int16_t> first_period;  // at a quarter of the rate: 4 samples a period
};

TEST(SoundSynth, WaveformsStartAtPhaseZeroAndRepeatEachPeriod) {
    const WaveformCase cases[] = {
        {Waveform::kSine, {0, 32767, 0, -32767}},
        {Waveform::kSquare, {32767, 32767, -32767, -32767}},
        {Waveform::kTriangle, {0, 32767, 0, -32767}},
        {Waveform::kSaw, {0, 16384, -32767, -16384}},
    };
    for (const WaveformCase& c : cases) {
        // 1 ms is 8 samples: two periods.
        const auto samples = Render(c.waveform, kRate / 4.0, kRate / 4.0, 1, 1.0);
        ASSERT_EQ(samples.size(), 8u);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(samples[i], c.first_period[i % 4])
                << static_cast<int>(c.waveform) << " " << i;
        }
    }
}

TEST(SoundSynth, VolumeScalesAndLengthRounds) {
    const auto samples = Render(Waveform::kSquare, 100, 100, /*length_ms=*/10.06, 0.25);
    ASSERT_EQ(samples.size(), 80u);
    EXPECT_EQ(samples[0], 8192);
    EXPECT_EQ(samples[79], -8192);
}

TEST(SoundSynth, EnvelopeRisesDecaysHoldsAndReleases) {
    const tools::Envelope envelope = MakeEnvelope(10, 10, 0.5, 20);
    const std::pair<double, double> cases[] = {
        {0, 0}, {5, 0.5}, {10, 1}, {15, 0.75}, {50, 0.5}, {90, 0.25}, {100, 0},
    };
    for (const auto& [time, gain] : cases) {
        EXPECT_DOUBLE_EQ(tools::EnvelopeGain(envelope, time, 100), gain) << time;
    }
    // A release longer than the sound scales the attack down with it.
    EXPECT_DOUBLE_EQ(tools::EnvelopeGain(MakeEnvelope(10, 0, 1, 20), 5, 10), 0.125);
    // Applied to a tone: silent at both ends, full in between.
    const auto samples = Render(Waveform::kSquare, 10, 10, 100, 1, MakeEnvelope(10, 0, 1, 10));
    EXPECT_EQ(samples.front(), 0);
    EXPECT_EQ(samples[200], 32767);
    EXPECT_LT(std::abs(samples.back()), 500);
}

// The number of times the samples cross from negative to not negative.
int RisingCrossings(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i) count += samples[i - 1] < 0 && samples[i] >= 0;
    return count;
}

TEST(SoundSynth, SweepGlidesFromStartToEndFrequency) {
    const auto samples = Render(Waveform::kSine, 200, 1000, 1000, 1);
    ASSERT_EQ(samples.size(), kRate);
    // About 200 Hz over the first 100 ms and 1000 Hz over the last.
    EXPECT_NEAR(RisingCrossings(samples, 0, 800), 24, 2);
    EXPECT_NEAR(RisingCrossings(samples, 7200, 8000), 96, 2);
}

TEST(SoundSynth, ClicksAreRepeatableNoiseThatFallsAway) {
    std::vector<std::int16_t> first, second;
    tools::AppendClick(first, kRate, 20, 1.0);
    tools::AppendClick(second, kRate, 20, 1.0);
    ASSERT_EQ(first.size(), 160u);
    EXPECT_EQ(first, second);
    const auto energy = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += std::abs(first[i]);
        return sum;
    };
    EXPECT_GT(energy(0, 40), 8 * energy(120, 160));
    EXPECT_GT(RisingCrossings(first, 0, 160), 20);  // noise, not a tone
}

}  // namespace
