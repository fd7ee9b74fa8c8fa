// Feeds arbitrary bytes to the reader of the page animation scripts that the
// scenario scripts hand to _setanime, then plays the animation for a few
// frames: no script may crash it, hang it or fill the memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/log.h"
#include "graphics/sprites/layer.h"
#include "scenario/layers/layer_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    CLayer* layer = new CLayer();
    SetLayerAnime(*layer, script, "a");
    // The chosen names may start this animation again, or none.
    SetLayerAnime(*layer, script.substr(size / 2), "se1");
    PlayLayerAnime(*layer, "a");
    for (int frame = 0; frame < 8; ++frame) AdvanceLayerAnime(*layer, 0.05);
    layer->Release();
    return 0;
}
