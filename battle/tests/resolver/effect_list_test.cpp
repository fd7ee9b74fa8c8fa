// The effect list of a skill and the resolution's own effect records.
#include "battle/resolver/effect_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/tests/logic_test_support.h"
#include "data/records/master_tables.h"

namespace {

namespace logic = vessik::battle::logic;

class EffectListTest : public battle_test::LogicTest {};

// An id with bit 0x00800000 set belongs to an effect row and yields its order. The skill's own
// record lacks that bit and shows as -1, which marks its place in the list: 0x10800200 with order
// 5 gives 5, 0x10000200 gives -1.
std::vector<std::int32_t> Orders(const std::vector<info::skillinf_t>& list) {
    std::vector<std::int32_t> orders;
    for (const info::skillinf_t& row : list)
        orders.push_back(row.id() & 0x00800000 ? row.order() : -1);
    return orders;
}

// Bit 0x20 alone decides the group: 0x30 contains it, so order 2 is early, while 0x10 does not, so
// order 4 stays behind the skill. The row 0x10800201 belongs to another skill id, and its order 0
// must not turn up at the front.
TEST_F(EffectListTest, EarlyRowsComeBeforeTheSkillsOwnRecordEachGroupByOrder) {
    // Rows in table order: orders 5, 1 (early), 3, 2 (early), 4; byte 85
    // (flag_bytes[9]) bit 0x20 marks the early ones.
    WriteRecords(
        "table btSkill\n"
        "record\nid 0x10000200\n"
        "record\nid 0x10800200\norder 5\neffect_kind 91\n"
        "record\nid 0x10800200\norder 1\neffect_kind 91\nflag_bytes[9] 0x20\n"
        "record\nid 0x10800200\norder 3\neffect_kind 91\n"
        "record\nid 0x10800200\norder 2\neffect_kind 91\nflag_bytes[9] 0x30\n"
        "record\nid 0x10800200\norder 4\neffect_kind 91\nflag_bytes[9] 0x10\n"
        "record\nid 0x10800201\norder 0\n");
    const info::skillinf_t skill = info::skill_table().find(0x10000200);
    ASSERT_TRUE(skill);
    const auto list = logic::effect_list(skill);
    EXPECT_EQ(Orders(list), (std::vector<std::int32_t>{1, 2, -1, 3, 4, 5}));
    EXPECT_EQ(list.at(2), skill) << "the skill's own record, not a copy";
}

TEST_F(EffectListTest, ASkillWithoutRowsIsItsOwnRecordAloneAndNoSkillIsEmpty) {
    WriteRecords("table btSkill\nrecord\nid 0x10000200\n");
    const info::skillinf_t skill = info::skill_table().find(0x10000200);
    EXPECT_EQ(logic::effect_list(skill), std::vector<info::skillinf_t>{skill});
    // A default-built record stands for no skill, so the list has not even the own record in it.
    EXPECT_TRUE(logic::effect_list(info::skillinf_t{}).empty());
}

TEST(OwnEffectRecords, EachCarriesItsKindUnsetParametersAndTheFlag) {
    const struct {
        logic::own_effect_t which;
        std::int32_t kind;
    } cases[] = {{logic::own_effect_t::inflict, 28},
                 {logic::own_effect_t::bad_condition, 60},
                 {logic::own_effect_t::hug_condition, 64},
                 {logic::own_effect_t::auto_capture, 74}};
    for (const auto& c : cases) {
        const info::skillinf_t record = logic::own_effect_record(c.which);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(record.effect_kind(), c.kind);
        EXPECT_EQ(record.id(), 0);
        EXPECT_EQ(record.param(0), 0);
        // Parameters 1 to 4 hold INT32_MIN as their unset mark, since 0 is an ordinary value;
        // parameter 0 is a plain 0.
        for (std::uint32_t i = 1; i < 5; ++i) EXPECT_EQ(record.param(i), INT32_MIN);
        // Unset weights are NaN, which compares unequal even to itself, so an equality check could
        // not find them.
        for (std::uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(record.weight(i)));
        // Flag bytes are indexed from record byte 76: byte 84 is index 8 and byte 85 is index 9.
        EXPECT_EQ(record.flag_byte(84 - 76), 0x20);
        EXPECT_EQ(record.flag_byte(85 - 76), 0);
        EXPECT_EQ(record.condition_mask(), 0u);
        EXPECT_EQ(logic::own_effect_record(c.which), record) << "built once";
    }
}

}  // namespace
