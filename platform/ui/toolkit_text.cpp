// Label texts for the GTK view.
#include "platform/ui/toolkit_text.h"

#include "platform/win/code_page.h"

namespace win {

std::string ToolkitMnemonic(std::string_view label) {
    const std::string utf8 = ToNarrow(
        kCodePageUtf8, ToWide(kCodePageShiftJis, std::string(label.substr(0, label.find('\t')))));
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '_') {
            out += "__";
        } else if (utf8[i] == '&') {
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

}  // namespace win
