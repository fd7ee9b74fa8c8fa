// The skill resolver's taking of the used item from the party's list: one
// piece of a stack, the item itself, and the entries it must leave alone.
#include "battle/resolver/resolver_items.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "battle/resolver/use_context.h"
#include "data/items/item_list.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;

constexpr std::int32_t kUsed = 0x21000042;
constexpr std::int32_t kOther = 0x21000043;

// count_or_owner is one field with two readings: a piece count for a stack, and the wearer for
// equipment, where 0 means that nobody wears it.
data::item_t Item(std::int32_t id, std::uint32_t flags, std::int32_t count_or_owner) {
    data::item_t item;
    item.id = id;
    item.flags = flags | data::kItemIdentified;
    item.count_or_owner = count_or_owner;
    return item;
}

TEST(ResolverItems, TheUsedItemLeavesTheListOnce) {
    // The record is zero apart from its id, which is read little-endian: the bytes 42 00 00 21
    // make 0x21000042, the value of kUsed.
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> bytes{};
    bytes[0] = 0x42;
    bytes[3] = 0x21;  // the record's id is the used item's
    const auto use = battle::use_context_t::for_entry(0, info::skillinf_t(bytes.data()), 0);
    const std::uint32_t worn_sealed = data::kItemEquipment | data::kItemSealed;
    const struct {
        const char* name;
        data::item_t entry;
        bool taken;
        std::size_t entries_after;
        std::int32_t count_after;
    } cases[] = {
        {"one piece of a stack", Item(kUsed, 0, 3), true, 1, 2},
        {"the last piece", Item(kUsed, 0, 1), true, 0, 0},
        {"sealed equipment nobody wears", Item(kUsed, worn_sealed, 0), true, 0, 0},
        {"sealed equipment worn", Item(kUsed, worn_sealed, 5), false, 1, 5},
        {"another item", Item(kOther, 0, 3), false, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::item_list_value_t value{{c.entry}, data::kNoItemLimit};
        data::item_list_t list(value);
        // take_used_item changes this pointer itself: after a take it is null, after a refusal it
        // still points to the list.
        data::item_list_t* pointer = &list;
        std::vector<std::int32_t> taken;
        EXPECT_EQ(logic::take_used_item(use, pointer, taken, value.items[0]), c.taken);
        EXPECT_EQ(pointer == nullptr, c.taken);
        EXPECT_EQ(taken, c.taken ? std::vector<std::int32_t>{kUsed} : std::vector<std::int32_t>{});
        // This must stop the test on a wrong size, because the check below reads items[0].
        ASSERT_EQ(value.items.size(), c.entries_after);
        if (c.entries_after != 0) {
            EXPECT_EQ(value.items[0].count_or_owner, c.count_after);
        }
    }
    // An entry that is not one of the list's own is never taken.
    data::item_list_value_t value{{Item(kUsed, 0, 3)}, data::kNoItemLimit};
    data::item_list_t list(value);
    data::item_list_t* pointer = &list;
    // The copy has the same id, flags and count as the entry but lives at another address. Its
    // refusal shows that the entry is matched by its place in the list and not by its contents, so
    // callers must pass a reference to the list's own element.
    data::item_t copy = value.items[0];
    std::vector<std::int32_t> taken;
    EXPECT_FALSE(logic::take_used_item(use, pointer, taken, copy));
    EXPECT_EQ(value.items[0].count_or_owner, 3);
}

}  // namespace
