// Small shell queries for scripts, graphics code and the settings pages:
// whether shader model 2.0 may be used, whether desktop composition can be
// switched off, and the parameters returned by the online login.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// The device's shader versions (0xFFFE0000 | major << 8 | minor for vertex,
// 0xFFFF0000 | ... for pixel shaders).
struct shader_versions_t {
    std::uint32_t vertex = 0;
    std::uint32_t pixel = 0;
};

// The game core's shader switch (1 at start).
std::int32_t& shader_switch();

// "ShaderEnable", the shader switch, a device and version 2.0 or later.
bool CanUseVertexShader20();
bool CanUsePixelShader20();

// Whether desktop composition is on and may be switched off. Always false:
// the desktops this runs on have no composition switch of this kind.
bool CanDisableDwmComposition();

// The login parameters (name, value), replaced by each login.
void set_login_params(std::vector<std::pair<std::string, std::string>> params);

// With a name: its first value (names compared ignoring ASCII case); with
// null: the next value of the name last given. Null at the end. The text is
// valid until the parameters are replaced.
const char* _GetLoginParam(const char* name);

void reset_shell_queries_for_testing();

}  // namespace app
