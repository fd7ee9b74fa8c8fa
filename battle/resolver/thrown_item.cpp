#include "battle/resolver/thrown_item.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/acts/act_helpers.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/floor_items.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {

namespace {

// The placement kind of a floor item.
constexpr std::int32_t kItemPlacement = 6;
// The throw's landing codes: stays on the floor, or vanishes.
constexpr std::int32_t kLandStays = 0;
constexpr std::int32_t kLandVanishes = 1;

// The arc heights of a low lob and of a high throw (as the menus' preview
// draws them: 0.75 and 1.5 of five).
constexpr float kLobHeight = 3.75f;
constexpr float kArcHeight = 7.5f;

float cells_between(stratum::point_t a, stratum::point_t b) {
    return static_cast<float>(std::hypot(b.x - a.x, b.y - a.y));
}

bool passable(const system_t& system, stratum::point_t cell) {
    return rect_passable(system.floor_holder().layout(), {cell.x, cell.y, cell.x + 1, cell.y + 1});
}

}  // namespace

std::int32_t throw_reach(const info::skillinf_t& action) {
    // An unset parameter reads as 0x80000000, below 0 like any other
    // length that says nothing.
    return action ? std::max(action.param(0), 0) : 0;
}

item_flight_t thrown_item_flight(const system_t& system, stratum::point_t from,
                                 stratum::point_t focus, std::int32_t facing, std::int32_t reach,
                                 const info::skillinf_t& skill) {
    item_flight_t flight;
    flight.end = from;
    if (skill) {
        const float shape = skill.weight(0);
        if (!std::isnan(shape)) flight.arc = std::fabs(shape) < 1.0f ? kLobHeight : kArcHeight;
        const float pace = skill.weight(1);
        flight.speed = std::isnan(pace) || pace < 0.0f ? 0.0f : pace;
    }
    const std::int32_t dx = focus.x - from.x;
    const std::int32_t dy = focus.y - from.y;
    const std::int32_t towards = dx == 0 && dy == 0 ? facing : act::dir8_from_offset(dx, dy);
    if (towards < 0 || towards > 7) return flight;
    const std::int32_t steps = reach > 0 ? reach : std::max(std::abs(dx), std::abs(dy));
    const stratum::point_t step = stratum::dir_offset(towards);
    for (std::int32_t k = 0; k < steps; ++k) {
        const stratum::point_t next{flight.end.x + step.x, flight.end.y + step.y};
        if (!passable(system, next)) break;
        flight.end = next;
    }
    return flight;
}

found_cell_t thrown_item_landing(const system_t& system, stratum::point_t start,
                                 std::int32_t facing) {
    placement_t placement;
    placement.kind = kItemPlacement;
    placement.system = &system;
    return find_free_cell_spiral(start, facing, placement);
}

std::shared_ptr<unit::litem_t> land_thrown_item(system_t& system, act::action_t& act,
                                                const data::item_t& item, stratum::point_t from,
                                                const item_flight_t& flight, std::int32_t facing) {
    auto thrown = std::make_unique<act::throw_record_t>();
    thrown->from = from;
    thrown->arc = flight.arc;
    thrown->speed = flight.speed;
    // The arc ends on the floor: the item does not drop again after it.
    thrown->bounce = 1.0;
    const found_cell_t landing = thrown_item_landing(system, flight.end, facing);
    std::shared_ptr<unit::litem_t> laid;
    // An item without a unit record cannot be shown on the floor: it is
    // lost like one without a landing cell.
    const info::unitinf_t record = info::find_unitinf(item.id);
    if (landing.found && record) {
        const added_item_t added =
            add_item(system, record, {landing.cell.x, landing.cell.y}, kSkillItem, item, nullptr);
        laid = added.object;
    }
    if (laid) {
        thrown->object = laid->id();
        thrown->to = landing.cell;
        thrown->rest_cell = landing.cell;
        thrown->landing = kLandStays;
    } else {
        thrown->to = flight.end;
        thrown->landing = kLandVanishes;
        data::text_builder_t line = data::text_table().plain(kItemLostText);
        line.set_name(item.id);
        thrown->log_line = line.to_text();
    }
    thrown->distance = cells_between(thrown->from, thrown->to);
    act.throw_rec = std::move(thrown);
    return laid;
}

}  // namespace vessik::battle::logic
