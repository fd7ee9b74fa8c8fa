/*
 * Checks how key messages turn into commands through accelerator tables. The fixture registers
 * table 103; each case may first hold a modifier key by passing its key-down through the queue,
 * then gives a hand-built message to TranslateAccelerator. The window procedure records the
 * parameter of each command message, so a test can check both that a command was sent and which
 * one. A separate test covers a missing table and a null window.
 */
#include "platform/win/window_accelerators.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/tests/queue_fixture.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace {

std::vector<win::WParam> g_commands;

win::LResult CommandProc(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) {
    if (message == win::kWmCommand) g_commands.push_back(wparam);
    return 0;
}

// Passes a key-down through the queue with no key-up after it, so the key counts as held when the
// accelerator is translated.
void HoldKey(int virtual_key) {
    win::PostMessage(nullptr, win::kWmKeyDown, static_cast<win::WParam>(virtual_key), 0);
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove));
}

struct AccelCase {
    const char* name;
    // The Alt cases use kWmSysKeyDown, the message Windows sends for a key pressed with Alt.
    win::Uint message;
    int virtual_key;
    int held_key;  // 0: none
    bool alt;      // the key message says Alt is down
    int command;   // 0: not translated
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of raw bytes.
void PrintTo(const AccelCase& c, std::ostream* os) {
    *os << c.name;
}

// QueueTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TranslateAcceleratorTest : public QueueTest, public ::testing::WithParamInterface<AccelCase> {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        g_commands.clear();
        // F12 is listed both with and without Control, so the modifiers must decide between 41005
        // and 41006.
        win::RegisterAcceleratorResource(
            103, {
                     {win::kFVirtKey, win::kVkF1, 41027},
                     {win::kFVirtKey, win::kVkF1 + 11, 41005},
                     {win::kFVirtKey | win::kFControl, win::kVkF1 + 11, 41006},
                     {win::kFVirtKey | win::kFShift, 'I', 41016},
                     {win::kFVirtKey | win::kFAlt, win::kVkF1 + 3, 41003},
                     {win::kFVirtKey | win::kFAlt, win::kVkReturn, 41004},
                 });
    }
};

TEST_P(TranslateAcceleratorTest, SendsTheCommandForExactModifiers) {
    const AccelCase& c = GetParam();
    if (c.held_key != 0) HoldKey(c.held_key);
    const win::Hwnd window = win::CreateWindowHandle(CommandProc);
    // Alt travels in the message's second parameter, while Shift and Control come from the keys
    // held earlier.
    const win::Msg msg{window,
                       c.message,
                       static_cast<win::WParam>(c.virtual_key),
                       c.alt ? static_cast<win::LParam>(win::kKeyAltDownBit) : 1,
                       0,
                       {}};
    const int translated = win::TranslateAccelerator(window, win::LoadAccelerators(103), &msg);
    if (c.command == 0) {
        EXPECT_EQ(translated, 0);
        // A zero result is not enough: the window must not have received a command either.
        EXPECT_TRUE(g_commands.empty());
        return;
    }
    EXPECT_NE(translated, 0);
    ASSERT_EQ(g_commands.size(), 1u);
    // The low word carries the command id and the high word is 1, which marks a command that came
    // from an accelerator rather than a menu.
    EXPECT_EQ(win::LoWord(g_commands[0]), c.command);
    EXPECT_EQ(win::HiWord(g_commands[0]), 1);
}

// Function keys have consecutive codes, so kVkF1 + 3 is F4 and kVkF1 + 11 is F12. PlainI lacks a
// required modifier and ShiftF1 has one too many; both must stay untranslated. KeyUp shows that
// releasing a listed key sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Table103, TranslateAcceleratorTest,
    ::testing::Values(AccelCase{"F1", win::kWmKeyDown, win::kVkF1, 0, false, 41027},
                      AccelCase{"F12", win::kWmKeyDown, win::kVkF1 + 11, 0, false, 41005},
                      AccelCase{"CtrlF12", win::kWmKeyDown, win::kVkF1 + 11, win::kVkControl, false,
                                41006},
                      AccelCase{"ShiftI", win::kWmKeyDown, 'I', win::kVkShift, false, 41016},
                      AccelCase{"PlainI", win::kWmKeyDown, 'I', 0, false, 0},
                      AccelCase{"ShiftF1", win::kWmKeyDown, win::kVkF1, win::kVkShift, false, 0},
                      AccelCase{"AltF4", win::kWmSysKeyDown, win::kVkF1 + 3, 0, true, 41003},
                      AccelCase{"F4WithoutAlt", win::kWmKeyDown, win::kVkF1 + 3, 0, false, 0},
                      AccelCase{"AltEnter", win::kWmSysKeyDown, win::kVkReturn, 0, true, 41004},
                      AccelCase{"KeyUp", win::kWmKeyUp, win::kVkF1, 0, false, 0},
                      AccelCase{"UnknownKey", win::kWmKeyDown, 'Z', 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueueTest, AcceleratorNeedsTableAndWindow) {
    g_commands.clear();
    const win::Hwnd window = win::CreateWindowHandle(CommandProc);
    const win::Msg msg{window, win::kWmKeyDown, win::kVkF1, 1, 0, {}};
    EXPECT_EQ(win::LoadAccelerators(104), nullptr);
    EXPECT_EQ(win::TranslateAccelerator(window, nullptr, &msg), 0);
    // The table now matches the message, so the null window is the only reason left for the
    // refusal.
    win::RegisterAcceleratorResource(104, {{win::kFVirtKey, win::kVkF1, 41027}});
    EXPECT_EQ(win::TranslateAccelerator(nullptr, win::LoadAccelerators(104), &msg), 0);
    EXPECT_TRUE(g_commands.empty());
}

}  // namespace
