// Sound effects and voices by name: decoded sounds are cached by name (at
// most 128, least recently used evicted), their loudness comes from the
// requested level and the volume settings, and each play copies the PCM into
// one or two new sounds with a pan.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>

#include "platform/sound/wave_format.h"

class DSSound;

namespace sound {

// Kinds of named sound.
inline constexpr int kKindNone = 0;
inline constexpr int kKindEffect = 1;
inline constexpr int kKindVoice = 2;

inline constexpr std::size_t kBufferCacheCapacity = 128;

struct buffer_t {
    buffer_t() = default;
    ~buffer_t();
    buffer_t(const buffer_t&) = delete;
    buffer_t& operator=(const buffer_t&) = delete;

    std::string name;
    std::uint8_t speaker_flag = 0;
    std::int32_t kind = 0;
    void* data = nullptr;  // the PCM block, owned
    Dword size = 0;
    WaveFormat format;
    double duration = 0;
    float level = 0;
    float requested = 1.0f;
};

using buffer_ptr = std::shared_ptr<buffer_t>;
using sound_list = std::list<DSSound*>;

// The cache key of a name: upper-cased, double-byte characters kept whole.
std::string buffer_key(const std::string& name);

buffer_ptr get_buffer(int kind, const char* name, std::uint8_t speaker_flag);
bool update_level(buffer_t& buffer, float level);
bool play_buffer(buffer_t& buffer, float level, float pan, int volume, sound_list* sounds);
// The attenuation of `attenuation`'s loudness scaled by `scale`.
std::int32_t attenuation_to_level(std::int32_t attenuation, double scale);
// The buffer pan of a pan position -1..1.
Long pan_to_attenuation(float pan);

// Empties the cache of sound buffers (after the settings changed).
void clear_buffer_cache();
// Empties the cache and the voice group priorities and unloads the voice
// table (the game data reset).
void reset_named_sounds();
std::size_t buffer_cache_size();
bool buffer_cache_has(const std::string& name);

// Lowers the sound-effect and voice volumes while it lives: a factor of 0 or
// less silences both, one between 0 and 1 applies that share to their
// settings, 1 or more leaves them. The saved volumes come back at the end.
class volume_scope_t {
public:
    explicit volume_scope_t(float factor);
    ~volume_scope_t();
    volume_scope_t(const volume_scope_t&) = delete;
    volume_scope_t& operator=(const volume_scope_t&) = delete;

private:
    int saved_sound_;
    int saved_voice_;
};

// The sample sounds of the volume sliders of the settings dialog.
enum class VolumeSetting { kSound, kVoice, kBackVoice };
struct VolumeSampleInfo {
    int kind;
    const char* sample;
    VolumeSetting volume;
    bool voice_power;  // loaded with the voice power gain while "VoicePower" is on
};
extern const VolumeSampleInfo volume_samples[3];

}  // namespace sound

// Plays a sound effect (or, with a leading "*", a voice) by name; the result
// is the played buffer, empty when nothing played.
sound::buffer_ptr PlaySoundByName(const char* name, float level = 1.0f, float pan = 0.0f,
                                  sound::sound_list* sounds = nullptr);

// vsnprintf into a 1024-byte buffer.
int format_text_1k(char* buffer, const char* format, ...);
