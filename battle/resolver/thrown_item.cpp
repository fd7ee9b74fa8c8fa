#include "battle/resolver/thrown_item.h"

#include <cmath>
#include <memory>

#include "battle/acts/act_action.h"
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

float cells_between(stratum::point_t a, stratum::point_t b) {
    return static_cast<float>(std::hypot(b.x - a.x, b.y - a.y));
}

}  // namespace

found_cell_t thrown_item_landing(const system_t& system, stratum::point_t start,
                                 std::int32_t facing) {
    placement_t placement;
    placement.kind = kItemPlacement;
    placement.system = &system;
    return find_free_cell_spiral(start, facing, placement);
}

std::shared_ptr<unit::litem_t> land_thrown_item(system_t& system, act::action_t& act,
                                                const data::item_t& item, stratum::point_t from,
                                                stratum::point_t start, std::int32_t facing) {
    auto thrown = std::make_unique<act::throw_record_t>();
    thrown->from = from;
    const found_cell_t landing = thrown_item_landing(system, start, facing);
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
        thrown->to = start;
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
