// End to end: the range table built into the sample content, mounted as the
// program mounts its packs, holds a shape for every range the sample units
// use at every size they come in.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "battle/ai/range_cells.h"
#include "battle/ai/range_table.h"
#include "battle/units/unit_values.h"
#include "data/records/master_tables.h"
#include "data/tests/data_test_support.h"
#include "tests/support/build_paths.h"

namespace {

namespace logic = vessik::battle::logic;

class SampleRanges : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        logic::release_range_table();
        std::filesystem::copy_file(solvenk::testing::content_pak_path(), program_ / "content.pak");
        ASSERT_TRUE(MountAll());
    }
    void TearDown() override {
        logic::release_range_table();
        DataTest::TearDown();
    }
};

TEST_F(SampleRanges, EveryRangeOfTheSampleUnitsResolves) {
    std::set<std::int32_t> sizes;
    for (const info::unitinf_t unit : info::unit_table().records())
        if (unit.kind() == 1) sizes.insert(unit.size());
    ASSERT_FALSE(sizes.empty());
    // The basic attack of a unit without a basic-attack skill, and the
    // areas and targets of every skill (effect rows carry bit 23).
    std::set<std::int32_t> ranges = {std::int32_t(vessik::battle::unit::kRangeOfNoAttack)};
    // Target ranges from 0x220000F0 on are the target computation's own
    // rules, not shapes of the table.
    for (const info::skillinf_t skill : info::skill_table().records()) {
        if ((skill.id() & 0x00800000) != 0) continue;
        if (skill.area_range_id() != 0) ranges.insert(skill.area_range_id());
        const std::int32_t target = skill.target_range_id();
        if (target != 0 && (target & ~0xF) != 0x220000F0) ranges.insert(target);
    }
    EXPECT_GE(ranges.size(), 4u);
    for (const std::int32_t range : ranges) {
        for (const std::int32_t size : sizes) {
            const logic::rangeinf_t* entry = logic::range_offsets({range, {}, 0}, size);
            ASSERT_NE(entry, nullptr) << std::hex << range << " at size " << size;
            EXPECT_FALSE(logic::range_cells_all_directions(entry, 0).empty())
                << std::hex << range << " at size " << size;
        }
    }
    EXPECT_EQ(Log().find(L"File not found."), std::wstring::npos) << Log();
}

}  // namespace
