// The item operations of the scripts over the three item lists.
#include "data/items/item_ops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "data/items/item_labels.h"
#include "data/items/item_list.h"
#include "data/items/item_selection.h"
#include "data/records/master_tables.h"
#include "data/records/passive_table.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "platform/win/byte_order.h"
#include "script/lua_call.h"
#include "script/script_variables.h"

namespace vessik::data {
namespace {

// The id that stands for the selected item's master record.
constexpr std::int32_t kSelectedMaster = static_cast<std::int32_t>(0x80000000u);
// Item master byte 68 bit 1: the item cannot leave the dungeon.
constexpr std::uint8_t kMasterDungeonOnly = 0x02;
// Item master byte 74 bit 2: stored by DAT_AllStorage(1).
constexpr std::size_t kMasterStoreByte = 74;
constexpr std::uint8_t kMasterStoredFirst = 0x04;
// Flag bits scripts set for appends 1 and 3 to 9 (bit 9 is the mark).
constexpr std::uint32_t kAppendFlagBits[] = {8, 10, 11, 12, 13, 14, 15, 16};
// Runs in parallel with kAppendFlagBits: the same position pairs a bit with its append, so bit 10
// stands for append 3. Both arrays must keep the same length and order.
constexpr std::int32_t kAppendOfFlagBit[] = {1, 3, 4, 5, 6, 7, 8, 9};
// The passive effects that static flag bits 9 to 16 test in turn.
constexpr std::int32_t kStaticFlagEffects[] = {0x24000014, 0x24000001, 0x24000002, 0x24000003,
                                               0x24000004, 0x24000006, 0x24000005, 0x24000008};

item_t* selected() {
    return item_selection().get();
}

// The selected list entry's list (none for a made item or nothing).
item_group_t selected_list() {
    return selected() != nullptr ? item_selection().group() : item_group_t::none;
}

// Gives a list for writing. The item_list_t objects built from it here have no section, so this
// call, not item_list_t::changed(), is what reports the group as changed. Checks that only read
// use item_group_value instead.
item_list_value_t& changed_list(item_group_t group) {
    mark_item_group_changed(group);
    return *item_group_value(group);
}

info::unitinf_t master_of_id(std::int32_t id) {
    if (id == kSelectedMaster) {
        const item_t* item = selected();
        // With nothing selected this wraps a null record, which the callers test for as they do
        // for an unknown id.
        return info::unitinf_t(item != nullptr ? item->master : nullptr);
    }
    return info::find_unitinf(id);
}

bool select_position(item_group_t group, std::int32_t n) {
    const auto count = static_cast<std::int64_t>(item_group_value(group)->items.size());
    // Positions count from 1, and negative ones from the end. With 5 entries, 2 gives index 1, -1
    // gives 4 and -5 gives 0, while 0, 6 and -6 fail. The 64-bit sum cannot overflow for any n.
    const std::int64_t index = n >= 1 ? n - 1 : count + n;
    if (n == 0 || index < 0 || index >= count) {
        // A failed call also drops the earlier selection, so later operations cannot act on it by
        // mistake.
        item_selection().clear();
        return false;
    }
    item_selection().select(group, static_cast<std::int32_t>(index));
    return true;
}

bool find_in(item_group_t group) {
    const item_t* wanted = selected();
    if (wanted != nullptr) {
        const item_t copy = *wanted;
        const std::vector<item_t>& items = item_group_value(group)->items;
        // The search starts at the front, so an item selected in this same list may resolve to an
        // earlier entry of its kind. A miss clears the selection, including the item searched for.
        for (std::size_t k = 0; k < items.size(); ++k)
            if (item_t::same_kind(items[k], copy)) {
                item_selection().select(group, static_cast<std::int32_t>(k));
                return true;
            }
    }
    item_selection().clear();
    return false;
}

// The check to run before add_to. It reads the lists without marking them changed; 2 means that
// nothing is selected.
std::int32_t can_add_to(item_group_t target) {
    item_t* item = selected();
    if (item == nullptr) return 2;
    item_list_t to(*item_group_value(target));
    // A made item is in no list, so only the target has a say, and its whole count must fit. Worn
    // equipment is refused here because can_add does not look at the owner. A list entry goes
    // through can_move instead, which asks for room for one unit.
    if (item_selection().made())
        return item->is_equipment() && item->count_or_owner != 0 ? kItemInvalid : to.can_add(*item);
    item_list_t from(*item_group_value(item_selection().group()));
    return to.can_move(from, item);
}

void select_entry(item_group_t group, const item_list_value_t& list,
                  std::vector<item_t>::const_iterator entry) {
    // The iterator must be fresh from `list`; it is turned into an index at once, as the next
    // growth of the vector may invalidate it.
    item_selection().select(group, static_cast<std::int32_t>(entry - list.items.begin()));
}

bool add_to(item_group_t target) {
    item_t* item = selected();
    if (item == nullptr) return false;
    item_list_value_t& to_value = changed_list(target);
    item_list_t to(to_value);
    if (item_selection().made()) {
        // The made item is added whole and without a limit check, and the selection then passes
        // from it to the list entry that received it.
        const item_t made = *item;
        select_entry(target, to_value, to.add(made));
        return true;
    }
    const item_group_t source = item_selection().group();
    if (source == target) return false;
    item_list_t from(changed_list(source));
    // One call moves one unit, and the selection follows it into the target. To move a stack of 5
    // this way, the source entry has to be selected again before each further call. If nothing
    // moves, the selection is left alone.
    const auto [moved, entry] = to.move(from, item, /*whole=*/false);
    if (!moved) return false;
    select_entry(target, to_value, entry);
    return true;
}

// The same rule as the stack maximum in the item lists, read from a master record that must not be
// null.
std::int32_t stack_limit(const info::unitinf_t& master) {
    return std::max<std::int32_t>(
        1, static_cast<std::int32_t>(win::ReadLe32(master.bytes() + kMasterStackWord)));
}

bool is_ordinary_kind(std::int32_t kind) {
    return kind == 6 || kind == 10 || kind == 11;
}

// Describes the worn pieces that may be taken off. The bag move uses it to decide which pieces
// stay with their owners and which need a note for equipping them again.
bool worn_unsealed(const item_t& item) {
    return item.is_equipment() && item.count_or_owner != 0 && (item.flags & kItemSealed) == 0;
}

// Whether DAT_AllStorage(m) sends the entry to storage.
bool goes_to_storage(const item_t& item, std::int32_t m) {
    // Mode 1 stores entries whose master record has the bit; an entry without a record stays. Mode
    // 2 stores all but worn unsealed equipment, so a worn sealed piece is meant for storage too.
    // Any other value selects everything; callers deal with 0 beforehand.
    if (m == 1)
        return item.master != nullptr && (item.master[kMasterStoreByte] & kMasterStoredFirst);
    if (m == 2) return !worn_unsealed(item);
    return true;
}

// What is needed to recognise a worn piece after its trip through the aside list. Moving clears
// the owner and leaves no pointer to follow, so the id, extra value and appends have to identify
// it.
struct reequip_note_t {
    std::int32_t id;
    std::int32_t owner;
    std::uint32_t extra;
    std::array<std::int32_t, 2> append;
};

// Steps 1 to 3 of the bag move over the given lists: 0 when the bag became
// empty; with `check`, the first refusing code of can_move; -1 when the walk
// stopped with entries left.
std::int32_t walk_bag(std::int32_t m, item_list_value_t& bag, item_list_value_t& storage,
                      item_list_value_t& aside, std::vector<reequip_note_t>* notes, bool check) {
    item_list_t bag_list(bag);
    item_list_t storage_list(storage);
    item_list_t aside_list(aside);
    // Entries leave from the back, so removing one does not shift those still to be visited. As
    // the walk returns at the first entry that stays, entry k is the last one in the bag when its
    // turn comes.
    for (std::size_t k = bag.items.size(); k-- > 0;) {
        if (k >= bag.items.size()) continue;
        // Copied because the moves below shrink or remove the original, while its count and owner
        // are still needed.
        const item_t entry = bag.items[k];
        const bool store = goes_to_storage(entry, m);
        if (!store && notes != nullptr && worn_unsealed(entry))
            notes->push_back({entry.id, entry.count_or_owner, entry.extra, entry.append});
        item_list_t& target = store ? storage_list : aside_list;
        const std::size_t before = bag.items.size();
        // Each try moves at most one unit, so count + 1 tries are enough and the loop ends even
        // when the target refuses. A stack of 3 is gone after the third, and the size test then
        // stops the fourth. The 64-bit sum keeps the largest count from overflowing.
        for (std::int64_t tries = std::int64_t{entry.count()} + 1; tries > 0; --tries) {
            if (k >= bag.items.size() || bag.items.size() < before) break;
            // Asked again before each unit, so a storage that fills up halfway through a stack is
            // still reported.
            if (check) {
                const std::int32_t code = target.can_move(bag_list, &bag.items[k]);
                if (code != kItemAllowed) return code;
            }
            target.move(bag_list, &bag.items[k], /*whole=*/false);
        }
        // The entry kept at least one unit. The whole walk stops here, and the entries before it
        // stay in the bag untouched, even those meant for the aside list.
        if (bag.items.size() == before) return -1;
    }
    return 0;
}

void move_back(item_list_value_t& aside) {
    item_list_t from(aside);
    // The bag comes first; what it cannot take goes on to storage and then to delivery.
    for (const item_group_t target :
         {item_group_t::items, item_group_t::strage, item_group_t::delivery}) {
        item_list_t to(changed_list(target));
        // walk_bag filled the aside list from the back of the bag, so reading it backwards
        // restores the order: A, B, C went aside as C, B, A and return as A, B, C.
        for (std::size_t k = aside.items.size(); k-- > 0;)
            if (k < aside.items.size()) to.move(from, &aside.items[k], /*whole=*/true);
    }
}

void reequip(std::vector<reequip_note_t>& notes) {
    item_list_value_t& bag = changed_list(item_group_t::items);
    item_list_t bag_list(bag);
    // Runs through the open notes once. Each note takes the first unworn bag piece with its id
    // that also passes `matches`, and is dropped when served, so later passes handle only the
    // rest.
    const auto pass = [&](auto&& matches) {
        for (auto note = notes.begin(); note != notes.end();) {
            const auto found =
                std::find_if(bag.items.begin(), bag.items.end(), [&](const item_t& e) {
                    return e.id == note->id && e.is_equipment() && e.count_or_owner == 0 &&
                           matches(e, *note);
                });
            if (found == bag.items.end()) {
                ++note;
                continue;
            }
            // Notes are taken from unsealed pieces only, so no seal is applied. Equipping leaves
            // the vector's size alone, so `found` and the list stay usable.
            bag_list.equip(&*found, note->owner, /*apply_seal=*/false, nullptr);
            note = notes.erase(note);
        }
    };
    const auto same_appends = [](const item_t& e, const reequip_note_t& n) {
        return e.append == n.append;
    };
    // The passes go from strict to loose. If an owner wore the +3 piece of two with one id, the
    // first pass returns that one instead of whichever comes first in the bag; the later passes
    // settle for equal appends or an equal extra value.
    pass([&](const item_t& e, const reequip_note_t& n) {
        return e.extra == n.extra && same_appends(e, n);
    });
    pass(same_appends);
    pass([](const item_t& e, const reequip_note_t& n) { return e.extra == n.extra; });
    // Equipping in the third pass can take entries off their owners.
    pass(same_appends);
}

bool holds_id(item_group_t group, std::int32_t id) {
    if (id == 0) return false;
    const std::vector<item_t>& items = item_group_value(group)->items;
    return std::any_of(items.begin(), items.end(), [id](const item_t& e) { return e.id == id; });
}

// Text `s` of the pool of temporary texts handed to the scripts.
const char* pooled(std::string s) {
    return to_temporary_c_str(std::move(s));
}

}  // namespace

bool DAT_SelectItem(std::int32_t n) {
    return select_position(item_group_t::items, n);
}
bool DAT_SelectStorage(std::int32_t n) {
    return select_position(item_group_t::strage, n);
}
bool DAT_SelectDelivery(std::int32_t n) {
    return select_position(item_group_t::delivery, n);
}
bool DAT_FindItem() {
    return find_in(item_group_t::items);
}
bool DAT_FindStorage() {
    return find_in(item_group_t::strage);
}
bool DAT_FindDelivery() {
    return find_in(item_group_t::delivery);
}
void DAT_UnselectItem() {
    item_selection().clear();
}

// 0 means nothing is selected, -1 a made item that is in no list, and any other value is the
// group's number.
std::int32_t DAT_GetSelectItemGroup() {
    if (selected() == nullptr) return 0;
    if (item_selection().made()) return -1;
    return static_cast<std::int32_t>(item_selection().group());
}

bool DAT_HasSelectItem() {
    return selected() != nullptr;
}

std::int32_t DAT_GetSelectItemID() {
    const item_t* item = selected();
    return item ? item->id : 0;
}

// Counts from 1, so the result can be passed back to the select call of the same group; 0 stands
// for a made item or no selection.
std::int32_t DAT_GetSelectItemIndex() {
    return selected_list() != item_group_t::none ? item_selection().index() + 1 : 0;
}

const char* _DAT_GetSelectItemShortName() {
    const item_t* item = selected();
    if (item == nullptr) return "";
    return pooled(item_label_text(*item, {0, 3, 8, 3, 8, true, true, false}));
}

const char* _DAT_GetSelectItemLongName() {
    const item_t* item = selected();
    if (item == nullptr) return "";
    // Differs from the short name in the second and third option only; _DAT_GetEquipName switches
    // the same two.
    return pooled(item_label_text(*item, {0, 5, 10, 3, 8, true, true, false}));
}

std::int32_t DAT_GetSelectItemFlags() {
    const item_t* item = selected();
    if (item == nullptr) return 0;
    // Scripts see bits 8 to 16 as appends and mark, so whatever the item stores there is masked
    // out and rebuilt from its real state. An item with append 3 reports bit 10, 0x400.
    std::uint32_t flags = item->flags & ~0x0001FF00u;
    for (std::size_t k = 0; k < std::size(kAppendFlagBits); ++k)
        if (has_append(*item, kAppendOfFlagBit[k])) flags |= 1u << kAppendFlagBits[k];
    if (item->is_equipment() && (item->flags & kItemMark)) flags |= kItemMark;
    return static_cast<std::int32_t>(flags);
}

std::int32_t DAT_GetSelectItemType() {
    const item_t* item = selected();
    if (item == nullptr) return 0;
    const info::unitinf_t master(item->master);
    // An item without a master record is reported as kind 11, one of the ordinary kinds.
    return master ? master.kind() : 11;
}

std::int32_t DAT_GetSelectItemStack() {
    const item_t* item = selected();
    return item ? item->count() : 0;
}

// The extra word holds the bits of a real number on ordinary items and a whole-number modifier on
// equipment. This getter and the level getter therefore each answer for one class and give 0 for
// the other.
float DAT_GetSelectItemRot() {
    const item_t* item = selected();
    return item != nullptr && !item->is_equipment() ? item->extra_real() : 0.0f;
}

std::int32_t DAT_GetSelectItemLevel() {
    const item_t* item = selected();
    return item != nullptr && item->is_equipment() ? item->modifier() : 0;
}

// On ordinary items the same field is the count, so they report 0 rather than a false owner.
std::int32_t DAT_GetSelectItemOwner() {
    const item_t* item = selected();
    return item != nullptr && item->is_equipment() ? item->count_or_owner : 0;
}

std::int32_t DAT_GetSelectItemAppends() {
    const item_t* item = selected();
    return item ? append_count(*item) : 0;
}

std::int32_t _DAT_GetSelectItemStaticFlags(std::int32_t id) {
    const info::unitinf_t master = master_of_id(id);
    if (!master) return 0;
    const std::int32_t kind = master.kind();
    std::uint32_t flags = 0;
    if (kind >= 7 && kind <= 9) flags |= 0x01;
    // The master bits change place: 0x01 becomes 0x10 and 0x04 becomes 0x20. The dungeon bit 0x02
    // is not passed on.
    if (master.flags68() & 0x01) flags |= 0x10;
    if (master.flags68() & 0x04) flags |= 0x20;
    if (kind == 7 || kind == 8) {
        unordered_multimap_ex table;
        table.add_passive_records(master.id(), 1);
        if (table.contains(21)) flags |= 1u << 8;
        const auto [first, last] = table.equal_range(2);
        // Position k in kStaticFlagEffects sets bit 9 + k, so the third effect, 0x24000002, sets
        // bit 11. Reordering that array would change the meaning of the bits for scripts.
        for (std::size_t k = 0; k < std::size(kStaticFlagEffects); ++k)
            for (auto it = first; it != last; ++it)
                if (it->second.first.record.target_id() == kStaticFlagEffects[k])
                    flags |= 1u << (9 + k);
    }
    return static_cast<std::int32_t>(flags);
}

std::int32_t _DAT_GetSelectItemStackInit(std::int32_t id) {
    const info::unitinf_t master = master_of_id(id);
    if (!master) return 0;
    // Items outside the ordinary kinds start as 1, while an unknown id gives 0, so scripts can
    // tell the two apart.
    return is_ordinary_kind(master.kind()) ? master.quantity() : 1;
}

std::int32_t _DAT_GetSelectItemStackLimit(std::int32_t id) {
    const info::unitinf_t master = master_of_id(id);
    if (!master) return 0;
    return is_ordinary_kind(master.kind()) ? stack_limit(master) : 1;
}

std::int32_t _DAT_GetSelectItemAppendsLimit(std::int32_t id) {
    const info::unitinf_t master = master_of_id(id);
    if (!master || master.kind() < 7 || master.kind() > 9) return 0;
    return (master.flags68() & kMasterTwoAppendSlots) ? 2 : 1;
}

bool DAT_SetSelectItemStack(std::int32_t n) {
    item_t* item = selected();
    if (item == nullptr || item->is_equipment() || n < 1) return false;
    const info::unitinf_t master(item->master);
    // A count above the limit is cut down, not refused: with a limit of 10, asking for 25 stores
    // 10 and still returns true. Without a master record the result is 1.
    item->count_or_owner = std::min(n, master ? stack_limit(master) : 1);
    mark_item_group_changed(selected_list());
    return true;
}

bool DAT_SetSelectItemRot(float r) {
    item_t* item = selected();
    // Written as a negated comparison so that NaN is refused together with negative numbers.
    if (item == nullptr || item->is_equipment() || !(r >= 0.0f)) return false;
    item->extra = std::bit_cast<std::uint32_t>(r);
    mark_item_group_changed(selected_list());
    return true;
}

bool DAT_SetSelectItemLevel(std::int32_t value) {
    item_t* item = selected();
    if (item == nullptr || !item->is_equipment()) return false;
    item->extra = static_cast<std::uint32_t>(value);
    mark_item_group_changed(selected_list());
    return true;
}

bool DAT_SetSelectItemFlags(std::int32_t flags) {
    item_t* item = selected();
    if (item == nullptr) return false;
    auto f = static_cast<std::uint32_t>(flags);
    // The seal has a meaning on equipment only, so the bit is dropped for other items.
    if (!item->is_equipment()) f &= ~kItemSealed;
    if (item->is_equipment()) {
        // The appends are replaced, not extended: an append whose bit is missing from `flags` is
        // lost. Callers that want to keep them must pass back the bits they read from
        // DAT_GetSelectItemFlags.
        item->append = {0, 0};
        for (std::size_t k = 0; k < std::size(kAppendFlagBits); ++k)
            if (f & (1u << kAppendFlagBits[k])) item->add_append(kAppendOfFlagBit[k]);
    }
    // Protected bits keep the item's own value whatever the script passes; all other bits come
    // from the argument.
    item->flags = (item->flags & kProtectedItemFlags) | (f & ~kProtectedItemFlags);
    const item_group_t list = selected_list();
    mark_item_group_changed(list);
    if (item->is_equipment() && list == item_group_t::items) invalidate_items();
    return true;
}

bool _DAT_MakeItem(std::int32_t id, std::int32_t stack, std::int32_t level, std::int32_t flags) {
    const info::unitinf_t master = info::find_unitinf(id);
    if (!master) {
        // An unknown id also clears the selection, so a following add cannot use the item selected
        // before.
        item_selection().clear();
        return false;
    }
    // Bits 3 and 4 of `flags` carry the mode, so 0x10 gives mode 2.
    const std::int32_t mode = (flags >> 3) & 0x03;
    item_t item = item_t::make(master.bytes(), mode);
    if (item.is_equipment())
        item.extra = static_cast<std::uint32_t>(level);
    else
        item.count_or_owner = stack;
    // The item must be selected before the flags are set, because DAT_SetSelectItemFlags works on
    // the selection.
    item_selection().select_made(item);
    DAT_SetSelectItemFlags(flags);
    if (mode == 2) {
        item_t* made = selected();
        // Done after the flags call, so nothing in `flags` can leave a mode 2 item unidentified.
        // It goes through selected() because the local `item` is not the selected one.
        made->flags = (made->flags | kItemIdentified) & ~kItemUnidentified;
    }
    return true;
}

std::int32_t DAT_CanAddItem() {
    return can_add_to(item_group_t::items);
}
std::int32_t DAT_CanAddStorage() {
    return can_add_to(item_group_t::strage);
}
std::int32_t DAT_CanAddDelivery() {
    return can_add_to(item_group_t::delivery);
}
bool DAT_AddItem() {
    return add_to(item_group_t::items);
}
bool DAT_AddStorage() {
    return add_to(item_group_t::strage);
}
bool DAT_AddDelivery() {
    return add_to(item_group_t::delivery);
}

// Codes 2 and 3 are this layer's own answers for no selection and for a made item; the others come
// from the list check.
std::int32_t DAT_CanEraseItem() {
    item_t* item = selected();
    if (item == nullptr) return 2;
    if (item_selection().made()) return 3;
    return item_list_t(*item_group_value(selected_list())).can_erase(item);
}

bool DAT_EraseItem() {
    item_t* item = selected();
    // A made item is in no list, so dropping the selection is all it takes to discard it.
    if (item == nullptr || item_selection().made()) {
        item_selection().clear();
        return false;
    }
    item_list_t list(changed_list(selected_list()));
    const bool remains = list.erase(item, /*whole=*/false);
    // With the entry gone, its index would name the following entry, so the selection has to go
    // too. A stack that still has units stays selected.
    if (!remains) item_selection().clear();
    return remains;
}

std::int32_t DAT_CanEquip(std::int32_t owner) {
    item_t* item = selected();
    if (item == nullptr) return 2;
    // Equipping works from the bag alone; made items and entries of the other lists get 3.
    if (selected_list() != item_group_t::items) return 3;
    return item_list_t(sections().items.get()).can_equip(*item, owner);
}

// Does not ask DAT_CanEquip, so scripts have to call it first. The owner's other unsealed piece of
// that kind is taken off.
bool DAT_Equip(std::int32_t owner) {
    item_t* item = selected();
    if (item == nullptr || selected_list() != item_group_t::items) return false;
    item_list_t(changed_list(item_group_t::items)).equip(item, owner, false, nullptr);
    return true;
}

std::int32_t DAT_CanUnequip() {
    item_t* item = selected();
    if (item == nullptr) return 2;
    if (item_selection().made()) return 3;
    return item_list_t(*item_group_value(selected_list())).can_unequip(item);
}

// True means that a list entry was selected, not that something was taken off. The lock is not
// checked here; DAT_CanUnequip does that.
bool DAT_Unequip() {
    item_t* item = selected();
    if (item == nullptr || item_selection().made()) return false;
    mark_item_group_changed(selected_list());
    if (item->is_equipment() && item->count_or_owner != 0) {
        item->count_or_owner = 0;
        invalidate_items();
    }
    return true;
}

std::int32_t DAT_GetItemLimit() {
    return static_cast<std::int32_t>(sections().items.get().limit);
}
std::int32_t DAT_GetStorageLimit() {
    return static_cast<std::int32_t>(sections().strage.get().limit);
}
// Only the limit changes. Entries above a lowered limit stay in the bag, and just the adding of
// new ones is refused.
void DAT_SetItemLimit(std::int32_t limit) {
    sections().items.change().limit = static_cast<std::uint32_t>(limit);
}
void DAT_SetStorageLimit(std::int32_t limit) {
    sections().strage.change().limit = static_cast<std::uint32_t>(limit);
}

// Counts entries, not units: those that DAT_AllStorage with the same m would send to storage.
std::int32_t _DAT_GetItemCount(std::int32_t m) {
    if (m == 0) return 0;
    const std::vector<item_t>& items = sections().items.get().items;
    return static_cast<std::int32_t>(std::count_if(
        items.begin(), items.end(), [m](const item_t& item) { return goes_to_storage(item, m); }));
}

std::int32_t DAT_GetStorageCount() {
    return static_cast<std::int32_t>(sections().strage.get().items.size());
}
std::int32_t DAT_GetDeliveryCount() {
    return static_cast<std::int32_t>(sections().delivery.get().items.size());
}

bool DAT_HasItem(std::int32_t id) {
    return holds_id(item_group_t::items, id);
}
bool DAT_HasStorage(std::int32_t id) {
    return holds_id(item_group_t::strage, id);
}
bool DAT_HasDelivery(std::int32_t id) {
    return holds_id(item_group_t::delivery, id);
}

bool DAT_AllStorage(std::int32_t m) {
    if (m == 0 || sections().items.get().items.empty()) return true;
    // The aside list has no limit, so it cannot refuse a piece for lack of room.
    item_list_value_t aside{{}, kNoItemLimit};
    std::vector<reequip_note_t> notes;
    walk_bag(m, changed_list(item_group_t::items), changed_list(item_group_t::strage), aside,
             &notes, /*check=*/false);
    // Read before move_back, which fills the bag again. Equipping comes last, because it looks for
    // the noted pieces in the bag.
    const bool emptied = sections().items.get().items.empty();
    move_back(aside);
    reequip(notes);
    return emptied;
}

std::int32_t DAT_CanAllStorage(std::int32_t m) {
    if (m == 0 || sections().items.get().items.empty()) return 0;
    // The trial runs on copies and takes no notes, as nothing has to be equipped again. The checks
    // before each unit turn the first refusal into the returned code.
    item_list_value_t bag = sections().items.get();
    item_list_value_t storage = sections().strage.get();
    item_list_value_t aside{{}, kNoItemLimit};
    return walk_bag(m, bag, storage, aside, nullptr, /*check=*/true);
}

bool DAT_EraseItem2(std::int32_t id, std::int32_t n) {
    if (id == 0 || n <= 0) return false;
    item_list_value_t& bag = changed_list(item_group_t::items);
    item_list_t list(bag);
    bool removed = false;
    std::int64_t left = n;
    // Unworn entries go first, and worn pieces are used only if units are still to be removed.
    for (const bool worn_too : {false, true}) {
        for (std::size_t k = bag.items.size(); k-- > 0 && left > 0;) {
            item_t& entry = bag.items[k];
            if (entry.id != id) continue;
            const bool worn = entry.is_equipment() && entry.count_or_owner != 0;
            if (worn && !worn_too) continue;
            // A piece that may be taken off is unequipped first. A locked one skips this step but
            // is still erased below.
            if (worn && list.can_unequip(&entry) == kItemAllowed) list.unequip(&entry);
            while (left > 0) {
                --left;
                // True is returned only when an entry disappears: taking 2 units from a stack of 5
                // gives false, taking all 5 gives true. The break is needed because index k then
                // names another entry.
                if (!list.erase(&bag.items[k], /*whole=*/false)) {
                    removed = true;
                    break;
                }
            }
        }
    }
    // Entries may have shifted, so an index kept in the selection could name a different item.
    item_selection().clear();
    return removed;
}

void DAT_EraseItemDungeon() {
    // The ids are gathered first because DAT_EraseItem2 changes the vector this loop reads. An id
    // listed twice does no harm, as its second call finds nothing left.
    std::vector<std::int32_t> ids;
    for (const item_t& item : sections().items.get().items)
        if (item.master != nullptr && (item.master[kMasterFlagByte] & kMasterDungeonOnly))
            ids.push_back(item.id);
    for (const std::int32_t id : ids) DAT_EraseItem2(id, std::numeric_limits<std::int32_t>::max());
}

const char* _DAT_GetEquipName(std::int32_t owner, std::int32_t kind, bool style, bool detailed) {
    // The first match in bag order is used, and a piece without a master record is passed over.
    for (const item_t& item : sections().items.get().items) {
        const info::unitinf_t master(item.master);
        if (!item.is_equipment() || item.count_or_owner != owner || !master ||
            master.kind() != kind)
            continue;
        const item_label_options_t options =
            style ? item_label_options_t{0, 3, 8, 3, 8, false, false, false}
                  : item_label_options_t{0, 5, 10, 3, 8, false, false, false};
        std::string name = item_label_text(item, options);
        if (detailed) {
            if ((kind == 7 || kind == 8) && item.modifier() != 0) {
                char plus[16];
                // The sign is printed both ways, as +3 or -1. The longest 32-bit value takes 11
                // characters, which fits the buffer.
                std::snprintf(plus, sizeof plus, "%+d", item.modifier());
                name += plus;
            }
            std::string appends;
            for (const std::int32_t append : item.append)
                if (const std::int32_t text = append_name_text(append); text != 0) {
                    if (!appends.empty()) appends += ",";
                    appends += text_table().get(0, text).c_str();
                }
            name += appends;
        }
        return pooled(std::move(name));
    }
    return "";
}

namespace {

equipment_engines_t first_auto_roll_engines() {
    constexpr std::uint64_t kStandard = 0x0139408DCBBF7A44u;
    const auto standard = [] {
        Xorshift::xorshift_t<64> engine;
        engine.low = static_cast<std::uint32_t>(kStandard);
        engine.high = static_cast<std::uint32_t>(kStandard >> 32);
        return engine;
    };
    Xorshift::xorshift_t<64> seeder = standard();
    equipment_engines_t holder;
    // The order of this list is part of the result: append, mark, seal and identify take the
    // seeder's first four outputs in turn. Changing it would change the rolls that follow.
    for (Xorshift::xorshift_t<64>* engine :
         {&holder.append, &holder.mark, &holder.seal, &holder.identify}) {
        *engine = standard();
        // Replaces the low half only; the high half stays the same in all four engines.
        engine->low = seeder.next();
    }
    return holder;
}

}  // namespace

equipment_engines_t& auto_roll_engines() {
    // Built on the first call and then kept, so each roll outside a battle continues where the
    // last one stopped.
    static equipment_engines_t engines = first_auto_roll_engines();
    return engines;
}

void reset_auto_roll_engines_for_testing() {
    auto_roll_engines() = first_auto_roll_engines();
}

bool DAT_SetSelectEquopmentAutoLF(std::int32_t floor_id) {
    item_t* item = selected();
    if (item == nullptr) return false;
    const info::unitinf_t master(item->master);
    const info::floorinf_t floor = info::floorinf_by_id(floor_id);
    // Only kinds 7 and 8 can be rolled, and the floor must exist. These checks come before the
    // first write, so a refused call leaves the item as it was.
    if (!master || (master.kind() != 7 && master.kind() != 8) || !floor) return false;
    // Earlier results are wiped so that the new roll does not build on the old mark, appends or
    // extra value.
    item->flags &= ~kItemMark;
    item->append = {0, 0};
    item->extra = 0;
    mark_item_group_changed(selected_list());
    drop_context_t drop;
    drop.floor_level = floor.level();
    drop.floor_serial = floor.serial();
    // The floor records carry no plus-value ranges yet: the roll's extra
    // stays within 0 until they do.
    drop.difficulty = GetScriptVar("Difficulty");
    running_battle_i* battle = running_battle();
    // During a battle the roll draws from the battle's own engines and so advances their sequence;
    // otherwise the shared ones are used.
    equipment_engines_t& engines =
        battle->exists() ? battle->equipment_engines() : auto_roll_engines();
    item->roll_equipment(drop, engines, /*seal=*/0, /*mode=*/0);
    // Comes after the roll, so views built from the item's earlier state are dropped.
    invalidate_items();
    return true;
}

}  // namespace vessik::data
