/*
 * Switches the game and its device into dialog-box mode while dialogs are up, and carries text
 * requests from game code to the main window. RequestInputText puts a request into one shared
 * holder and posts the holder's address; ShowInputTextRequest takes the request out and runs its
 * dialog between entering and leaving the mode. Calls that enter and leave must pair up, since a
 * nesting count decides which of them reach the device.
 */
#include "app/dialog_box_mode.h"

#include <string>

#include "app/disguise.h"
#include "app/frame_hooks.h"
#include "app/loop_flags.h"
#include "app/mouse_cursor.h"
#include "core/log.h"
#include "core/result_text.h"
#include "platform/win/message_queue.h"

namespace app {
namespace {

std::int32_t g_nesting = 0;
int g_mode = 0;

std::shared_ptr<INPUTTEXTINFO>& CurrentRequest() {
    static std::shared_ptr<INPUTTEXTINFO> request;
    return request;
}

}  // namespace

int SetDialogBoxMode(bool on) {
    if (on) {
        // For enter, enter, leave, leave, the two inner calls return 1 here or below; the outer
        // two reach the device.
        if (g_nesting++ != 0) return 1;
        loop_flags().pause = 1;
    } else {
        if (g_nesting-- != 1) return 1;
        // An active disguise keeps the game paused after the last dialog has closed.
        if (active_disguise() == nullptr) loop_flags().pause = 0;
    }
    g_mode = on ? 1 : 0;
    frame_device_i* device = frame_device();
    const int result = device != nullptr ? device->SetDialogBoxMode(on) : 0;
    SetCursorState(4);
    UpdateCursor(0.0);
    return result;
}

int EnableDialogBox(bool on) {
    const int result = SetDialogBoxMode(on);
    if (result < 0 || result == 1) {
        std::string text;
        log_printf("EnableDialogBox(%s): %s: %s", on ? "true" : "false",
                   result < 0 ? "error" : "warning", hresult_text(text, result));
    }
    return result;
}

int dialog_box_mode() {
    return g_mode;
}

std::shared_ptr<INPUTTEXTINFO> RequestInputText(const char* first, const char* second) {
    std::shared_ptr<INPUTTEXTINFO>& current = CurrentRequest();
    if (current && current->state == 0) current->state = 4;
    current = std::make_shared<INPUTTEXTINFO>();
    current->first_text = first != nullptr ? first : "";
    current->second_text = second != nullptr ? second : "";
    // The holder's address is posted, not the request's. Two requests in a row post it twice: the
    // first message shows the newer request, and the second finds its state changed.
    win::PostMessage(main_window(), kMessageInputText, 0, reinterpret_cast<win::LParam>(&current));
    return current;
}

bool ShowInputTextRequest(win::LParam holder_address,
                          const std::function<void(INPUTTEXTINFO&)>& dialog) {
    const auto* holder = reinterpret_cast<const std::shared_ptr<INPUTTEXTINFO>*>(holder_address);
    if (holder == nullptr || !*holder) return false;
    // This copy keeps the request alive if a new one takes its place in the holder while the
    // dialog runs.
    const std::shared_ptr<INPUTTEXTINFO> request = *holder;
    // A second post for the same holder finds the request already shown.
    if (request->state != 0) return false;
    request->state = 1;
    EnableDialogBox(true);
    if (dialog) dialog(*request);
    EnableDialogBox(false);
    request->state = 3;
    return true;
}

void reset_dialog_box_mode_for_testing() {
    g_nesting = 0;
    g_mode = 0;
    CurrentRequest().reset();
}

}  // namespace app
