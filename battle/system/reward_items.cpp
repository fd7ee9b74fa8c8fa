// Reward items: filling the bins, the take-out order, laying and showing
// each item, the rare items and the answer for the rewarded enemy.
#include "battle/system/reward_items.h"

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "battle/system/defeat_checks.h"
#include "battle/system/initial_items.h"
#include "battle/system/reference_floors.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/floor_items.h"
#include "data/items/item_labels.h"
#include "data/records/master_tables.h"
#include "data/rules/game_mode.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "dungeon/script_cell.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

// Rolls a set of reward items, lays them around a cell and reports what the rewarded enemy yields.
// fill_bins sorts rolled drop records into bins, the take-out list of the reward rank names the
// bin for each item, and reward_t finds a cell, adds the item to the floor, settles it and queues
// its drop and label. Random state is put back at the end, but the laid items and the
// identification records written while settling them remain.
constexpr std::uint32_t kRewardRankVar = 13;
constexpr std::size_t kBins = 8;
constexpr int kMaxPasses = 100;
// The lead units whose equipment type a kind-7 item must carry for bins 0
// to 2.
constexpr std::array<std::int32_t, 3> kLeadUnits = {10, 20, 30};
// The consumable types of bins 5 to 7.
constexpr std::array<std::uint32_t, 3> kConsumableTypes = {0x21000060u, 0x21000061u, 0x21000062u};

// Bin limits by reward rank 1 to 3.
constexpr std::array<std::array<std::size_t, kBins>, 3> kLimits = {{
    {3, 0, 0, 2, 1, 1, 1, 1},
    {3, 3, 0, 2, 1, 0, 0, 0},
    {2, 2, 2, 2, 1, 0, 0, 0},
}};
// The bins items are taken from, one entry per item, by reward rank.
constexpr std::array<std::array<std::size_t, 9>, 3> kTakeOut = {{
    {4, 5, 6, 0, 0, 0, 7, 3, 3},
    {4, 1, 1, 0, 0, 0, 1, 3, 3},
    {4, 1, 1, 0, 0, 2, 2, 3, 3},
}};

// The label options of an item lying on the floor.
constexpr data::item_label_options_t kFloorLabel{0, 5, 10, 3, 8, true, true, false};

// The bins are multisets, so items that compare equal are all kept, and begin() is the lowest item
// in this order.
struct item_order_t {
    bool operator()(const data::item_t& a, const data::item_t& b) const {
        return data::item_t::less(a, b);
    }
};
using bin_t = std::multiset<data::item_t, item_order_t>;

// The clamp also guards the tables, which are indexed by rank - 1: a variable of 0 counts as 1,
// and 7 counts as 3.
std::int32_t reward_rank() {
    return std::clamp(data::ivalue_at(kRewardRankVar), 1, 3);
}

// The bin of an item record, or -1.
int bin_of(const info::unitinf_t& record, std::int32_t rank) {
    switch (record.kind()) {
        case 7:
            // Only the first `rank` lead units are compared, and the first match wins. At rank 1 a
            // piece that suits only the second lead unit therefore gets no bin.
            for (std::int32_t i = 0; i < rank; ++i) {
                const info::unitinf_t lead = info::find_unitinf(kLeadUnits[std::size_t(i)]);
                if (lead && static_cast<std::uint32_t>(lead.subtype()) == record.equip_type())
                    return i;
            }
            return -1;
        case 8:
            return 3;
        case 9:
            return 4;
        case 10:
            for (std::size_t k = 0; k < kConsumableTypes.size(); ++k)
                if (record.model_id() == kConsumableTypes[k]) return static_cast<int>(5 + k);
            return -1;
        default:
            return -1;
    }
}

// Position and direction stay fixed for the whole reward, so each search starts from the same cell
// and has to find one that earlier items left free.
struct reward_t {
    system_t& system;
    stratum::point_t position;
    std::int32_t direction;

