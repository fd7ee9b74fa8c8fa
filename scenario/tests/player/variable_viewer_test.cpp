// The variable viewer's window on the dialog model: its rows, their values,
// the refresh and the access word.
#include "scenario/player/variable_viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"
#include "script/script_variables.h"
#include "tests/support/program_folder.h"

namespace {

using Rows = std::vector<std::vector<std::wstring>>;

class VariableViewerTest : public ::testing::Test {
protected:
    // The viewer is reached through a global accessor, and opening it again while it is open
    // returns the same window. A viewer left behind would therefore hand the next test its old
    // rows.
    void TearDown() override {
        if (VariableViewer() != nullptr) win::DestroyWindow(VariableViewer());
        reset_script_variables_for_testing();
    }
    // Has to run before the viewer is opened, since the rows come from this file. Binary mode
    // keeps the "\r\n" and "\n" of the text exactly as the test wrote them.
    void WriteIndex(const std::string& text) {
        const std::filesystem::path path = folder_.path() / "script";
        std::filesystem::create_directories(path);
        std::ofstream(path / "_variable.esc", std::ios::binary) << text;
    }
    // Returns a record by value, so a record taken earlier does not follow a refresh; the tests
    // call this again after each change.
    static win::WindowRecord List() {
        return win::RecordOf(win::GetDlgItem(VariableViewer(), kVariableViewerList));
    }

    // As a member it outlives TearDown, so the viewer is destroyed while the folder object still
    // exists.
    solvenk::testing::ScopedProgramFolder folder_;
};

TEST_F(VariableViewerTest, ListsTheDeclaredVariablesWithTheirValues) {
    WriteIndex("グローバル変数インデックス\r\nflag_a // first flag\r\ncount\r\nend\r\n");
    SetScriptVar("flag_a", -1);
    const win::Hwnd viewer = OpenVariableViewer(nullptr);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(win::GetWindowTextA(viewer, 64), "Value List");
    const win::WindowRecord list = List();
    ASSERT_EQ(list.columns.size(), 5u);
    const std::vector<std::pair<std::wstring, int>> columns = {
        {L"No.", 15}, {L"Name", 120}, {L"Dec", 40}, {L"Hex", 80}, {L"Comment", 200}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(list.columns[i].heading, columns[i].first);
        EXPECT_EQ(list.columns[i].width, columns[i].second);
    }
    // Rows are numbered from 0 in file order, and `end` adds none. The value -1 is signed in the
    // Dec column and its 32-bit two's complement, ffffffff, in Hex. `count` was never set and
    // reads 0.
    EXPECT_EQ(list.rows, (Rows{{L"0", L"flag_a", L"-1", L"ffffffff", L"first flag"},
                               {L"1", L"count", L"0", L"00000000", L""}}));

    // The values follow the variables only when the window is told.
    SetScriptVar("count", 26);
    EXPECT_EQ(List().rows[1][2], L"0");
    RefreshVariableViewer();
    EXPECT_EQ(List().rows[1][2], L"26");
    // 26 is 16 + 10, hence 1a, padded with zeros to eight digits.
    EXPECT_EQ(List().rows[1][3], L"0000001a");
    EXPECT_EQ(OpenVariableViewer(nullptr), viewer) << "opened once at a time";

    // Closed, it can be opened again.
    win::SendMessage(viewer, win::kWmClose, 0, 0);
    EXPECT_EQ(VariableViewer(), nullptr);
    EXPECT_FALSE(win::IsWindow(viewer));
    // This second viewer stays open on purpose; TearDown destroys it.
    EXPECT_NE(OpenVariableViewer(nullptr), nullptr);
}

TEST_F(VariableViewerTest, AMissingFileGivesAWindowWithoutRows) {
    // No WriteIndex call comes first, so there is no declaration file: the window and its five
    // columns still appear, and a refresh has to cope with zero rows.
    ASSERT_NE(OpenVariableViewer(nullptr), nullptr);
    EXPECT_EQ(List().columns.size(), 5u);
    EXPECT_TRUE(List().rows.empty());
    RefreshVariableViewer();
    EXPECT_TRUE(List().rows.empty());
}

TEST_F(VariableViewerTest, TheAccessWordOpensTheViewerOnceInAnyCase) {
    WriteIndex("グローバル変数インデックス\nflag_a\n");
    // One letter short of the word: the typed text must stay as it is, so that the next key can
    // complete it.
    std::string typed = "lumorpa";
    EXPECT_FALSE(OpenVariableViewerOnAccessWord(typed, nullptr));
    EXPECT_EQ(typed, "lumorpa");
    // Letters typed before the word and mixed case do not prevent the match. A match empties the
    // buffer, whereas the refusal below, with the viewer already open, leaves it alone.
    typed = "xyLumorPAD";
    EXPECT_TRUE(OpenVariableViewerOnAccessWord(typed, nullptr));
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(List().rows.size(), 1u);
    typed = "lumorpad";
    EXPECT_FALSE(OpenVariableViewerOnAccessWord(typed, nullptr)) << "already open";
    EXPECT_EQ(typed, "lumorpad");
}

TEST_F(VariableViewerTest, TheListFillsTheResizedWindow) {
    ASSERT_NE(OpenVariableViewer(nullptr), nullptr);
    win::SetWindowPos(VariableViewer(), nullptr, 0, 0, 333, 222, win::kSwpNoMove);
    // The message is sent by hand with both parameters 0, so the new size has to come from the
    // window itself and not from the message.
    win::SendMessage(VariableViewer(), win::kWmSize, 0, 0);
    win::Rect client;
    ASSERT_TRUE(win::GetClientRect(VariableViewer(), &client));
    const win::Rect list = List().rect;
    // Only width and height are compared, so the list's position is not checked here.
    EXPECT_EQ(list.right - list.left, client.right - client.left);
    EXPECT_EQ(list.bottom - list.top, client.bottom - client.top);
}

}  // namespace
