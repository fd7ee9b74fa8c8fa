// Shader availability and the login parameters.
#include "app/shell_queries.h"

#include <gtest/gtest.h>

#include "app/settings_values.h"
#include "screen_fixture.h"

namespace {

// Checks when shader model 2.0 counts as usable and how login parameters are looked up. The shader
// test changes one condition at a time, the device's version, the switch or the setting, so each
// is seen to refuse by itself.
TEST(ShellQueriesTest, ShaderModel20NeedsSettingSwitchDeviceAndVersion) {
    app::reset_shell_queries_for_testing();
    reset_settings_values_for_testing();
    EXPECT_FALSE(app::CanUseVertexShader20());  // no device
    FakeFrameDevice device;
    // The low word holds the version, major byte first: 0x0101 is 1.1 and 0x0200 is 2.0.
    device.vertex_shader = 0xFFFE0101u;
    device.pixel_shader = 0xFFFF0200u;
    app::set_frame_device(&device);
    EXPECT_FALSE(app::CanUseVertexShader20());  // 1.1
    EXPECT_TRUE(app::CanUsePixelShader20());
    device.vertex_shader = 0xFFFE0300u;
    EXPECT_TRUE(app::CanUseVertexShader20());
    app::shader_switch() = 0;
    EXPECT_FALSE(app::CanUseVertexShader20());
    app::shader_switch() = 1;
    settings_values().ShaderEnable = 0;
    EXPECT_FALSE(app::CanUsePixelShader20());
    reset_settings_values_for_testing();
    app::reset_shell_queries_for_testing();
    // The device is a local object, so the global pointer to it must be cleared before the test
    // returns.
    app::set_frame_device(nullptr);
}

// A name is matched without regard to case, and a null name continues after the last match: "Id"
// gives "1", null gives "2", the next null gives nothing.
TEST(ShellQueriesTest, LoginParamsWalkRepeatedNames) {
    app::reset_shell_queries_for_testing();
    EXPECT_EQ(app::_GetLoginParam("id"), nullptr);
    app::set_login_params({{"ID", "1"}, {"name", "x"}, {"id", "2"}});
    EXPECT_EQ(app::_GetLoginParam(nullptr), nullptr);
    EXPECT_STREQ(app::_GetLoginParam("Id"), "1");
    EXPECT_STREQ(app::_GetLoginParam(nullptr), "2");
    EXPECT_EQ(app::_GetLoginParam(nullptr), nullptr);
    EXPECT_STREQ(app::_GetLoginParam("NAME"), "x");
    EXPECT_EQ(app::_GetLoginParam("missing"), nullptr);
    app::reset_shell_queries_for_testing();
}

}  // namespace
