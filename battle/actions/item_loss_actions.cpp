// The actions that take items from the party (see the header).
#include "battle/actions/item_loss_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "battle/acts/act_action.h"
#include "battle/acts/act_random.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_order.h"
#include "battle/damage/hit_tests.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/floor_items.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_controllers.h"
#include "data/items/item_labels.h"
#include "data/items/item_list.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;

constexpr info::passive kKeepItemsPassive = 12;
constexpr std::uint32_t kPartyMember = 0x01;
constexpr std::uint8_t kObjectRecord = 0x02;  // unit record byte 70
constexpr std::uint8_t kReactsToLoss = 0x20;  // unit record byte 70
constexpr std::uint32_t kForcedCue = 13;
constexpr std::int32_t kSomeBrokeText = 246;
constexpr std::int32_t kUnitsBrokeText = 247;
constexpr std::int32_t kItemsDroppedText = 104;
constexpr std::int32_t kScatteredText = 221;
constexpr std::int32_t kTakenOffText = 228;
constexpr std::int32_t kBreakChanceConfig = 226;
constexpr std::int32_t kBreakWeightConfig = 227;  // 227 to 229: one, two, three pieces
constexpr std::int32_t kSearchStart = 1;          // the spiral after the target's own cell
constexpr std::int32_t kSlots = 3;
// Rings of the scatter candidates: the target's own cell after distance 3,
// every cell from distance 4 on last.
constexpr std::int32_t kOwnCellRing = 4;
constexpr std::int32_t kFarRing = 5;
// Presentation kinds of a drop entry.
constexpr std::int32_t kIntact = 0;
constexpr std::int32_t kSomeBroke = 1;
constexpr std::int32_t kWholeBroke = 2;

data::item_list_t party_items() {
    return data::item_list_t(data::sections().items);
}

bool is_party_member(const unit::unit_t& unit) {
    // Tests one flag bit of the unit; the actions below use it to leave all other units' targets
    // alone.
    return (unit.flags() & kPartyMember) != 0;
}

bool is_worn(const data::item_t& item) {
    // An owner of 0 means the piece is carried but not worn. The equipment test is needed because
    // the same field is the count of a stack.
    return item.is_equipment() && item.count_or_owner != 0;
}

info::unitinf_t record_of(const data::item_t& item) {
    // An item without a master record gives an empty record, which callers can test.
    return item.master != nullptr ? info::unitinf_t(item.master) : info::unitinf_t{};
}

placement_t placement_for(const system_t& system, const info::unitinf_t& record) {
    placement_t placement;
    placement.kind = record.kind();
    // A size below 1 is raised to 1, so that the search always looks for room for at least one
    // cell.
    placement.size = std::max(record.size(), 1);
    placement.info_id = record.id();
    placement.system = &system;
    return placement;
}

// One item that reached the floor.
struct drop_record_t {
    // 0 intact; -n: n pieces of the stack broke; n > 0: the whole item broke
    // with n pieces.
    std::int32_t broken = 0;
    // The floor object holds its own copy of the item, whose count falls as pieces break; the item
    // field below keeps the state for the log.
    std::shared_ptr<unit::litem_t> object;
    data::item_t item;  // as it left the party
    point_t cell;
    std::shared_ptr<std::int32_t> batch;
    driver::node_ptr node;
};

