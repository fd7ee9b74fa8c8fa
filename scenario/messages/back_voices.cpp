// Background voice channels.
#include "scenario/messages/back_voices.h"

#include <algorithm>
#include <mutex>

#include "app/settings_values.h"
#include "app/speaker_table.h"
#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "audio_input/scenario_voices.h"
#include "audio_input/sound_by_name.h"
#include "core/random_seed.h"
#include "scenario/messages/speaker_voices.h"
#include "scenario/player/scenario_host.h"

namespace {

// Plays voices in the background on numbered channels, each drawing from its own shuffled list of
// candidates. _backvoice and _stopbackvoice only change a channel's list and loop flag and move
// the playing sound to the fading ones; the per-frame update does the rest. It advances the fades,
// and about twice a second lets Check decide whether to give way to a foreground voice, honour the
// mute setting, or start the next candidate. The channels share one map, and the bag of a channel
// holds indexes into its candidates, so the two are cleared together.
constexpr double kFadePerSecond = 2.0;  // a fade lasts half a second
constexpr double kCheckInterval = 0.5;
constexpr double kRetryAfterFailure = 5.0;

std::map<int, back_voice_channel_t> g_channels;

bool Playing(const DSSound* sound) {
    return sound != nullptr && (sound->GetStatus() & sound::kStatusPlaying) != 0;
}

std::int32_t BackLevel() {
    return ScaleSoundVolume(effective_volumes().back);
}

// The hold passes to the fading entry, which drops it later, so the current one is cleared without
// Drop. current_name is kept on purpose of the later check: ForegroundVoiceHolds still compares
// with that speaker while the channel is silent.
void FadeOutCurrent(back_voice_channel_t& channel) {
    if (channel.current.sound == nullptr) return;
    channel.fading.emplace_back(channel.current, 1.0);
    channel.current = {};
}

// The speaker of a voice name when a prefix names one.
bool SameSpeaker(const char* a, const char* b) {
    // An index at or past the end of the table means no speaker was found. Without that test two
    // unknown names would count as the same speaker.
    const std::size_t speaker = FindSpeaker(a);
    return speaker < kSpeakers.size() && speaker == FindSpeaker(b);
}

void AdvanceFades(back_voice_channel_t& channel, double dt) {
    std::erase_if(channel.fading, [dt](std::pair<held_sound_t, double>& entry) {
        DSSound* sound = entry.first.get();
        if (!Playing(sound)) {
            entry.first.Drop();
            return true;
        }
        // The factor starts at 1.0 and loses 2.0 a second. After 0.25 s it is 0.5, and a sound at
        // 80 percent then has a share of 0.4.
        entry.second -= kFadePerSecond * dt;
        const double share = sound->percent * entry.second / 100.0;
        if (share <= 0) {
            entry.first.Drop();
            return true;
        }
        const sound::Long attenuation = BackLevel() - 10000;
        sound->SetVolume(share >= 1 ? attenuation
                                    : sound::attenuation_to_level(attenuation, share));
        return false;
    });
}

// Swaps the bag into a new order, each draw within the range taken without
// the bias of a partial last block.
void Shuffle(back_voice_channel_t& channel) {
    std::vector<std::size_t>& bag = channel.bag;
    for (std::uint64_t k = 2; k <= bag.size(); ++k) {
        // The largest multiple of k up to 2^32; draws at or above it are repeated. For k = 3 it is
        // 4294967295, so just the one value 4294967295 is redrawn. 64 bits are needed because 2^32
        // itself does not fit in 32.
        const std::uint64_t limit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % k;
        std::uint32_t r = 0;
        do {
            r = NextBackVoiceRandom(channel);
        } while (r >= limit);
        const std::size_t j = r % k;
        if (j != k - 1) std::swap(bag[k - 1], bag[j]);
    }
}

// Needs at least one candidate. The bag takes each index twice, so three candidates give six draws
// before a new shuffle, and the same voice can come twice in a row.
const back_voice_candidate_t& NextCandidate(back_voice_channel_t& channel) {
    if (channel.candidates.size() == 1) return channel.candidates.front();
    if (channel.bag.empty()) {
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < channel.candidates.size(); ++i) channel.bag.push_back(i);
        Shuffle(channel);
    }
    const std::size_t index = channel.bag.back();
    channel.bag.pop_back();
    return channel.candidates[index];
}

// Starts the next candidate that makes a sound; false when none did.
bool PlayNextCandidate(back_voice_channel_t& channel) {
    // Bounded by the number of candidates so that a list of unplayable names cannot hang the
    // frame. As the bag holds duplicates, a failing name may use up two attempts while another
    // goes untried.
    for (std::size_t attempt = 0; attempt < channel.candidates.size(); ++attempt) {
        const back_voice_candidate_t candidate = NextCandidate(channel);
        DSSound* sound = nullptr;
        int speaker_volume = 0;
        if (CreateVoiceBuffer(candidate.name.c_str(), &sound, &speaker_volume) < 0 ||
            sound == nullptr)
            continue;
        // Weight 50 with a speaker volume of 80 gives 40.
        const int volume = std::clamp(candidate.weight * speaker_volume / 100, 0, 100);
        channel.current.Drop();
        channel.current = held_sound_t::Hold(sound);
        channel.current_name = candidate.name;
        sound->tag = sound::kKindVoice;
        sound->SetName(candidate.name.c_str());
        // Kept on the sound because AdvanceFades multiplies it by the fade factor later.
        sound->percent = volume;
        sound->SetVolume(VoiceAttenuation(BackLevel(), volume));
        sound->Play(0);
        return true;
    }
    return false;
}