    // Records the item as known, then settles it for the current floor: an
    // equipment piece rolls its appends, mark, seal and identification
    // there; any other item takes the record's quantity and its
    // identification. The four acquisition engines are drawn from.
    void settle(data::item_t& item, std::int32_t quantity) {
        data::identify_map_t& map = data::dungeon_instance().change().identify.get();
        map.identify(item.id);
        data::equipment_engines_t engines = acquisition_engines(system);
        const info::floorinf_t& floor = system.floor_desc.record;
        if (item.is_equipment() && floor) {
            data::drop_context_t drop;
            drop.floor_level = floor.level();
            drop.floor_serial = floor.serial();
            drop.difficulty = system.difficulty.id();
            drop.identify_map = &map;
            item.roll_equipment(drop, engines, -1, 2);
        } else {
            // Equipment reaches this branch only when there is no floor record; its count_or_owner
            // is then left alone and just the identification is decided.
            if (!item.is_equipment()) item.count_or_owner = quantity;
            item.decide_identified(-1, 2, {&map, &engines.identify, &engines.identify_streak});
        }
        // The rolls were made on a local set of engines. Without storing it back, the next item
        // would start from the same state and repeat them.
        store_acquisition_engines(system, engines);
    }

    // Lays the item at `cell` and shows it dropping, its label following
    // behind everything pending. False when it could not be laid.
    bool lay_at(stratum::point_t cell, const data::item_t& item) {
        const info::unitinf_t record(item.master);
        const added_item_t added =
            add_item(system, record, {cell.x, cell.y}, kRewardItem, item, nullptr);
        if (!added.object) return false;
        // A reference to the item held by the floor object, so settling changes what lies on the
        // floor and not the caller's copy. The label text is built after settling and so shows the
        // settled state.
        data::item_t& laid = added.object->item;
        settle(laid, added.object->current_record().quantity());
        drop_item_actor(system, added.node, *added.object, nullptr, 0.0);
        const driver::node_ptr behind = system.ui()
                                            .container(role_t::follow_up)
                                            .push_after_all(std::make_shared<driver::dummy_t>());
        Interface::command_t footer =
            Interface::actor_command(command_kind_t::footer, added.object->id());
        footer.text = data::item_label_text(laid, kFloorLabel);
        system.ui().push(role_t::follow_up, std::move(footer), behind);
        return true;
    }

    placement_t placement(const data::item_t& item) const {
        const info::unitinf_t record(item.master);
        return {false, record.kind(), record.size(), record.id(), &system};
    }

    // False both when no cell is free and when the item could not be added, which lets the caller
    // try another item.
    bool lay(const data::item_t& item) {
        const found_cell_t found = find_free_cell_spiral(position, direction, placement(item));
        return found.found && lay_at(found.cell, item);
    }

    void lay_rare(const info::unitinf_t& record) {
        // Identified; a stack of one unless it is equipment.
        const data::item_t item = data::item_t::make(record.bytes(), 2);
        const found_cell_t found =
            find_free_neighbour_cell(position, direction, placement(item), 0, nullptr);
        // A rare item that finds no free neighbouring cell is given up without a second attempt.
        if (found.found) lay_at(found.cell, item);
    }
};

std::array<bin_t, kBins> fill_bins(system_t& system, std::int32_t rank, std::int32_t level,
                                   bool exclude) {
    const auto& limits = kLimits[std::size_t(rank - 1)];
    const std::vector<info::droppedinf_t> records =
        info::admitted_drop_records(system.difficulty.id());
    std::array<bin_t, kBins> bins;
    std::array<bool, kBins> wants;
    // Every bin is open in the first pass, even one with limit 0. At rank 2 consumables can thus
    // gather in bins 5 to 7, but the take-out list of that rank does not name them.
    wants.fill(true);
    // Passes repeat until each bin has reached its limit. The cap ends the loop when some bin has
    // no record that can fill it.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        for (const info::droppedinf_t& drop : records) {
            const std::uint32_t item_class = drop.id() >> 24;
            if (item_class != 2 && item_class != 3 && item_class != 4 && item_class != 6) continue;
            // Rolled before the record's own checks, so `exclude` does not change how many rolls a
            // pass makes. Moving it below them would shift the draws that follow.
            if (!Xorshift::chance(system.ritem, info::interpolate_percent(drop, level))) continue;
            const info::unitinf_t record = info::find_unitinf(static_cast<std::int32_t>(drop.id()));
            if (!record) continue;
            if (exclude && (record.flags68() & 0x02) != 0) continue;
            if ((record.flags71() & 0x80) != 0) continue;
            const int bin = bin_of(record, rank);
            // A bin is not closed within a pass: it may end above its limit.
            if (bin >= 0 && wants[std::size_t(bin)])
                bins[std::size_t(bin)].insert(data::item_t::make(record.bytes(), 0));
        }
        bool any = false;
        for (std::size_t k = 0; k < kBins; ++k) {
            wants[k] = bins[k].size() < limits[k];
            any = any || wants[k];
        }
        if (!any) break;
    }
    return bins;
}

