// Balloon tooltips and re-parenting of themed controls.
#include "app/dialog_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "app/settings_values.h"
#include "platform/text/gdiplus.h"
#include "platform/win/code_page.h"
#include "platform/win/system_library.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

// The records by control; each control's user data points to its own.
std::map<win::Hwnd, std::unique_ptr<tooltip_record_t>>& Records() {
    // The records are held by pointer so that their addresses stay the same while the map changes;
    // the controls' user data relies on that.
    static std::map<win::Hwnd, std::unique_ptr<tooltip_record_t>> records;
    return records;
}

void HideTooltip(tooltip_record_t& record) {
    if (record.tooltip == nullptr) return;
    win::DestroyWindow(record.tooltip);
    // Cleared so that a further call does nothing; the kWmDestroy case calls this twice.
    record.tooltip = nullptr;
}

bool Inside(const win::Rect& rect, win::Point at) {
    return at.x >= rect.left && at.x < rect.right && at.y >= rect.top && at.y < rect.bottom;
}

// The theme library's "EnableThemeDialogTexture", looked up until found.
using enable_theme_texture_t = win::Hresult (*)(win::Hwnd window, win::Dword flags);
enable_theme_texture_t ThemeTextureEntry() {
    static enable_theme_texture_t entry = nullptr;
    // Only a found entry is kept. After a failure the next call tries the library again.
    if (entry != nullptr) return entry;
    char folder[260] = {};
    win::GetSystemDirectoryA(folder, sizeof folder);
    // The full path names the system folder's copy instead of leaving the choice to the library
    // search order.
    const win::Hmodule module = win::LoadLibraryA((std::string(folder) + "\\uxtheme.dll").c_str());
    if (module == nullptr) return nullptr;
    entry = reinterpret_cast<enable_theme_texture_t>(
        win::GetProcAddress(module, "EnableThemeDialogTexture"));
    // The library stays loaded for the entry's sake.
    if (entry == nullptr) win::FreeLibrary(module);
    return entry;
}

}  // namespace

win::LParam AttachTooltip(win::Hwnd control, const char* text) {
    const win::LParam proc = win::GetWindowLongPtrA(control, win::kGwlpWndProc);
    if (proc == 0 || proc == reinterpret_cast<win::LParam>(&TooltipSubclassProc)) return proc;
    auto record = std::make_unique<tooltip_record_t>();
    record->previous = reinterpret_cast<win::WindowProc>(proc);
    record->text = text != nullptr ? text : "";
    // The control's user data is overwritten here and set to 0 on destruction, so a control that
    // uses it for something else cannot take a tooltip.
    win::SetWindowLongPtrA(control, win::kGwlpUserData,
                           reinterpret_cast<win::LParam>(record.get()));
    // The record must be in the map before the procedure is installed, because TooltipSubclassProc
    // finds it there and answers 0 without it. Moving the pointer does not change the record's
    // address stored just above.
    Records()[control] = std::move(record);
    return win::SetWindowLongPtrA(control, win::kGwlpWndProc,
                                  reinterpret_cast<win::LParam>(&TooltipSubclassProc));
}

