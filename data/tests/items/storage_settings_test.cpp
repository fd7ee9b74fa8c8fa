// The storage settings asked of the scripts, and the battle's resources
// kept alive by a Lua global.
#include "data/items/storage_settings.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <lua.hpp>

#include "data/rules/valet_ops.h"
#include "data/save/battle_resource_backup.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"
#include "script/tests/script_fixture.h"

namespace {

using namespace vessik::data;

// Every test starts and ends with the data store emptied and the settings record forgotten. Both
// outlive a single test, so without this a record asked for in one test would answer for the next
// one's script.
class StorageSettingsTest : public script_testing::ScriptFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so both resets run inside its
        // lifetime.
        ScriptFixture::SetUp();
        clear_data_store_for_testing();
        reset_storage_settings_for_testing();
    }
    void TearDown() override {
        reset_storage_settings_for_testing();
        clear_data_store_for_testing();
        ScriptFixture::TearDown();
    }
    static std::uint32_t StorageLimit() { return sections().strage.get().limit; }
    static void SetStorageLimit(std::uint32_t limit) { sections().strage.change().limit = limit; }
};

TEST_F(StorageSettingsTest, ThreeNumbersFromTheScriptsSetTheExpansions) {
    struct Case {
        const char* name;
        const char* results;
        bool valid;
        std::uint32_t old_limit;
        std::uint32_t limit;
    };
    for (const Case& c : {
             // The script returns base, maximum and step in that order. With 100, 300 and 20 the
             // new limit is 100 + 2 * 20 = 140; an old limit of 200 is already larger and stays;
             // with a maximum of 120 the same 140 is cut to 120.
             Case{"grows to base + 2 steps", "100, 300, 20", true, 50, 140},
             Case{"never shrinks", "100, 300, 20", true, 200, 200},
             Case{"held to the maximum", "100, 120, 20", true, 50, 120},
             Case{"two results", "100, 300", false, 50, 50},
             Case{"a text among them", "100, 'x', 20", false, 50, 50},
         }) {
        reset_storage_settings_for_testing();
        ASSERT_TRUE(
            Run(std::string("function DAT_GetStorageSettings() return ") + c.results + " end"));
        // The old limit goes straight into the store, so the check below can tell a limit that was
        // left alone (50 stays 50 on bad results) from one that was computed.
        SetStorageLimit(c.old_limit);
        const expand_result_t result = expand_storage(0x3000u | 0x1u);
        EXPECT_EQ(result.ok, c.valid) << c.name;
        EXPECT_EQ(result.mask, c.valid ? 0x3001u : 0u) << c.name;
        EXPECT_EQ(StorageLimit(), c.limit) << c.name;
        // The Lua stack has to be level again on the failing paths too, when the script returned
        // too few results or a text.
        EXPECT_EQ(lua_gettop(host_->state()), 0) << c.name;
    }
}

TEST_F(StorageSettingsTest, AskedOnceUntilTheNextResetAndAnErrorKeepsTheRecord) {
    ASSERT_TRUE(
        Run("calls = 0 function DAT_GetStorageSettings() calls = calls + 1 "
            "return 10, 30, 5 end"));
    EXPECT_EQ(storage_settings(), (storage_settings_t{10, 30, 5, true}));
    // This second call is answered from the record, so the script's counter stays at 1.
    storage_settings();
    EXPECT_EQ(Eval("calls"), "1");
    reset_game_data();  // asks again afterwards
    ASSERT_TRUE(Run("function DAT_GetStorageSettings() calls = calls + 1 error('broken') end"));
    EXPECT_EQ(storage_settings(), (storage_settings_t{10, 30, 5, true})) << "the old record";
    EXPECT_EQ(Eval("calls"), "2");
    EXPECT_EQ(lua_gettop(host_->state()), 0);
}

// The reset of a new game gives the storage the base size the scripts say,
// asking them again at every reset; their numbers are converted as the
// binding frame converts arguments (NaN and out-of-range numbers become
// -2147483648).
TEST_F(StorageSettingsTest, EveryResetGivesTheStorageTheBaseSizeTheScriptsSay) {
    ASSERT_TRUE(Run("size = 100 function DAT_GetStorageSettings() return size, 300, 20 end"));
    reset_game_data();
    EXPECT_EQ(StorageLimit(), 100u);
    // The function reads the global size when it is called, so changing the global alone shows
    // whether the reset really called it again.
    ASSERT_TRUE(Run("size = 120"));
    reset_game_data();
    EXPECT_EQ(StorageLimit(), 120u) << "asked again";

    struct Case {
        const char* results;
        storage_settings_t record;
    };
    for (const Case& c : {
             // Fractions are cut toward zero: 2147483647.5 still fits as INT32_MAX, and
             // -2147483648.9 becomes INT32_MIN. Infinity, 3e9 and NaN have no 32-bit value and all
             // become INT32_MIN.
             Case{"2147483647.5, -2147483648.9, 1/0", {INT32_MAX, INT32_MIN, INT32_MIN, true}},
             Case{"-7.9, 3e9, 0/0", {-7, INT32_MIN, INT32_MIN, true}},
         }) {
        reset_storage_settings_for_testing();
        ASSERT_TRUE(
            Run(std::string("function DAT_GetStorageSettings() return ") + c.results + " end"));
        EXPECT_EQ(storage_settings(), c.record) << c.results;
    }
    // The last script of the loop is still defined, so this reset gets the base size -7, and the
    // unsigned limit becomes 0 instead of wrapping to a huge number.
    reset_game_data();
    EXPECT_EQ(StorageLimit(), 0u) << "a negative base size gives an empty storage";
}

TEST_F(StorageSettingsTest, BackedUpResourcesLiveUntilLuaCollectsTheGlobal) {
    auto resource = std::make_shared<int>(7);
    // The weak pointer watches the resource without keeping it alive.
    const std::weak_ptr<int> watch = resource;
    std::vector<std::shared_ptr<void>> resources{std::move(resource)};
    std::shared_ptr<btl_backuped_resource_t> holder = back_up_battle_resources(resources);
    // The backup takes the pointers out of the caller's vector, so the holder alone owns the
    // resource from here on.
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(holder->size(), 1u);
    // push leaves one value on the Lua stack, and lua_setglobal pops it into the global.
    holder->push(host_->state());
    lua_setglobal(host_->state(), "btl_backuped_resource");
    // With the local pointer gone, only the Lua global still refers to the holder, so the
    // collection below tests that reference alone.
    holder.reset();
    ASSERT_TRUE(Run("collectgarbage('collect')"));
    EXPECT_FALSE(watch.expired()) << "the global keeps it";
    ASSERT_TRUE(Run("btl_backuped_resource = nil collectgarbage('collect')"));
    EXPECT_TRUE(watch.expired());
}

TEST_F(StorageSettingsTest, AddValetOfIdZeroTouchesNothing) {
    // Id 0 is answered with {0, false}, and no entry is made in the valet section.
    EXPECT_EQ(BTL_AddValet(0), (std::pair<std::int32_t, bool>{0, false}));
    EXPECT_TRUE(sections().dvalet.get().empty());
}

}  // namespace
