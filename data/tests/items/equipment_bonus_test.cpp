// The set bonus of worn equipment.
#include "data/items/equipment_bonus.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/tests/item_test_support.h"

namespace {

using namespace vessik::data;
using namespace item_test;
using data_test::Record;

// Checks what the set records of worn equipment add to stat one. The fixture shares four records
// and four items; the test hands out owners and then varies only the item tried on and the replace
// flag. A record pays additive + value * multiplier when its pattern agrees with the ids worn in
// three places, which hold kinds 7, 8 and 9 in that order.
constexpr info::passive kSetKind = 200;

// A pattern entry of 0 accepts whatever is worn in that place, a positive id must be worn there,
// and a negative id must not be.
std::string SetBonus(std::int32_t id, std::array<std::int32_t, 3> pattern, float additive,
                     float multiplier) {
    return Record(48)
        .I32(0, id)
        .I32(12, kSetKind)
        .I32(16, pattern[0])
        .I32(20, pattern[1])
        .I32(24, pattern[2])
        .F32(32, additive)
        .F32(36, multiplier)
        .bytes();
}

class EquipmentBonusTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btUnit", 76, ItemMasters());
        // The sword adds 1 + v/2 without the shield, the ring 2 with itself,
        // the axe 50 with anything; the shield's record is of another kind.
        WriteTable("btPassive", 48,
                   SetBonus(kAxe, {0, 0, 0}, 50.0f, 0.0f) +
                       SetBonus(kSword, {kSword, -kShield, 0}, 1.0f, 0.5f) +
                       SetBonus(kRing, {0, 0, kRing}, 2.0f, 0.0f) +
                       Passive(kShield, 1, 0, 0, 40.0f));
        // The test picks items by position: sword 0, ring 1, shield 2, axe 3.
        for (const std::int32_t id : {kSword, kRing, kShield, kAxe}) items_.push_back(Worn(id, 0));
    }
    static item_t Worn(std::int32_t id, std::int32_t owner) {
        item_t item = Make(id);
        item.count_or_owner = owner;
        return item;
    }
    std::vector<item_t> items_;
};

TEST_F(EquipmentBonusTest, MatchingSetRecordsAddToStatOne) {
    items_[0].count_or_owner = kHero;   // sword
    items_[1].count_or_owner = kHero;   // ring
    items_[2].count_or_owner = kOther;  // shield, worn by another unit
    const item_t shield = Worn(kShield, 0);
    const item_t axe = Worn(kAxe, 0);
    struct Case {
        const char* name;
        const item_t* candidate;
        bool replace;
        double stat1;
    };
    // With the value 10 the sword pays 1 + 10 * 0.5 = 6 and the ring 2. The shield's own 40 must
    // never show up, since its record is not of kSetKind.
    for (const Case& c : {
             Case{"worn sword and ring", nullptr, false, 1.0 + 5.0 + 2.0},
             Case{"a shield tried on breaks the sword's set", &shield, true, 2.0},
             Case{"an axe tried on replaces the sword", &axe, true, 50.0 + 2.0},
             Case{"the sword left out", &items_[0], false, 2.0},
         }) {
        const stats4_t stats =
            equipment_bonus(10.0, kHero, items_, c.candidate, c.replace, kSetKind);
        EXPECT_EQ(stats, (stats4_t{0.0, c.stat1, 0.0, 0.0})) << c.name;
    }
    const equipment_set_t set =
        collect_equipment_bonuses(kHero, items_, &axe, /*replace=*/true, kSetKind);
    EXPECT_EQ(set.ids, (std::array<std::int32_t, 3>{kAxe, 0, kRing}));
    // The axe in the list has owner 0 and a record matching anything, so comparing owners alone
    // would pay 50 here.
    EXPECT_EQ(equipment_bonus(10.0, 0, items_, nullptr, false, kSetKind), stats4_t{})
        << "owner 0 wears nothing";
}

}  // namespace