// Whether a playing foreground voice holds the channel back: one without a
// name, or one of the channel's current speaker.
bool ForegroundVoiceHolds(const back_voice_channel_t& channel) {
    // Held for the whole walk over the shared list of foreground voices.
    std::lock_guard lock(SoundLock());
    for (const DSSound* voice : scenario_voices().voices) {
        if (!Playing(voice)) continue;
        if (voice->name() == nullptr || SameSpeaker(voice->name(), channel.current_name.c_str()))
            return true;
    }
    return false;
}

void Check(back_voice_channel_t& channel) {
    // Tested before anything else, so a channel that is held back neither goes on playing nor
    // starts a new voice.
    if (ForegroundVoiceHolds(channel)) {
        FadeOutCurrent(channel);
        return;
    }
    const bool mute = settings_values().BackMute != 0;
    if (DSSound* current = channel.current.get(); Playing(current)) {
        if (mute) FadeOutCurrent(channel);
        return;
    }
    // The sound has ended by itself; its hold is released before a new one is started.
    if (channel.current.sound != nullptr) {
        channel.current.Drop();
        channel.current_name.clear();
    }
    // Overrides the shorter interval the caller has just set, so a list without a playable voice
    // is tried again after 5 s instead of 0.5 s.
    if (channel.loop && !mute && !PlayNextCandidate(channel))
        channel.check_timer = kRetryAfterFailure;
}

}  // namespace

std::map<int, back_voice_channel_t>& back_voice_channels() {
    return g_channels;
}

// A xorshift step over four words: the words move down one place and the new last word is the
// result. A state of four zeros would yield zero forever, so the channel must be seeded before its
// first draw.
std::uint32_t NextBackVoiceRandom(back_voice_channel_t& channel) {
    std::array<std::uint32_t, 4>& s = channel.random;
    const std::uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

void _backvoice(int channel, bool, bool, std::span<const back_voice_candidate_t> candidates) {
    // 0 stands for all channels in _stopbackvoice and so cannot name a single one.
    if (channel == 0) return;
    // Seeded just once, when the channel is made; a reused channel goes on with its random
    // sequence.
    if (const auto [created, fresh] = g_channels.try_emplace(channel); fresh)
        seed_xorshift(created->second.random);
    // Empties the old list before the new one is added, so `candidates` must not refer to this
    // channel's own list.
    _stopbackvoice(channel);
    back_voice_channel_t& entry = g_channels.at(channel);
    for (const back_voice_candidate_t& candidate : candidates)
        if (!candidate.name.empty()) entry.candidates.push_back(candidate);
    // During a replay the loop flag stays off, as the stop above left it, and
    // ResumeBackVoiceChannels turns it on from the stored candidates.
    if (!replay_state().replaying) entry.loop = !entry.candidates.empty();
}

void _stopbackvoice(int channel) {
    const auto reset = [](back_voice_channel_t& entry) {
        // The channel stays in the map, so later updates can finish the fade.
        FadeOutCurrent(entry);
        entry.loop = false;
        entry.bag.clear();
        entry.candidates.clear();
    };
    if (channel == 0) {
        for (auto& [number, entry] : g_channels) reset(entry);
        return;
    }
    const auto found = g_channels.find(channel);
    if (found != g_channels.end()) reset(found->second);
}

// Silences the channel without a fade. The holds are dropped by hand before the list of fading
// sounds is cleared.
void StopBackVoiceChannel(back_voice_channel_t& channel) {
    channel.current.Drop();
    for (auto& [sound, factor] : channel.fading) sound.Drop();
    channel.fading.clear();
    channel.loop = false;
    channel.bag.clear();
    channel.candidates.clear();
    channel.current_name.clear();
}

void ClearBackVoiceChannels() {
    for (auto& [number, channel] : g_channels) StopBackVoiceChannel(channel);
    g_channels.clear();
}

void UpdateBackVoiceChannel(back_voice_channel_t& channel, double dt) {
    // Runs before the early return below, so that fades also finish on a channel that has been
    // stopped.
    AdvanceFades(channel, dt);
    if (channel.check_timer >= 0) channel.check_timer -= dt;
    if (channel.check_timer > 0 || (channel.current.sound == nullptr && !channel.loop)) return;
    // Set before Check, which may replace it with the longer wait after a failure.
    channel.check_timer = kCheckInterval;
    Check(channel);
}

void UpdateBackVoiceChannels(double dt) {
    for (auto& [number, channel] : g_channels) UpdateBackVoiceChannel(channel, dt);
}

void ResumeBackVoiceChannels() {
    for (auto& [number, channel] : g_channels) channel.loop = !channel.candidates.empty();
}
