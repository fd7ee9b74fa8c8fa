// The music command's three modes over the registered scene music and the
// expedition record's remembered music.
#include "interface/commands/scene_music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"
#include "interface/commands/interface.h"
#include "interface/tests/commands/recording_music.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using vessik::data::dungeon_instance;

// Runs each music mode against a recorder and compares both the calls made and the number left in
// the expedition record. Mode 0 fades and remembers the playing number unless it is 0, mode 1 only
// stops, mode 2 stops and then plays the remembered number unless it is 0, and another mode does
// nothing. The command is built first and must have no effect until it is pushed.
TEST(SceneMusicTest, EachModeFadesStopsOrRestoresTheFloorsMusic) {
    struct case_t {
        const char* name;
        std::int32_t mode;
        std::int32_t playing;
        std::int32_t stored;
        std::vector<std::string> calls;
        std::int32_t stored_after;
    } const cases[] = {
        {"remember the playing music", 0, 12, 3, {"fade 0 0.300000"}, 12},
        {"nothing plays: only a fade", 0, 0, 3, {"fade 0 0.300000"}, 3},
        {"stop", 1, 12, 3, {"stop"}, 3},
        {"restore the remembered music", 2, 0, 12, {"stop", "play 12 2 100"}, 12},
        {"nothing remembered: only a stop", 2, 12, 0, {"stop"}, 0},
        {"another mode", 3, 12, 3, {}, 3},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so the call list starts empty. It has to come before
        // store_music_no, because its constructor saves the number that its destructor puts back.
        interface_test::recording_music_t music;
        music.now_playing = c.playing;
        vessik::data::store_music_no(c.stored);
        interface_test::scene_passes_t passes;
        Interface::interface_t ui(passes.services());
        const auto command = Interface::music_command(ui, c.mode);
        EXPECT_TRUE(music.calls.empty()) << "nothing before the command runs";
        ui.driver_a().push(command);
        passes.pass(0.01);
        EXPECT_EQ(music.calls, c.calls);
        EXPECT_EQ(dungeon_instance().get().music_no, c.stored_after);
    }
}

TEST(SceneMusicTest, WithoutARegisteredMusicTheCommandDoesNothing) {
    const std::int32_t stored = dungeon_instance().get().music_no;
    Interface::scene_music_i* const registered = Interface::scene_music();
    Interface::set_scene_music(nullptr);
    // Mode 0 would store a playing number and mode 2 would read the stored one; with no music
    // registered both must return without changing the record.
    Interface::run_music_mode(0);
    Interface::run_music_mode(2);
    EXPECT_EQ(dungeon_instance().get().music_no, stored);
    Interface::set_scene_music(registered);
}

}  // namespace
