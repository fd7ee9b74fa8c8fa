// The companions' unlock table: built over the companions free to fight,
// shared until the roster changes its count, announced when it grows, and
// freed by the game data's reset.
#include "battle/system/valet_unlocks.h"

#include <gtest/gtest.h>

#include "battle/system/battle_services.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/valet_unit.h"
#include "data/save/data_store.h"
#include "platform/win/byte_order.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
using battle_test::kWideRoom;
using vessik::Interface::command_kind_t;

// Checks when the companions' unlock table is built, kept, rebuilt and announced. The fixture
// writes three entries that need one, two and three companions, so the ids in the table show how
// many were counted. Tests change the saved companions directly, open a battle and then ask for
// the table or call BTL_AddedSummons. The table is held globally, so TearDown resets it before the
// base fixture is taken down.
class ValetUnlocksTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        // Skills opened by one, two and three companions.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000001\nrank 1\n"
            "record\nid 0x10000002\nrank 2\n"
            "record\nid 0x10000003\nrank 3\n");
        WriteRecords(
            "table btDeviltry\n"
            "record\nid 0x10000001\nneed 1\ncount 1\ntarget 0x10000001\n"
            "record\nid 0x10000002\nneed 2\ncount 2\ntarget 0x10000002\n"
            "record\nid 0x10000003\nneed 3\ncount 3\ntarget 0x10000003\n");
        // The text keys are the skill ids in decimal: 268435457 is 0x10000001 and 268435458 is
        // 0x10000002.
        Texts(R"({"2": {"235": "Now open: <skill>"},
                  "1": {"268435457": "Spark", "268435458": "Gale"}})");
    }
    void TearDown() override {
        info::battle_deviltry().reset();
        FloorContentsTest::TearDown();
    }
    static std::vector<std::int32_t> Ids(const info::deviltry_set_t& set) {
        std::vector<std::int32_t> ids;
        // An entry's id is the little-endian word at the start of its raw record.
        for (const auto& entry : set.entries) ids.push_back(win::ReadLeI32(entry.record));
        return ids;
    }
};

TEST_F(ValetUnlocksTest, TheTableFollowsTheCompanionsFreeToFight) {
    data::dvalet_section()[0x01000002] = {};
    data::dvalet_section()[0x01000003].flag = 1;  // not counted
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const info::deviltry_set_t& first = battle::valet_unlocks(system);
    EXPECT_EQ(Ids(first), (std::vector<std::int32_t>{0x10000001}));
    // Comparing addresses shows that the same table is handed out, not an equal one built anew.
    EXPECT_EQ(&battle::valet_unlocks(system), &first) << "kept while the roster stands";

    data::dvalet_section()[0x01000004] = {};
    EXPECT_EQ(&battle::valet_unlocks(system), &first) << "not checked before the roster changes";
    // Saving a companion does not raise the counter by itself. Once it is raised, two companions
    // are counted, the flagged one still being left out, and the second entry opens.
    battle::unit::raise_valet_roster_counter();
    EXPECT_EQ(Ids(battle::valet_unlocks(system)),
              (std::vector<std::int32_t>{0x10000001, 0x10000002}));

    battle::battle_reset_service().release_caches();
    EXPECT_EQ(info::battle_deviltry().get(), nullptr);
    EXPECT_EQ(Ids(battle::valet_unlocks(system)),
              (std::vector<std::int32_t>{0x10000001, 0x10000002}))
        << "built again after the reset";
}

TEST_F(ValetUnlocksTest, AddedSummonsAnnouncesOnlyTheNewSkills) {
    data::dvalet_section()[0x01000002] = {};
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // Builds the table for one companion, which gives the announcement something to compare with.
    battle::valet_unlocks(system);
    battle::BTL_AddedSummons();
    EXPECT_TRUE(pushed_.empty()) << "the same companions";

    data::dvalet_section()[0x01000004] = {};
    // No counter is raised here, yet the new companion is noticed. Going from one to two opens
    // only the second skill, so Gale is logged and Spark is not repeated.
    battle::BTL_AddedSummons();
    ASSERT_EQ(pushed_.size(), 1u);
    EXPECT_EQ(pushed_[0].kind, command_kind_t::log);
    EXPECT_EQ(pushed_[0].text, "Now open: [ff80ff]Gale[]");
}

TEST_F(ValetUnlocksTest, AddedSummonsWithoutABattleDoesNothing) {
    battle::BTL_AddedSummons();
    // Still null, so the call did not build a table either.
    EXPECT_EQ(info::battle_deviltry().get(), nullptr);
}

}  // namespace
