// Label texts for the GTK view.
#include "platform/ui/toolkit_text.h"

#include <utility>

#include "platform/win/code_page.h"

namespace win {

std::string ToolkitMnemonic(std::string_view label) {
    // The text is converted before the scan because a Shift-JIS trail byte can equal '_', while
    // UTF-8 keeps ASCII values out of its multibyte characters. With no tab, find gives npos and
    // substr keeps the whole label.
    const std::string utf8 = ToNarrow(
        kCodePageUtf8, ToWide(kCodePageShiftJis, std::string(label.substr(0, label.find('\t')))));
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '_') {
            out += "__";
        } else if (utf8[i] == '&') {
            // Skipping the second '&' keeps it from starting a mnemonic: "A && &B" becomes "A &
            // _B".
            if (i + 1 < utf8.size() && utf8[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else {
            out += utf8[i];
        }
    }
    return out;
}

std::string ToolkitAccelerator(std::string_view label) {
    const std::size_t tab = label.find('\t');
    if (tab == std::string_view::npos) return {};
    std::string_view rest = label.substr(tab + 1);
    std::string modifiers;
    // Modifier words and the key's name as the system's menus write them.
    static constexpr std::pair<std::string_view, std::string_view> kModifiers[] = {
        {"Ctrl+", "<Control>"}, {"Shift+", "<Shift>"}, {"Alt+", "<Alt>"}};
    // Passes repeat until one strips nothing, so the words may come in any order: "Alt+Ctrl+X"
    // loses "Alt+" in the first pass and "Ctrl+" in the second, giving "<Alt><Control>X".
    for (bool found = true; found;) {
        found = false;
        for (const auto& [word, gtk] : kModifiers)
            if (rest.starts_with(word)) {
                modifiers += gtk;
                rest.remove_prefix(word.size());
                found = true;
            }
    }
    // Modifiers without a key, as in "Ctrl+", count as no accelerator.
    if (rest.empty()) return {};
    static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
        {"Enter", "Return"}, {"Esc", "Escape"}, {"Del", "Delete"}, {"Ins", "Insert"}};
    for (const auto& [word, gtk] : kKeys)
        if (rest == word) return modifiers + std::string(gtk);
    return modifiers + std::string(rest);
}

}  // namespace win