void add_rare_items(system_t& system, reward_t& reward) {
    const double p = system.difficulty.rare_chance(serial_selector(system));
    // Written as a negation so that a NaN chance also returns here.
    if (!(p > 0.0)) return;
    std::int32_t sure = 0;
    double remainder = p;
    if (p > 0.9999) {
        // The whole part is laid for certain and the rest is rolled: 1.4 gives one sure item and a
        // chance of 0.4. The small addition absorbs rounding, so 0.99995 counts as one sure item
        // with nothing left over.
        sure = static_cast<std::int32_t>(std::floor(p + 0.00015));
        remainder = p > sure ? p - sure : 0.0;
    }
    const auto lay_one = [&] {
        const std::int32_t index = Xorshift::pick(system.ritem, 0, 7);
        if (const info::unitinf_t record = info::find_unitinf(kFirstRareItems[std::size_t(index)]))
            reward.lay_rare(record);
    };
    for (std::int32_t k = 0; k < sure; ++k) lay_one();
    if (remainder > 0.0) {
        if (Xorshift::chance(system.ritem, remainder)) lay_one();
    } else {
        system.ritem.next();
    }
}

// What the rewarded enemy yields: its kotodama's variant, else its youkon
// amount negated.
double yield_of(system_t& system, std::int32_t id) {
    if (id == 0) return 0.0;
    // The kotodama takes precedence, and its variant sits in bits 20 to 23: a word of 0x00300000
    // gives 3. A youkon amount of 12 gives -12, so the sign tells the caller which of the two it
    // was.
    if (const std::int32_t word = kotodama_check(system, id, true); word != 0)
        return (word >> 20) & 15;
    const std::int32_t kind = youkon_check(system, true, false);
    if (kind == 0) return 0.0;
    const std::int32_t amount = youkon_amount(system, kind);
    return amount > 0 ? -amount : 0.0;
}

}  // namespace

double _BTL_AddRewardItem(std::int32_t x, std::int32_t y, std::int32_t direction, float rare,
                          std::int32_t id, bool exclude) {
    system_t* system = current_system();
    if (system == nullptr) return 0.0;
    const engine64_t saved_ritem = system->ritem;
    const std::array<engine64_t, 4> saved_racqs = system->racqs;

    stratum::point_t position{stratum::grid_from_script(x), stratum::grid_from_script(y)};
    if (position.x == stratum::grid_none || position.y == stratum::grid_none) {
        // The centre of the first room, its origin included.
        const auto* layout = system->floor_holder().layout();
        const stratum::rect_t room = layout != nullptr ? layout->room_rect(0) : stratum::rect_t{};
        // The extra -1 makes this differ from the centre used by set_player: a room from 4 to 10
        // gives 6 here and 7 there.
        if (position.x == stratum::grid_none) position.x = room.x0 + (room.x1 - room.x0 - 1) / 2;
        if (position.y == stratum::grid_none) position.y = room.y0 + (room.y1 - room.y0 - 1) / 2;
    }
    reward_t reward{*system, position, direction >= 0 && direction <= 7 ? direction : 4};

    const std::int32_t rank = reward_rank();
    const info::floorinf_t reference = item_floor(*system);
    // The drop chances follow the level of the reference floor; the current floor's level serves
    // only when there is no such record.
    const std::int32_t level = reference ? reference.level() : system->floor_desc.level;
    std::array<bin_t, kBins> bins = fill_bins(*system, rank, level, exclude);
    for (const std::size_t bin : kTakeOut[std::size_t(rank - 1)]) {
        // Each entry lays at most one item. An item that cannot be laid is discarded and the next
        // in the bin is tried; an empty bin is passed over, and whatever is left in the bins at
        // the end is dropped.
        while (!bins[bin].empty()) {
            // Copied first, because erasing the element destroys it.
            const data::item_t item = *bins[bin].begin();
            bins[bin].erase(bins[bin].begin());
            if (reward.lay(item)) break;
        }
    }
    if (rare >= std::numeric_limits<float>::epsilon() && system->floor_desc.record)
        add_rare_items(*system, reward);

    const double result = yield_of(*system, id);
    // Restored only after yield_of has run, so that any draws it makes from these engines are
    // undone as well.
    system->ritem = saved_ritem;
    system->racqs = saved_racqs;
    return result;
}

}  // namespace vessik::battle
