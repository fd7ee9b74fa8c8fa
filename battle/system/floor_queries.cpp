// Floor terrain and names.
#include "battle/system/floor_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "dungeon/floor_stage.h"
#include "dungeon/room_tables.h"

namespace vessik::battle {
namespace {

constexpr std::int32_t kNameFormatText = 123;
// Base of a run of texts indexed by the floor type: type 2 uses text 121.
constexpr std::int32_t kTypedNameText = 119;
constexpr std::uint16_t kUseNameFormat = 0x0100;
constexpr std::uint16_t kNeverNameFormat = 0x4000;

const char* pooled(const std::string& text) {
    // The names are built in local strings that end with the caller, so the pointer handed out
    // must come from the pool.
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
    // Any of bits 20 to 23 in the name id sends the query to the stage's terrain record. Name id
    // 0x00300012 does so, while 0x00000012 is returned itself, as 18.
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
    // The second flag overrides the first: 0x0100 uses the format, 0x4100 gives the plain name. An
    // empty format text also falls back to the plain name.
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
    // Bits 16 to 23 of the word choose the format and the low 16 bits are the number: word
    // 0x00020007 takes text 121 with number 7.
    const std::string format =
        text_of(0, kTypedNameText + static_cast<std::int32_t>((word >> 16) & 0xFF));
    if (!format.empty())
        return pooled(format_text(format, name, static_cast<std::int32_t>(word & 0xFFFF)));
    return pooled(name);
}

std::string format_text(std::string_view format, std::string_view text, std::int32_t number) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A "%" at the very end has no conversion after it and is copied.
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const char conversion = format[i + 1];
        if (conversion == 's') {
            // Inserted text is not scanned again, so a "%d" within a name stays as it is.
            out += text;
        } else if (conversion == 'd') {
            out += std::to_string(number);
        } else if (conversion == 'u') {
            // The number is reread as unsigned here: -1 comes out as 4294967295.
            out += std::to_string(static_cast<std::uint32_t>(number));
        } else if (conversion == '%') {
            out += '%';
        } else {
            // Only the "%" is copied and the next character goes through the loop again, so "%5d"
            // comes out unchanged.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

std::int32_t _Btl_GetOppositeDir(std::int32_t x, std::int32_t z, std::int32_t unit_id) {
    system_t* system = current_system();
    if (system == nullptr) return 4;
    const auto player = active_player(*system);
    if (!player) return 4;
    const auto coordinate = [](std::int32_t c) {
        // A missing coordinate becomes NaN, which passes through all the arithmetic below and ends
        // as no direction. Others are shifted by 2, widened first so that the addition cannot
        // overflow.
        return c == stratum::grid_none ? std::numeric_limits<float>::quiet_NaN()
                                       : static_cast<float>(static_cast<std::int64_t>(c) + 2);
    };
    float px = coordinate(x), py = coordinate(z);
    if (const info::unitinf_t record = info::find_unitinf(unit_id)) {
        // Moves the point from the unit's first cell to the middle of its footprint: size 3 adds
        // 1.0, size 1 or less adds nothing. An id without record is treated as a single cell.
        const float half = static_cast<float>(std::max(0, record.size() - 1)) * 0.5f;
        px += half;
        py += half;
    }
    const unit::area_t& a = player->area();
    const stratum::float_point_t c = stratum::grid_rect_center({a.x0, a.y0, a.x1, a.y1});
    // atan2 of two zeros would give 0, a real direction, so the equal-centre case is made NaN
    // explicitly. The quarter turn puts angle 0 on negative y: from cell (3, 3) at size 1, the
    // point is (5, 5), and a player centred on (10, 5) gives 0 plus 1.5708.
    const float dx = c.x - px, dy = c.y - py;
    const float angle = dx == 0.0f && dy == 0.0f ? std::numeric_limits<float>::quiet_NaN()
                                                 : std::atan2(dy, dx) + 1.5707963705062866f;
    return stratum::dir_from_angle(angle);
}

}  // namespace vessik::battle
