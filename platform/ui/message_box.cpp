// Message boxes as model dialogs when a view shows them, else through SDL.
#include "platform/ui/message_box.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/ui/dialog.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/win/code_page.h"

namespace win {
namespace {

// Asks the player to pick a button and returns its id, trying several routes in a fixed order.
// ShowMessageBox turns a style into buttons and a default, then ShowMessageBoxButtons asks the
// installed answerer, else gives the default without a display, else uses the dialog view, and
// last SDL's own box. Texts stay in code page 932 until the SDL route, which converts them to
// UTF-8.
MessageBoxAnswerer* g_answerer = nullptr;

// Goes through wide characters, from code page 932 to UTF-8; null counts as empty.
std::string Utf8(const char* text) {
    return ToNarrow(kCodePageUtf8, ToWide(kCodePageShiftJis, text != nullptr ? text : ""));
}

}  // namespace

std::vector<MessageBoxButton> MessageBoxButtonsOf(Uint style, int* default_index) {
    // The system's labels in the program's language (code page 932), with
    // their mnemonics.
    const MessageBoxButton ok{kIdOkAnswer, "OK"};
    const MessageBoxButton cancel{kIdCancelAnswer, "キャンセル"};
    const MessageBoxButton yes{kIdYesAnswer, "はい(&Y)"};
    const MessageBoxButton no{kIdNoAnswer, "いいえ(&N)"};
    std::vector<MessageBoxButton> buttons;
    switch (style & kMbTypeMask) {
        case kMbOkCancel:
            buttons = {ok, cancel};
            break;
        case kMbYesNoCancel:
            buttons = {yes, no, cancel};
            break;
        case kMbYesNoType:
            buttons = {yes, no};
            break;
        default:
            buttons = {ok};
            break;
    }
    // The default's index sits in bits 8 to 11: style 0x104 gives 1, the "no" of a yes/no box. An
    // index past the last button, such as 2 from 0x204, becomes 0.
    const int wanted = static_cast<int>((style & kMbDefMask) >> 8);
    *default_index = wanted < static_cast<int>(buttons.size()) ? wanted : 0;
    return buttons;
}

bool MessageBoxesShown() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // These SDL drivers show nothing on a screen, so they count as no display even when DISPLAY is
    // set.
    if (driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

void SetMessageBoxAnswererForTesting(MessageBoxAnswerer* answerer) {
    g_answerer = answerer;
}

int ShowMessageBox(const char* caption, const char* text, Uint style) {
    int default_index = 0;
    const std::vector<MessageBoxButton> buttons = MessageBoxButtonsOf(style, &default_index);
    return ShowMessageBoxButtons(caption, text, style, buttons, default_index);
}

int ShowMessageBoxButtons(const char* caption, const char* text, Uint style,
                          const std::vector<MessageBoxButton>& buttons, int default_index) {
    // From here on the list has a button, so the corrected default index can be used without
    // another check.
    if (buttons.empty()) return 0;
    if (default_index < 0 || default_index >= static_cast<int>(buttons.size())) default_index = 0;
    const int fallback = buttons[static_cast<std::size_t>(default_index)].id;
    if (g_answerer != nullptr)
        return g_answerer->Answer(caption != nullptr ? caption : "", text != nullptr ? text : "",
                                  buttons, default_index);
    if (!MessageBoxesShown()) return fallback;
    // The dialogs' view shows the boxes as dialogs; without it SDL's box.
    if (dialog_view() != nullptr)
        return ShowMessageBoxDialog(caption != nullptr ? caption : "", text != nullptr ? text : "",
                                    style, buttons, default_index);
    std::vector<std::string> labels;
    // This box knows no mnemonics.
    for (const MessageBoxButton& button : buttons) {
        std::string label = button.label;
        // Trail bytes of code page 932 start at 0x40, above "&", so removing single bytes splits
        // no character.
        std::erase(label, '&');
        labels.push_back(Utf8(label.c_str()));
    }
    // Built only after all labels are in place: each entry points into a string of that vector,
    // and growing it later could move the strings.
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData item{};
        item.buttonid = buttons[i].id;
        item.text = labels[i].c_str();
        if (static_cast<int>(i) == default_index)
            item.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        data.push_back(item);
    }
    const std::string title = Utf8(caption);
    const std::string message = Utf8(text);
    SDL_MessageBoxData box{};
    const Uint icon = style & kMbIconMask;
    // Error and warning have SDL counterparts; the other icon values, and no icon, show as
    // information.
    box.flags = icon == 0x10   ? SDL_MESSAGEBOX_ERROR
                : icon == 0x30 ? SDL_MESSAGEBOX_WARNING
                               : SDL_MESSAGEBOX_INFORMATION;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int chosen = 0;
    // SDL gives -1 for a box closed without a button; that and a failed call answer the default.
    if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 0) return fallback;
    return chosen;
}

}  // namespace win
