// The item script functions: their registration and argument checks, and
// the selected item driven from Lua.
#include <gtest/gtest.h>

#include <string>

#include "data/tests/item_test_support.h"
#include "script/api/tests/data_api_fixture.h"

namespace {

// Each name must match the registered Lua global letter for letter. The first test also compares
// the length of this list, so a new function means changing the count there too.
const char* const kFunctions[] = {
    "DAT_HasSelectItem", "DAT_UnselectItem", "DAT_GetSelectItemID", "DAT_GetSelectItemGroup",
    "DAT_GetSelectItemIndex", "_DAT_GetSelectItemShortName", "_DAT_GetSelectItemLongName",
    "_DAT_GetSelectItemStaticFlags", "DAT_GetSelectItemFlags", "DAT_GetSelectItemType",
    "_DAT_GetSelectItemStackInit", "_DAT_GetSelectItemStackLimit", "DAT_GetSelectItemStack",
    "DAT_GetSelectItemRot", "DAT_GetSelectItemLevel", "DAT_GetSelectItemOwner",
    "_DAT_GetSelectItemAppendsLimit", "DAT_GetSelectItemAppends", "DAT_SetSelectItemStack",
    "DAT_SetSelectItemRot", "DAT_SetSelectItemLevel", "DAT_SetSelectItemFlags",
    "DAT_SetSelectEquopmentAutoLF",
    // Lists, storage, delivery and equipment.
    "DAT_EraseItemDungeon", "DAT_LostItem", "_DAT_MakeItem", "DAT_GetItemLimit",
    "DAT_GetStorageLimit", "DAT_SetItemLimit", "DAT_SetStorageLimit", "_DAT_GetItemCount",
    "DAT_GetStorageCount", "DAT_GetDeliveryCount", "DAT_SelectItem", "DAT_SelectStorage",
    "DAT_SelectDelivery", "DAT_HasItem", "DAT_HasStorage", "DAT_HasDelivery", "DAT_FindItem",
    "DAT_FindStorage", "DAT_FindDelivery", "DAT_CanEraseItem", "DAT_EraseItem", "DAT_EraseItem2",
    "DAT_CanEquip", "DAT_Equip", "DAT_CanUnequip", "DAT_Unequip", "DAT_CanAddItem", "DAT_AddItem",
    "DAT_CanAddStorage", "DAT_AddStorage", "DAT_CanAddDelivery", "DAT_AddDelivery",
    "DAT_CanAllStorage", "DAT_AllStorage"};

class ItemApiTest : public script_testing::DataApiFixture {
protected:
    void SetUp() override {
        DataApiFixture::SetUp();
        // Added after the base `SetUp`, which unloads the master tables, so the items come from
        // this file and not from tables an earlier test had loaded.
        AddFile("data\\btUnit.dat", data_test::Fld1(76, item_test::ItemMasters()));
    }
};

TEST_F(ItemApiTest, EveryFunctionIsRegisteredAndChecksItsArguments) {
    EXPECT_EQ(std::size(kFunctions), 57u);
    ExpectRegisteredAndChecked(kFunctions);
    // The shared check only proves that an error names the function. These two pin the details: a
    // missing boolean is not taken as false, and `true` is not turned into a number.
    EXPECT_NE(ErrorOf("DAT_LostItem()").find("argument #1 is '[no object]'; 'boolean' expected"),
              std::string::npos);
    EXPECT_NE(ErrorOf("DAT_SelectItem(true)").find("argument #1 is 'boolean'; 'number' expected"),
              std::string::npos);
}

TEST_F(ItemApiTest, ScriptsMakeSelectAndMoveItems) {
    struct Case {
        std::string chunk;
        std::string expression;
        std::string value;
    };
    const std::string potion = std::to_string(item_test::kPotion);
    const std::string sword = std::to_string(item_test::kSword);
    // The rows form one story and cannot be reordered. `_DAT_MakeItem` selects a new item that is
    // in no list yet, hence group -1; `DAT_AddItem` then moves it into the item list, where
    // indexes start at 1. The potion becomes 1 and the sword 2. An index of -1.7 is cut to -1,
    // which counts from the end and finds the sword. Index 0 selects nothing and drops the current
    // selection.
    const Case cases[] = {
        {"r = tostring(DAT_AddItem())", "r .. DAT_GetItemLimit()", "false-1"},
        {"_DAT_MakeItem(" + potion + ", 500, 0, 16)",
         "DAT_GetSelectItemGroup() .. ',' .. DAT_GetSelectItemStack()", "-1,500"},
        {"DAT_AddItem()", "DAT_GetSelectItemIndex() .. ',' .. DAT_GetSelectItemStack()", "1,500"},
        {"_DAT_MakeItem(" + sword + ", 1, 2.9, 16)", "DAT_GetSelectItemLevel()", "2"},
        {"DAT_AddItem()", "DAT_CanEquip(0) .. ',' .. DAT_CanEquip(5)", "8,0"},
        {"DAT_SelectItem(-1.7)", "DAT_GetSelectItemIndex()", "2"},
        {"DAT_SelectItem(1)", "tostring(DAT_SetSelectItemFlags(512)) .. DAT_GetSelectItemFlags()",
         "true16"},  // bit 9 reads back only on equipment
        {"", "tostring(DAT_SelectItem(0)) .. tostring(DAT_HasSelectItem())", "falsefalse"},
        {"", "tostring(DAT_EraseItem2(" + potion + ", 3))", "false"},
    };
    for (const Case& c : cases) {
        // A chunk that fails ends the test, because the rows after it depend on the items it
        // should have made or selected.
        ASSERT_TRUE(Run(c.chunk)) << c.chunk;
        EXPECT_EQ(Eval(c.expression), c.value) << c.chunk;
    }
}

}  // namespace
