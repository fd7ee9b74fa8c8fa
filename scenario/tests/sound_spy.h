// A shell sound service that records the names of the system sounds played.
#pragma once

#include <string>
#include <vector>

#include "app/shell_sound.h"

// Keeps the name of each system sound in `played`, in call order and with repeats, as a copy that
// does not depend on the caller's pointer; the other requests do nothing, and the queries answer 0
// or a null window.
class SoundSpy final : public app::shell_sound_i {
public:
    void play_system_sound(const char* name) override { played.emplace_back(name); }
    void stop_all_sounds() override {}
    void restart_looping_sounds() override {}
    void pause_music(bool) override {}
    std::int32_t master_volume() override { return 0; }
    void set_master_volume(std::int32_t) override {}
    std::int32_t music_limit() override { return 0; }
    void set_music_limit(std::int32_t) override {}
    std::int32_t music_volume() override { return 0; }
    win::Hwnd music_window() override { return nullptr; }

    std::vector<std::string> played;
};
