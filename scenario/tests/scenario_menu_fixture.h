// Test fixture of the scenario's listed menus (choices, the "_Message" text
// menu) on the recording device: fake input and shell registered, and the
// menus, the backlog, the message fonts and windows and the host put back
// afterwards. A test's own fixture empties its menus before this TearDown.
#pragma once

#include <string>
#include <vector>

#include "core/tests/scene_fakes.h"
#include "graphics/tests/graphics_fixture.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "ui/frame_menu.h"
#include "vlib/path_table.h"

class ScenarioMenuTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        vessik::core::set_input_device(&input_);
        vessik::core::set_shell(&shell_);
    }
    void TearDown() override {
        reset_frame_menus_for_testing();
        GetBacklog().ClearBacklog();
        ReleaseMessageFonts();
        reset_message_windows_for_testing();
        reset_scenario_host_for_testing();
        vessik::core::set_shell(nullptr);
        vessik::core::set_input_device(nullptr);
        GraphicsTest::TearDown();
    }
    // The rows' texts, top first.
    static std::vector<std::string> Texts(const CMenu& menu) {
        std::vector<std::string> texts;
        for (const CMenu::Item& item : menu.items()) texts.push_back(item.text);
        return texts;
    }

    vessik::testing::fake_input_t input_;
    vessik::testing::fake_shell_t shell_;
};
