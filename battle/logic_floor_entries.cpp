/*
 * Builds one text from a mask of floor effects by looking up the name of each set bit in the text
 * table and joining the names in table order.
 */
#include "battle/logic_floor_entries.h"

#include <array>
#include <string>
#include <utility>

#include "core/text_conversion.h"
#include "data/text_markup.h"
#include "data/text_table.h"

namespace vessik::battle::logic {

namespace {

constexpr std::int32_t kJoinText = 289;
// Bit and name text, in the order the names are listed.
constexpr std::array<std::pair<std::uint32_t, std::int32_t>, 6> kNames{{
    {1u << 1, 290},
    {1u << 2, 291},
    {1u << 4, 293},
    {1u << 3, 292},
    {1u << 5, 294},
    {1u << 6, 295},
}};

}  // namespace

basic_string_t<char> floor_effect_names(std::uint32_t mask) {
    // Bit 3 hides bit 4: a mask of 0x18 lists text 292 but not 293.
    if ((mask & (1u << 3)) != 0) mask &= ~(1u << 4);
    std::wstring names;
    bool first = true;
    for (const auto& [bit, text] : kNames) {
        if ((mask & bit) == 0) continue;
        const std::wstring name = data::text_table().plain(text).text();
        if (first) {
            names = name;
            first = false;
            continue;
        }
        // The join text is a format for the list so far and the next name, so three names pass
        // through it twice. A negative result from the formatter empties the list gathered up to
        // then.
        const std::wstring join = data::text_table().plain(kJoinText).text();
        std::array<wchar_t, 4096> buffer{};
        if (data::format_wide_4096(buffer.data(), join.c_str(), names.c_str(), name.c_str()) < 0)
            buffer[0] = L'\0';
        names = buffer.data();
    }
    if (names.empty()) return {};
    return string_cast_t<char, wchar_t>::work_t<>()(names.c_str(),
                                                    static_cast<std::int32_t>(names.size()));
}

}  // namespace vessik::battle::logic
