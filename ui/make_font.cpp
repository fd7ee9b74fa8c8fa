/*
 * Turns a preset number, size and style into a font held by a shared pointer. MakeFont adjusts a
 * copy of the preset's description and hands it to MakeSharedFont, which builds the font and ties
 * its release to the last reference. One mutex-guarded factory remembers the vertical resolution,
 * read by the first MakeFont call.
 */
#include "ui/make_font.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/frame_hooks.h"
#include "core/dpi.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"

namespace menu2 {
namespace {

struct factory_t {
    std::mutex lock;
    bool dpi_read = false;
    std::uint32_t vertical_dpi = 0;
};

factory_t& Factory() {
    static factory_t factory;
    return factory;
}

// MakeFont has already limited the preset to 0 to 3, so only 3 reaches the default case.
const FontPreset& PresetTable(int preset) {
    const FontPresets& presets = GetFontPresets();
    switch (preset) {
        case 0:
            return presets.default_gothic;
        case 1:
            return presets.fixed_gothic;
        case 2:
            return presets.proportional_gothic;
        default:
            return presets.textbook;
    }
}

}  // namespace

std::shared_ptr<D3DFont> MakeFont(std::int32_t size, int preset, bool bold, std::uint32_t,
                                  std::int32_t texture_size, float outline) {
    factory_t& factory = Factory();
    // Held until the font is built, so MakeFont calls run one at a time; the mutex is not
    // recursive.
    std::lock_guard lock(factory.lock);
    // Read before the preset check, so a call with a bad preset also records the resolution.
    if (!factory.dpi_read) {
        factory.dpi_read = true;
        factory.vertical_dpi = monitor_dpi(nullptr, app::main_window()).y;
    }
    if (preset < 0 || preset >= kFontPresets) return nullptr;
    // The menu library always asks for the antialiased variants.
    const FontPreset& table = PresetTable(preset);
    FontDescription description = bold ? table.bold : table.regular;
    description.log_font.height = size;
    description.flags &= 0x3u;
    // A given ratio wins, even 0; with NaN, preset 2 gets 0.35 and the others keep their
    // description's value.
    if (!std::isnan(outline))
        description.baseline_shift_ratio = outline;
    else if (preset == 2)
        description.baseline_shift_ratio = 0.35f;
    return MakeSharedFont(description, static_cast<std::uint32_t>(std::max(texture_size, 0)));
}

std::shared_ptr<D3DFont> MakeSharedFont(const FontDescription& description,
                                        std::uint32_t texture_size) {
    D3DFont* font = nullptr;
    if (gpu::Failed(CreateD3DFont(description, &font, texture_size))) {
        // A font that failed to build is still listed until released.
        if (font != nullptr) font->Release();
        return nullptr;
    }
    if (font == nullptr) return nullptr;
    return std::shared_ptr<D3DFont>(font, [](D3DFont* f) { f->Release(); });
}

std::uint32_t FontVerticalDpi() {
    factory_t& factory = Factory();
    std::lock_guard lock(factory.lock);
    return factory.vertical_dpi;
}

void reset_make_font_for_testing() {
    factory_t& factory = Factory();
    std::lock_guard lock(factory.lock);
    factory.dpi_read = false;
    factory.vertical_dpi = 0;
}

}  // namespace menu2
