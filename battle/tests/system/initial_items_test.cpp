// Initial floor items: categories, counts and their reduction, the rare
// draws, full floors and the every-item lay.
#include "battle/system/initial_items.h"

#include <gtest/gtest.h>

#include "battle/tests/floor_contents_support.h"
#include "data/items/item_rules.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
using battle_test::kWideRoom;

// One room of 10 cells clear of its exit.
const std::vector<std::string> kTenCells = {"##############", "#11111111111+#", "##############"};

std::string Drop(const std::string& id) {
    return "record\nid " + id +
           "\nweight_lo[0] 1\nweight_hi[0] 99\nweight_from[0] 100\nweight_to[0] 100\n";
}

class InitialItemsTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        // Categories 6 (kind 6), 7 (kind 8), 8 (kind 9) and 13.
        WriteRecords(
            "table btUnit\n"
            "record\nid 0x06000001\nkind 6\nsize 1\nquantity 3\n"
            "record\nid 0x08000001\nkind 8\nsize 1\n"
            "record\nid 0x09000001\nkind 9\nsize 1\n"
            "record\nid 0x0A000001\nkind 10\nmodel_id 0x21000099\n");
        WriteRecords("table btDropped\n" + Drop("0x06000001") + Drop("0x08000001") +
                     Drop("0x09000001") + Drop("0x0A000001"));
    }
    // Floor 1001 with the total and the counts of categories 6, 7 and 8.
    void Counts(int total, int c6, int c7, int c8) {
        WriteRecords("table btFloor\nrecord\nid 1001\nitem_count_low[0] " + std::to_string(total) +
                     "\nitem_count_high[0] " + std::to_string(total) + "\nitem_count_low[6] " +
                     std::to_string(c6) + "\nitem_count_high[6] " + std::to_string(c6) +
                     "\nitem_count_low[7] " + std::to_string(c7) + "\nitem_count_high[7] " +
                     std::to_string(c7) + "\nitem_count_low[8] " + std::to_string(c8) +
                     "\nitem_count_high[8] " + std::to_string(c8) + "\n");
        info::unload_master_tables();
    }
    static std::size_t Laid(const battle::system_t& system) { return system.lowers.size(); }
};

TEST_F(InitialItemsTest, TheCategoryFollowsKindFlagsAndTypeId) {
    WriteRecords(
        "table btUnit\n"
        "record\nid 1\nkind 7\nequip_type 0x14\n"
        "record\nid 2\nkind 7\nmodel_id 0x21000022\n"
        "record\nid 3\nkind 10\nmodel_id 0x21000081\n"
        "record\nid 4\nkind 10\nmodel_id 0x21000063\n"
        "record\nid 5\nkind 11\nmodel_id 0x21000050\n"
        "record\nid 6\nkind 11\nmodel_id 0x21000030\n"
        "record\nid 7\nkind 11\n");
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 3}, {2, 3}, {3, 8}, {4, 12},
                                                           {5, 6}, {6, 7}, {7, 13}};
    for (const auto& [id, category] : cases)
        EXPECT_EQ(battle::item_category(info::find_unitinf(id)), category) << id;
}

TEST_F(InitialItemsTest, ANoughtTotalLaysNothingAndDrawsNothing) {
    Counts(0, 2, 0, 0);
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto ritem = system.ritem;
    const auto rolls = data::sections().rdrp.get();
    EXPECT_FALSE(battle::BTL_AddInitialItem());
    EXPECT_EQ(Laid(system), 0u);
    EXPECT_EQ(system.ritem, ritem);
    EXPECT_EQ(data::sections().rdrp.get(), rolls) << "no rare draw";
}

