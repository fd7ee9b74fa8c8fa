// Message boxes as model dialogs.
#include "platform/ui/message_box_dialog.h"

#include <algorithm>

#include "platform/ui/dialog.h"

namespace win {
namespace {

// Box templates take ids below every resource's, one per open box.
int g_next_id = -100000;

constexpr int kTextId = -2;
constexpr int kButtonWidth = 64, kButtonHeight = 14, kGap = 6, kMargin = 8;

struct box_state_t {
    int cancel_id = 0;
    int default_id = 0;
};

IntPtr BoxProc(Hwnd dialog, Uint message, WParam wparam, LParam lparam) {
    auto* state = reinterpret_cast<box_state_t*>(GetWindowLongPtrA(dialog, kGwlpUserData));
    if (message == kWmInitDialog) {
        SetWindowLongPtrA(dialog, kGwlpUserData, lparam);
        // Enter answers the default button, as the system's box does.
        const auto* opening = reinterpret_cast<const box_state_t*>(lparam);
        SetFocus(GetDlgItem(dialog, opening->default_id));
        return 0;
    }
    if (message != kWmCommand || state == nullptr) return 0;
    int id = LoWord(wparam);
    // Closing the box (the cancel command with no such button) answers the
    // default button, as Escape does.
    if (id == kIdCancelButton && GetDlgItem(dialog, kIdCancelButton) == nullptr)
        id = state->cancel_id != 0 ? state->cancel_id : state->default_id;
    EndDialog(dialog, id);
    return 1;
}

}  // namespace

int ShowMessageBoxDialog(const std::string& caption, const std::string& text,
                         const std::vector<MessageBoxButton>& buttons, int default_index) {
    // The text's size in dialog units from its lines (about 4 units a byte).
    int lines = 1, longest = 0, current = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            longest = std::max(longest, current);
            current = 0;
        } else if (c != '\r') {
            ++current;
        }
    }
    longest = std::max(longest, current);
    const int buttons_width = static_cast<int>(buttons.size()) * (kButtonWidth + kGap) - kGap;
    const int width = std::clamp(std::max(longest * 4, buttons_width) + 2 * kMargin, 120, 400);
    const int text_height = lines * 9;
    DialogTemplate box;
    box.id = g_next_id--;
    box.caption = caption.c_str();
    box.style = kWsPopup | kWsCaption | kWsSysMenu | kDsModalFrame;
    box.width = width;
    box.height = kMargin + text_height + kGap + kButtonHeight + kMargin;
    box.default_button = buttons[static_cast<std::size_t>(default_index)].id;
    box.controls.push_back({ControlKind::kStatic,
                            kTextId,
                            text.c_str(),
                            {kMargin, kMargin, width - kMargin, kMargin + text_height},
                            kWsVisible});
    int x = width - kMargin - buttons_width;
    const int y = kMargin + text_height + kGap;
    for (const MessageBoxButton& button : buttons) {
        box.controls.push_back({ControlKind::kPushButton,
                                button.id,
                                button.label.c_str(),
                                {x, y, x + kButtonWidth, y + kButtonHeight},
                                kWsVisible | kWsTabStop});
        x += kButtonWidth + kGap;
    }
    box_state_t state;
    state.default_id = box.default_button;
    for (const MessageBoxButton& button : buttons)
        if (button.id == kIdCancelButton) state.cancel_id = button.id;
    RegisterDialogTemplate(&box);
    const IntPtr answer = DialogBoxParamA(GetModuleHandle(), box.id, GetActiveWindow(), &BoxProc,
                                          reinterpret_cast<LParam>(&state));
    UnregisterDialogTemplate(box.id);
    return answer < 0 ? box.default_button : static_cast<int>(answer);
}

}  // namespace win
