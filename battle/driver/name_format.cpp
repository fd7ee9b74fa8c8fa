// The one-name text format.
#include "battle/driver/name_format.h"

namespace vessik::battle {

// Builds the text in one left-to-right pass, stepping over both characters of a match, so a "%"
// inside the inserted name is not read again: "%s: 50%% %s" with "Orb" gives "Orb: 50% %s".
std::string format_name(std::string_view format, std::string_view name) {
    std::string out;
    bool named = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (c == '%' && next == 's' && !named) {
            out += name;
            named = true;
            ++i;
        } else if (c == '%' && next == '%') {
            out += '%';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vessik::battle
