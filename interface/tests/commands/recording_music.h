// A scene music that records what is asked of it, registered while it
// lives, and the expedition record's music number put back afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"
#include "interface/commands/scene_music.h"

namespace interface_test {

// Takes the place of the registered scene music for as long as it lives and writes play, stop and
// fade calls as strings in call order, for a test to compare as one list. It puts the earlier
// music and the stored number back at its end, so nested recorders must end in reverse order. The
// test sets now_playing itself; play and stop leave it alone.
class recording_music_t final : public vessik::Interface::scene_music_i {
public:
    recording_music_t()
        : previous_(vessik::Interface::scene_music()),
          stored_(vessik::data::dungeon_instance().get().music_no) {
        vessik::Interface::set_scene_music(this);
    }
    ~recording_music_t() override {
        vessik::Interface::set_scene_music(previous_);
        // Writes the number back only when it differs.
        if (vessik::data::dungeon_instance().get().music_no != stored_)
            vessik::data::store_music_no(stored_);
    }
    // The registration holds this object's address, which a copy would not share.
    recording_music_t(const recording_music_t&) = delete;
    recording_music_t& operator=(const recording_music_t&) = delete;

    std::int32_t playing() override { return now_playing; }
    void play(std::int32_t number, std::int32_t mode, std::int32_t volume) override {
        calls.push_back("play " + std::to_string(number) + " " + std::to_string(mode) + " " +
                        std::to_string(volume));
    }
    void stop() override { calls.emplace_back("stop"); }
    void fade(std::int32_t volume, double seconds) override {
        // std::to_string prints six decimals, so 0.3 reads "0.300000".
        calls.push_back("fade " + std::to_string(volume) + " " + std::to_string(seconds));
    }

    std::int32_t now_playing = 0;
    std::vector<std::string> calls;

private:
    // Not owned; it has to outlive the recorder.
    vessik::Interface::scene_music_i* previous_;
    std::int32_t stored_;
};

}  // namespace interface_test
