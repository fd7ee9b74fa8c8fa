// Message boxes as model dialogs.
#include "platform/ui/message_box_dialog.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/ui/dialog.h"
#include "platform/ui/toolkit_view.h"

namespace win {
namespace {

// Box templates take ids below every resource's, one per open box.
int g_next_id = -100000;

constexpr int kTextId = -2;
constexpr int kIconId = -3;
// The icon: 32 pixels square, in the box's dialog units.
constexpr int kIconWidth = 22, kIconHeight = 20;
constexpr int kButtonWidth = 64, kButtonHeight = 14, kGap = 6, kMargin = 8;
constexpr int kNarrowest = 120, kWidest = 400;
// The box's font: 8 points, whose dialog units are 6 by 13 pixels for four
// and eight.
constexpr int kPointSize = 8;
constexpr int kUnitsX = 4, kPixelsX = 6, kUnitsY = 8, kPixelsY = 13;

int UnitsAcross(int pixels) {
    return (pixels * kUnitsX + kPixelsX - 1) / kPixelsX;
}

int UnitsDown(int pixels) {
    return (pixels * kUnitsY + kPixelsY - 1) / kPixelsY;
}

// The text's size in dialog units, at most `widest` across: as the view
// lays it out, wrapping the lines that are too long; without a view that
// measures, from its lines at about 4 units a byte.
std::pair<int, int> TextUnits(const std::string& text, int widest) {
    int width = 0;
    int height = 0;
    const int wrap = widest * kPixelsX / kUnitsX;
    // A line's height spare, so that the label's count of the lines its
    // height holds is never short by rounding.
    if (MeasureToolkitText(text, kPointSize, wrap, &width, &height))
        return {UnitsAcross(width), UnitsDown(height + 2)};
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
    return {std::min(longest * 4, widest), lines * 9};
}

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

int MessageBoxIcon(Uint style) {
    switch (style & kMbIconMask) {
        case 0x10:
            return kIconError;
        case 0x20:
            return kIconQuestion;
        case 0x30:
            return kIconWarning;
        case 0x40:
            return kIconInformation;
        default:
            return 0;
    }
}

int ShowMessageBoxDialog(const std::string& caption, const std::string& text, Uint style,
                         const std::vector<MessageBoxButton>& buttons, int default_index) {
    const int icon = MessageBoxIcon(style);
    // The text starts beside the icon, when there is one.
    const int text_left = icon != 0 ? kMargin + kIconWidth + kGap : kMargin;
    const int buttons_width = static_cast<int>(buttons.size()) * (kButtonWidth + kGap) - kGap;
    auto [text_width, text_height] = TextUnits(text, kWidest - text_left - kMargin);
    if (icon != 0) text_height = std::max(text_height, kIconHeight);
    const int width =
        std::clamp(std::max(text_left + text_width, kMargin + buttons_width) + kMargin, kNarrowest,
                   std::max(kWidest, buttons_width + 2 * kMargin));
    DialogTemplate box;
    box.id = g_next_id--;
    box.caption = caption.c_str();
    box.style = kWsPopup | kWsCaption | kWsSysMenu | kDsModalFrame;
    box.width = width;
    box.height = kMargin + text_height + kGap + kButtonHeight + kMargin;
    box.default_button = buttons[static_cast<std::size_t>(default_index)].id;
    const std::string icon_name = std::to_string(icon);
    if (icon != 0)
        box.controls.push_back({ControlKind::kIcon,
                                kIconId,
                                icon_name.c_str(),
                                {kMargin, kMargin, kMargin + kIconWidth, kMargin + kIconHeight},
                                kWsVisible});
    box.controls.push_back({ControlKind::kStatic,
                            kTextId,
                            text.c_str(),
                            {text_left, kMargin, width - kMargin, kMargin + text_height},
                            kWsVisible | kSsNoPrefix});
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
