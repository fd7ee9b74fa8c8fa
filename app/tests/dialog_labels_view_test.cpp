// Every dialog and page the program registers, as the GTK view shows it,
// under an X server that the test starts: each label shows its text whole, and a
// label's "&" marks its mnemonic rather than showing ("&&" shows one "&").
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_resources.h"
#include "app/input_text_dialog.h"
#include "app/launcher_resources.h"
#include "app/news_page.h"
#include "app/screenshot_upload.h"
#include "app/update_download.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_display.h"
#include "tests/support/x_server.h"

namespace {

// The window system's events: none here; each poll runs the next step.
class Steps : public win::EventSource {
public:
    std::deque<std::function<bool()>> steps;  // a step returning false runs again
    void Poll() override {
        if (!steps.empty() && steps.front()()) steps.pop_front();
    }
    bool Wait(std::optional<std::chrono::milliseconds>) override { return true; }
    void Wake() override {}
};

// A dialog as its template makes it, with no procedure of its own.
win::IntPtr PlainDialog(win::Hwnd, win::Uint message, win::WParam, win::LParam) {
    return message == win::kWmInitDialog ? 1 : 0;
}

// How many "&" a label shows: with mnemonic marks, "&x" shows "x" and "&&"
// one "&"; a static text whose style says so shows its text as it is.
std::size_t ShownAmpersands(const win::WindowRecord& record) {
    const std::wstring& text = record.text;
    const bool as_it_is =
        record.kind == win::ControlKind::kStatic && (record.style & win::kSsNoPrefix) != 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (as_it_is) {
            ++count;
        } else if (i + 1 < text.size()) {
            count += text[++i] == L'&';
        }
    }
    return count;
}

class DialogLabelsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (solvenk::testing::XServerDisplay().empty()) GTEST_SKIP() << "Xvfb could not start";
        on_x_server_.emplace();
        steps_ = std::make_shared<Steps>();
        win::SetEventSource(steps_);
        ASSERT_TRUE(win::StartToolkitView());
        app::RegisterShellDialogs();
        app::RegisterLauncherDialogs();
        app::RegisterNewsPageDialog();
        app::RegisterScreenshotUploadDialog();
        app::RegisterInputTextDialog();
        app::RegisterUpdateDownloadDialog();
    }
    void TearDown() override {
        if (on_x_server_) {
            win::StopToolkitView();
            win::SetEventSource(nullptr);
        }
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        on_x_server_.reset();
    }
    std::shared_ptr<Steps> steps_;
    std::optional<solvenk::testing::OnXServer> on_x_server_;
};

TEST_F(DialogLabelsViewTest, EveryLabelShowsWholeWithItsMnemonicMarkTaken) {
    // Every template the program registers, pages included.
    const std::vector<int> templates = win::RegisteredDialogTemplateIds();
    ASSERT_GE(templates.size(), 20u);
    for (const int id : templates) {
        steps_->steps = {[id, polls = 0]() mutable {
            win::Hwnd dialog = nullptr;
            for (win::Hwnd window : win::ModelWindows())
                if (win::IsDialog(window) && win::RecordOf(window).id == id) dialog = window;
            // Laid out once mapped; a few more polls let the toolkit settle.
            if (dialog == nullptr || !win::ToolkitWindowMappedForTesting(dialog) || ++polls < 20)
                return false;
            for (win::Hwnd control : win::RecordOf(dialog).children) {
                const win::WindowRecord record = win::RecordOf(control);
                const bool labelled = record.kind == win::ControlKind::kStatic ||
                                      record.kind == win::ControlKind::kCheckBox ||
                                      record.kind == win::ControlKind::kPushButton;
                // A text with a number format is filled in by its page's
                // procedure, which this test leaves out.
                if (!labelled || record.text.empty() ||
                    record.text.find(L'%') != std::wstring::npos ||
                    win::IsWindowVisible(control) == 0)
                    continue;
                const std::string shown = win::ToolkitShownTextForTesting(control);
                EXPECT_EQ(static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '&')),
                          ShownAmpersands(record))
                    << "dialog " << id << ": " << shown;
                EXPECT_FALSE(win::ToolkitTextCutForTesting(control))
                    << "dialog " << id << ": " << shown << " is cut";
            }
            win::EndDialog(dialog, 0);
            return true;
        }};
        win::DialogBoxParamA(win::GetModuleHandle(), id, nullptr, &PlainDialog, 0);
    }
}

}  // namespace
