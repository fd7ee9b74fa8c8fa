// Music by number.
#include "scenario/messages/music_functions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/volume_scale.h"
#include "audio_input/music_stream.h"
#include "scenario/messages/back_voices.h"
#include "scenario/messages/channel_sounds.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/variable_viewer.h"
#include "script/script_binding.h"
#include "script/script_variables.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

constexpr const char* kMusicNumber = "MusicNo";
constexpr std::int64_t kFullMusicLevel = 10000;  // the top of the volume scale

music_request_t g_recorded;
bool g_reload = false;
std::string g_path;
std::int32_t g_level = 0;

// The script's `volume` percent of the music volume. A script may pass any
// number: the share is formed wide and kept to the volume scale.
std::int32_t MusicShare(std::int32_t volume) {
    const std::int64_t share = std::int64_t{volume} * GetMusicVolume() / 100;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(share, 0, kFullMusicLevel));
}

}  // namespace

music_request_t& recorded_music_request() {
    return g_recorded;
}

void SetMusicReloadFlag() {
    g_reload = true;
}

bool MusicReloadFlag() {
    return g_reload;
}

void _playmusic(std::int32_t number, std::int32_t mode, std::int32_t volume) {
    const bool reload = g_reload;
    const bool replaying = replay_state().replaying;
    if (!replaying) g_reload = false;
    if (number != 0 && number == GetScriptVar(kMusicNumber) && !reload) return;
    if (replaying) {
        g_recorded = {true, number, mode, volume};
        SetScriptVar(kMusicNumber, number);
        return;
    }
    if (number == 0) {
        bgm_stop();
        SetScriptVar(kMusicNumber, 0);
        return;
    }
    SetScriptVar(kMusicNumber, number);
    // The stop also ends a running fade; the music window marks its own play
    // state.
    bgm_stop();
    g_path = CPathTable::Get(path_category::kMusic, number);
    if (!FindFile(g_path.c_str(), nullptr, nullptr)) g_path.clear();
    if (bgm_window() != nullptr) {
        bgm_send(sound::kBgmPlay, static_cast<std::uintptr_t>(mode),
                 reinterpret_cast<std::intptr_t>(g_path.c_str()));
    }
    g_level = MusicShare(volume);
    if (bgm_window() != nullptr) {
        bgm_send(sound::kBgmVolume, static_cast<std::uintptr_t>(g_level));
        bgm_send(sound::kBgmPause, /*wparam=*/0);
    }
    RefreshVariableViewer();
}

void _stopmusic() {
    SetScriptVar(kMusicNumber, 0);
    if (replay_state().replaying) {
        g_recorded.number = 0;
        return;
    }
    bgm_stop();
    RefreshVariableViewer();
}

void _volume(std::int32_t volume, double seconds) {
    if (replay_state().replaying) {
        g_recorded.volume = volume;
        return;
    }
    // A time that is not a number or lies beyond the 32-bit milliseconds
    // fades at once (the binding frame's conversion).
    const std::int32_t target = MusicShare(volume);
    const std::int32_t milliseconds =
        scenario_frame_state().skipping
            ? 0
            : std::max(0, script_binding::to_int(std::trunc(seconds * 1000)));
    bgm_set_fade(milliseconds, target);
}

const std::string& music_path() {
    return g_path;
}

std::int32_t current_music_level() {
    return g_level;
}

void ResumeSoundsAfterReplay() {
    const music_request_t request = std::exchange(g_recorded, {});
    if (request.recorded) {
        _playmusic(request.number, request.mode, request.volume);
    } else {
        _stopmusic();
    }
    RestartChannelSounds();
    ResumeBackVoiceChannels();
}

void reset_music_functions_for_testing() {
    g_recorded = {};
    g_reload = false;
    g_path.clear();
    g_level = 0;
}
