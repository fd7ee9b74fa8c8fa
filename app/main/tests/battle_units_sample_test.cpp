// The battle's units over the sample content: the sample party's and the
// enemies' stats from the packed tables, and the stage rank and kotodama
// answers of the sample global script.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "battle/system/script_callbacks.h"
#include "battle/tests/unit_double.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "platform/win/folders.h"
#include "script/lua_script.h"
#include "tests/support/build_paths.h"
#include "tests/support/program_folder.h"
#include "vlib/pack.h"

namespace {

namespace unit = vessik::battle::unit;
namespace logic = vessik::battle::logic;

// Checks computed stats and script answers against the packed sample content. The fixture mounts a
// copy of the pack in a scoped program folder and drops cached tables, so record lookups start
// afresh. A sample unit joins a record, a level and its own conditions, from which its stats are
// computed; the second test asks the script host instead and needs no unit.
class sample_unit_t final : public battle_test::unit_double_t<unit::unit_t> {
public:
    sample_unit_t(std::int32_t record_id, std::int32_t level) : unit_double_t(args_for(record_id)) {
        raw_hp = 10.0;
        unit_level = level;
    }
    // Both accessors give the same table, so a passive added to the unit counts in its next
    // computed stats.
    const vessik::data::timed_passives_t* conditions() const override { return &table_; }
    vessik::data::timed_passives_t* conditions_mutable() override { return &table_; }

private:
    // Static because it runs while the base is being built, before this class's members exist. The
    // record is looked up here, so the pack must be mounted first.
    static unit::unit_args_t args_for(std::int32_t id) {
        unit::unit_args_t args;
        args.id = 0x20000001;
        args.record = info::find_unitinf(id);
        return args;
    }
    vessik::data::timed_passives_t table_;
};

class SampleUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace();
        std::filesystem::copy_file(solvenk::testing::content_pak_path(),
                                   folder_->path() / "content.pak");
        ASSERT_TRUE(MountPacks((win::FromHostPath(folder_->path()) + L"\\*.pak").c_str()));
        const auto events = pack_events();
        // The wait is skipped when mounting left no events, as waiting on an empty set of handles
        // fails.
        if (!events.empty()) {
            ASSERT_EQ(win::WaitForMultipleObjects(events, /*wait_all=*/true, 60000),
                      win::kWaitObject0);
        }
        // Drops tables an earlier test may have loaded.
        info::unload_master_tables();
        unit::append_conditions_reset();
    }
    void TearDown() override {
        DestroyScriptHost();
        script_error_count = 0;
        unit::append_conditions_reset();
        info::unload_master_tables();
        // Goes last, after the script host and the tables are gone.
        folder_.reset();
    }

private:
    std::optional<solvenk::testing::ScopedProgramFolder> folder_;
};

TEST_F(SampleUnitsTest, TheSampleUnitsAnswerStatsFromThePackedTables) {
    struct case_t {
        const char* who;
        std::int32_t record;
        std::int32_t level;
        double max_hp;
        double stat1;
    };
    // grow(n) = grow(n - 1) + base x factor + addition x n (the btGrow rows).
    for (const case_t& c : {case_t{"player", 0x01000001, 1, 120.0, 14.0},
                            case_t{"player", 0x01000001, 3, 120.0 + 9.6 + 4.0 + 9.6 + 6.0,
                                   14.0 + 0.7 + 0.4 + 0.7 + 0.6},
                            case_t{"companion", 0x01000002, 1, 80.0, 10.0},
                            case_t{"slime", 0x01000101, 2, 30.0 + 3.0, 6.0 + 0.36},
                            case_t{"bat", 0x01000102, 1, 18.0, 5.0}}) {
        sample_unit_t u(c.record, c.level);
        // Level 1 gives the base unchanged. The player at level 3 takes two steps: 120 + (9.6 + 2
        // x 2) + (9.6 + 2 x 3) = 149.2.
        const unit::unit_stats_t stats = u.computed_stats();
        EXPECT_NEAR(stats[0], c.max_hp, 1e-4) << c.who << " level " << c.level;
        EXPECT_NEAR(stats[1], c.stat1, 1e-4) << c.who << " level " << c.level;
    }
    sample_unit_t rallied(0x01000001, 1);
    ASSERT_TRUE(rallied.add_passive(info::conditioninf_by_id(0x24000015), 3).exists);
    // A fifth of the base 14 plus a flat 2: 14 + 2.8 + 2 = 18.8.
    EXPECT_NEAR(rallied.computed_stats()[1], 14.0 + 14.0 * 0.2 + 2.0, 1e-4) << "the rally";
}

TEST_F(SampleUnitsTest, TheSampleGlobalScriptAnswersStageRankAndKotodama) {
    CLuaScript& host = CreateScriptHost();
    host.Open();
    // The script must load before the calls below, which ask its Lua state.
    ASSERT_TRUE(host.LoadScript("script\\_global.scb"));
    EXPECT_EQ(logic::stage_rank(host.state(), 3), 1);
    EXPECT_EQ(logic::stage_rank(host.state(), 12), 2);
    EXPECT_FALSE(logic::kotodama_closed(host.state(), 1));
    EXPECT_TRUE(logic::kotodama_closed(host.state(), 2));
}

}  // namespace
