// Font text drawn on the recording device: 2,000 glyphs per frame with a warm
// glyph cache (layout, cache look-ups and one textured quad per glyph).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "graphics/d3d_application.h"
#include "graphics/d3d_font.h"
#include "graphics/gdiplus_resources.h"
#include "platform/gpu/recording_backend.h"

namespace {

// Measures repeated font drawing into a backend that records draws. The backend factory is
// installed before the device is set up, the font is created on that device, and one untimed draw
// precedes the loop. Teardown then releases the fonts, the application and the factory in that
// order.
void BM_draw2d_DeviceDraw2000Glyphs(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    gpu::SetBackendFactory([backend](std::string*) { return backend; });
    InitGdiplus();
    if (!LoadDirect3D9Ex(false)) {
        state.SkipWithError("no device");
        return;
    }
    d3d_present_parameters = {};
    d3d_present_parameters.back_buffer_width = 1280;
    d3d_present_parameters.back_buffer_height = 720;
    D3DFont* font = nullptr;
    FontDescription description;
    description.log_font.height = 12;
    description.log_font.weight = 400;
    description.log_font.char_set = text::kCharsetShiftJis;
    std::strcpy(description.log_font.face_name, "ＭＳ ゴシック");
    // The || stops at the first failure, so the font is only created once the device is set.
    if (D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) != gpu::kOk ||
        gpu::Failed(CreateD3DFont(description, &font, 0))) {
        state.SkipWithError("no font");
        return;
    }
    // 25 lines of 80 glyphs: kana, kanji, ASCII and colour tags.
    std::string line;
    // Each repeat yields ten glyphs, two of them double-byte, when the bracketed tags draw nothing
    // and the escaped bracket draws one.
    for (int i = 0; i < 8; ++i) line += "\x82\xA0\x8A\xBF[FF8000]ab\\[c[]defg";
    std::string text;
    for (int i = 0; i < 25; ++i) text += line + "\n";
    d3d_app->device->BeginScene();
    const auto draw = [&] {
        font->Draw(4, 4, nullptr, 0, text.data(), text.data() + text.size(), 1, 1, 0, 0, 0xFFFFFFFF,
                   nullptr, nullptr, nullptr);
    };
    draw();  // warm the cache
    // The item count comes from the draws recorded so far, not from 25 times 80.
    const std::size_t glyphs = backend->draws().size();
    for (auto _ : state) {
        // Without this the records would pile up with every iteration; the clearing itself is
        // timed.
        backend->ClearRecords();
        draw();
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(glyphs));
    d3d_app->device->EndScene();
    ReleaseAllFonts();
    reset_d3d_application_for_testing();
    gpu::SetBackendFactory({});
    ShutdownGdiplus();
}
BENCHMARK(BM_draw2d_DeviceDraw2000Glyphs);

}  // namespace
