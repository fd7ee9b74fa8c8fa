// Item prices: money, what a shop pays, the other currencies and the
// storage-expansion rank.
#include "data/items/item_price.h"

#include <gtest/gtest.h>

#include "data/records/price_table.h"
#include "data/save/script_vars.h"
#include "data/tests/item_test_support.h"

namespace {

using data_test::Double;
using data_test::Int;
using data_test::Record;
using vessik::data::item_t;

// The ids only have to be distinct keys into btUnit; the kind, price word and append slots behind
// each one come from the Ware rows in SetUp.
constexpr std::int32_t kPotion = 0x02000001;
constexpr std::int32_t kCheap = 0x02000002;
constexpr std::int32_t kSword = 0x02000101;
constexpr std::int32_t kRing = 0x02000201;
constexpr std::int32_t kNegative = 0x02000301;
constexpr std::int32_t kRock = 0x02000401;
constexpr std::int32_t kExpansion = 0x080200FF;

// The price word goes to byte 4 and holds two signed numbers: the low 21 bits are the money price
// in tens, the upper 11 the price in another currency. Thus 12 sells for 120, and 0x1FFFFF, all 21
// low bits set, reads as -1 and gives -10.
std::string Ware(std::int32_t id, std::int32_t kind, std::uint32_t price_word,
                 std::int32_t sub_kind = 0, std::uint8_t flags68 = 0) {
    return item_test::Unit(id, kind, 0, flags68).I32(20, sub_kind).Put(4, price_word, 4).bytes();
}

class ItemPriceTest : public item_test::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        // Releasing on both sides of a test, here before the config and tables are written, lets
        // each test price from its own records.
        vessik::data::release_price_tables();
        auto config = data_test::ConfigElements();
        config[10] = Int(2);       // plus values up to +2
        config[11] = Int(500);     // the price of +2
        config[12] = Double(1.0);  // price ratio
        config[13] = Int(100);     // price step: +1 costs 600
        config[14] = Double(0.5);  // the shop's rate for kinds 7 and 8
        // The rate for the other kinds: a potion of 120 trades for 120 x 0.05 = 6.
        config[15] = Double(0.05);
        config[16] = Double(1.5);  // per append
        WriteConfig(config);
        WriteTable("btUnit", 76,
                   Ware(kPotion, 6, 12) + Ware(kCheap, 6, 1) +
                       Ware(kSword, 7, 100, 0, /*two append slots=*/0x08) + Ware(kRing, 9, 30) +
                       Ware(kNegative, 10, 0x1FFFFFu) + Ware(kRock, 5, 50) +
                       Ware(kExpansion, 11, 0, /*sub_kind=*/7));
        // Three entries, indexed by the rank already reached, so rank 0 pays 1000 and rank 2 pays
        // 3000.
        WriteTable("btExpansion", 4,
                   Record(4).I32(0, 1000).bytes() + Record(4).I32(0, 2000).bytes() +
                       Record(4).I32(0, 3000).bytes());
    }
    void TearDown() override {
        vessik::data::release_price_tables();
        ItemTest::TearDown();
    }

    static item_t Equipment(std::int32_t id, std::int32_t plus, std::int32_t a0 = 0,
                            std::int32_t a1 = 0, std::uint32_t extra_flags = 0) {
        item_t item = item_t::make(info::find_unitinf(id).bytes(), 2);
        item.extra = static_cast<std::uint32_t>(plus);
        item.append = {a0, a1};
        // The bits are added to those make has set; plain assignment would lose the equipment
        // flag.
        item.flags |= extra_flags;
        return item;
    }
};