// The fragile pieces among the drops break as the breakage count says.
void break_fragile(system_t& system, std::vector<drop_record_t>& drops) {
    // Holds one pointer per piece, not per item, so a stack of 3 stands in the draw three times
    // and is three times as likely to be hit as a single piece.
    std::vector<drop_record_t*> pieces;
    for (drop_record_t& drop : drops) {
        const data::item_t& carried = drop.object->item;
        const std::int32_t kind = record_of(carried).kind();
        if (carried.id != kFragileItem || kind < 6 || kind > 10) continue;
        for (std::int32_t n = 0; n < carried.count(); ++n) pieces.push_back(&drop);
    }
    const std::int32_t k = breakage_count(static_cast<std::int32_t>(pieces.size()));
    if (k <= 0) return;
    Xorshift::xorshift_t<32>& stream = action_stream(kBreakageStream);
    // The shuffle runs on a copy while the kept stream takes a single step. The stream's later
    // numbers therefore do not depend on how many pieces were shuffled.
    Xorshift::xorshift_t<32> copy = stream;
    stream.next();
    shuffle_weighted(copy, pieces.begin(), pieces.end());
    for (std::int32_t i = 0; i < k && i < static_cast<std::int32_t>(pieces.size()); ++i) {
        drop_record_t& drop = *pieces[static_cast<std::size_t>(i)];
        // A positive count means the object has already left the floor, so it must not be removed
        // again.
        if (drop.broken > 0) continue;
        data::item_t& carried = drop.object->item;
        // For a stack of 3 with three hits, the count goes 3, 2, 1 while broken goes 0, -1, -2.
        // The third hit finds one piece left, takes the object off the floor and sets broken to 2
        // + 1 = 3.
        if (!carried.is_equipment() && carried.count_or_owner > 1) {
            --carried.count_or_owner;
            --drop.broken;
        } else {
            system.lowers.remove(drop.object->id());
            drop.broken = std::abs(drop.broken) + 1;
        }
    }
}

void present_drops(act::action_t& act, const unit::unit_t& target,
                   const std::vector<drop_record_t>& drops) {
    // An act keeps one scatter record. Later drops in the same act add entries to it and leave the
    // first origin in place.
    if (!act.scatter_rec) {
        const unit::area_t& a = target.area();
        act.scatter_rec = std::make_unique<act::scatter_record_t>();
        // The middle of the target's area in floor units: x from 4 to 5 gives 4.5.
        act.scatter_rec->origin = {static_cast<float>(a.x0 + a.x1) / 2.0f,
                                   static_cast<float>(a.y0 + a.y1) / 2.0f};
    }
    for (const drop_record_t& drop : drops) {
        act::scatter_entry_t entry;
        entry.object = drop.object->id();
        entry.watch = drop.node;
        entry.carried = drop.batch;
        entry.cell = drop.cell;
        entry.kind = kIntact;
        if (drop.broken != 0) {
            // The sign tells a reduced stack from one that is gone, and the size gives the number
            // of pieces for the text. So -2 is shown as some broken with the number 2, and 1 as
            // wholly broken with no number.
            entry.kind = drop.broken < 0 ? kSomeBroke : kWholeBroke;
            const std::int32_t units = std::abs(drop.broken);
            data::text_builder_t line =
                data::text_table().plain(units < 2 ? kSomeBrokeText : kUnitsBrokeText);
            // Uses the item's plain name by id, without a count, since the number of broken pieces
            // is set separately.
            line.set_text(data::kSlotItem, data::text_table().get(1, drop.item.id),
                          data::kColourItem);
            if (units >= 2) line.set_number(units);
            entry.log_line = line.to_text();
        }
        act.scatter_rec->entries.push_back(std::move(entry));
    }
}

basic_string_t<char> item_line(std::int32_t text, const data::item_t& item) {
    data::text_builder_t line = data::text_table().plain(text);
    line.set_slot(data::kSlotItem, data::item_label_with_count(item).c_str());
    return line.to_text();
}

struct ring_cell_t {
    point_t cell;
    std::int32_t ring = 0;
};

