// Script functions of the items: the selected item, the item lists, the
// storage and the delivery box, and equipping. Each passes its arguments on
// to its game-data operation and is bound from the operation's signature
// (script/api/bound_function.h).
#include "data/items/item_ops.h"
#include "data/rules/party_ops.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"

namespace {

namespace data = vessik::data;
using script_api_binding::bind;

// Operations that work on the item selected beforehand. The quoted name is what scripts call, so
// it has to keep its exact spelling, leading underscore included, even if the C++ function is
// renamed. The argument checks and conversions follow from the operation's signature, so changing
// a parameter type there also changes what scripts must pass. The table has no end marker: its
// length travels with the span, and a new row needs no other change here.
constexpr script_function_t kSelectedItemFunctions[] = {
    bind<"DAT_HasSelectItem", &data::DAT_HasSelectItem>(),
    bind<"DAT_UnselectItem", &data::DAT_UnselectItem>(),
    bind<"DAT_GetSelectItemID", &data::DAT_GetSelectItemID>(),
    bind<"DAT_GetSelectItemGroup", &data::DAT_GetSelectItemGroup>(),
    bind<"DAT_GetSelectItemIndex", &data::DAT_GetSelectItemIndex>(),
    bind<"_DAT_GetSelectItemShortName", &data::_DAT_GetSelectItemShortName>(),
    bind<"_DAT_GetSelectItemLongName", &data::_DAT_GetSelectItemLongName>(),
    bind<"_DAT_GetSelectItemStaticFlags", &data::_DAT_GetSelectItemStaticFlags>(),
    bind<"DAT_GetSelectItemFlags", &data::DAT_GetSelectItemFlags>(),
    bind<"DAT_GetSelectItemType", &data::DAT_GetSelectItemType>(),
    bind<"_DAT_GetSelectItemStackInit", &data::_DAT_GetSelectItemStackInit>(),
    bind<"_DAT_GetSelectItemStackLimit", &data::_DAT_GetSelectItemStackLimit>(),
    bind<"DAT_GetSelectItemStack", &data::DAT_GetSelectItemStack>(),
    bind<"DAT_GetSelectItemRot", &data::DAT_GetSelectItemRot>(),
    bind<"DAT_GetSelectItemLevel", &data::DAT_GetSelectItemLevel>(),
    bind<"DAT_GetSelectItemOwner", &data::DAT_GetSelectItemOwner>(),
    bind<"_DAT_GetSelectItemAppendsLimit", &data::_DAT_GetSelectItemAppendsLimit>(),
    bind<"DAT_GetSelectItemAppends", &data::DAT_GetSelectItemAppends>(),
    bind<"DAT_SetSelectItemStack", &data::DAT_SetSelectItemStack>(),
    bind<"DAT_SetSelectItemRot", &data::DAT_SetSelectItemRot>(),
    bind<"DAT_SetSelectItemLevel", &data::DAT_SetSelectItemLevel>(),
    bind<"DAT_SetSelectItemFlags", &data::DAT_SetSelectItemFlags>(),
    bind<"DAT_SetSelectEquopmentAutoLF", &data::DAT_SetSelectEquopmentAutoLF>(),
};

// Many rows differ only in the list they serve: DAT_HasItem, DAT_HasStorage and DAT_HasDelivery,
// for example. Name and address are separate template arguments, so a row that pairs one name with
// another's function still compiles; compare both halves when adding one. The table does not link
// a DAT_Can... question to its action either. Asking DAT_CanAddItem before DAT_AddItem is up to
// the script, and what happens otherwise is up to the operation.
constexpr script_function_t kItemListFunctions[] = {
    bind<"DAT_EraseItemDungeon", &data::DAT_EraseItemDungeon>(),
    bind<"DAT_LostItem", &data::DAT_LostItem>(),
    bind<"_DAT_MakeItem", &data::_DAT_MakeItem>(),
    bind<"DAT_GetItemLimit", &data::DAT_GetItemLimit>(),
    bind<"DAT_GetStorageLimit", &data::DAT_GetStorageLimit>(),
    bind<"DAT_SetItemLimit", &data::DAT_SetItemLimit>(),
    bind<"DAT_SetStorageLimit", &data::DAT_SetStorageLimit>(),
    bind<"_DAT_GetItemCount", &data::_DAT_GetItemCount>(),
    bind<"DAT_GetStorageCount", &data::DAT_GetStorageCount>(),
    bind<"DAT_GetDeliveryCount", &data::DAT_GetDeliveryCount>(),
    bind<"DAT_SelectItem", &data::DAT_SelectItem>(),
    bind<"DAT_SelectStorage", &data::DAT_SelectStorage>(),
    bind<"DAT_SelectDelivery", &data::DAT_SelectDelivery>(),
    bind<"DAT_HasItem", &data::DAT_HasItem>(),
    bind<"DAT_HasStorage", &data::DAT_HasStorage>(),
    bind<"DAT_HasDelivery", &data::DAT_HasDelivery>(),
    bind<"DAT_FindItem", &data::DAT_FindItem>(),
    bind<"DAT_FindStorage", &data::DAT_FindStorage>(),
    bind<"DAT_FindDelivery", &data::DAT_FindDelivery>(),
    bind<"DAT_CanEraseItem", &data::DAT_CanEraseItem>(),
    bind<"DAT_EraseItem", &data::DAT_EraseItem>(),
    bind<"DAT_EraseItem2", &data::DAT_EraseItem2>(),
    bind<"DAT_CanEquip", &data::DAT_CanEquip>(),
    bind<"DAT_Equip", &data::DAT_Equip>(),
    bind<"DAT_CanUnequip", &data::DAT_CanUnequip>(),
    bind<"DAT_Unequip", &data::DAT_Unequip>(),
    bind<"DAT_CanAddItem", &data::DAT_CanAddItem>(),
    bind<"DAT_AddItem", &data::DAT_AddItem>(),
    bind<"DAT_CanAddStorage", &data::DAT_CanAddStorage>(),
    bind<"DAT_AddStorage", &data::DAT_AddStorage>(),
    bind<"DAT_CanAddDelivery", &data::DAT_CanAddDelivery>(),
    bind<"DAT_AddDelivery", &data::DAT_AddDelivery>(),
    bind<"DAT_CanAllStorage", &data::DAT_CanAllStorage>(),
    bind<"DAT_AllStorage", &data::DAT_AllStorage>(),
};

}  // namespace

// Needs the global module open, as it is when script_api_open calls this after the party
// functions.
void open_item_api(lua_State* state) {
    // No name occurs in both tables, so their order does not affect the result. A name added to
    // both would end up with the function from the second table, since a later registration
    // replaces an earlier one.
    register_script_functions(state, kSelectedItemFunctions);
    register_script_functions(state, kItemListFunctions);
}
