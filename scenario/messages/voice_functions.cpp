// Voices from scripts, their stop and fade, and the registry words.
#include "scenario/messages/voice_functions.h"

#include <algorithm>
#include <mutex>

#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "audio_input/scenario_voices.h"
#include "core/registry_values.h"
#include "scenario/messages/back_voices.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/channel_sounds.h"
#include "scenario/messages/speaker_voices.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"

namespace {

// Carries out the scripts' voice calls and keeps their registry words. PlayScriptVoice only
// records the voice during a replay and otherwise hands it to _playvoice; both playing and
// stopping zero the check timers of the background voices. FadeVoices works on the same voice list
// as _playvoice, under SoundLock.
constexpr int kDisableRecordFlag = 6;
constexpr const wchar_t* kRegistrySection = L"Main";

void CheckBackVoicesNextFrame() {
    for (auto& [number, channel] : back_voice_channels()) channel.check_timer = 0;
}

}  // namespace

bool PlayScriptVoice(const char* name, bool always) {
    if (replay_state().replaying) {
        // _playvoice makes the backlog entry itself, so only this path, which does not reach it,
        // has to add one.
        if (!_GetSystemFlag(kDisableRecordFlag)) GetBacklog().AddBacklogVoice(name);
        return true;
    }
    CheckBackVoicesNextFrame();
    scenario_frame_state_t& frame = scenario_frame_state();
    const bool was_skipping = frame.skipping;
    // While skipping is set, CreateVoiceBuffer makes no sound for an existing file. The flag is
    // lowered for this one call and put back right after it.
    if (always) frame.skipping = false;
    const int played = _playvoice(name);
    frame.skipping = was_skipping;
    return played != 0;
}

void StopScriptVoices() {
    StopAllVoices();
    CheckBackVoicesNextFrame();
}

bool IsOncePlayVoice(const char*) {
    return true;
}

void FadeVoices(std::int32_t volume, double seconds) {
    // Held in 64 bits so that the product below cannot overflow. Volume 50 at level 8000 gives
    // 4000 - 10000 = -6000.
    const std::int64_t level = ScaleSoundVolume(effective_volumes().voice);
    const auto target =
        static_cast<sound::Long>(std::clamp<std::int64_t>(volume * level / 100 - 10000, -10000, 0));
    const std::uint32_t duration = FadeMilliseconds(seconds);
    std::lock_guard lock(SoundLock());
    for (DSSound* voice : scenario_voices().voices) {
        voice->percent = volume;
        voice->FadeVolume(target, duration);
    }
}

std::int32_t _getregistry(const char* name) {
    win::Dword value = 0;
    if (name == nullptr ||
        !read_registry_dword(kRegistrySection, win::kHkeyCurrentUser, name, &value))
        return 0;
    return static_cast<std::int32_t>(value);
}

void _setregistry(const char* name, std::int32_t value) {
    if (name == nullptr) return;
    // The bits are kept, so a negative value survives the round trip: -1 is stored as 0xFFFFFFFF
    // and _getregistry gives -1 again.
    const auto word = static_cast<win::Dword>(value);
    write_registry_value(kRegistrySection, win::kHkeyCurrentUser, name, win::kRegDword, &word,
                         sizeof word);
}
