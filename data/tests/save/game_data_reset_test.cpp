// The reset of the game data and the random start of a new game.
#include "data/save/game_data_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random_seed.h"
#include "data/records/master_tables.h"
#include "data/records/table_queries.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/rules/game_mode.h"
#include "data/rules/keyed_engines.h"
#include "data/rules/party_ops.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "data/tests/item_test_support.h"

namespace {

using namespace vessik::data;
using data_test::Int;
using data_test::Record;

// Shared by the fixture and Steps, so the fixture empties it both before and after each test.
std::vector<std::string> g_steps;

// Notes each subsystem's step of the reset.
class Steps final : public battle_reset_i,
                    public camp_reset_i,
                    public interface_reset_i,
                    public field_reset_i {
public:
    // One override answers for each base interface that declares this function, so the log shows
    // how often it ran but not through which interface.
    void drop_scene() override { g_steps.emplace_back("scene"); }
    void release_caches() override { g_steps.emplace_back("battle caches"); }
    void reset_guide() override { g_steps.emplace_back("guide"); }
    void unload_tables() override { g_steps.emplace_back("tables"); }
};

class GameDataResetTest : public item_test::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        g_steps.clear();
        reset_new_game_engine_for_testing();
    }
    // The hooks are cleared because a Steps object lives in the test body and is already destroyed
    // here. The random source is replaced before the engine is reset, so that a later test can't
    // go on from an engine seeded by this test's lambda.
    void TearDown() override {
        set_battle_reset(nullptr);
        set_camp_reset(nullptr);
        set_interface_reset(nullptr);
        set_field_reset(nullptr);
        set_random_source_for_testing({});
        reset_new_game_engine_for_testing();
        keyed_engines().clear();
        g_steps.clear();
        ItemTest::TearDown();
    }
    static std::string Skill(std::int32_t id) {
        return Record(info::skillinf_t::kRecordSize).I32(0, id).bytes();
    }
};

TEST_F(GameDataResetTest, TablesAndConfigurationAreReadAgainAfterTheReset) {
    std::vector<std::string> config = data_test::ConfigElements();
    config[185] = Int(40);
    WriteConfig(config);
    WriteTable("btSkill", info::skillinf_t::kRecordSize, Skill(0x23000001));
    WriteTable("btRaceNo", 12, Record(12).I32(0, 0x10020).I32(4, 1).I32(8, 7).bytes());
    // These reads load the first set of files. Without them the reads after the reset would be
    // first loads and would prove nothing about it.
    EXPECT_EQ(battle_config().get_int(185, 999), 40);
    ASSERT_TRUE(info::skillinf_by_id(0x23000001));
    EXPECT_EQ(info::raceno_value(1), 7u);
    (void)info::current_difficultyinf();
    (void)text_table().get(0, 1);
    ASSERT_FALSE(text_table().load_pending());

    config[185] = Int(30);
    WriteConfig(config);
    WriteTable("btSkill", info::skillinf_t::kRecordSize, Skill(0x23000002));
    reset_game_data();
    // The load flags are checked before the lookups below, because a lookup reads its table in
    // again.
    EXPECT_TRUE(info::skill_table().not_loaded());
    EXPECT_FALSE(info::raceno_table().not_loaded()) << "btRaceNo stays for the run";
    EXPECT_EQ(battle_config().get_int(185, 999), 30) << "the configuration is read again";
    EXPECT_FALSE(info::skillinf_by_id(0x23000001));
    EXPECT_TRUE(info::skillinf_by_id(0x23000002)) << "btSkill is read again";
    EXPECT_TRUE(text_table().load_pending()) << "the text table is read again on its next use";
}

TEST_F(GameDataResetTest, SectionsRecordsAndOtherSubsystemsGoBackInOrder) {
    Steps steps;
    set_battle_reset(&steps);
    set_camp_reset(&steps);
    set_interface_reset(&steps);
    set_field_reset(&steps);
    // From here the state is moved off its reset values, so that the checks after the reset can't
    // pass by default.
    BTL_SetLatestResult(3);
    set_ivalue(32, 5);
    BTL_EnterPlayer(4);
    status_instance().change().first = 9;
    dungeon_instance();
    sections().battle = {1, 2, 3};

    reset_game_data();
    // Repeats count as well as order: two scene drops come before the guide, and two table unloads
    // before the battle caches.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"scene", "scene", "guide", "tables", "tables",
                                                 "battle caches"}));
    EXPECT_EQ(BTL_GetLatestResult(), -1);
    EXPECT_EQ(ivalue_at(32), 0);
    EXPECT_FALSE(BTL_IsExistPlayer(4));
    EXPECT_EQ(sections().status, nullptr);
    EXPECT_EQ(sections().dungeon, nullptr);
    EXPECT_TRUE(sections().battle.empty());
}

TEST_F(GameDataResetTest, NewGameSeedsComeFromTheSeedingSourceAndDifferPerCall) {
    const auto seeds = [] {
        BTL_ResetGameData();
        return std::vector<std::int32_t>{ivalue_at(8), ivalue_at(9), ivalue_at(10), ivalue_at(11)};
    };
    // Each run starts a new source at 1, held in the lambda's own copy, so both runs draw the same
    // numbers. The first is 1 * 1664525 + 1013904223 = 1015568748; later ones wrap at 32 bits.
    const auto run = [&] {
        std::uint32_t next = 1;
        set_random_source_for_testing([next]() mutable {
            next = next * 1664525u + 1013904223u;
            return std::optional<std::uint32_t>(next);
        });
        // Has to follow the change of source, so that the engine is seeded from the new one.
        reset_new_game_engine_for_testing();
        // Braces evaluate their elements from left to right, so the pair holds the first call's
        // seeds, then the second's.
        return std::pair{seeds(), seeds()};
    };
    // Gives the reset a keyed engine to clear, for the emptiness check at the end.
    keyed_engines_emplace({1, 2}, {});
    dungeon_instance();
    const auto first = run();
    EXPECT_NE(first.first, first.second) << "each call steps the engine";
    EXPECT_EQ(run(), first) << "the seeds of a run depend only on the source";
    EXPECT_TRUE(keyed_engines().empty());
    EXPECT_EQ(sections().dungeon, nullptr);
}

}  // namespace
