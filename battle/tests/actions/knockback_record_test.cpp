// The collision record of a knock-back: the unit as it is when the record
// is made, the caller's values, and the chain link it waits for.
#include "battle/actions/knockback_record.h"

#include <gtest/gtest.h>

#include "battle/tests/act_test_support.h"

namespace {

namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;

class KnockbackRecordTest : public battle_test::ActTest {};

TEST_F(KnockbackRecordTest, TheUnitAsItIsNowAndTheCallersValues) {
    const auto thrown = Unit(kLootKind, 0x0102);
    const auto link = act::pileup_t::make(*Unit(), {3, 3, 4, 4}, {4, 3, 5, 4}, 0);
    logic::knockback_values_t values;
    values.timing = link;
    values.cell = {1, 2, 2, 3};
    values.home = {3, 2, 4, 3};
    values.direction = 2;
    values.hp_before = 40.0;
    values.hp_after = 36.0;
    values.hp_max = 40.0;
    values.change = -4.0;
    values.fate = 1;
    values.fate2 = 7;
    values.thrown = true;
    values.stopped = true;

    const auto record = logic::make_knockback_record(*thrown, values);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id, thrown->id());
    EXPECT_EQ(record->kind, kLootKind);
    EXPECT_EQ(record->info.id(), kLootKind);
    EXPECT_EQ(record->flags, 0x0102u);
    EXPECT_EQ(record->hp_before, 40.0);
    EXPECT_EQ(record->hp_after, 36.0);
    EXPECT_EQ(record->reference, 40.0);
    EXPECT_EQ(record->total, -4.0);
    EXPECT_FALSE(record->hp_flag);
    EXPECT_EQ(record->tag, 0);
    EXPECT_EQ(record->timing.lock(), link);
    EXPECT_EQ(record->cell, values.cell);
    EXPECT_EQ(record->home, values.home);
    EXPECT_EQ(record->direction, 2);
    EXPECT_EQ(record->fate, 1);
    EXPECT_EQ(record->fate2, 7);
    EXPECT_TRUE(record->given);
    EXPECT_FALSE(record->not_given);
    EXPECT_TRUE(record->pinned);

    // The unit pushed by another: the negation follows, and no link to
    // wait for is kept empty.
    const auto pushed = logic::make_knockback_record(*thrown, logic::knockback_values_t{});
    EXPECT_FALSE(pushed->given);
    EXPECT_TRUE(pushed->not_given);
    EXPECT_FALSE(pushed->pinned);
    EXPECT_TRUE(pushed->timing.expired());
}

}  // namespace
