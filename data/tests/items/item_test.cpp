// Item records: identification, counts, shortcut keys and copies.
#include "data/items/item.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "data/records/fold_table_char.h"

namespace {

using namespace vessik::data;

// The order of the tests matters: an empty id is unidentified whatever else is set, then the
// item's own flags decide, and the master is consulted only when neither identification flag is
// present. With no master to ask, the answer is unidentified.
TEST(ItemTest, IsUnidentifiedFollowsFlagsThenMaster) {
    std::array<std::uint8_t, 76> known{};
    known[kMasterFlagByte] = 0x01;
    std::array<std::uint8_t, 76> unknown{};
    // Each bit except 0x01 is set, so the result shows that only that bit makes a master always
    // known.
    unknown[kMasterFlagByte] = 0xFE;
    struct Case {
        std::int32_t id;
        std::uint32_t flags;
        const std::uint8_t* master;
        bool expected;
    };
    const Case cases[] = {
        {0, kItemIdentified, known.data(), true},             // the empty id
        {0x21000001, kItemUnidentified, known.data(), true},  // flag beats master
        {0x21000001, kItemIdentified, nullptr, false},
        {0x21000001, kItemIdentified | kItemUnidentified, nullptr, false},  // 0x10 decides
        {0x21000001, kItemEquipment | kItemSealed, known.data(), false},    // always known
        {0x21000001, 0, unknown.data(), true},
        {0x21000001, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        item_t item;
        item.id = c.id;
        item.flags = c.flags;
        item.master = c.master;
        EXPECT_EQ(item.is_unidentified(), c.expected) << std::hex << c.id << " " << c.flags;
    }
}

// count_or_owner means a count for ordinary items and an owner for equipment, so count() must
// answer 1 for the sword even though the field holds 10.
TEST(ItemTest, EquipmentCountsOneAndKeysByModifier) {
    item_t herb;
    herb.id = 0x21000001;
    herb.count_or_owner = 7;
    // An ordinary item's extra can hold a float's bits, which is why its shortcut key uses 0
    // instead of this value.
    herb.extra = 0x3F800000u;  // 1.0
    EXPECT_EQ(herb.count(), 7);
    EXPECT_EQ(herb.shortcut_key(), std::make_pair(0x21000001, 0));
    EXPECT_EQ(herb.extra_real(), 1.0f);
    item_t sword;
    sword.id = 0x21000002;
    sword.flags = kItemEquipment;
    sword.count_or_owner = 10;
    // The modifier is stored as unsigned bits and read back signed, so -3 survives the round trip.
    sword.extra = static_cast<std::uint32_t>(-3);
    EXPECT_EQ(sword.count(), 1);
    EXPECT_EQ(sword.shortcut_key(), std::make_pair(0x21000002, -3));
}

// Construction and assignment differ for an ordinary source: a new copy gets zero appends, while
// an assigned one keeps those it had. Code must therefore check for equipment before reading the
// appends.
TEST(ItemTest, CopiesTakeAppendsOnlyFromEquipment) {
    item_t sword;
    sword.id = 0x21000002;
    sword.flags = kItemEquipment;
    sword.append = {0x1301, 0x1402};
    item_t herb;
    herb.id = 0x21000001;
    herb.count_or_owner = 3;
    herb.append = {5, 6};  // stale words an ordinary item never uses

    const item_t sword_copy(sword);
    EXPECT_EQ(sword_copy.append, sword.append);
    const item_t herb_copy(herb);
    EXPECT_EQ(herb_copy.append, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(herb_copy.count(), 3);

    item_t target = sword;
    target = herb;
    EXPECT_EQ(target.id, herb.id);
    EXPECT_EQ(target.count(), 3);
    EXPECT_EQ(target.append, sword.append) << "an ordinary item leaves the appends";
    item_t& self = target;
    // Self-assignment must leave the item as it was.
    target = self;
    EXPECT_EQ(target.id, herb.id);
}

TEST(FoldTableCharTest, FourBytesFoldOntoTheirNeighbours) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int byte = 0; byte < 256; ++byte) {
        std::uint8_t expected = static_cast<std::uint8_t>(byte);
        // Each of the four maps to the byte just below it, for example 0x5C to 0x5B.
        if (byte == 0x5C || byte == 0xA1 || byte == 0xA3 || byte == 0xA5) --expected;
        EXPECT_EQ(fold_table_char(static_cast<std::uint8_t>(byte)), expected) << byte;
    }
}

}  // namespace
