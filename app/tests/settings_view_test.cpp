// The settings dialog in the window system's view, under an X server that
// the test starts: every page, the speaker's volume dialog, the vertical
// position dialog and the font chooser appear drawn, with no control over
// another nor a page's control outside its tab control's page area, and
// close again. Each window is saved as a PNG under
// "$SOLVENK_HOME/settings_views".
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/font_chooser.h"
#include "app/font_offset_dialog.h"
#include "app/mouse_cursor.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/tests/tab_page_area.h"
#include "app/voice_page.h"
#include "core/registry_values.h"
#include "platform/text/gdiplus.h"
#include "platform/ui/dialog.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;

// Each poll of the event source runs the next step; a step returning false
// runs again. A step is taken off before it runs, so that the steps after it
// run inside a dialog it opens.
class Steps : public win::EventSource {
public:
    std::deque<std::function<bool()>> steps;
    void Poll() override {
        if (steps.empty()) return;
        std::function<bool()> step = std::move(steps.front());
        steps.pop_front();
        if (!step()) steps.push_front(std::move(step));
    }
    bool Wait(std::optional<std::chrono::milliseconds>) override { return true; }
    void Wake() override {}
};

// The newest modal dialog of template `id` on the screen, drawn.
win::Hwnd ShownDialog(int id) {
    win::Hwnd found = nullptr;
    for (win::Hwnd window : win::ModelWindows())
        if (win::IsDialog(window) && win::RecordOf(window).id == id) found = window;
    if (found == nullptr || !win::ToolkitWindowMappedForTesting(found)) return nullptr;

    return win::ToolkitWindowColoursForTesting(found) > 3 ? found : nullptr;
}

bool Overlap(const win::Rect& a, const win::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The pairs of visible controls of `dialog` that overlap, as "id over id":
// in the model's rectangles, and in the places the toolkit gave their
// widgets on the screen.
std::vector<std::string> Overlaps(win::Hwnd dialog) {
    struct Placed {
        int id;
        win::Rect rect;
    };
    std::vector<Placed> model, shown;
    for (win::Hwnd child : win::RecordOf(dialog).children) {
        const win::WindowRecord record = win::RecordOf(child);
        if (record.dialog || win::IsWindowVisible(child) == 0) continue;
        model.push_back({record.id, record.rect});
        win::Rect place;
        if (win::ToolkitControlPlaceForTesting(child, &place)) shown.push_back({record.id, place});
    }
    std::vector<std::string> found;
    for (const auto& [where, placed] : {std::pair{"model", &model}, std::pair{"shown", &shown}})
        for (std::size_t i = 0; i < placed->size(); ++i)
            for (std::size_t j = i + 1; j < placed->size(); ++j)
                if (Overlap((*placed)[i].rect, (*placed)[j].rect))
                    found.push_back(std::string(where) + " " + std::to_string((*placed)[i].id) +
                                    " over " + std::to_string((*placed)[j].id));
    return found;
}

class SettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (solvenk::testing::XServerDisplay().empty()) GTEST_SKIP() << "Xvfb could not start";
        on_x_server_.emplace();
        steps_ = std::make_shared<Steps>();
        win::SetEventSource(steps_);
        ASSERT_TRUE(win::StartToolkitView());
        ASSERT_EQ(text::Startup(), text::Status::kOk);
        folder_ = fs::path(std::getenv("SOLVENK_HOME")) / "settings_views";
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (on_x_server_) {
            text::Shutdown();
            win::StopToolkitView();
            win::SetEventSource(nullptr);
        }
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        app::reset_dialog_box_mode_for_testing();
        // Entering and leaving dialog box mode updates the cursor.
        app::reset_mouse_cursor_for_testing();
        win::reset_window_display_for_testing();
        on_x_server_.reset();
    }
    // Waits for dialog `id`, saves it as `name` and presses its button
    // `button` (or closes it when it has none).
    std::function<bool()> Snap(int id, const std::string& name, int button) {
        return [=, this] {
            const win::Hwnd dialog = ShownDialog(id);
            if (dialog == nullptr) return false;
            EXPECT_TRUE(win::ToolkitWindowSnapshotForTesting(dialog, (folder_ / name).string()));
            snapped_.insert(name);
            // No control lies over another, on the dialog or on its page.
            EXPECT_EQ(Overlaps(dialog), std::vector<std::string>{}) << name;
            if (id == app::kDialogSettings) {
                EXPECT_EQ(Overlaps(app::settings_page_window()), std::vector<std::string>{})
                    << name << " (page)";
                // The page's controls stand below the strip of tabs, inside
                // the tab control's frame.
                EXPECT_EQ(app_testing::ControlsOutsideTabArea(
                              app::settings_page_window(),
                              win::GetDlgItem(dialog, app::kSettingsTabControl)),
                          std::vector<std::string>{})
                    << name << " (page)";
            }
            if (!win::ToolkitClickForTesting(win::GetDlgItem(dialog, button)))
                win::PostMessage(dialog, win::kWmClose, 0, 0);
            return true;
        };
    }
    // Presses the button `id` of the current page once the dialog shows.
    std::function<bool()> PressOnPage(int id) {
        return [id] {
            if (ShownDialog(app::kDialogSettings) == nullptr) return false;
            return win::ToolkitClickForTesting(win::GetDlgItem(app::settings_page_window(), id));
        };
    }
    std::shared_ptr<Steps> steps_;
    std::optional<solvenk::testing::OnXServer> on_x_server_;
    fs::path folder_;
    std::set<std::string> snapped_;
};

