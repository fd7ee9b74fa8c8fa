// Message boxes: dialogs of the dialog model while a view shows them (GTK),
// else the window system's own box. Without a display the box is not shown
// and the default button answers at once, so that headless runs and tests
// never wait for a player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

inline constexpr Uint kMbTypeMask = 0xF;
inline constexpr Uint kMbIconMask = 0xF0;
inline constexpr Uint kMbDefMask = 0xF00;
inline constexpr Uint kMbOkType = 0x0;
inline constexpr Uint kMbOkCancel = 0x1;
inline constexpr Uint kMbYesNoCancel = 0x3;
inline constexpr Uint kMbYesNoType = 0x4;
inline constexpr int kIdOkAnswer = 1;
inline constexpr int kIdCancelAnswer = 2;
inline constexpr int kIdYesAnswer = 6;
inline constexpr int kIdNoAnswer = 7;

// One button: its answer and its label (code page 932).
struct MessageBoxButton {
    int id = 0;
    std::string label;
};

// The buttons of a style's button type, in order, and the index of its
// default button (MB_DEFBUTTONn).
std::vector<MessageBoxButton> MessageBoxButtonsOf(Uint style, int* default_index);

// Shows the box (texts in code page 932) and returns the chosen button's id;
// the default button's id without a display or when the box cannot be shown.
int ShowMessageBox(const char* caption, const char* text, Uint style);
int ShowMessageBoxButtons(const char* caption, const char* text, Uint style,
                          const std::vector<MessageBoxButton>& buttons, int default_index);

// Whether boxes are shown at all (false without a display).
bool MessageBoxesShown();

// Answers boxes in place of a player, display or not (tests).
class MessageBoxAnswerer {
public:
    virtual ~MessageBoxAnswerer() = default;
    // The id of the chosen button.
    virtual int Answer(const std::string& caption, const std::string& text,
                       const std::vector<MessageBoxButton>& buttons, int default_index) = 0;
};

// Installs the answerer (not owned); null puts the window system's box back.
void SetMessageBoxAnswererForTesting(MessageBoxAnswerer* answerer);

}  // namespace win

namespace ui {

inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbDefButton2 = 0x100;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The Win32 argument order: text, then caption; the answer's id.
inline int MessageBoxA(const char* text, const char* caption, std::uint32_t type) {
    return win::ShowMessageBox(caption, text, type);
}

}  // namespace ui
