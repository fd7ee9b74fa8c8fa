// Floor reservations read from saved arrays, their remapping, and the Lua
// stack guard.
#include "data/save/floor_reserve.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "data/save/lua_top_guard.h"
#include "data/tests/data_test_support.h"

namespace {

using namespace vessik::data;

// A parsed document with the bytes it points into.
struct parsed_t {
    explicit parsed_t(const std::string& text)
        : bytes(text.begin(), text.end()), root(open_section_document(bytes)) {}
    // Must stay declared before root, since members are initialised in declaration order and root
    // is opened over these bytes.
    std::vector<std::uint8_t> bytes;
    doc_node_t root;
};

TEST(FloorReserveTest, ShortArraysTakeEachKindsDefaults) {
    // Three elements reach only as far as third, so the later fields must come from each kind's
    // own defaults: -1 for kind 3, 0 for kind 2.
    const parsed_t three(
        data_test::Array({data_test::Int(4), data_test::Int(0x21000001), data_test::Int(6)}));
    const reserve_ptr_t kind3 = make_reserve_3(three.root);
    const auto* third = dynamic_cast<const reserve_t<3>*>(kind3.get());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->kind, 3);
    EXPECT_EQ(third->id, 0x21000001);
    EXPECT_EQ(third->fourth, -1);
    EXPECT_EQ(third->fifth, -1);
    const reserve_ptr_t kind2 = make_reserve_2(three.root);
    EXPECT_EQ(dynamic_cast<const reserve_t<2>*>(kind2.get())->fourth, 0);
    // The document is a temporary that ends with this statement, so the reservation must hold its
    // own values by the checks below.
    const reserve_ptr_t empty = make_reserve_1(parsed_t(data_test::Array({})).root);
    EXPECT_EQ(empty->first, 0);
    EXPECT_EQ(empty->third, 0);
    EXPECT_EQ(make_no_reserve(three.root), nullptr);
}

TEST(FloorReserveTest, RemapChangesTheFirstFieldOnlyWhenMapped) {
    reserve_t<1> reserve;
    reserve.first = 5;
    // The map has no key 5, so first must stay as it is.
    reserve.remap({{6, 60}});
    EXPECT_EQ(reserve.first, 5);
    reserve.remap({{5, 50}});
    EXPECT_EQ(reserve.first, 50);
}

TEST(LuaTopGuardTest, RestoresOnlyASavedTop) {
    std::unique_ptr<lua_State, decltype(&lua_close)> lua(luaL_newstate(), &lua_close);
    lua_State* state = lua.get();
    lua_pushinteger(state, 1);
    {
        // The guard is given top 1; two pushes raise it to 3, and leaving the block must bring it
        // back to 1.
        lua_top_guard guard(state, lua_gettop(state));
        lua_pushinteger(state, 2);
        lua_pushinteger(state, 3);
    }
    EXPECT_EQ(lua_gettop(state), 1);
    {
        // A top of -1 stands for nothing saved, so the value pushed here survives the block and
        // the top becomes 2.
        lua_top_guard unset(state, -1);
        lua_pushinteger(state, 2);
    }
    EXPECT_EQ(lua_gettop(state), 2);
    { lua_top_guard no_state(nullptr, 0); }
    EXPECT_EQ(lua_gettop(state), 2);
}

}  // namespace
