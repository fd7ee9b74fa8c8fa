// End to end: the built sample content, mounted as the program mounts its
// packs, gives the configuration and the master tables without a checker
// line or a missing file; a configuration shifted by one element is caught
// at all 17 checker positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/tests/data_test_support.h"
#include "tests/support/build_paths.h"
#include "vlib/doc_load.h"
#include "vlib/pack.h"

namespace {

class SampleMasterData : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        std::filesystem::copy_file(solvenk::testing::content_pak_path(), program_ / "content.pak");
        ASSERT_TRUE(MountAll());
    }

    static std::size_t Count(const std::wstring& text, const std::wstring& part) {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::wstring::npos;
             at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

// The tuning values the battle, the camp and the prices read hold the
// callers' own defaults, or a value the sample needs to be played: a TP
// maximum, regeneration and TP use, collision damage, perception reach,
// prices and trade rates, the camp camera and its time scale, the youkon
// and youriki limits. A missing or zero entry would leave them at 0.
TEST_F(SampleMasterData, TuningValuesHoldTheirDefaultsOrAPlayableValue) {
    const struct {
        std::int32_t id;
        double value;
    } cases[] = {
        {3, 1},
        {4, 1},
        {11, 999999},
        {12, 1.0},
        {13, 100},
        {14, 1.0},
        {15, 1.0},
        {16, 1.0},
        {32, 0.5},
        {33, 0.5},
        {65, 0.01},
        {66, 0.01},
        {67, 0.01},
        {68, 0.01},
        {71, 25.0},
        {72, 5.0},
        {78, 0.43633232},
        {79, 0.6981317},
        {80, 70.0},
        {81, 1.0},
        {95, 2},
        {106, 0.05},
        {107, 20},
        {108, 10},
        {109, 0.0},
        {110, 200},
        {111, 200},
        {112, 1.0},
        {113, 0.5},
        {186, 50},
        // Four coins a youkon point (a party back from the cave pays for a
        // step of five); youriki ranks 1 to 3 (the hero's skill needs rank
        // 2, the fox's go up to 3), each needing a youriki value and costing
        // money.
        {187, 4},
        {196, 3},
        {197, 10},
        {198, 100},
        {199, 20},
        {200, 200},
        {201, 30},
        {202, 300},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(static_cast<float>(battle_config().get_real(c.id, -1.0)),
                        static_cast<float>(c.value))
            << c.id;
}

TEST_F(SampleMasterData, ConfigurationAndTablesReadWithoutComplaint) {
    EXPECT_GE(battle_config().size(), 235u);
    EXPECT_EQ(battle_config().get_int(6, 0), 100);
    EXPECT_DOUBLE_EQ(battle_config().get_real(26, 0), 0.2);
    EXPECT_EQ(battle_config().get_float(98, 0), 1.0f);

    const info::unitinf_t player = info::find_unitinf(0x01000001);
    ASSERT_TRUE(player);
    EXPECT_EQ(player.kind(), 1);
    EXPECT_EQ(player.base_stat(0), 120.0f);
    EXPECT_EQ(info::growinf_by_id(player.grow_id()).id(), player.grow_id());
    EXPECT_TRUE(info::skillinf_by_id(0x10000001));
    EXPECT_TRUE(info::conditioninf_by_id(0x24000001));
    EXPECT_EQ(info::passive_table().equal_range(0x02000001).size(), 3u);
    EXPECT_EQ(info::floorinf_by_id(1).serial(), 0x25000001u);
    EXPECT_EQ(info::master_table().find(0x01000001).learn_skill(0), 0x10000001u);
    EXPECT_EQ(info::captureinf_by_key(0x01000101).valet_id(), 0x01000101);
    EXPECT_EQ(info::shop_table().equal_range(1).size(), 2u);
    EXPECT_GE(info::level_table().size(), 2u);
    // Every table of the game data is in the pack.
    std::size_t loaded = 0;
    for (fld_t* table : std::initializer_list<fld_t*>{
             &info::difficulty_table(), &info::exchange_table(), &info::maze_table(),
             &info::deviltry_table(), &info::remover_table(), &info::raceno_table(),
             &info::expansion_table(), &info::dropped_kaeraz1_table(),
             &info::dropped_kaeraz2_table(), &info::dropped_kodoku1_table(),
             &info::dropped_veryeasy_table(), &info::dropped_easy_table(),
             &info::dropped_normal_table(), &info::dropped_hard_table(),
             &info::dropped_nightmare_table(), &info::dropped_table()}) {
        table->ensure_loaded();
        if (table->records_begin() != nullptr) ++loaded;
    }
    EXPECT_EQ(loaded, 16u);

    const std::wstring log = Log();
    EXPECT_EQ(log.find(L"mismatch config id."), std::wstring::npos) << log;
    EXPECT_EQ(log.find(L"File not found."), std::wstring::npos) << log;
    EXPECT_EQ(log.find(L"error"), std::wstring::npos) << log;
}

TEST_F(SampleMasterData, ShiftedConfigurationBringsTheCheckerLines) {
    std::vector<std::uint8_t> bytes = vdl_load_data_file("btConfig");
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes[0], 0x08);  // a root array without key table
    // One more element in front moves every value up by one.
    const std::uint8_t zero[] = {0x14, 0x00};
    bytes.insert(bytes.begin() + 1, std::begin(zero), std::end(zero));
    reset_packs_for_testing();
    WriteLoose("data/btConfig.dat", std::string(bytes.begin(), bytes.end()));

    EXPECT_EQ(battle_config().get_int(7, 0), 100);
    const std::wstring log = Log();
    EXPECT_EQ(Count(log, L"battle/btConfig(-1): error: mismatch config id. #"), 17u) << log;
    EXPECT_EQ(Count(log, L" is "), 17u) << log;
    EXPECT_NE(log.find(L"mismatch config id. #83 checker0 is 0\r\n"), std::wstring::npos) << log;
}

}  // namespace
