// Default services of the device layer.
#include "graphics/graphics_services.h"

#include <cstring>
#include <cwchar>

#include "app/settings_values.h"
#include "core/elapsed_clock.h"
#include "core/log.h"
#include "platform/win/file.h"

std::recursive_mutex model_layer_lock;

namespace graphics {
namespace {

std::optional<std::vector<std::uint8_t>> ReadLooseFile(const std::wstring& path) {
    win::File file = win::File::Open(path, win::FileAccess::kRead, win::Disposition::kOpenExisting);
    const std::int64_t size = file.is_open() ? file.Size() : -1;
    if (size < 0 || size > 0x7FFFFFFF) {
        log_wprintf(L"File not found. \"%s\"", path.c_str());
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    win::Dword done = 0;
    if (size > 0 && (!file.Read(bytes.data(), win::Dword(size), &done) || done != size))
        return std::nullopt;
    return bytes;
}

Services Defaults() {
    Services s;
    s.setting = [](const char* name, std::int32_t fallback) {
        for (const setting_entry_t& entry : integer_settings())
            if (std::strcmp(entry.name, name) == 0 && std::wcscmp(entry.section, L"main") == 0)
                return settings_values().*entry.field;
        return fallback;
    };
    s.load_file = ReadLooseFile;
    s.now = [] { return elapsed_clock(); };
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
