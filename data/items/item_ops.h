// What the scripts do with items: one selected item (an entry of the bag,
// the storage or the delivery box, or an item a script made), queried,
// flagged, moved, equipped and erased; the lists' limits and counts; the
// whole bag moved into storage; erasures by id. The names are the ones
// scripts call. An index that other changes left past its list's end
// selects nothing: queries then answer neutrally and changes answer false.
#pragma once

#include <cstdint>

#include "data/items/item_rules.h"

namespace vessik::data {

// Selecting: n >= 1 entry n - 1, n <= -1 entry count + n; else nothing is
// selected (false).
bool DAT_SelectItem(std::int32_t n);
bool DAT_SelectStorage(std::int32_t n);
bool DAT_SelectDelivery(std::int32_t n);
// The first entry of the same kind as the selected item (item_t::same_kind)
// is selected; none: nothing is selected (false).
bool DAT_FindItem();
bool DAT_FindStorage();
bool DAT_FindDelivery();
void DAT_UnselectItem();

// -1 a made item, 1 bag, 2 storage, 3 delivery, 0 none.
std::int32_t DAT_GetSelectItemGroup();
bool DAT_HasSelectItem();
std::int32_t DAT_GetSelectItemID();
// 1-based; 0 for a made item or none.
std::int32_t DAT_GetSelectItemIndex();
// Labels in the scripts' short and long forms; "" when none. The texts stay
// valid for 32 further pooled texts.
const char* _DAT_GetSelectItemShortName();
const char* _DAT_GetSelectItemLongName();
// Stored bits 0 to 7 and 17 to 31, with bits 8 and 10 to 16 for appends 1
// and 3 to 9 and bit 9 for the mark of equipment.
std::int32_t DAT_GetSelectItemFlags();
// The master kind, 11 without a master record.
std::int32_t DAT_GetSelectItemType();
std::int32_t DAT_GetSelectItemStack();
float DAT_GetSelectItemRot();
std::int32_t DAT_GetSelectItemLevel();
std::int32_t DAT_GetSelectItemOwner();
std::int32_t DAT_GetSelectItemAppends();
// From the master record of `id` (0x80000000: the selected item's); 0
// without one.
std::int32_t _DAT_GetSelectItemStaticFlags(std::int32_t id);
std::int32_t _DAT_GetSelectItemStackInit(std::int32_t id);
std::int32_t _DAT_GetSelectItemStackLimit(std::int32_t id);
std::int32_t _DAT_GetSelectItemAppendsLimit(std::int32_t id);

bool DAT_SetSelectItemStack(std::int32_t n);
bool DAT_SetSelectItemRot(float r);
// Not clamped.
bool DAT_SetSelectItemLevel(std::int32_t value);
// Appends from bits 8 and 10 to 16 (equipment), the rest of the flags
// outside the protected mask; sealed only for equipment.
bool DAT_SetSelectItemFlags(std::int32_t flags);
// Makes a free item of `id` (identification mode from flags bits 3 and 4)
// and selects it; false for an unknown id.
bool _DAT_MakeItem(std::int32_t id, std::int32_t stack, std::int32_t level, std::int32_t flags);

// Codes of the list checks; 2 when nothing is selected.
std::int32_t DAT_CanAddItem();
std::int32_t DAT_CanAddStorage();
std::int32_t DAT_CanAddDelivery();
// Moves one unit of the selected entry (the whole entry for equipment), or
// adds the made item, and selects the entry it went to.
bool DAT_AddItem();
bool DAT_AddStorage();
bool DAT_AddDelivery();
std::int32_t DAT_CanEraseItem();
// Erases one unit; true while a stack remains (still selected).
bool DAT_EraseItem();
std::int32_t DAT_CanEquip(std::int32_t owner);
bool DAT_Equip(std::int32_t owner);
std::int32_t DAT_CanUnequip();
// Takes worn equipment off (no lock check); true for any selected list
// entry, worn or not; false for a made item or nothing selected.
bool DAT_Unequip();

std::int32_t DAT_GetItemLimit();
std::int32_t DAT_GetStorageLimit();
void DAT_SetItemLimit(std::int32_t limit);
void DAT_SetStorageLimit(std::int32_t limit);
// The bag entries DAT_AllStorage(m) sends to storage.
std::int32_t _DAT_GetItemCount(std::int32_t m);
std::int32_t DAT_GetStorageCount();
std::int32_t DAT_GetDeliveryCount();
bool DAT_HasItem(std::int32_t id);
bool DAT_HasStorage(std::int32_t id);
bool DAT_HasDelivery(std::int32_t id);

// Moves the bag into storage: m = 1 the entries whose master has byte 74
// bit 2, m = 2 all but worn unsealed equipment, any other m all (0: none).
// What stays goes back to the bag, then storage, then delivery, and worn
// equipment is put on again. True when the bag became empty.
bool DAT_AllStorage(std::int32_t m);
// 0 when DAT_AllStorage would empty the bag; else the first refusing check
// code, or -1. Changes no list.
std::int32_t DAT_CanAllStorage(std::int32_t m);
// Erases up to n units of `id` from the bag, worn ones last; true when an
// entry went. Clears the selection.
bool DAT_EraseItem2(std::int32_t id, std::int32_t n);
// Erases every bag item whose master cannot leave the dungeon (byte 68 bit
// 1), with all items of those ids.
void DAT_EraseItemDungeon();
// The label of the owner's first worn item of master kind `kind`; with
// `detailed` its signed plus value and append names follow. "" for none.
const char* _DAT_GetEquipName(std::int32_t owner, std::int32_t kind, bool style, bool detailed);

// The engines of the auto-roll outside a battle, made once per program run:
// each starts at the standard 64-bit state with its low word from a private
// seeder (appends, mark, seal, identification).
equipment_engines_t& auto_roll_engines();
// Puts the auto-roll engines back to their first states (tests).
void reset_auto_roll_engines_for_testing();
// Re-rolls the selected weapon or armour (master kind 7 or 8) for a floor
// with a btFloor record; false otherwise, nothing changed.
bool DAT_SetSelectEquopmentAutoLF(std::int32_t floor_id);

}  // namespace vessik::data
