// Deviltry sets built from "btDeviltry" and "btSkill", and their holders.
#include "data/rules/deviltry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/records/master_tables.h"
#include "data/tests/data_test_support.h"
#include "platform/win/byte_order.h"

namespace {

using data_test::Record;

// Builds deviltry sets from hand-made skill and deviltry tables and checks their members, order,
// top rank and curve, then their release with the tables. A record enters a set when its required
// value is within the limit and its id has a skill. Set entries point into the loaded table, so a
// set must not outlive it.
constexpr std::int32_t kS10 = 0x10000010;   // rank 10, item flags 5
constexpr std::int32_t kS20 = 0x10000020;   // rank 20, item flags 3
constexpr std::int32_t kS30 = 0x10000030;   // rank 30
constexpr std::int32_t kTail = 0x10000040;  // a tail skill
// Has a deviltry record but no skill row, so it must not appear in any set.
constexpr std::int32_t kNoSkill = 0x10000050;

// Fills only the fields these tests need, at their byte offsets; bit 0x20 of byte 80 marks a tail
// skill.
std::string Skill(std::int32_t id, std::int16_t rank, std::uint32_t item_flags,
                  std::uint8_t skill_flags = 0) {
    return Record(88)
        .I32(0, id)
        .Put(6, static_cast<std::uint16_t>(rank), 2)
        .Put(24, item_flags, 4)
        .U8(80, skill_flags)
        .bytes();
}
std::string Deviltry(std::int32_t id, std::uint16_t need, std::uint16_t count,
                     std::uint32_t use_default, std::int32_t target) {
    return Record(28)
        .I32(0, id)
        .Put(6, need, 2)
        .Put(10, count, 2)
        .Put(12, use_default, 4)
        .I32(16, target)
        .bytes();
}

class DeviltryTest : public data_test::DataTest {
protected:
    // The deviltry rows are not in the expected order, and the required values 1, 5, 50 and 100
    // are chosen around the limits tested. The kS10 row asks for the defaults and carries target
    // 0.
    void SetUp() override {
        DataTest::SetUp();
        WriteTable("btSkill", 88,
                   Skill(kS10, 10, 5) + Skill(kS20, 20, 3) + Skill(kS30, 30, 1) +
                       Skill(kTail, 40, 0, 0x20));
        WriteTable("btDeviltry", 28,
                   Deviltry(kTail, 1, 0, 0, kTail) + Deviltry(kS10, 5, 1, 1, 0) +
                       Deviltry(kNoSkill, 1, 0, 0, kS10) + Deviltry(kS20, 50, 2, 0, kS20) +
                       Deviltry(kS30, 100, 3, 0, kS30));
    }
    static std::vector<std::int32_t> Targets(const info::deviltry_set_t& set) {
        std::vector<std::int32_t> targets;
        // Reads through the entry into the table record, so the tables must still be loaded.
        for (const auto& entry : set.entries) targets.push_back(win::ReadLeI32(entry.record));
        return targets;
    }
};

TEST_F(DeviltryTest, SetsHoldTheRecordsWithinTheLimitInItemFlagOrder) {
    // The smallest float above 10; the slopes are compared for exact equality with it.
    const float above_ten = std::nextafter(10.0f, 20.0f);
    struct Case {
        std::uint32_t limit;
        std::vector<std::int32_t> targets;
        std::int32_t max_rank;
        std::map<std::int32_t, float> curve;
    };
    // Limit 99 admits the rows needing 1, 5 and 50. Item flags 3 come before 5, and the tail goes
    // last although its flags are 0. Its rank of 40 counts neither for the top rank nor for the
    // curve, so the top stays 20. Limit 100 also admits kS30, whose flags 1 put it first.
    const Case cases[] = {
        {99, {kS20, kS10, kTail}, 20, {{10, above_ten}, {20, above_ten}}},
        {10, {kS10, kTail}, 10, {{10, above_ten}}},
        {0, {}, 0, {}},
        {100, {kS30, kS20, kS10, kTail}, 30, {{10, above_ten}, {20, above_ten}, {30, above_ten}}},
    };
    for (const Case& c : cases) {
        const info::deviltry_set_t set = info::build_deviltry(c.limit);
        EXPECT_EQ(Targets(set), c.targets) << c.limit;
        EXPECT_EQ(set.max_rank, c.max_rank) << c.limit;
        // The loop below looks up only the expected ranks; the size check catches extra ones.
        EXPECT_EQ(set.curve.size(), c.curve.size()) << c.limit;
        for (const auto& [rank, slope] : c.curve) EXPECT_EQ(set.curve.at(rank), slope) << rank;
    }
    // The default target was rewritten in the loaded record.
    info::deviltryinf_t rewritten;
    for (const info::deviltryinf_t record : info::deviltry_table().records())
        if (record.id() == kS10) rewritten = record;
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten.use_default(), 0u);
    // Target 0 became the record's own id, and the range and weight were filled in.
    EXPECT_EQ(rewritten.target(), kS10);
    EXPECT_EQ(rewritten.target_lo(), 0);
    EXPECT_EQ(rewritten.target_hi(), 32767);
    EXPECT_EQ(rewritten.target_weight(), 1.0f);
}

TEST_F(DeviltryTest, FullSetIsDroppedWithTheTablesAndBuiltAgain) {
    EXPECT_EQ(info::full_deviltry().entries.size(), 3u);
    // Installs a battle set as well, so that the unload has to release both kinds.
    info::battle_deviltry().reset(std::make_unique<info::deviltry_set_t>(info::build_deviltry(10)),
                                  2);
    info::unload_master_tables();
    EXPECT_EQ(info::battle_deviltry().get(), nullptr);
    // The limit given with the set is cleared together with it.
    EXPECT_EQ(info::battle_deviltry().limit(), 0);
    // Read through the rebuilt set: the old one pointed into the released table.
    EXPECT_EQ(Targets(info::full_deviltry()), (std::vector<std::int32_t>{kS20, kS10, kTail}));
}

}  // namespace
