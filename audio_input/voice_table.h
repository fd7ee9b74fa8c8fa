// Voices from the voice table "btVoice": records of up to three takes with a
// speaking priority per group, random take choice and, among several
// candidate voices, a shuffled choice ordered by group priority.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio_input/sound_by_name.h"

namespace sound {

inline constexpr std::size_t kVoiceRecordSize = 44;

struct voiceinf_t {
    std::uint32_t key = 0;  // group << 24 | sub << 16 | number
    std::int16_t priority = 0;
    std::uint8_t flags = 0;
    std::string name;
    std::string alt1;
    std::string alt2;
};

struct voice_t {
    std::int32_t number = 0;
    std::int32_t sub = 0;
    std::int32_t group = 0;
};

struct voice_handle_t {
    buffer_ptr buffer;
    std::int32_t number = 0;
    std::int32_t sub = 0;
    std::int32_t group = 0;
};

std::uint32_t voice_key(const voice_t& voice);
// Decodes 44-byte records.
std::vector<voiceinf_t> parse_voice_records(const std::vector<std::uint8_t>& bytes);

// The record of `key` (the table is loaded on first use), or null.
const voiceinf_t* find_voiceinf(std::uint32_t key);
buffer_ptr play_voiceinf(const voiceinf_t& record, float level, float pan);
void unload_voice_table();

// The voice engine's random numbers: xorshift32, output = state >> 1.
std::uint32_t voice_random();
// A number drawn uniformly from 0..count-1.
std::uint32_t voice_random_below(std::uint32_t count);
void seed_voice_random(std::uint32_t state);

}  // namespace sound

// The voice volume setting scaled by the current sound level, 0..10000; below
// 1 no voice starts.
std::int32_t effective_voice_volume();
// Sets a played voice's factor: its level is recomputed from the voice volume
// setting, the speaker's own volume and the factor.
void set_voice_factor(sound::buffer_t& voice, float factor);

sound::voice_handle_t PlayVoice(const std::vector<sound::voice_t>& voices, float level = 1.0f,
                                float pan = 0.0f);