TEST_F(ItemPriceTest, PricesFollowKindPlusValueAppendsAndTheShopRates) {
    struct Case {
        const char* name;
        std::int32_t id;
        item_t item;
        std::int32_t price;
        std::int32_t trade;
    };
    const item_t plain_potion = item_t::make(info::find_unitinf(kPotion).bytes(), 2);
    // The level price is added before the append factor and the shop rate. A plain sword is 100 x
    // 10 = 1000, at +1 it is 1000 + 600 = 1600, and two appends give 1000 x 1.5 x 1.5 = 2250, half
    // of which is the trade price. The cheap ware shows the lower bound: 10 x 0.05 = 0.5 becomes
    // 1.
    const Case cases[] = {
        {"ordinary kind: word x 10, rate 15", kPotion, plain_potion, 120, 6},
        {"a positive product below 1 is 1", kCheap,
         item_t::make(info::find_unitinf(kCheap).bytes(), 2), 10, 1},
        {"equipment: word x 10, rate 14", kSword, Equipment(kSword, 0), 1000, 500},
        {"plus 1 adds its level price", kSword, Equipment(kSword, 1), 1600, 800},
        {"two appends: x 1.5 squared", kSword, Equipment(kSword, 0, 5, 6), 2250, 1125},
        {"the mark counts as an append", kSword, Equipment(kSword, 0, 0, 0, 0x200), 1500, 750},
        {"accessory: rate 15", kRing, Equipment(kRing, 0), 300, 15},
        {"a negative word: no trade", kNegative,
         item_t::make(info::find_unitinf(kNegative).bytes(), 2), -10, 0},
        {"no item kind", kRock, item_t::make(info::find_unitinf(kRock).bytes(), 2), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const info::unitinf_t master = info::find_unitinf(c.id);
        EXPECT_EQ(vessik::data::item_price(master, &c.item), c.price);
        EXPECT_EQ(vessik::data::item_trade_price(master, c.item), c.trade);
    }
    // An empty master record with no item is a valid call and costs nothing.
    EXPECT_EQ(vessik::data::item_price(info::unitinf_t(), nullptr), 0);
}

TEST_F(ItemPriceTest, TheExpansionCostsTheTableEntryOfTheRankBought) {
    // This ware has price word 0, so its cost can come only from btExpansion.
    const info::unitinf_t expansion = info::find_unitinf(kExpansion);
    EXPECT_TRUE(vessik::data::is_storage_expansion(expansion));
    EXPECT_EQ(vessik::data::expansion_rank(), 0);
    EXPECT_EQ(vessik::data::item_price(expansion, nullptr), 1000);
    // Bits 12 and 13 (and an unrelated one-time bit): rank 2.
    vessik::data::set_ivalue(17, (1 << 12) | (1 << 13) | 0x4);
    EXPECT_EQ(vessik::data::expansion_rank(), 2);
    EXPECT_EQ(vessik::data::item_price(expansion, nullptr), 3000);
    // A gap ends the count.
    vessik::data::set_ivalue(17, (1 << 12) | (1 << 14));
    // Bit 13 is clear, so counting stops after bit 12 and bit 14 is not reached.
    EXPECT_EQ(vessik::data::expansion_rank(), 1);
    // As many as the table has: -1, and the ware costs nothing.
    vessik::data::set_ivalue(17, (1 << 12) | (1 << 13) | (1 << 14));
    EXPECT_EQ(vessik::data::expansion_rank(), -1);
    EXPECT_EQ(vessik::data::item_price(expansion, nullptr), 0);
}

TEST_F(ItemPriceTest, OtherCurrenciesReadTheUpperElevenBitsSigned) {
    WriteTable(
        "btUnit", 76,
        Ware(kPotion, 6, (7u << 21) | 50u) + Ware(kCheap, 6, static_cast<std::uint32_t>(-3) << 21));
    EXPECT_EQ(vessik::data::item_other_currency_price(info::find_unitinf(kPotion)), 7);
    // Shifting -3 up by 21 leaves 0x7FD in the upper eleven bits; read as signed that is 2045 -
    // 2048 = -3. The potion's low 50 must not leak into its 7.
    EXPECT_EQ(vessik::data::item_other_currency_price(info::find_unitinf(kCheap)), -3);
}

}  // namespace
