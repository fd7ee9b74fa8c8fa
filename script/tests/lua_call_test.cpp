// Calls by stack, full userdata, once-per-state registration and the pool of
// temporary texts.
#include "script/lua_call.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/tests/script_fixture.h"

namespace {

using script_testing::ScriptFixture;

class LuaCallTest : public ScriptFixture {};

// `three(4)` returns 4, 8 and 'x'. The results lie above `result.base`, which is the stack top
// from before the call, so result number n is at base + n and the second one, 8, at base + 2.
TEST_F(LuaCallTest, CallKeepsAllResultsUntilTheResultGoesAway) {
    ASSERT_TRUE(Run("function three(a) return a, a * 2, 'x' end"));
    const int top = lua_gettop(L());
    {
        lua::call_t call(L());
        lua_getglobal(L(), "three");
        lua_pushnumber(L(), 4);
        lua::call_result_t result = call.call();
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.base, top);
        ASSERT_EQ(result.count, 3);
        EXPECT_EQ(lua_tonumber(L(), result.base + 2), 8);
        EXPECT_EQ(result.error_text(), nullptr);
        // The call has handed its base over to the result and keeps -1 as a mark. From here the
        // end of `result`, not that of `call`, brings the stack back to `top`.
        EXPECT_EQ(call.base, -1);
        EXPECT_EQ(lua_gettop(L()), top + 3);
    }
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(LuaCallTest, FailuresGiveTheHandlersTextAndKeepTheStack) {
    ASSERT_TRUE(Run("function boom() local kept = 3 error('bad') end"));
    const int top = lua_gettop(L());
    // Cleared so that the check at the end of the test proves that failed calls write nothing to
    // the log themselves; the text is left to the caller.
    writes_.clear();
    {
        lua::call_t call(L());
        lua_getglobal(L(), "boom");
        lua::call_result_t result = call.call();
        EXPECT_FALSE(result.ok);
        // On failure the single value above the base is the error text, in place of the function's
        // results.
        ASSERT_EQ(result.count, 1);
        // Copied, because Lua's text is sure to live only while its value is on the stack.
        const std::string text = result.error_text();
        EXPECT_NE(text.find("bad\r\n-- Lua call stack\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("kept=3"), std::string::npos) << text;
    }
    EXPECT_EQ(lua_gettop(L()), top);
    {
        // Nothing pushed: nil is called.
        lua::call_t call(L());
        lua::call_result_t result = call.call();
        EXPECT_FALSE(result.ok);
        EXPECT_NE(std::string(result.error_text()).find("attempt to call a nil value"),
                  std::string::npos);
    }
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_TRUE(writes_.empty());
}

TEST_F(LuaCallTest, OptionalCallOfNilSucceedsWithoutCalling) {
    const int top = lua_gettop(L());
    {
        lua::call_t call(L());
        lua_pushnil(L());
        lua_pushnumber(L(), 1);
        // With true, a nil function counts as success with no results. The pushed argument is
        // dropped at once, so the stack is back at `top` while `result` still lives.
        lua::call_result_t result = call.call_optional(true);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.count, 0);
        EXPECT_EQ(lua_gettop(L()), top);
    }
    {
        lua::call_t call(L());
        lua_pushnil(L());
        // With false, the same nil is a failure.
        lua::call_result_t result = call.call_optional(false);
        EXPECT_FALSE(result.ok);
    }
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(LuaCallTest, UncalledCallRestoresItsBase) {
    const int top = lua_gettop(L());
    {
        lua::call_t call(L());
        lua_pushnumber(L(), 1);
        lua_pushnumber(L(), 2);
    }
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(LuaCallTest, StackRefMakesRelativeIndicesAbsolute) {
    // An empty stack makes the absolute indices below predictable: the two numbers sit at 1 and 2.
    lua_settop(L(), 0);
    lua_pushnumber(L(), 1);
    lua_pushnumber(L(), 2);
    EXPECT_EQ(lua::stack_ref_t(L(), -1).index, 2);
    EXPECT_EQ(lua::stack_ref_t(L(), 1).index, 1);
    // A pseudo-index is no distance from the top, so it has to pass through unchanged.
    EXPECT_EQ(lua::stack_ref_t(L(), LUA_GLOBALSINDEX).index, LUA_GLOBALSINDEX);
    // With two values, -2 becomes index 1, and restoring the top to it drops the second value.
    lua::restore_top(lua::stack_ref_t(L(), -2));
    EXPECT_EQ(lua_gettop(L()), 1);
}

// Counts the fill_methods calls. It outlives a test, so a test that reads it sets it to 0 first.
int g_fill_count = 0;

// A userdata type with one method, `value`. Its objects must be owned by a shared_ptr to reach
// Lua; one without an owner is pushed as nil.
class counted_t : public lua::full_userdata_t {
public:
    explicit counted_t(int value) : value_(value) {}
    // Runs once for a metatable that later objects share, so the method must not be tied to
    // `this`; it finds its object through argument 1 instead. lua_setfield pops the function,
    // which leaves the stack as it was.
    void fill_methods(lua_State* state, const lua::stack_ref_t&, const lua::stack_ref_t&,
                      int index) override {
        ++g_fill_count;
        lua_pushcfunction(state, [](lua_State* s) {
            auto* self = static_cast<counted_t*>(lua::full_userdata_t::to_object(s, 1));
            lua_pushnumber(s, self != nullptr ? self->value_ : -1);
            return 1;
        });
        lua_setfield(state, index, "value");
    }

private:
    int value_;
};

TEST_F(LuaCallTest, PushTwiceFillsMethodsOnceAndSharesTheMetatable) {
    g_fill_count = 0;
    auto first = std::make_shared<counted_t>(7);
    auto second = std::make_shared<counted_t>(9);
    const int top = lua_gettop(L());
    first->push(L());
    lua_setglobal(L(), "first");
    second->push(L());
    lua_setglobal(L(), "second");
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(g_fill_count, 1);
    // 7 + 9: the methods are shared, yet the objects keep their own values.
    EXPECT_EQ(Eval("first:value() + second:value()"), "16");
    EXPECT_EQ(Eval("getmetatable(first) == getmetatable(second)"), "true");
}

TEST_F(LuaCallTest, CollectionDropsTheStrongReference) {
    // Watches the object without keeping it alive. Once the inner block ends, the userdata in
    // `held` is the last owner, so the object must survive until Lua collects that userdata.
    std::weak_ptr<counted_t> watch;
    {
        auto object = std::make_shared<counted_t>(1);
        watch = object;
        object->push(L());
        lua_setglobal(L(), "held");
    }
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(Run("held = nil collectgarbage('collect')"));
    EXPECT_TRUE(watch.expired());
}

TEST_F(LuaCallTest, ExpiredOrUnownedObjectPushesNil) {
    // Lives on the C++ stack, so there is no shared_ptr for Lua to share. The push still leaves
    // one value, nil, so callers can count on the stack height.
    counted_t unowned(3);
    const int top = lua_gettop(L());
    unowned.push(L());
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_settop(L(), top);
    EXPECT_EQ(lua::full_userdata_t::to_object(L(), LUA_GLOBALSINDEX), nullptr);
}

int g_registrations = 0;

TEST_F(LuaCallTest, BindOnceRunsOncePerState) {
    g_registrations = 0;
    auto registration = [](lua_State*) { ++g_registrations; };
    const int top = lua_gettop(L());
    lua::bind_once(L(), "_test::bound", registration);
    lua::bind_once(L(), "_test::bound", registration);
    lua::bind_once(nullptr, "_test::bound", registration);
    // One run for three calls: the second finds its key already bound, and the null state is
    // ignored.
    EXPECT_EQ(g_registrations, 1);
    EXPECT_EQ(lua_gettop(L()), top);
    lua::bind_once(L(), "_test::other", registration);
    EXPECT_EQ(g_registrations, 2);
    // Open starts a fresh state, which does not know the key, so the same registration runs again.
    host_->Open();
    lua::bind_once(L(), "_test::bound", registration);
    EXPECT_EQ(g_registrations, 3);
}

// The pool has 32 slots used in rotation, so a pointer stays good for the next 31 calls and the
// call after those overwrites its text. Code that keeps a text longer must copy it.
TEST(TemporaryCStringTest, ThirtyThirdTextReusesTheFirstSlot) {
    std::string empty;
    const char* none = to_temporary_c_str(std::move(empty));
    EXPECT_STREQ(none, "");
    const char* first = to_temporary_c_str(std::string("first"));
    // Find where the rotation is: pool 31 more texts, the next reuses `first`'s slot.
    for (int i = 0; i < 31; ++i) to_temporary_c_str("t" + std::to_string(i));
    // 31 later texts have filled the other slots and this one is still whole.
    EXPECT_STREQ(first, "first");
    std::string text = "again";
    const char* again = to_temporary_c_str(std::move(text));
    EXPECT_EQ(again, first);
    EXPECT_STREQ(first, "again");
    EXPECT_TRUE(text.empty());
}

}  // namespace
