// Text input as character messages.
#include "platform/win/text_input.h"

#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"

namespace win {

// Goes through wide text, since each conversion has wide text on one side.
std::string TextInputToChars(std::string_view utf8) {
    return ToNarrow(kCodePageShiftJis, ToWide(kCodePageUtf8, utf8));
}

void PostTextInput(Hwnd window, std::string_view utf8) {
    if (window == nullptr) return;
    // The unsigned cast keeps a byte such as 0x82 at 130; a signed char would sign-extend in the
    // parameter.
    for (const char byte : TextInputToChars(utf8))
        PostMessage(window, kWmChar, static_cast<unsigned char>(byte), 1);
}

}  // namespace win