// Every inner cell of the floor by its ring around `centre`, nearer rings
// first; within a ring in the order the user's engine shuffled them, or in
// grid order for a user without a computer controller.
std::vector<ring_cell_t> scatter_cells(const system_t& system, point_t centre,
                                       const unit::unit_t* user) {
    std::vector<ring_cell_t> cells;
    // Without a floor layout the list is empty, and a caller then finds no cell for its item.
    const stratum::implement_t* layout = system.floor_holder().layout();
    if (layout == nullptr) return cells;
    for (std::int32_t y = 1; y < layout->height(); ++y) {
        for (std::int32_t x = 1; x < layout->width(); ++x) {
            // The larger of the two axis distances, so a ring is a square: an offset of (2, -3) is
            // at distance 3.
            const std::int32_t d = std::max(std::abs(x - centre.x), std::abs(y - centre.y));
            // Distances 1 to 3 keep their number, the centre gets 4 and everything from 4 on gets
            // 5. The target's own cell is therefore tried only after the 48 cells a full
            // three-ring square has around it.
            cells.push_back({{x, y}, d == 0 ? kOwnCellRing : std::min(d, kFarRing)});
        }
    }
    const auto by_ring = [](const ring_cell_t& a, const ring_cell_t& b) { return a.ring < b.ring; };
    const auto& ai = user != nullptr ? user->controllers().ai : nullptr;
    if (ai == nullptr) {
        // The sort must be stable here, because grid order within a ring is the order the cells
        // were added in.
        std::stable_sort(cells.begin(), cells.end(), by_ring);
        return cells;
    }
    // The shuffle works on a copy, so choosing cells does not advance the controller's own engine.
    engine64_t engine = ai->ai_engine;
    shuffle_forward(engine, cells.begin(), cells.end());
    std::sort(cells.begin(), cells.end(), by_ring);
    return cells;
}

}  // namespace

void erase_party_item(std::int32_t index, std::vector<std::int32_t>& indices) {
    std::vector<data::item_t>& items = data::sections().items.change().items;
    // An index outside the belongings changes nothing, including the caller's list.
    if (index < 0 || index >= static_cast<std::int32_t>(items.size())) return;
    items.erase(items.begin() + index);
    data::invalidate_items();
    // Later items move down by one, so saved indices above the erased one must follow: erasing 2
    // turns 5, 0, 3 into 4, 0, 2. An entry equal to the erased index is left as it is, so the
    // caller must be done with it.
    for (std::int32_t& other : indices)
        if (other > index) --other;
}

std::int32_t breakage_count(std::int32_t units) {
    // With nothing fragile the stream is not touched.
    if (units <= 0) return 0;
    Xorshift::xorshift_t<32>& stream = action_stream(kBreakageStream);
    // The first draw decides whether anything breaks at all; a missing chance setting counts as 0.
    if (!Xorshift::chance(stream, ::battle_config().get_real(kBreakChanceConfig, 0.0))) return 0;
    // A single piece needs no second draw, as the count can only be 1.
    if (units == 1) return 1;
    std::vector<weighted_value_t<std::int32_t>> counts;
    for (std::int32_t n = 1; n <= 3; ++n)
        counts.push_back({::battle_config().get_real(kBreakWeightConfig + n - 1, 0.0), n});
    const double total = sum_weights(counts.begin(), counts.end());
    // The three weights need a positive sum to draw from. If all are 0, or the pick yields
    // nothing, the count falls back to 1.
    const std::int32_t* drawn = total > 0.0 ? weighted_pick_total(stream, counts, total) : nullptr;
    // The drawn count cannot exceed the pieces present: a 3 drawn for 2 pieces gives 2.
    return std::min(units, drawn != nullptr ? *drawn : 1);
}

