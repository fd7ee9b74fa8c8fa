#include "ui/make_font.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "graphics/d3d_font.h"
#include "graphics/font_preset.h"

namespace menu2 {
namespace {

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
    static std::mutex factory_lock;
    std::lock_guard lock(factory_lock);
    if (preset < 0 || preset >= kFontPresets) return nullptr;
    // The menu library always asks for the antialiased variants.
    const FontPreset& table = PresetTable(preset);
    FontDescription description = bold ? table.bold : table.regular;
    description.log_font.height = size;
    description.flags &= 0x3u;
    if (!std::isnan(outline))
        description.baseline_shift_ratio = outline;
    else if (preset == 2)
        description.baseline_shift_ratio = 0.35f;
    D3DFont* font = nullptr;
    if (gpu::Failed(CreateD3DFont(description, &font,
                                  static_cast<std::uint32_t>(std::max(texture_size, 0)))) ||
        font == nullptr)
        return nullptr;
    return std::shared_ptr<D3DFont>(font, [](D3DFont* f) { f->Release(); });
}

}  // namespace menu2
