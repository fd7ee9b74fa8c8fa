#include "script/lua_script.h"

#include <gtest/gtest.h>

TEST(LuaScriptTest, Placeholder) { EXPECT_EQ(GetScriptHost(), nullptr); }