win::LResult TooltipSubclassProc(win::Hwnd control, win::Uint message, win::WParam wparam,
                                 win::LParam lparam) {
    const auto found = Records().find(control);
    if (found == Records().end()) return 0;
    tooltip_record_t& record = *found->second;
    // Copied out because the kWmDestroy case erases the record, and the message still has to go on
    // to the previous procedure at the end.
    const win::WindowProc previous = record.previous;
    switch (message) {
        case win::kWmDestroy: {
            HideTooltip(record);
            // Put back before the record goes, so that the messages after kWmDestroy reach the
            // control's own procedure directly.
            win::SetWindowLongPtrA(control, win::kGwlpWndProc,
                                   reinterpret_cast<win::LParam>(previous));
            HideTooltip(record);
            win::SetWindowLongPtrA(control, win::kGwlpUserData, 0);
            Records().erase(found);
            break;
        }
        case win::kWmMouseMove: {
            // While the left button is down, as in dragging a slider, moves go straight to the
            // control.
            if (record.enabled == 0 || (wparam & win::kMkLButtonDown) != 0) break;
            win::Rect rect;
            win::GetScreenRect(control, &rect);
            // Both the rectangle and the pointer are in screen coordinates. Moves from outside
            // arrive here only because of the capture taken below.
            if (!Inside(rect, win::GetCursorPos())) {
                HideTooltip(record);
                win::ReleaseCapture();
            } else if (win::GetCapture() != control && settings_values().BalloonEnable != 0) {
                HideTooltip(record);
                // Keeps the low 16 bits: 500 stays 500, while 65536 would become 0.
                const auto delay = static_cast<std::uint16_t>(settings_values().BalloonTime);
                record.tooltip = win::CreateTooltipWindow(
                    control, win::ToWide(win::kCodePageShiftJis, record.text), kTooltipMaxWidth,
                    delay, kTooltipAutoPop);
                win::SetCapture(control);
            }
            break;
        }
        case win::kWmLButtonDown:
            // Gives up the capture before the control sees the click, so that the control can take
            // it for itself.
            if (record.enabled != 0) win::ReleaseCapture();
            break;
        default:
            break;
    }
    return win::CallWindowProc(previous, control, message, wparam, lparam);
}

void FitComboDropWidth(win::Hwnd combo) {
    win::WindowRecord record;
    if (!win::GetWindowRecord(combo, &record) || record.items.empty()) return;
    const auto* desc =
        reinterpret_cast<const win::FontDesc*>(win::SendMessage(combo, win::kWmGetFont, 0, 0));
    text::LogFontA log_font;
    // A negative height in a LOGFONT asks for the character height instead of the cell height; 12
    // stands in when the box reports no font or a height of 0.
    log_font.height = -(desc != nullptr && desc->height != 0 ? desc->height : 12);
    std::snprintf(log_font.face_name, sizeof log_font.face_name, "%s",
                  desc != nullptr ? desc->face.c_str() : "MS UI Gothic");
    text::Status status = text::Status::kOk;
    const std::shared_ptr<text::Font> font =
        text::IsStarted() ? text::Font::FromLogFont(log_font, &status) : nullptr;
    // Measuring needs a Graphics, and a Graphics needs something to draw on; one pixel is enough
    // because nothing is drawn.
    text::Bitmap scratch(1, 1, text::PixelFormat::kArgb32);
    const text::Graphics graphics(scratch);
    float widest = 0;
    for (const std::wstring& item : record.items) {
        text::RectF bounds;
        if (font != nullptr &&
            graphics.MeasureString(item, *font, {}, nullptr, &bounds) == text::Status::kOk) {
            widest = std::max(widest, bounds.width);
        } else {
            // Without the text layer: half the font height for each character.
            widest = std::max(widest, static_cast<float>(item.size()) * -log_font.height / 2.0f);
        }
    }
    // Ten characters estimated at height 12 are 10 * 12 / 2 = 60 wide, so the list needs 60 + 17 =
    // 77 pixels.
    const int wanted = static_cast<int>(std::ceil(widest)) + kScrollArrowSize;
    if (win::SendMessage(combo, win::kCbGetDroppedWidth, 0, 0) < wanted)
        win::SendMessage(combo, win::kCbSetDroppedWidth, static_cast<win::WParam>(wanted), 0);
}

win::LResult ReparentThemedControl(win::Hwnd control) {
    win::Rect rect;
    // Read before the parent changes, because a child's position counts from its parent. For a
    // control at (300, 200) on the screen and a grandparent whose client area starts at (100, 50),
    // the new position is (200, 150).
    win::GetScreenRect(control, &rect);
    const win::Hwnd grandparent = win::GetParent(win::GetParent(control));
    win::SetParent(control, grandparent);
    const win::Point at = win::ScreenToClient(grandparent, {rect.left, rect.top});
    win::SetWindowPos(control, nullptr, at.x, at.y, 0, 0, win::kSwpNoZOrder | win::kSwpNoSize);
    constexpr win::Dword kEnableTab = 6;
    // The move is already complete here, so a missing theme entry affects only the background
    // texture and the result.
    if (enable_theme_texture_t entry = ThemeTextureEntry()) return entry(control, kEnableTab);
    return 0;
}

}  // namespace app