bool drop_items_t::apply(act::subject_t& subject, participant_t& target) {
    if (system == nullptr || act == nullptr || target.unit == nullptr) return false;
    unit::unit_t& victim = *target.unit;
    if (subject.hit_result < 2 || victim.current_hp() < 1.0 ||
        (victim.current_record().flags70() & kObjectRecord) != 0 || !is_party_member(victim))
        return false;
    // A target with this passive loses nothing. With p2 of 0 its hit result also falls to 1, below
    // the 2 this action asks for; otherwise the result stays.
    if (victim.has_passive(kKeepItemsPassive)) {
        if (effect.param(2) == 0) subject.hit_result = 1;
        return false;
    }

    // A shuffled list of indices rather than shuffled items, so the belongings that remain keep
    // their order.
    std::vector<std::int32_t> order(party_items().items().size());
    std::iota(order.begin(), order.end(), 0);
    shuffle_weighted(action_stream(kScatterStream), order.begin(), order.end());
    std::int32_t count = effect.param(0);
    if (count < effect.param(1)) count = act::random_int_between(count, effect.param(1));
    // A count of 0 or less, taken after the draw, sets no limit, and the loop then goes through
    // all the belongings.
    const bool limited = count > 0;

    std::vector<drop_record_t> drops;
    const point_t origin{victim.area().x0, victim.area().y0};
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::int32_t index = order[at];
        // Fetched again on every pass, because the erase at the end of the pass changes the list.
        const std::vector<data::item_t>& items = data::sections().items.get().items;
        if (index < 0 || index >= static_cast<std::int32_t>(items.size())) continue;
        // A copy, since the entry is erased before the loop ends while the drop record still needs
        // the item.
        const data::item_t item = items[static_cast<std::size_t>(index)];
        // Worn pieces and items without a master record stay in the bag and do not use up the
        // count.
        if (item.master == nullptr || is_worn(item)) continue;
        const info::unitinf_t record = record_of(item);
        const found_cell_t found = find_free_neighbour_cell(
            origin, victim.direction(), placement_for(*system, record), kSearchStart, nullptr);
        bool placed = false;
        if (found.found) {
            // Each dropped item gets a counter of its own, shared between the floor object and its
            // entry in the scatter record. drop_equip_t uses one counter for all its pieces
            // instead.
            auto batch = std::make_shared<std::int32_t>(0);
            added_item_t added =
                add_item(*system, record, {found.cell.x, found.cell.y}, kSkillItem, item, batch);
            if (added.object) {
                drops.push_back({0, added.object, item, found.cell, batch, added.node});
                placed = true;
            }
        }
        // An item with no place on the floor is lost all the same.
        erase_party_item(index, order);
        // Only items that reached the floor count. With a count of 2, if the first item finds no
        // cell and the next two do, three items leave the bag.
        if (placed && limited && --count == 0) break;
    }

    // The cue needs p2 of 0 or a forced use, and in both cases also the record's reaction flag and
    // bit 0 of the act's voice timing.
    if ((effect.param(2) == 0 || (use != nullptr && use->keep_a != nullptr)) &&
        (subject.info.flags70() & kReactsToLoss) != 0 && (act->voice_timing & 0x01u) != 0)
        subject.voices.push_back(kForcedCue);

    // Breaking must wait until all items lie on the floor, as it draws over all pieces together,
    // and must come before presenting, which reads the broken counts.
    break_fragile(*system, drops);
    present_drops(*act, victim, drops);
    victim.invalidate_caches();
    data::text_builder_t line = data::text_table().plain(kItemsDroppedText);
    unit::append_colored_name(line, victim);
    push_show_log_copy<4>(*act, line.to_text());
    return true;
}