TEST_F(InitialItemsTest, TheCategoriesAreReducedToTheTotal) {
    const struct {
        const char* name;
        std::uint32_t word;  // floor number and type
        int total, c6, c7, c8;
        std::size_t laid;
        // Every draw takes one item from a category: as many draws of rtrap
        // as the sum exceeds the total.
        std::uint64_t draws;
    } cases[] = {
        {"an ordinary floor", 5, 3, 2, 2, 2, 3, 3},
        {"a protected floor", 2, 3, 2, 2, 2, 3, 3},
        // Category 7 has a single ticket: each pass draws it once.
        {"a protected floor with one category left", 2, 1, 0, 3, 0, 1, 2},
        {"within the total", 5, 9, 1, 1, 1, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Counts(c.total, c.c6, c.c7, c.c8);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3, c.word);
        auto rtrap = system.rtrap;
        EXPECT_TRUE(battle::BTL_AddInitialItem());
        EXPECT_EQ(Laid(system), c.laid);
        EXPECT_EQ(system.rtrap, rtrap.discard(c.draws));
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(InitialItemsTest, AFullFloorLaysFewerWithoutRetrying) {
    Counts(12, 12, 0, 0);
    battle::system_t& system = FloorAt(kTenCells, 1001, 3, 5);
    const auto ritem = system.ritem;
    EXPECT_TRUE(battle::BTL_AddInitialItem());
    EXPECT_EQ(Laid(system), 10u);
    auto expected = ritem;
    EXPECT_EQ(system.ritem, expected.discard(2 * 12)) << "twelve draws, none repeated";
}

TEST_F(InitialItemsTest, EveryItemLaysEachListedItemOnceButNeverCategory13) {
    Counts(0, 1, 1, 1);
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    EXPECT_TRUE(battle::add_initial_items(system, true));
    EXPECT_EQ(Laid(system), 3u);
    for (const auto& [cell, object] : system.lowers)
        EXPECT_NE(object->base_record().id(), 0x0A000001);
    for (const auto& [cell, object] : system.lowers) {
        const auto& item = dynamic_cast<const battle::unit::litem_t&>(*object).item;
        if (item.id == 0x06000001) {
            EXPECT_EQ(item.count_or_owner, 3) << "the record's quantity";
        }
        if (item.id == 0x08000001) {
            EXPECT_TRUE(item.is_equipment());
        }
    }
}

// Equipment found on a floor rolls its appends, mark, seal and
// identification on the battle's four acquisition engines in that order.
// The states are those of the engines seeded from word 0 of the battle seed
// rotated by 16, after 7, 11, 13 and 17 steps (worked out apart from the
// code), for the game seed 0x11111111 to 0x44444444 on floor 1002.
TEST_F(InitialItemsTest, TheEquipmentEnginesAreTheAcquisitionEnginesInOrder) {
    data::set_ivalue(6, 0x00030005);
    data::set_ivalue(7, 1002);
    for (std::uint32_t k = 0; k < 4; ++k)
        data::set_ivalue(8 + k, static_cast<std::int32_t>(0x11111111u * (k + 1)));
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const data::equipment_engines_t engines = battle::acquisition_engines(system);
    using engine_t = battle::engine64_t;
    EXPECT_EQ(engines.append, (engine_t{0xd2ff492cu, 0x295e1e16u}));
    EXPECT_EQ(engines.mark, (engine_t{0x70cbb8fcu, 0x3bd658a3u}));
    EXPECT_EQ(engines.seal, (engine_t{0x31c990ecu, 0x05513da5u}));
    EXPECT_EQ(engines.identify, (engine_t{0x8cef4a88u, 0x8c3f0043u}));

    // What a roll draws goes back to the engine it came from.
    data::equipment_engines_t drawn = engines;
    drawn.mark.next();
    drawn.identify.discard(2);
    battle::store_acquisition_engines(system, drawn);
    EXPECT_EQ(system.racqs[0], engines.append);
    EXPECT_EQ(system.racqs[1], drawn.mark);
    EXPECT_EQ(system.racqs[2], engines.seal);
    EXPECT_EQ(system.racqs[3], drawn.identify);
}

}  // namespace
