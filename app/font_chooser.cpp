/*
 * Runs a modal dialog in which the user picks an installed font face and one of its upright
 * styles, and hands back the face name and weight. The families are gathered once before the
 * dialog opens, and a combo position is used directly as an index into them, so both lists must
 * keep the same order. Choosing another face refills the style list. The caller's font record is
 * written only when OK is accepted. The dialog procedure reaches its data through one file-wide
 * pointer, so only one chooser can be open at a time.
 */
#include "app/font_chooser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/gdiplus.h"
#include "platform/win/code_page.h"

namespace app {
namespace {

// The font pointer refers to the caller's record. It supplies the starting face and weight, and
// Accept writes the choice back through it.
struct chooser_t {
    text::LogFontA* font = nullptr;
    std::vector<text::InstalledFontFamily> families;  // upright styles only
};

// Set only while ChooseMessageFace is running; it points to a local variable of that function.
chooser_t* g_chooser = nullptr;

// The families with their upright styles; families without one are left out.
std::vector<text::InstalledFontFamily> UprightFamilies() {
    std::vector<text::InstalledFontFamily> families;
    for (text::InstalledFontFamily& family : text::InstalledFontFamilies()) {
        // A face name longer than the record holds cannot be stored.
        if (family.name.size() >= sizeof(text::LogFontA::face_name)) continue;
        // Either sign is enough to drop a style: the slant flag or a slanted word in its name. A
        // family left with no styles is not listed, so each listed family has at least one.
        std::erase_if(family.styles, [](const text::InstalledFontStyle& style) {
            return style.slanted || IsSlantedStyleName(style.name);
        });
        if (!family.styles.empty()) families.push_back(std::move(family));
    }
    return families;
}

int Selection(win::Hwnd dialog, int id) {
    return static_cast<int>(win::SendDlgItemMessageA(dialog, id, win::kCbGetCurSel, 0, 0));
}

// Gives null when no chooser is active, when nothing is selected (a negative index) or when the
// index lies outside the list.
const text::InstalledFontFamily* SelectedFamily(win::Hwnd dialog) {
    const int index = Selection(dialog, kFontChooserFaces);
    if (g_chooser == nullptr || index < 0 || index >= static_cast<int>(g_chooser->families.size()))
        return nullptr;
    return &g_chooser->families[static_cast<std::size_t>(index)];
}

// Fills the styles of the selected face and selects the style named
// `keep`, else the one of weight `weight`, else the one nearest to it.
void FillStyles(win::Hwnd dialog, const std::string& keep, std::int32_t weight) {
    // The old styles are cleared before the face is looked up. Without a face the list therefore
    // stays empty, and Accept then refuses.
    win::SendDlgItemMessageA(dialog, kFontChooserStyles, win::kCbResetContent, 0, 0);
    const text::InstalledFontFamily* family = SelectedFamily(dialog);
    if (family == nullptr) return;
    // Starting at 0 is valid because UprightFamilies keeps no family without styles. The
    // comparison below is strict, so on a tie the earlier style stays: for weight 500 with styles
    // of 400 and 600, the one of 400 is chosen if it comes first.
    std::size_t chosen = 0;
    bool named = false;
    for (std::size_t i = 0; i < family->styles.size(); ++i) {
        const text::InstalledFontStyle& style = family->styles[i];
        win::SendDlgItemMessageA(dialog, kFontChooserStyles, win::kCbAddString, 0,
                                 reinterpret_cast<win::LParam>(style.name.c_str()));
        // Once the name has matched, the loop goes on only to add the remaining styles; a closer
        // weight may no longer replace the match.
        if (named) continue;
        if (style.name == keep) {
            chosen = i;
            named = true;
        } else if (std::abs(style.weight - weight) <
                   std::abs(family->styles[chosen].weight - weight)) {
            chosen = i;
        }
    }
    win::SendDlgItemMessageA(dialog, kFontChooserStyles, win::kCbSetCurSel, chosen, 0);
}

void InitChooser(win::Hwnd dialog) {
    const text::LogFontA& font = *g_chooser->font;
    // If the current face is not among the listed ones, the first face is selected.
    std::size_t selected = 0;
    for (std::size_t i = 0; i < g_chooser->families.size(); ++i) {
        const std::string& name = g_chooser->families[i].name;
        win::SendDlgItemMessageA(dialog, kFontChooserFaces, win::kCbAddString, 0,
                                 reinterpret_cast<win::LParam>(name.c_str()));
        if (name == font.face_name) selected = i;
    }
    win::SendDlgItemMessageA(dialog, kFontChooserFaces, win::kCbSetCurSel, selected, 0);
    // Must follow the selection of the face, because FillStyles reads the face back from the
    // combo.
    FillStyles(dialog, "", font.weight);
}

void Accept(win::Hwnd dialog) {
    const text::InstalledFontFamily* family = SelectedFamily(dialog);
    const int style = Selection(dialog, kFontChooserStyles);
    // Without a valid face and style the dialog beeps and stays open, and the caller's record is
    // unchanged.
    if (family == nullptr || style < 0 || style >= static_cast<int>(family->styles.size())) {
        win::MessageBeep();
        return;
    }
    text::LogFontA& font = *g_chooser->font;
    // The zero fill supplies the terminating null that the copy leaves out. The copy can't
    // overrun, because UprightFamilies drops names that fill the whole field or more.
    std::memset(font.face_name, 0, sizeof font.face_name);
    std::memcpy(font.face_name, family->name.data(), family->name.size());
    font.weight = family->styles[static_cast<std::size_t>(style)].weight;
    win::EndDialog(dialog, win::kIdOkButton);
}

win::IntPtr FontChooserProc(win::Hwnd dialog, win::Uint message, win::WParam wparam, win::LParam) {
    switch (message) {
        case win::kWmInitDialog:
            InitChooser(dialog);
            return 1;
        case win::kWmCommand: {
            const int id = win::LoWord(wparam);
            if (id == kFontChooserFaces && win::HiWord(wparam) == win::kCbnSelChange) {
                // The style chosen before stays chosen when the new face has it.
                const int style = Selection(dialog, kFontChooserStyles);
                // The style's name has to be read before FillStyles empties the list. It comes
                // back as wide text and is converted to code page 932 to be compared with the
                // stored names. If the new face lacks that style, the weight in the caller's
                // record decides, not that of the style just shown.
                const std::wstring name =
                    style >= 0 ? win::RecordOf(win::GetDlgItem(dialog, kFontChooserStyles))
                                     .items[static_cast<std::size_t>(style)]
                               : std::wstring();
                FillStyles(dialog, win::ToNarrow(win::kCodePageShiftJis, name),
                           g_chooser->font->weight);
                return 1;
            }
            if (id == win::kIdOkButton) {
                Accept(dialog);
                return 1;
            }
            if (id == win::kIdCancelButton) {
                win::EndDialog(dialog, win::kIdCancelButton);
                return 1;
            }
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

bool IsSlantedStyleName(std::string_view name) {
    static constexpr const char* kSlanted[] = {"斜体",   "イタリック", "italic",  "Italic",
                                               "ITALIC", "oblique",    "Oblique", "OBLIQUE"};
    // The search runs on wide text because in code page 932 the second byte of a character can
    // equal an ASCII letter, so a byte search could match inside a character. A word counts
    // anywhere in the name, as in "Bold Italic", but only in the listed spellings.
    const std::wstring wide = win::ToWide(win::kCodePageShiftJis, name);
    for (const char* word : kSlanted)
        if (wide.find(win::ToWide(win::kCodePageShiftJis, word)) != std::wstring::npos) return true;
    return false;
}

bool ChooseMessageFace(win::Hwnd owner, text::LogFontA& font) {
    chooser_t chooser{&font, UprightFamilies()};
    // The pointer is set before the dialog is created, since initialisation already uses it, and
    // cleared afterwards so that it doesn't outlive the local object. That object lasts long
    // enough because the call returns only when the dialog has closed.
    g_chooser = &chooser;
    const win::IntPtr result = win::DialogBoxParamA(win::GetModuleHandle(), kDialogFontChooser,
                                                    owner, &FontChooserProc, 0);
    g_chooser = nullptr;
    return result == win::kIdOkButton;
}

}  // namespace app
