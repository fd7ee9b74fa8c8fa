// Default services of the device layer.
#include "graphics/graphics_services.h"

#include <cstring>
#include <cwchar>

#include "app/settings_values.h"
#include "core/elapsed_clock.h"
#include "core/log.h"
#include "platform/win/local_alloc.h"
#include "vlib/file_access.h"

// Keeps one process-wide table of replaceable functions and fills it with working defaults the
// first time it is asked for. The free functions look the member up again on each call, so a
// replacement takes effect from the next call on. Releasing the model layer also takes the
// recursive lock defined here, so a thread that already holds it can still ask for the release.
std::recursive_mutex model_layer_lock;

namespace graphics {
namespace {

std::optional<std::vector<std::uint8_t>> ReadFile(const std::wstring& path) {
    win::Dword size = 0;
    win::LocalPtr<std::uint8_t> block(static_cast<std::uint8_t*>(LoadFile(path.c_str(), &size, 0)));
    if (block == nullptr) return std::nullopt;
    return std::vector<std::uint8_t>(block.get(), block.get() + size);
}

Services Defaults() {
    Services s;
    s.setting = [](const char* name, std::int32_t fallback) {
        for (const setting_entry_t& entry : integer_settings())
            if (std::strcmp(entry.name, name) == 0 && std::wcscmp(entry.section, L"main") == 0)
                return settings_values().*entry.field;
        // Reached when no entry has both this name and the section "main"; a match in another
        // section does not count.
        return fallback;
    };
    s.load_file = ReadFile;
    s.now = [] { return elapsed_clock(); };
    // Does nothing, but has to be set: calling an empty std::function throws.
    s.release_all_fonts = [] {};
    s.release_model_resources = [] {};
    return s;
}

}  // namespace

Services& services() {
    static Services s = Defaults();
    return s;
}

void reset_services_for_testing() {
    services() = Defaults();
}

std::int32_t ReadSetting(const char* name, std::int32_t fallback) {
    return services().setting(name, fallback);
}

std::optional<std::vector<std::uint8_t>> LoadWholeFile(const std::wstring& path) {
    return services().load_file(path);
}

double Now() {
    return services().now();
}

}  // namespace graphics

void ReleaseModelResources() {
    std::lock_guard lock(model_layer_lock);
    graphics::services().release_model_resources();
}
