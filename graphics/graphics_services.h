// What the device layer needs from the layers around it, as small seams that
// those layers fill in when they start: settings values by name, whole-file
// reads, the clock, the memory figures and the release steps of the font and
// model layers. Each has a default that serves until its owner registers.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace graphics {

struct Services {
    // A settings value by its registry name, or the fallback. Default: the
    // running program's settings record.
    std::function<std::int32_t(const char* name, std::int32_t fallback)> setting;
    // Reads a file whole (loose file, then the packs); logs and returns
    // nothing when it is missing. Default: the file layer's LoadFile.
    std::function<std::optional<std::vector<std::uint8_t>>(const std::wstring& path)> load_file;
    // Seconds of the elapsed-time clock (default: the runtime's).
    std::function<double()> now;
    // Releases every font (before the device goes).
    std::function<void()> release_all_fonts;
    // The model layer's release (stops its workers, drops its objects).
    std::function<void()> release_model_resources;
};

// The process-wide services; tests and the shell replace members.
Services& services();
// Puts every member back to its default.
void reset_services_for_testing();

std::int32_t ReadSetting(const char* name, std::int32_t fallback);
std::optional<std::vector<std::uint8_t>> LoadWholeFile(const std::wstring& path);
double Now();

}  // namespace graphics

// The model layer's lock around its object lists.
extern std::recursive_mutex model_layer_lock;

// Stops the model layer's workers and drops its objects (through the
// registered service; nothing while no model layer is linked in).
void ReleaseModelResources();
