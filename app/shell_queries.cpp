// The shell queries.
#include "app/shell_queries.h"

#include <strings.h>

#include "app/frame_hooks.h"
#include "app/settings_values.h"

namespace app {
namespace {

// Answers questions about shader support and login parameters. The shader checks look at the
// settings, the switch and the device anew at each call, while the login parameters are searched
// with a cursor and a name that persist between calls.
std::int32_t g_shader_switch = 1;
std::vector<std::pair<std::string, std::string>> g_login_params;
std::size_t g_login_cursor = 0;
std::string g_login_name;

std::optional<shader_versions_t> Versions() {
    shader_versions_t versions;
    frame_device_i* device = frame_device();
    if (settings_values().ShaderEnable == 0 || g_shader_switch == 0 || device == nullptr ||
        !device->ShaderVersions(versions.vertex, versions.pixel))
        return std::nullopt;
    return versions;
}

}  // namespace

std::int32_t& shader_switch() {
    return g_shader_switch;
}

bool CanUseVertexShader20() {
    const auto versions = Versions();
    return versions && versions->vertex >= 0xFFFE0200u;
}

bool CanUsePixelShader20() {
    const auto versions = Versions();
    return versions && versions->pixel >= 0xFFFF0200u;
}

bool CanDisableDwmComposition() {
    return false;
}

void set_login_params(std::vector<std::pair<std::string, std::string>> params) {
    g_login_params = std::move(params);
    // With the cursor at the end, a null name finds nothing until a search by name has started.
    g_login_cursor = g_login_params.size();
}

const char* _GetLoginParam(const char* name) {
    if (name != nullptr) {
        g_login_cursor = 0;
        g_login_name = name;
    }
    while (g_login_cursor < g_login_params.size()) {
        // The cursor passes the pair before the comparison, so a call with null resumes behind the
        // last match: with a=1, b=2, A=3, asking for "a" gives 1, then null gives 3.
        const auto& pair = g_login_params[g_login_cursor++];
        if (strcasecmp(pair.first.c_str(), g_login_name.c_str()) == 0) return pair.second.c_str();
    }
    return nullptr;
}

void reset_shell_queries_for_testing() {
    g_shader_switch = 1;
    g_login_params.clear();
    g_login_cursor = 0;
    g_login_name.clear();
}

}  // namespace app
