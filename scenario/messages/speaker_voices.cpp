// Speakers, their voice volumes and the scenario's voice list.
#include "scenario/messages/speaker_voices.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/settings_values.h"
#include "app/speaker_table.h"
#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "audio_input/scenario_voices.h"
#include "audio_input/sound_by_name.h"
#include "core/registry_values.h"
#include "platform/win/hresult.h"
#include "scenario/messages/backlog.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

// Turns a voice name into a speaker, a volume and a playing sound. FindSpeaker matches the name
// against the prefixes in kSpeakers, GetVoiceVolume reads that speaker's word, CreateVoiceBuffer
// makes the sound, and _playvoice starts it and puts it in the shared voice list. That list is
// touched under SoundLock, and each sound added to it brings a reference that StopSpeakerVoices
// releases. The last name per speaker lives in a map that is filled from the registry on first
// use.
constexpr int kDisableRecordFlag = 6;
constexpr std::size_t kLastVoiceBytes = 1024;

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `name` begins with `prefix`, compared without case.
bool BeginsWith(const char* name, const char* prefix) {
    if (name == nullptr) return false;
    // A name shorter than the prefix fails at its own terminator, so nothing behind it is read.
    for (; *prefix != '\0'; ++prefix, ++name)
        if (*name == '\0' || AsciiUpper(*name) != AsciiUpper(*prefix)) return false;
    return true;
}

std::map<std::size_t, std::string> g_last_voices;
// Kept apart from the map because an empty map is also a valid result; without the flag a registry
// with no stored voices would be read again on each call.
bool g_last_voices_read = false;

// The registry's value name of a row's last voice: "S_" and its prefix.
std::string LastVoiceValueName(std::size_t index) {
    return std::string("S_") + (index < kSpeakers.size() ? kSpeakers[index].short_code : "");
}

std::map<std::size_t, std::string>& LastVoices() {
    if (!g_last_voices_read) {
        g_last_voices_read = true;
        // Runs one past the table on purpose: the terminator row stores its voice under the bare
        // "S_".
        for (std::size_t index = 0; index <= kSpeakers.size(); ++index) {
            // The buffer is zeroed and the read is offered one byte less, so the text stays
            // terminated even when the value fills it.
            char text[kLastVoiceBytes] = {};
            win::Dword size = 0;
            if (read_registry_value(L"voice", win::kHkeyCurrentUser,
                                    LastVoiceValueName(index).c_str(), text, sizeof text - 1,
                                    &size) == 0)
                continue;
            if (text[0] != '\0') g_last_voices[index] = text;
        }
    }
    return g_last_voices;
}

std::int32_t VoiceLevel() {
    return ScaleSoundVolume(effective_volumes().voice);
}

}  // namespace

std::size_t FindSpeaker(const char* name) {
    // The first match wins, so the order of kSpeakers decides when one prefix begins another.
    for (std::size_t index = 0; index < kSpeakers.size(); ++index)
        if (BeginsWith(name, kSpeakers[index].short_code)) return index;
    return kSpeakers.size();
}

int GetVoiceVolume(const char* name, bool remember) {
    if (name == nullptr || name[0] == '\0') return 0;
    // Leaves before the lookup, so such a name is neither remembered nor muted by a zero voice
    // level.
    if (name[0] == '_') return 100;
    const std::size_t speaker = FindSpeaker(name);
    // Done before the tests for silence, so a switched-off speaker's voice still becomes its last
    // one. Names without a known prefix share the terminator's entry.
    if (remember) LastVoices()[speaker] = name;
    // The terminator row has no key and no group: it stays at full volume.
    std::uint32_t word = kSpeakerDefaultWord;
    if (speaker < kSpeakers.size()) {
        // Has to come before the table is read, since the first use is what writes the speaker's
        // word.
        InitSpeakerWordOnFirstUse(speaker);
        word = speaker_table()[speaker];
    }
    if (VoiceLevel() == 0 || name[0] == '*' || (word & (kSpeakerOff | kSpeakerGroupOff)) != 0)
        return 0;
    return std::clamp<int>(static_cast<std::int16_t>(word & kSpeakerVolumeMask), 0, 100);
}

