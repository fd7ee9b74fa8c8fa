// What the sound layer needs of the rest of the program: files and their
// paths, result texts, the volume settings, the speakers' own volumes, the
// voice table's records, the random seed and the window timers. Each is a
// replaceable function so that tests can install their own; the defaults
// call the file layer, the settings and the message loop's timers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/timer.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace sound {

struct Services {
    // Reads at most `limit` bytes (0: all) of the file named by a system path
    // through the file layer (loose file, then the packs). False when it is
    // missing, after the log line "File not found." with the path.
    std::function<bool(const char* path, win::Dword limit, std::vector<std::uint8_t>* bytes)>
        load_file;
    std::function<bool(const char* path)> file_exists;
    // Opens a file for streaming binary reads (null when missing).
    std::function<std::FILE*(const char* path)> open_file;
    // The path of a named file in a path category: 8 sound effects (".ogg",
    // falling back to 9 with ".wav"), 10 voices (".ogg", falling back to 11).
    std::function<std::string(int category, const std::string& name)> path_of;
    // The text of a result code for "%s: %s" lines.
    std::function<std::string(win::Hresult)> result_text;
    // Effective volumes on the 0..10000 scale and the volume-limit scaling.
    std::function<int()> sound_volume;
    std::function<int()> voice_volume;
    std::function<int(int volume)> scale_sound_volume;
    std::function<void(int volume)> set_sound_volume;
    std::function<void(int volume)> set_voice_volume;
    // The sound-effect (voice) volume its settings give with an extra
    // percentage applied.
    std::function<int(double percent)> sound_volume_with_percent;
    std::function<int(double percent)> voice_volume_with_percent;
    std::function<bool()> voice_power;
    std::function<float()> voice_power_gain;
    // A speaker's own volume 0..100 (the remember flag records the speaker).
    std::function<int(const char* name, bool remember)> speaker_volume;
    // The raw 44-byte records of the voice table "btVoice".
    std::function<std::vector<std::uint8_t>()> load_voice_table;
    // Seconds of the elapsed-time clock (the sound cache's use stamps).
    std::function<double()> clock;
    // The first word of a fresh random seed.
    std::function<std::uint32_t()> random_seed;
    // Window timers (the message loop's): the procedure, or the window's
    // procedure when it is null, runs on the main thread every `period` ms
    // until killed; setting an id that exists replaces it.
    std::function<std::uintptr_t(win::Hwnd window, std::uintptr_t id, win::Uint period,
                                 win::TimerProc proc)>
        set_timer;
    std::function<bool(win::Hwnd window, std::uintptr_t id)> kill_timer;
};

Services& services();
// Puts every default back (tests).
void reset_services_for_testing();

}  // namespace sound
