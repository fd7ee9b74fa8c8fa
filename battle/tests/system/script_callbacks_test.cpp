// The stage-rank and kotodama callbacks into the game's scripts.
#include "battle/system/script_callbacks.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "script/lua_script.h"

namespace {

namespace logic = vessik::battle::logic;

// Checks what the battle code makes of the answers of two Lua functions, one for the stage rank
// and one for the opened kotodama. Each test gets a fresh script host, defines a global function
// with the body under test, and calls the wrapper with the host's state. The raw wrappers report
// success and error text, while stage_rank and kotodama_closed turn failures into the fallbacks 1
// and false.
class ScriptCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override { CreateScriptHost().Open(); }
    void TearDown() override {
        DestroyScriptHost();
        // The count is global and outlives the host, and some of these tests raise script errors
        // on purpose.
        script_error_count = 0;
    }
    lua_State* L() const { return GetScriptHost()->state(); }
    void Run(const char* chunk) { ASSERT_EQ(luaL_dostring(L(), chunk), 0); }
};

TEST_F(ScriptCallbacksTest, WithoutALuaStateBothAnswerNothingAndTheFallbacksApply) {
    const auto rank = logic::script_stage_rank(nullptr, 3);
    EXPECT_FALSE(rank.ok);
    EXPECT_EQ(rank.count, 0);
    EXPECT_FALSE(logic::script_opened_kotodama(nullptr, 3).ok);
    EXPECT_EQ(logic::stage_rank(nullptr, 3), 1);
    EXPECT_FALSE(logic::kotodama_closed(nullptr, 3)) << "nothing is offered";
}

TEST_F(ScriptCallbacksTest, TheStageRankIsTheFirstReturnedNumberOfAtLeastOne) {
    struct case_t {
        const char* body;
        std::int32_t expected;
    };
    // With v = 3 the first body returns 6 and 99, and only the 6 counts. The other bodies all end
    // at 1, whether the number is too low, of the wrong type, absent or replaced by an error.
    for (const case_t& c :
         {case_t{"return v * 2, 99", 6}, case_t{"return 0", 1}, case_t{"return -4", 1},
          case_t{"return 'five'", 1}, case_t{"return", 1}, case_t{"error('broken')", 1}}) {
        Run((std::string("function BTL_GetStageRank(v) ") + c.body + " end").c_str());
        const int top = lua_gettop(L());
        EXPECT_EQ(logic::stage_rank(L(), 3), c.expected) << c.body;
        EXPECT_EQ(lua_gettop(L()), top) << "the result restores the stack: " << c.body;
    }
}

TEST_F(ScriptCallbacksTest, AScriptErrorIsReportedAndClearsTheSuccessFlag) {
    Run("function BTL_GetOpenedKotodama(v) error('no kotodama ' .. v) end");
    const auto result = logic::script_opened_kotodama(L(), 7);
    EXPECT_FALSE(result.ok);
    ASSERT_NE(result.error_text(), nullptr);
    EXPECT_NE(std::string(result.error_text()).find("no kotodama 7"), std::string::npos);
    EXPECT_FALSE(logic::kotodama_closed(L(), 7));
    Run("BTL_GetStageRank = nil");
    EXPECT_FALSE(logic::script_stage_rank(L(), 1).ok) << "a missing global fails the same way";
}

TEST_F(ScriptCallbacksTest, AGroupIsClosedOnlyWhenTheAnswerIsTheNumberZero) {
    struct case_t {
        const char* body;
        bool closed;
    };
    // Lua would convert the string '0' to a number, but here it must not close the group; nil and
    // false do not count as zero either.
    for (const case_t& c :
         {case_t{"return 0", true}, case_t{"return 1", false}, case_t{"return '0'", false},
          case_t{"return nil", false}, case_t{"return false", false}}) {
        Run((std::string("function BTL_GetOpenedKotodama(v) ") + c.body + " end").c_str());
        EXPECT_EQ(logic::kotodama_closed(L(), 2), c.closed) << c.body;
    }
}

}  // namespace