TEST_F(SettingsViewTest, EveryPageAndItsDialogsAreDrawn) {
    const struct {
        int command;
        const char* name;
    } pages[] = {{app::kCommandConfigSound, "sound.png"},
                 {app::kCommandConfigMessage, "message.png"},
                 {app::kCommandConfigVoice, "voice.png"},
                 {app::kCommandConfigOther, "other.png"},
                 {app::kCommandConfigEnvironment, "environment.png"}};
    for (const auto& page : pages) {
        steps_->steps = {Snap(app::kDialogSettings, page.name, win::kIdOkButton)};
        app::_OpenConfig(page.command);
    }
    steps_->steps = {
        PressOnPage(1339), Snap(app::kDialogFontChooser, "font_chooser.png", win::kIdCancelButton),
        PressOnPage(1347), Snap(app::kDialogFontOffset, "font_offset.png", win::kIdCancelButton),
        Snap(app::kDialogSettings, "message_again.png", win::kIdOkButton)};
    app::_OpenConfig(app::kCommandConfigMessage);
    // The speaker's dialog opens by the pointer, which the click left on
    // the screen.
    win::SetCursorPos(640, 400);
    steps_->steps = {PressOnPage(app::kSpeakerVolumeButton + 1),
                     Snap(app::kDialogSpeakerVolume, "speaker_volume.png", win::kIdOkButton),
                     Snap(app::kDialogSettings, "voice_again.png", win::kIdOkButton)};
    app::_OpenConfig(app::kCommandConfigVoice);
    win::SetCursorPos(-1, -1);
    // The details view in place of the summary, once the view has drawn it.
    steps_->steps = {PressOnPage(1228),
                     [polls = 0]() mutable {
                         const win::Hwnd details =
                             win::GetDlgItem(app::settings_page_window(), 1230);
                         return win::IsWindowVisible(details) != 0 && ++polls > 5;
                     },
                     Snap(app::kDialogSettings, "environment_details.png", win::kIdOkButton)};
    app::_OpenConfig(app::kCommandConfigEnvironment);
    EXPECT_EQ(snapped_.size(), 11u);
    for (const std::string& name : snapped_) EXPECT_GT(fs::file_size(folder_ / name), 0u) << name;
}

}  // namespace