bool drop_equip_t::global_before_compute(target_list_t& targets) {
    if (system == nullptr || act == nullptr) return true;
    // Only the first party member among the targets loses equipment; if there is none, nothing
    // happens and the action still succeeds.
    const auto holder = std::find_if(targets.begin(), targets.end(), [](const auto& t) {
        return t && t->unit != nullptr && is_party_member(*t->unit);
    });
    if (holder == targets.end()) return true;
    unit::unit_t& victim = *(*holder)->unit;
    const std::int32_t owner = victim.base_record().id();
    // With p1 and p2 both 0 the pieces land on the victim's own cell; any other values scatter
    // them over the rings.
    const bool own_cell = effect.param(1) == 0 && effect.param(2) == 0;
    const point_t centre{victim.area().x0, victim.area().y0};
    const unit::unit_t* thrower = user != nullptr ? user->unit : nullptr;

    auto batch = std::make_shared<std::int32_t>(0);
    std::vector<act::drop_entry_t> entries;
    std::vector<basic_string_t<char>> lines;
    std::vector<ring_cell_t> candidates;
    bool built = false;
    std::vector<std::int32_t> no_indices;
    // Runs from the last entry to the first, so erasing one leaves the indices still to come
    // unchanged. That is why the erase below gets an empty index list.
    for (auto index = static_cast<std::int32_t>(data::sections().items.get().items.size()) - 1;
         index >= 0; --index) {
        data::item_t item = data::sections().items.get().items[static_cast<std::size_t>(index)];
        const info::unitinf_t record = record_of(item);
        const std::int32_t kind = record ? record.kind() : 0;
        // The kind range is tested before the shift, which keeps the shift between 0 and 2. Bit 0
        // of p0 stands for kind 7, bit 1 for 8 and bit 2 for 9, so a p0 of 5 takes kinds 7 and 9.
        if (!item.is_equipment() || item.count_or_owner != owner || kind < 7 || kind > 9 ||
            (item.flags & data::kItemSealed) != 0 || (effect.param(0) & (1 << (kind - 7))) == 0)
            continue;
        // The single cell is put back after each piece that used it, so several pieces may be
        // tried on the same cell; can_place decides.
        if (own_cell && candidates.empty()) {
            candidates = {{centre, 1}};
        } else if (!own_cell && !built) {
            // Built once for all pieces. The flag, not emptiness, guards this, because a list that
            // has been used up must not be filled again with cells already taken.
            candidates = scatter_cells(*system, centre, thrower);
            built = true;
        }
        const auto at =
            std::find_if(candidates.begin(), candidates.end(), [&](const ring_cell_t& c) {
                return can_place(*system, c.cell, record.id(), std::max(record.size(), 1),
                                 record.kind(), /*keep_exits=*/false, 0);
            });
        // A piece with no cell stays worn, unlike in drop_items_t, where an item without a place
        // is lost.
        if (at == candidates.end()) continue;
        const point_t cell = at->cell;
        // In the scattered case this keeps two pieces from getting the same cell.
        candidates.erase(at);
        // The owner is cleared in the local copy as well as in the belongings, so the piece placed
        // on the floor belongs to nobody.
        item.count_or_owner = 0;
        data::sections().items.change().items[static_cast<std::size_t>(index)].count_or_owner = 0;
        data::invalidate_items();
        added_item_t added = add_item(*system, record, {cell.x, cell.y}, kSkillItem, item, batch);
        if (added.object) entries.push_back({added.object->id(), added.node});
        lines.push_back(item_line(own_cell ? kTakenOffText : kScatteredText, item));
        erase_party_item(index, no_indices);
    }
    if (lines.empty()) return true;
    auto order = std::make_unique<act::drop_items_t>();
    order->entries = std::move(entries);
    // The order takes a share of the counter here, because the discard at the end moves this one
    // away.
    order->object = batch;
    act->suborders.push_back(std::move(order));
    victim.invalidate_caches();
    for (auto& line : lines) push_show_log<4>(*act, std::move(line));
    // Comes after the order and the log lines, so the act lets go of the counter only once those
    // are queued.
    push_discard_object<4>(*act, std::move(batch));
    return true;
}

bool unequip_t::apply(act::subject_t& subject, participant_t& target) {
    // Needs both a hit result of at least 2 for the subject and a hit recorded on the target
    // itself.
    if (act == nullptr || target.unit == nullptr || subject.hit_result < 2 || !is_hit(target) ||
        !is_party_member(*target.unit))
        return false;
    data::item_list_t items = party_items();
    const std::int32_t owner = target.unit->base_record().id();
    std::vector<basic_string_t<char>> lines;
    for (std::int32_t slot = 0; slot < kSlots; ++slot) {
        // Each bit of p0 names a slot: 5 takes off slots 0 and 2 and leaves 1.
        if ((effect.param(0) & (1 << slot)) == 0) continue;
        const auto found = items.find_equipped(owner, slot);
        // An empty slot, or a piece the item list refuses to take off, is passed over without
        // stopping the other slots.
        if (found == items.end() || items.can_unequip(&*found) != 0) continue;
        // The line is made before the piece comes off, so its label shows the piece as worn.
        lines.push_back(item_line(kTakenOffText, *found));
        items.unequip(&*found);
    }
    // Reports failure when no slot gave up a piece, and then leaves the unit's caches and the log
    // untouched.
    if (lines.empty()) return false;
    // Worn equipment has changed, so values the unit cached from it must be worked out again. The
    // pieces themselves stay in the bag.
    target.unit->invalidate_caches();
    for (auto& line : lines) push_show_log<4>(*act, std::move(line));
    return true;
}

}  // namespace vessik::battle::logic
