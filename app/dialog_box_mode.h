// Dialog-box mode (the device shows Win32-style dialogs over the game, the
// game is paused; nested dialogs share one mode) and the text-input requests
// that game code hands to the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/window.h"

namespace app {

// Posted to the main window with the address of the current-request holder.
inline constexpr win::Uint kMessageInputText = 0x417;

// Enters or leaves dialog-box mode; the device's result, or 1 when nested.
int SetDialogBoxMode(bool on);
// SetDialogBoxMode, logging failures ("error") and nested calls ("warning").
int EnableDialogBox(bool on);
// The mode last passed to the device (0 or 1).
int dialog_box_mode();

// A script's request for a text, shared by the script side and the main
// window.
struct INPUTTEXTINFO {
    std::string first_text;           // the prompt
    std::string second_text;          // the initial text, replaced by the entered one
    std::int32_t limit = 0x7FFFFFFF;  // characters; 0 leaves the edit's own limit
    // 0 waiting, 1 about to be shown, 2 shown, 3 closed, 4 replaced before
    // it was shown.
    std::int32_t state = 0;
    std::uint8_t done = 0;  // 1 when the player confirmed
};

std::shared_ptr<INPUTTEXTINFO> RequestInputText(const char* first, const char* second);

// The main window's handling of kMessageInputText: takes its own reference
// to the request in the holder and, while it is still waiting, runs dialog in
// dialog-box mode. False when nothing was shown.
bool ShowInputTextRequest(win::LParam holder_address,
                          const std::function<void(INPUTTEXTINFO&)>& dialog);

void reset_dialog_box_mode_for_testing();

}  // namespace app
