// The shared bodies of the item and status interface and the seam of the
// open one.
#include "data/data_io.h"

#include <algorithm>

#include "data/items/item_list.h"
#include "data/items/item_queries.h"
#include "data/items/item_rules.h"
#include "data/records/unit_record.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::data {
namespace {

item_list_t belongings() {
    return item_list_t(sections().items);
}

// The entry at index, or null outside the list.
item_t* entry_at(item_list_t* list, std::int32_t index) {
    if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->items().size())
        return nullptr;
    return &list->items()[static_cast<std::size_t>(index)];
}

// Marks the saved bytes of the section behind a list stale and drops the
// cached item views, as the list's own changes do.
void mark_changed(item_list_t* list) {
    for (cached_section_t<item_list_value_t>* section : {&sections().items, &sections().strage})
        if (&section->get().items == &list->items()) section->mark_changed();
    invalidate_items();
}

}  // namespace

std::int32_t modifier_limit() {
    return battle_config().get_int(10, 99);
}

std::int32_t io_t::player_id() {
    return ivalue_at(0);
}

bool io_t::can_add_item(const item_t& item) {
    if (item.is_equipment() && item.count_or_owner != 0) return false;
    return belongings().can_add(item) == kItemAllowed;
}

std::int32_t io_t::add_item(const item_t& item) {
    item_list_t list = belongings();
    // The end is read after the add: read before it, it can equal the
    // place of the entry the add appended.
    const auto added = list.add(item);
    return added == list.end() ? camp::result::kNothing : camp::result::kClose;
}

bool io_t::can_take_out(list_t* list, std::int32_t index) {
    const item_t* item = entry_at(list, index);
    return item == nullptr || !is_sealed_and_worn(*item);
}

camp::removed_t io_t::remove_items(list_t* list, std::int32_t index, std::int32_t count) {
    if (count == 0 || entry_at(list, index) == nullptr) return {camp::result::kClose, 0};
    std::int32_t steps = 0;
    while (steps < count) {
        item_t* item = entry_at(list, index);
        if (item->is_equipment() || item->count() <= 1) {
            // The entry itself goes (an owned piece that is not sealed loses
            // its owner first); it counts as one item.
            list->erase(item, /*whole=*/true);
            return {camp::result::kClose, steps + 1};
        }
        list->erase(item, /*whole=*/false);
        ++steps;
    }
    return {camp::result::kClose, steps};
}

bool io_t::can_adjust_modifier(list_t* list, std::int32_t index, std::int32_t sign) {
    const item_t* item = entry_at(list, index);
    if (item == nullptr) return false;
    const std::int32_t kind = master_kind(*item);
    if (kind < 7 || kind > 9) return false;
    const std::int32_t limit = modifier_limit();
    const std::int32_t v = item->is_equipment() ? item->modifier() : 0;
    return sign >= 0 ? v < limit : v > -limit;
}

camp::adjusted_t io_t::adjust_modifier(list_t* list, std::int32_t index, std::int32_t delta) {
    if (delta == 0) return {camp::result::kNothing, 0};
    item_t* item = entry_at(list, index);
    if (item == nullptr) return {camp::result::kClose, 0};
    const std::int32_t limit = modifier_limit();
    const std::int64_t old = item->modifier();
    if ((delta > 0 && old >= limit) || (delta < 0 && old <= -limit))
        return {camp::result::kClose, 0};
    // Raised to at most L and lowered to at least -L, as the check and the
    // previews allow.
    const std::int64_t wanted = std::clamp<std::int64_t>(old + delta, -limit, limit);
    item->extra = static_cast<std::uint32_t>(static_cast<std::int32_t>(wanted));
    mark_changed(list);
    return {camp::result::kClose, static_cast<std::int32_t>(wanted - old)};
}

bool io_t::can_move(list_t* destination, list_t* source, std::int32_t index) {
    if (destination == nullptr || source == nullptr || &destination->items() == &source->items())
        return false;
    const item_t* item = entry_at(source, index);
    return item != nullptr && destination->can_move(*source, item) == kItemAllowed;
}

bool io_t::move_item(list_t* destination, list_t* source, std::int32_t index, bool whole_stack) {
    if (!can_move(destination, source, index)) return false;
    bool moved = false;
    do {
        item_t* item = entry_at(source, index);
        if (item == nullptr || destination->can_move(*source, item) != kItemAllowed) break;
        const std::size_t before = source->items().size();
        moved = destination->move(*source, item, /*whole=*/false).first || moved;
        // Once the entry left the source, the index names another entry.
        if (source->items().size() != before) break;
    } while (whole_stack);
    return moved;
}

bool io_t::can_equip(std::int32_t index, bool allow_locked) {
    item_list_t list = belongings();
    const item_t* item = entry_at(&list, index);
    if (item == nullptr) return false;
    const std::int32_t code = list.can_equip(*item, player_id());
    return code == kItemAllowed || (allow_locked && code == kItemLocked);
}

bool io_t::can_unequip(std::int32_t index, bool allow_locked) {
    item_list_t list = belongings();
    const item_t* item = entry_at(&list, index);
    if (item == nullptr) return false;
    const std::int32_t code = list.can_unequip(item);
    return code == kItemAllowed || (allow_locked && code == kItemLocked);
}

std::int32_t io_t::equip(std::int32_t index, const state_t&) {
    item_list_t list = belongings();
    if (item_t* item = entry_at(&list, index))
        list.equip(item, player_id(), /*apply_seal=*/in_battle(), /*guard=*/nullptr);
    return camp::result::kClose;
}

std::int32_t io_t::unequip(std::int32_t index) {
    item_list_t list = belongings();
    if (item_t* item = entry_at(&list, index); item != nullptr && item->is_equipment())
        list.unequip(item);
    return camp::result::kClose;
}

namespace {

class no_open_io_t final : public open_io_i {
public:
    io_t* open_io() override { return nullptr; }
};
no_open_io_t g_no_io;
core::seam_t<open_io_i> g_io{"data io", &g_no_io};

}  // namespace

void set_data_io(open_io_i* source) {
    g_io.set(source);
}

io_t* data_io() {
    return g_io.get()->open_io();
}

const core::seam_base_t& data_io_seam() {
    return g_io;
}

}  // namespace vessik::data