sound::Hresult CreateVoiceBuffer(const char* name, DSSound** sound, int* volume) {
    *sound = nullptr;
    // Remembers the name even if no sound follows; asking _getvoicetime for a length therefore
    // also changes the speaker's last voice.
    const int speaker_volume = GetVoiceVolume(name, /*remember=*/true);
    if (volume != nullptr) *volume = speaker_volume;
    // Success with a null sound: callers must test the pointer as well as the result.
    if (speaker_volume < 1) return win::kSOk;
    const std::string path = CPathTable::Get(path_category::kVoice, name);
    // Skipped pages make no voice; a missing one still reports its failure.
    if (scenario_frame_state().skipping && FindFile(path.c_str(), nullptr, nullptr))
        return win::kSOk;
    DirectSound* device = DirectSound::instance();
    if (device == nullptr) return win::kEFail;
    const float gain = settings_values().VoicePower != 0 ? kVoicePowerGain : 1.0f;
    return device->CreateWaveBuffer(path.c_str(), sound, sound::kCapsCtrlVolume, /*size=*/0, gain);
}

sound::Long VoiceAttenuation(std::int32_t level, int volume) {
    // Level 10000 becomes 0 (full volume) and level 0 becomes -10000. Level 8000 gives -2000,
    // which is returned as it is from 100 percent upwards; 50 percent passes it on with the factor
    // 0.5.
    const sound::Long attenuation = level - 10000;
    if (volume >= 100) return attenuation;
    return sound::attenuation_to_level(attenuation, volume / 100.0);
}

int _playvoice(const char* name) {
    // Recorded before the sound is made, so silent and failed voices enter the backlog too.
    if (!_GetSystemFlag(kDisableRecordFlag)) GetBacklog().AddBacklogVoice(name);
    ScenarioVoiceList& list = scenario_voices();
    list.playing = true;
    DSSound* sound = nullptr;
    int volume = 0;
    if (CreateVoiceBuffer(name, &sound, &volume) < 0) return 0;
    if (sound == nullptr) return 1;
    // Tested only once the new sound exists, so a silent or missing voice leaves the earlier ones
    // playing.
    if (list.stop_before_play) {
        StopAllVoices();
        // The stop clears the played flag, but this voice plays.
        list.playing = true;
    }
    sound->tag = sound::kKindVoice;
    sound->SetName((list.tag_names ? std::string("@@") + name : std::string(name)).c_str());
    sound->percent = volume;
    sound->SetVolume(VoiceAttenuation(VoiceLevel(), volume));
    sound->Play(0);
    scenario_frame_state_t& frame = scenario_frame_state();
    frame.auto_wait = 0;
    frame.voice_wait_end = 0;
    if (frame.voice_wait_state != 0) frame.voice_wait_state = -1;
    std::lock_guard lock(SoundLock());
    // The list takes over the caller's reference from CreateVoiceBuffer, hence no Release here.
    list.voices.push_back(sound);
    return 1;
}

void StopSpeakerVoices(const char* name) {
    const std::size_t speaker = FindSpeaker(name);
    // The terminator index would reach past the table in the comparison below.
    if (speaker >= kSpeakers.size()) return;
    std::lock_guard lock(SoundLock());
    std::vector<DSSound*>& voices = scenario_voices().voices;
    std::erase_if(voices, [speaker](DSSound* voice) {
        if (!BeginsWith(voice->name(), kSpeakers[speaker].short_code)) return false;
        voice->Stop();
        voice->Release();
        return true;
    });
}

double _getvoicetime(const char* name) {
    if (name != nullptr && name[0] != '\0' && std::string_view(name) != "*") {
        DSSound* sound = nullptr;
        CreateVoiceBuffer(name, &sound, nullptr);
        if (sound == nullptr) return 0;
        double seconds = 0;
        sound->GetLength(&seconds);
        // This sound was made only to be measured and never enters the list, so its reference ends
        // here.
        sound->Release();
        return seconds;
    }
    // The time still to play, so that a wait on it lasts to the end of the
    // longest voice, however far it has played.
    double longest = 0;
    std::lock_guard lock(SoundLock());
    for (const DSSound* voice : scenario_voices().voices) {
        if ((voice->GetStatus() & sound::kStatusPlaying) == 0) continue;
        double left = 0;
        // A voice without a finite remaining time is left out, as a wait on it would not end.
        if (voice->GetRemainingTime(&left) < 0 || !std::isfinite(left)) continue;
        longest = std::max(longest, left);
    }
    return longest;
}

const std::map<std::size_t, std::string>& GetLastVoiceNames() {
    return LastVoices();
}

void reset_speaker_voices_for_testing() {
    g_last_voices.clear();
    g_last_voices_read = false;
}
