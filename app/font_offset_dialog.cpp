/*
 * Lets the user shift the message font's text up or down, in hundredths of the font size, next to
 * a preview that compares it with the default font. The edit control is the centre: the arrows and
 * the reset button only write a new text into it, and its change notification checks the text,
 * remembers it and redraws the preview. OK stores the offset in the registry under the face's
 * name, or deletes the entry when it equals the built-in value, and then reloads the message font.
 * Cancel stores nothing. The state is file-wide, so one dialog can be open at a time.
 */
#include "app/font_offset_dialog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/dialog_support.h"
#include "app/message_font.h"
#include "app/startup.h"
#include "core/dpi.h"
#include "core/font_offsets.h"
#include "core/registry_values.h"
#include "platform/text/gdiplus.h"
#include "platform/ui/message_box.h"
#include "platform/win/code_page.h"

namespace app {
namespace {

constexpr int kOffsetEdit = 1341;
constexpr int kOffsetUpDown = 1342;
constexpr int kBuiltInButton = 1344;
constexpr int kFaceText = 1268;
constexpr int kDefaultFaceText = 1346;
// The largest value that the three digits allowed by IsOffsetText can express; as a factor it is
// 9.99.
constexpr int kOffsetLimit = 999;
constexpr win::Uint kMbIconQuestion = 0x20;

constexpr int kPreview = 1345;
// The preview's width in pixels at a display scale of 1.
constexpr int kPreviewWidth = 427;
// The sample the preview draws ("Aaあぁアァ亜宇＿").
constexpr const char* kPreviewSample = "Aaあぁアァ亜宇＿";

// The accepted text is what a refused edit falls back to, and also what the preview and the arrow
// steps start from.
struct offset_dialog_t {
    std::string face;       // code page 932
    std::wstring accepted;  // the edit's last accepted text
};

offset_dialog_t g_dialog;

// Rounds because a float rarely holds a decimal fraction exactly: 0.29f times 100 is slightly
// below 29, and cutting it off would give 28.
int Hundredths(float factor) {
    return static_cast<int>(std::lround(factor * 100.0));
}

// Draws the preview with the offset the edit holds (0 while it holds none).
void RepaintPreview(win::Hwnd dialog) {
    const win::Hwnd preview = win::GetDlgItem(dialog, kPreview);
    if (preview == nullptr) return;
    const win::Rect rect = win::RecordOf(preview).rect;
    const message_font_t& defaults = default_message_font();
    // Starts from the default font's record and replaces only the face and the weight, so the two
    // samples otherwise share their settings. The bounded print keeps the face name terminated.
    text::LogFontA font = defaults.log_font;
    std::snprintf(font.face_name, sizeof font.face_name, "%s", g_dialog.face.c_str());
    font.weight = load_message_font().log_font.weight;
    // An empty text or a lone minus sign is accepted while typing but has no value yet, so it is
    // drawn as 0.
    const float offset = static_cast<float>(ParseOffset(g_dialog.accepted).value_or(0)) / 100.0f;
    win::SetControlPicture(
        preview, DrawOffsetPreview(rect.right - rect.left, rect.bottom - rect.top, font, offset,
                                   defaults.log_font,
                                   font_baseline_adjust(defaults.log_font.face_name, true)));
}

// Setting the text makes the edit report a change, so OnEditChanged then updates the remembered
// text, the arrows' position and the preview.
void ShowOffset(win::Hwnd dialog, int offset) {
    win::SetDlgItemTextW(dialog, kOffsetEdit, std::to_wstring(offset));
}

void AttachOffsetExplanations(win::Hwnd dialog) {
    if (const win::Hwnd edit = win::GetDlgItem(dialog, kOffsetEdit))
        AttachTooltip(edit,
                      "メッセージウィンドウに表示する文字の縦方向の位置を標準設定に戻します。");
    if (const win::Hwnd updown = win::GetDlgItem(dialog, kOffsetUpDown))
        AttachTooltip(updown,
                      "メッセージウィンドウに表示する文字の縦方向の位置を調整します。\r\n"
                      "次のメッセージから有効になります。");
}

// Widens the dialog and its preview to the preview's width at the display's
// scale, moving the controls right of the preview along.
void WidenForPreview(win::Hwnd dialog) {
    const win::Hwnd preview = win::GetDlgItem(dialog, kPreview);
    if (preview == nullptr) return;
    const win::Rect area = win::RecordOf(preview).rect;
    // The extra width is what the scaled preview lacks. At a scale of 1.5 the target is 640
    // pixels, so a preview 427 wide grows by 213. A preview that is already wide enough is never
    // shrunk.
    const int extra =
        static_cast<int>(kPreviewWidth * window_dpi_scale(dialog).x) - (area.right - area.left);
    if (extra <= 0) return;
    // Only the size is taken from the screen rectangle. The position arguments are ignored because
    // of the no-move flag, so the same code serves the dialog and its child control.
    const auto grow = [extra](win::Hwnd window) {
        win::Rect rect;
        if (!win::GetScreenRect(window, &rect)) return;
        win::SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left + extra,
                          rect.bottom - rect.top, win::kSwpNoMove | win::kSwpNoZOrder);
    };
    grow(dialog);
    grow(preview);
    for (int id : {kOffsetUpDown, static_cast<int>(win::kIdOkButton),
                   static_cast<int>(win::kIdCancelButton)}) {
        const win::Hwnd control = win::GetDlgItem(dialog, id);
        if (control == nullptr) continue;
        const win::Rect rect = win::RecordOf(control).rect;
        win::SetWindowPos(control, nullptr, rect.left + extra, rect.top, 0, 0,
                          win::kSwpNoSize | win::kSwpNoZOrder);
    }
}

void InitDialog(win::Hwnd dialog) {
    // The widening and the face name must come before ShowOffset, because the change it triggers
    // draws the preview from the control's size and the stored face.
    WidenForPreview(dialog);
    g_dialog.face = load_message_font().log_font.face_name;
    win::SetDlgItemTextA(dialog, kFaceText, g_dialog.face.c_str());
    win::SetDlgItemTextA(dialog, kDefaultFaceText, default_message_font().log_font.face_name);
    // The limits are passed in reverse, 999 as the lower and -999 as the upper one, which makes
    // the up arrow count down. A smaller offset places the text higher, so the up arrow moves the
    // text up.
    win::SendDlgItemMessageA(dialog, kOffsetUpDown, win::kUdmSetRange32, kOffsetLimit,
                             -kOffsetLimit);
    // This limits typing only. Text set by the program may be longer, so stepping can still show
    // the four characters of -999.
    win::SendDlgItemMessageA(dialog, kOffsetEdit, win::kEmLimitText, 3, 0);
    const int offset = Hundredths(font_baseline_adjust(g_dialog.face.c_str(), true));
    g_dialog.accepted = std::to_wstring(offset);
    ShowOffset(dialog, offset);
    win::SendDlgItemMessageA(dialog, kOffsetUpDown, win::kUdmSetPos32, 0, offset);
    AttachOffsetExplanations(dialog);
}

// Keeps the edit to offset texts: a refused change puts the last accepted
// text back, moves the caret back one place and beeps.
void OnEditChanged(win::Hwnd dialog) {
    const win::Hwnd edit = win::GetDlgItem(dialog, kOffsetEdit);
    const std::wstring text = win::GetWindowTextW(edit);
    // Incomplete texts such as a lone minus sign pass here so that a number can be typed one
    // character at a time. The arrows' position is changed only when there is a value.
    if (IsOffsetText(text)) {
        g_dialog.accepted = text;
        if (const std::optional<int> offset = ParseOffset(text))
            win::SendDlgItemMessageA(dialog, kOffsetUpDown, win::kUdmSetPos32, 0, *offset);
        RepaintPreview(dialog);
        return;
    }
    // The caret is read before the text is replaced, since replacing it resets the caret. Typing a
    // letter after "12" gives caret 3; "12" is put back and the caret goes to 2. The restored text
    // passes the check, so the change it reports does not loop.
    const auto caret = static_cast<int>(win::SendMessage(edit, win::kEmGetSel, 0, 0) & 0xFFFF);
    win::SetWindowTextW(edit, g_dialog.accepted);
    const int back = std::max(caret - 1, 0);
    win::SendMessage(edit, win::kEmSetSel, static_cast<win::WParam>(back), back);
    win::MessageBeep();
}

// Steps from the last accepted text, not from the arrows' own position, and counts from 0 if that
// text has no value. The result is held within the limits: 998 with a step of 5 gives 999.
void OnStep(win::Hwnd dialog, const win::NmUpDown& change) {
    const int current = ParseOffset(g_dialog.accepted).value_or(0);
    ShowOffset(dialog, std::clamp(current + change.delta, -kOffsetLimit, kOffsetLimit));
}

void OnBuiltIn(win::Hwnd dialog) {
    // The second button, No, is the default, so pressing Enter by accident keeps the offset.
    if (win::ShowMessageBox("確認", "標準設定に戻しますか？",
                            kMbYesNo | kMbIconQuestion | kMbDefButton2) != kIdYes)
        return;
    // Asks for the built-in factor by passing false and shows it in the edit. Nothing is stored
    // until OK.
    ShowOffset(dialog, Hundredths(font_baseline_adjust(g_dialog.face.c_str(), false)));
}

void OnOk(win::Hwnd dialog) {
    const std::optional<int> typed =
        ParseOffset(win::GetWindowTextW(win::GetDlgItem(dialog, kOffsetEdit)));
    // A text without a number, such as a lone minus sign, is refused with a beep and the dialog
    // stays open.
    if (!typed) {
        win::MessageBeep();
        return;
    }
    const int offset = std::clamp(*typed, -kOffsetLimit, kOffsetLimit);
    const char* face = g_dialog.face.c_str();
    // Compared as whole hundredths, so tiny float differences don't count. An offset equal to the
    // built-in one is not stored, and an earlier entry for the face is removed.
    if (offset == Hundredths(font_baseline_adjust(face, false))) {
        delete_registry_value(kRegistryRootCommon, L"v1_font", face);
    } else {
        // The registry value holds the bit pattern of the float factor, not an integer: an offset
        // of -5 is stored as the bits of -0.05f.
        const auto bits = std::bit_cast<win::Dword>(static_cast<float>(offset / 100.0));
        write_registry_value(L"v1_font", kRegistryRootCommon, face, win::kRegDword, &bits,
                             sizeof bits);
    }
    // Called for its effect, after the registry has been changed, so that the reload can pick up
    // the new entry.
    load_message_font();
    win::EndDialog(dialog, win::kIdOkButton);
}

win::IntPtr FontOffsetProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                           win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            InitDialog(dialog);
            return 1;
        case win::kWmNotify: {
            // The common header is checked for the message code and the sending control first;
            // only then is the same pointer read as the larger up-down record.
            const auto* header = reinterpret_cast<const win::NmHdr*>(lparam);
            if (header == nullptr || header->code != win::kUdnDeltaPos ||
                win::GetDlgCtrlID(header->from) != kOffsetUpDown)
                return 0;
            OnStep(dialog, *reinterpret_cast<const win::NmUpDown*>(lparam));
            return 0;
        }
        case win::kWmCommand:
            switch (win::LoWord(wparam)) {
                case kOffsetEdit:
                    if (win::HiWord(wparam) == win::kEnChange) OnEditChanged(dialog);
                    return 1;
                case kBuiltInButton:
                    OnBuiltIn(dialog);
                    return 1;
                case win::kIdOkButton:
                    OnOk(dialog);
                    return 1;
                case win::kIdCancelButton:
                    win::EndDialog(dialog, win::kIdCancelButton);
                    return 1;
                default:
                    return 0;
            }
        case win::kWmClose:
            win::EndDialog(dialog, win::kIdCancelButton);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// Draws the sample twice, with the chosen font centred at a quarter of the width and the default
// font at three quarters; at a width of 400 the centres are 100 and 300. A width or height of zero
// or less gives an empty picture.
win::IconPicture DrawOffsetPreview(int width, int height, const text::LogFontA& font, float offset,
                                   const text::LogFontA& default_font, float default_offset) {
    win::IconPicture picture;
    if (width <= 0 || height <= 0) return picture;
    text::Bitmap bitmap(width, height, text::PixelFormat::kArgb32);
    text::Graphics graphics(bitmap);
    graphics.Clear(0xFFFFFFFF);
    graphics.SetTextRenderingHint(text::TextRenderingHint::kAntiAlias);
    // Both samples share one line box, 1.1 times the font size high and centred vertically, so
    // that their offsets can be compared.
    const float line_height = kPreviewFontSize * 1.1f;
    const float line_top = std::floor((static_cast<float>(height) - line_height) / 2);
    const std::wstring sample = win::ToWide(win::kCodePageShiftJis, kPreviewSample);
    // The font record is taken by value, so setting the preview's height leaves the caller's
    // record alone. A negative height asks for the character height, not the cell height. If a
    // font can't be made, its sample is left out and the rest is still drawn.
    const auto draw = [&](text::LogFontA log_font, float factor, float centre) {
        log_font.height = -kPreviewFontSize;
        text::Status status = text::Status::kOk;
        const std::shared_ptr<text::Font> made = text::Font::FromLogFont(log_font, &status);
        if (made == nullptr) return;
        text::RectF bounds;
        graphics.MeasureString(sample, *made, {0, 0}, nullptr, &bounds);
        // The factor is multiplied by the font size and added to the top of the line, so positive
        // values move the text down: a size of 20 and a factor of 0.05 give one pixel.
        graphics.DrawString(sample, *made,
                            {centre - bounds.width / 2, line_top + made->size() * factor}, nullptr,
                            0xFF000000);
    };
    draw(font, offset, width / 4.0f);
    draw(default_font, default_offset, width * 3 / 4.0f);
    picture.width = width;
    picture.height = height;
    picture.argb.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.argb[static_cast<std::size_t>(y) * width + x] = bitmap.GetPixel(x, y);
    // The two guide lines are written after the pixels are copied, so they lie over the text. The
    // limits keep the rows inside the picture when it is lower than the line box: with a height of
    // 20 and a line height of 22, the top is -1 and the bottom 20, which become rows 0 and 19.
    const int top = static_cast<int>(line_top);
    const int bottom = std::min(static_cast<int>(line_top + line_height) - 1, height - 1);
    for (int row : {std::max(top, 0), bottom})
        for (int x = 0; x < width; ++x)
            picture.argb[static_cast<std::size_t>(row) * width + x] = kPreviewLineColour;
    return picture;
}

// Allows one leading minus sign and at most three digits. An empty text and a lone minus sign pass
// too, as steps on the way to a number; "1000" and "+5" don't.
bool IsOffsetText(std::wstring_view text) {
    if (!text.empty() && text.front() == L'-') text.remove_prefix(1);
    return text.size() <= 3 &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::optional<int> ParseOffset(std::wstring_view text) {
    // This check also limits the value to three digits, so the sum below can't overflow.
    if (!IsOffsetText(text)) return std::nullopt;
    const bool negative = !text.empty() && text.front() == L'-';
    if (negative) text.remove_prefix(1);
    // Nothing is left after an empty text or a lone minus sign, which is how a text can be
    // acceptable and still have no value. "-05" gives -5.
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (wchar_t c : text) value = value * 10 + (c - L'0');
    return negative ? -value : value;
}

void RunFontOffsetDialog(win::Hwnd owner) {
    // The dialog's result is not needed, because OnOk has already stored the offset and reloaded
    // the font by the time it closes.
    win::DialogBoxParamA(win::GetModuleHandle(), kDialogFontOffset, owner, &FontOffsetProc, 0);
}

}  // namespace app
