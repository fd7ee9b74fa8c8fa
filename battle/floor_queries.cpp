// Floor terrain and names.
#include "battle/floor_queries.h"

#include "data/data_store.h"
#include "data/master_tables.h"
#include "data/script_vars.h"
#include "data/text_table.h"
#include "dungeon/floor_stage.h"
#include "dungeon/room_tables.h"

namespace vessik::battle {
namespace {

// Answers a floor's terrain and display name from its id. Each query looks up the floor record
// first and gives 0 or an empty text when there is none. The two name queries take the name from
// text group 1, a format from group 0, join them in format_text and return the result through
// `pooled`; an empty format leaves the bare name.
constexpr std::int32_t kNameFormatText = 123;
constexpr std::int32_t kTypedNameText = 119;
constexpr std::uint16_t kUseNameFormat = 0x0100;
constexpr std::uint16_t kNeverNameFormat = 0x4000;

// The names are built in local strings that end with the call, so the pointer handed out must come
// from svalue_text and not from those strings.
const char* pooled(const std::string& text) {
    return data::svalue_text(
        basic_string_t<char>(text.c_str(), static_cast<std::int32_t>(text.size())));
}

std::string text_of(std::int32_t group, std::int32_t id) {
    const auto& text = data::text_table().get(group, id);
    return std::string(text.c_str());
}

}  // namespace

stratum::fieldinf_t terrain_of(const info::floorinf_t& record) {
    return stratum::find_fieldinf(
        stratum::stage_key_text(stratum::split_stage_name(record.stage_name())));
}

std::int32_t _BTL_GetTerrain(std::int32_t floor_id) {
    const info::floorinf_t record = info::floorinf_by_id(floor_id);
    if (!record) return 0;
    // Bits 20 to 23 of the name id choose the source. 0x00300005 has some of them set, so the
    // terrain comes from the stage's field record; 0x00000005 has none and is itself the answer,
    // 5.
    if ((record.name_id() & 0x00F00000) != 0)
        return static_cast<std::int32_t>(terrain_of(record).terrain);
    return record.name_id();
}

const char* _BTL_GetFloorName(std::int32_t floor_id) {
    const info::floorinf_t record = info::floorinf_by_id(floor_id);
    if (!record) return "";
    const std::string name = text_of(1, record.name_id());
    if (name.empty()) return "";
    const std::uint16_t flags = record.name_flags();
    // The second flag overrules the first: 0x0100 formats the name, 0x4100 leaves it bare.
    if ((flags & kUseNameFormat) != 0 && (flags & kNeverNameFormat) == 0) {
        const std::string format = text_of(0, kNameFormatText);
        if (!format.empty()) return pooled(format_text(format, name, 0));
    }
    return pooled(name);
}

const char* _BTL_GetFloorNameEx(std::int32_t floor_id) {
    const info::floorinf_t record = info::floorinf_by_id(floor_id);
    if (!record) return "";
    const std::string name = text_of(1, record.name_id());
    if (name.empty()) return "";
    // The current floor's type and number, whichever floor was asked about.
    const auto word = static_cast<std::uint32_t>(data::ivalue_at(6));
    // The word holds the type in bits 16 to 23 and the number in the low 16 bits. 0x00020005 picks
    // text 119 + 2 = 121 and fills in the number 5.
    const std::string format =
        text_of(0, kTypedNameText + static_cast<std::int32_t>((word >> 16) & 0xFF));
    if (!format.empty())
        return pooled(format_text(format, name, static_cast<std::int32_t>(word & 0xFFFF)));
    return pooled(name);
}

// One pass over the format; inserted text is not scanned again. "%s B%d" with "Cave" and 5 gives
// "Cave B5".
std::string format_text(std::string_view format, std::string_view text, std::int32_t number) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A "%" at the very end is copied as it stands, which also keeps the read of the next
        // character inside the format.
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const char conversion = format[i + 1];
        if (conversion == 's') {
            out += text;
        } else if (conversion == 'd') {
            out += std::to_string(number);
        } else if (conversion == 'u') {
            // The same number read as unsigned: -1 comes out as 4294967295.
            out += std::to_string(static_cast<std::uint32_t>(number));
        } else if (conversion == '%') {
            out += '%';
        } else {
            // Just the "%" is copied, and the continue skips the extra step below, so the next
            // pass handles the following character: "%x" stays "%x".
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

}  // namespace vessik::battle
