// Test fixture of the top-level menus: the input object over a scripted
// desktop (keys fed as window messages), a main window, recorded system
// sounds, and every menu, flag and slot put back afterwards.
#pragma once

#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/tests/shell_fakes.h"
#include "audio_input/tests/input_fixture.h"
#include "core/process.h"
#include "core/toplevel_menu.h"
#include "platform/win/message_queue.h"
#include "scenario/player/system_flags.h"
#include "scenario/player/toplevel_host.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/slot_table.h"
#include "ui/frame_menu.h"

class ToplevelMenusTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        UseWindowMessages();
        app::set_main_window(window_);
        // The slot table is read from the test's empty save folder now, so
        // that the slots a test puts into it stand when a menu opens.
        RefreshSaveSlots(true);
    }
    void TearDown() override {
        vessik::close_all_toplevel_menus();
        vessik::reset_toplevel_menus_for_testing();
        reset_system_flags_for_testing();
        reset_save_slots_for_testing();
        reset_slot_table_for_testing();
        win::reset_message_queue_for_testing();
        app::reset_frame_hooks_for_testing();
        InputTest::TearDown();
    }
    // One frame: the key state is read, then the host ticks the menus.
    void Frame(double now) {
        PollAt(now);
        const std::size_t found = FindProcess("SystemMenu");
        if (found != 0) ProcessList()[found - 1]->Update(1.0 / 60);
    }
    // The messages posted to the main window, by number.
    std::vector<win::Uint> Posted() {
        std::vector<win::Uint> messages;
        win::Msg msg{};
        while (win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove))
            messages.push_back(msg.message);
        return messages;
    }

    std::vector<std::string> sounds;
    app_testing::RecordingSound recorder{&sounds};
};
