// The text-editor disguises and their memo.
#include "app/notepad_disguise.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/dialog_resources.h"
#include "app/memo.h"
#include "app/menu_commands.h"
#include "app/shell_sound.h"
#include "app/tests/screen_fixture.h"
#include "app/tests/shell_fakes.h"
#include "core/product.h"
#include "platform/ui/dialog_input.h"
#include "platform/win/folders.h"
#include "platform/win/window_accelerators.h"
#include "tests/support/temp_home.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives the text-editor disguises through the same toggle the program uses and checks the main
// window, the memo file and the message queue afterwards. With windowed_flag at 1 the toggle opens
// an editor and returns, and a second toggle asks before it closes it. With the flag at 0 the
// toggle runs its own message loop until the editor is left, so those tests queue their actions in
// Steps beforehand. The text goes from memo.txt into the edit control and back on closing; what
// cannot be written waits in pending_memo for the next editor.
win::LResult Quiet(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

// Runs one step each time the queue polls its event source.
class Steps : public win::EventSource {
public:
    std::deque<std::function<void()>> steps;
    void Poll() override {
        if (steps.empty()) return;
        // Taken out of the queue before it runs, because a step may itself make the message queue
        // poll again, and the same step would then run twice.
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    }
    // Returns at once instead of blocking, so a loop that finds no message comes straight back to
    // Poll and its next step.
    bool Wait(std::optional<std::chrono::milliseconds>) override { return true; }
    void Wake() override {}
};

class NotepadTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        app::reset_memo_for_testing();
        window_ = win::CreateWindowHandle(&Quiet);
        app::set_main_window(window_);
        // Title, position, icon and menu get known values here, so the tests can tell whether the
        // disguise gave each of them back.
        win::SetWindowTextA(window_, "Game");
        win::MoveWindow(window_, {10, 20, 650, 500});
        win::SetClassIcon(window_, app::kIconProgram);
        main_menu_ = std::make_shared<win::Menu>();
        win::SetMenu(window_, main_menu_);
        // Both modes are set to 2, which gives the editor classes that the casts in
        // WindowEditorEdit and Editor look for.
        settings_values().WindowDisguiseType = 2;
        settings_values().FullScreenDisguiseType = 2;
        app::windowed_flag() = 1;
        // 6 is the button id for Yes and 7 the one for No; a test changes this member just before
        // the question it wants refused.
        answers_.answer = 6;
        win::SetDialogView(&answers_);  // the fixture's reset took it away
        CPathTable::Init(product::kKeyPathW);
        // Asked of the path table only after Init, so the tests and the disguise use the same memo
        // file.
        memo_ = win::ToHostPath(
            std::wstring_view(CPathTable::GetW(user_path_category::kUserFile, L"memo.txt")));
    }
    void TearDown() override {
        app::reset_memo_for_testing();
        ScreenTest::TearDown();
    }

    void WriteMemo(const Bytes& bytes) const {
        std::filesystem::create_directories(memo_.parent_path());
        // Binary mode keeps the byte order mark and the line ends exactly as given.
        std::ofstream(memo_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // A missing file reads as no bytes, since a stream that failed to open is at its end from the
    // start.
    Bytes ReadMemo() const {
        std::ifstream in(memo_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void Pump() {
        win::Msg msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) win::DispatchMessage(&msg);
    }
    // Null when no disguise is active or when the active one is not the windowed editor, as the
    // cast fails in both cases.
    win::Hwnd WindowEditorEdit() const {
        auto* editor = dynamic_cast<app::TDISGUISE_NOTEPAD_WINDOW*>(app::active_disguise());
        return editor != nullptr ? win::GetDlgItem(editor->editor(), app::kNotepadEdit) : nullptr;
    }

    app_testing::ScriptedAnswers answers_;
    win::Hwnd window_ = nullptr;
    std::shared_ptr<win::Menu> main_menu_;
    std::filesystem::path memo_;
};

TEST_F(NotepadTest, MemoIsShownWithCrLfAndSavedAsUtf16WithItsMark) {
    const Bytes le = {0xFF, 0xFE, 'a', 0, '\n', 0, 'b', 0};
    // The bare line feed of each file is shown as CR LF, so three characters become four. Saving
    // writes the mark and four two-byte units, ten bytes in all, whatever encoding the file had
    // before. An empty file entry means that no memo exists.
    const struct {
        const char* name;
        Bytes file;
        std::wstring shown;
        Bytes saved;
    } cases[] = {
        {"utf-8 with mark and lf",
         {0xEF, 0xBB, 0xBF, 'a', '\n', 'b'},
         L"a\r\nb",
         {0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0}},
        {"utf-16le", le, L"a\r\nb", {0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0}},
        {"utf-16be",
         {0xFE, 0xFF, 0, 'a', 0, '\n', 0, 'b'},
         L"a\r\nb",
         {0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0}},
        {"missing", {}, L"", {0xFF, 0xFE}},
    };
    for (const auto& c : cases) {
        // The case before has saved its own memo, which would otherwise be loaded here, above all
        // in the case that wants none.
        std::filesystem::remove(memo_);
        if (!c.file.empty()) WriteMemo(c.file);
        ASSERT_TRUE(app::ToggleDisguise()) << c.name;
        Pump();
        const win::Hwnd edit = WindowEditorEdit();
        ASSERT_NE(edit, nullptr) << c.name;
        EXPECT_EQ(win::GetWindowTextW(edit), c.shown) << c.name;
        // The caret waits after the last character.
        const auto end = static_cast<int>(c.shown.size());
        // The reply packs the start and end of the selection into two words; for the four shown
        // characters both are 4, an empty selection at the end.
        EXPECT_EQ(win::SendMessage(edit, win::kEmGetSel, 0, 0), win::MakeLParam(end, end))
            << c.name;
        // The second toggle is answered Yes, which closes the editor and saves. Even an empty text
        // is saved, as the two bytes of the mark.
        ASSERT_TRUE(app::ToggleDisguise()) << c.name;
        EXPECT_EQ(ReadMemo(), c.saved) << c.name;
    }
}

TEST_F(NotepadTest, TextThatCannotBeWrittenStaysForTheNextEditor) {
    ASSERT_TRUE(app::ToggleDisguise());
    win::UserType(WindowEditorEdit(), L"kept\r");  // Enter gives CR LF
    // A folder in the memo's place makes the write fail.
    std::filesystem::create_directories(memo_);
    // The toggle still succeeds when the write fails: the editor closes and its text moves to
    // pending_memo.
    ASSERT_TRUE(app::ToggleDisguise());
    ASSERT_NE(app::pending_memo(), nullptr);
    // The waiting text already carries the mark in front, while the next editor shows it without
    // one.
    EXPECT_EQ(*app::pending_memo(), L"\xFEFFkept\r\n");
    std::filesystem::remove(memo_);
    ASSERT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(win::GetWindowTextW(WindowEditorEdit()), L"kept\r\n");
    ASSERT_TRUE(app::ToggleDisguise());
    // A write that succeeds ends the waiting, so the text cannot come back over a later memo.
    EXPECT_EQ(app::pending_memo(), nullptr);
    EXPECT_EQ(ReadMemo(), (Bytes{0xFF, 0xFE, 'k', 0, 'e', 0, 'p', 0, 't', 0, '\r', 0, '\n', 0}));
}

TEST_F(NotepadTest, AMemoThatCannotBeReadIsNotOverwritten) {
    // Here the folder is in place before the editor opens, so the read fails rather than the
    // write. A memo that was not loaded is neither saved nor kept waiting on closing, and the
    // typed x is dropped.
    std::filesystem::create_directories(memo_);
    ASSERT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(win::GetWindowTextW(WindowEditorEdit()), L"");
    EXPECT_FALSE(app::memo_loaded());
    win::UserType(WindowEditorEdit(), L"x");
    ASSERT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(app::pending_memo(), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(memo_));
}

TEST_F(NotepadTest, WindowEditorTakesMenuTitleAndIconAndGivesThemBack) {
    // An empty table is enough, because the command that F1 stands for is sent by hand below.
    win::RegisterAcceleratorResource(app::kDisguiseAcceleratorsId, {});
    ASSERT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(win::GetWindowTextA(window_, 4096), "無題 - メモ帳");
    EXPECT_EQ(win::GetClassIcon(window_), app::kIconNotepad);
    ASSERT_NE(win::GetMenu(window_)->Find(app::kCommandNotepadRestore), nullptr);
    EXPECT_FALSE(app::active_disguise()->DrawFrame());
    // F1 in the edit control reaches the main window as the toggle.
    const win::Hwnd edit = WindowEditorEdit();
    EXPECT_EQ(win::GetFocus(), edit);
    // The high word 1 marks a command that comes from an accelerator. The editor has to pass it on
    // by posting, as it is looked for in the main window's queue.
    win::SendMessage(edit, win::kWmCommand, win::MakeWParam(app::kCommandToggleDisguise, 1), 0);
    win::Msg msg;
    // Removing the message matters: left in the queue, it would be a second toggle for whoever
    // dispatches it.
    ASSERT_TRUE(win::PeekMessage(&msg, window_, win::kWmCommand, win::kWmCommand, win::kPmRemove));
    EXPECT_EQ(win::LoWord(msg.wparam), app::kCommandToggleDisguise);
    // The editor fills the main window's client area.
    win::Rect editor_rect;
    win::GetScreenRect(win::GetParent(edit), &editor_rect);
    EXPECT_EQ(editor_rect, (win::Rect{10, 20, 650, 500}));

    // No leaves the disguise active and makes the toggle return false, so the next call asks the
    // same question again.
    answers_.answer = 7;
    EXPECT_FALSE(app::ToggleDisguise());
    answers_.answer = 6;
    EXPECT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(answers_.texts, (std::vector<std::string>{"戻しますか？", "戻しますか？"}));
    EXPECT_EQ(answers_.captions[0], "無題 - メモ帳");
    // Compares pointers, so the very same menu object has to return, not one with equal items.
    EXPECT_EQ(win::GetMenu(window_), main_menu_);
    EXPECT_EQ(win::GetWindowTextA(window_, 4096), "Game");
    EXPECT_EQ(win::GetClassIcon(window_), app::kIconProgram);
    EXPECT_EQ(app::dialog_box_mode(), 0);
    EXPECT_EQ(win::GetFocus(), window_);
}

// Runs the editor that covers the full screen. Its toggle does not return until the editor is
// left, so a test fills steps_ first, and the loop's polls then carry out one step each.
class FullScreenNotepadTest : public NotepadTest {
protected:
    void SetUp() override {
        NotepadTest::SetUp();
        // Has to follow the base SetUp, which sets the flag to 1.
        app::windowed_flag() = 0;
        app::RegisterMainAccelerators();
        steps_ = std::make_shared<Steps>();
        win::SetEventSource(steps_);
    }
    win::Hwnd Editor() const {
        auto* editor = dynamic_cast<app::TDISGUISE_NOTEPAD_FULLSCREEN*>(app::active_disguise());
        return editor != nullptr ? editor->editor() : nullptr;
    }
    std::shared_ptr<Steps> steps_;
};

TEST_F(FullScreenNotepadTest, EditorStaysInPlaceAsksItsQuestionsAndKeepsTheText) {
    win::Rect moving{0, 0, 5, 5};
    // Starts at 1, so that the 0 expected later can only come from the editor's answer.
    win::LResult size_command = 1;
    steps_->steps = {
        [&] {
            const win::Hwnd editor = Editor();
            win::Menu* system = win::GetSystemMenu(editor, false);
            for (const win::Uint command :
                 {win::kScSize, win::kScMove, win::kScMinimize, win::kScMaximize})
                EXPECT_FALSE(system->Find(static_cast<int>(command))->enabled);
            // The low four bits of a system command are reserved for the system, so the editor
            // must mask them off to recognise kScSize with 2 added.
            size_command = win::SendMessage(editor, win::kWmSysCommand, win::kScSize | 2, 0);
            // The message hands over a pointer to the proposed rectangle; the editor refuses the
            // move by writing the main window's rectangle into it.
            win::SendMessage(editor, win::kWmMoving, 0, reinterpret_cast<win::LParam>(&moving));
            EXPECT_EQ(win::GetClassIcon(editor), app::kIconNotepad);
            win::UserType(win::GetDlgItem(editor, app::kNotepadEdit), L"memo");
            answers_.answer = 7;
            win::UserClose(editor);  // the quit question, answered No
        },
        [&] {
            // The No of the step before has kept the editor open.
            EXPECT_NE(Editor(), nullptr);
            answers_.answer = 6;
            // F1 through the editor's accelerators: the restore question.
            win::PostMessage(Editor(), win::kWmKeyDown, 0x70, 0);
        },
    };
    EXPECT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(app::active_disguise(), nullptr);
    EXPECT_EQ(size_command, 0);
    EXPECT_EQ(moving, (win::Rect{10, 20, 650, 500}));
    EXPECT_EQ(answers_.texts, (std::vector<std::string>{"終了しますか？", "戻しますか？"}));
    EXPECT_EQ(answers_.captions, (std::vector<std::string>{"メモ帳", "メモ帳"}));
    EXPECT_EQ(ReadMemo(), (Bytes{0xFF, 0xFE, 'm', 0, 'e', 0, 'm', 0, 'o', 0}));
    EXPECT_EQ(win::IsWindowEnabled(window_), 1);
    EXPECT_EQ(app::dialog_box_mode(), 0);
    win::Msg msg;
    // Going back to the game posts nothing to the main window, in contrast to the quit in the next
    // test.
    EXPECT_FALSE(win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove));
}

TEST_F(FullScreenNotepadTest, QuitAnsweredYesPostsTheQuitAndAQuitTakenByTheLoopIsPostedAgain) {
    // The close button, as the window system posts it.
    steps_->steps = {[&] { win::PostMessage(Editor(), win::kWmClose, 0, 0); }};
    // The answer is still the Yes from SetUp, so closing the editor leads to kMessageQuit in the
    // main window's queue.
    EXPECT_TRUE(app::RunFullScreenNotepad());
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, app::kMessageQuit);

    // The editor's own loop takes this quit message and would swallow it. It has to post it again
    // with the same exit code, 5, so that the outer loop ends too.
    steps_->steps = {[] { win::PostQuitMessage(5); }};
    EXPECT_TRUE(app::RunFullScreenNotepad());
    EXPECT_EQ(app::active_disguise(), nullptr);
    // A quit message belongs to no window, so it is looked for with a null window.
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, win::kWmQuit);
    EXPECT_EQ(msg.wparam, 5u);
    // Nothing when windowed.
    app::windowed_flag() = 1;
    EXPECT_FALSE(app::RunFullScreenNotepad());
}

}  // namespace
