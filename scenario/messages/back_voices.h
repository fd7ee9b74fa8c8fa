// Background voice channels: numbered channels that play random voices from
// a weighted list of candidates behind the text, one after another, each
// drawn from a shuffled bag that holds every candidate twice. A channel
// falls silent while a foreground voice of its current speaker plays and
// fades its voices out over half a second. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio_input/held_sound.h"

struct back_voice_candidate_t {
    std::string name;
    int weight = 0;  // percent of the speaker's volume, 0..100
};

struct back_voice_channel_t {
    std::vector<back_voice_candidate_t> candidates;
    std::vector<std::size_t> bag;  // indices of candidates, drawn from the end
    // xorshift128 state, drawn from the seeding source when `_backvoice`
    // creates the channel.
    std::array<std::uint32_t, 4> random{};
    held_sound_t current;                                 // one reference
    std::vector<std::pair<held_sound_t, double>> fading;  // each with its fade factor
    std::string current_name;
    bool loop = false;
    double check_timer = 0;  // seconds to the next check
};

// The channels by number.
std::map<int, back_voice_channel_t>& back_voice_channels();

// The next number of the channel's xorshift128 generator.
std::uint32_t NextBackVoiceRandom(back_voice_channel_t& channel);

// Channel `channel` (0 does nothing; created with a freshly seeded
// generator when absent) fades out its
// voice and takes the candidates whose names are not empty, in order; it
// plays them while it has any, unless the silent replay runs. The two flags
// have no effect.
void _backvoice(int channel, bool flag1, bool flag2,
                std::span<const back_voice_candidate_t> candidates);
// Fades out the channel's voice and empties its candidates; it then ends.
// Channel 0 does so for every channel.
void _stopbackvoice(int channel);
// Stops the channel's voices at once and empties it.
void StopBackVoiceChannel(back_voice_channel_t& channel);
// Every channel stopped at once, then the map emptied (the scenario reset).
void ClearBackVoiceChannels();

// One frame of `dt` seconds for a channel: its fades, then every half second
// a check that starts the next candidate when nothing holds it back (5 s
// when no candidate could be made).
void UpdateBackVoiceChannel(back_voice_channel_t& channel, double dt);
void UpdateBackVoiceChannels(double dt);
// After the silent replay: each channel plays again while it has candidates.
void ResumeBackVoiceChannels();
