// Font text, 2,000 glyphs per frame with a warm glyph cache (layout, cache
// look-ups and the glyphs' quads, one batch per texture): on the recording
// device, and on OpenGL beside as many plain quads drawn by the bare GL loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/support/paired_timing.h"

#include "graphics/device/d3d_application.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/gdiplus_resources.h"
#include "platform/gpu/gl_baseline.h"
#include "platform/gpu/recording_backend.h"

namespace {

// 25 lines of 80 glyphs: kana, kanji, ASCII and colour tags.
std::string GlyphText() {
    std::string line;
    for (int i = 0; i < 8; ++i) line += "\x82\xA0\x8A\xBF[FF8000]ab\\[c[]defg";
    std::string text;
    for (int i = 0; i < 25; ++i) text += line + "\n";
    return text;
}

// A 1280 x 720 device on `backend` with a 12-pixel font; null when either
// cannot be made. Ends with EndGlyphDevice.
D3DFont* StartGlyphDevice(std::shared_ptr<gpu::Backend> backend) {
    gpu::SetBackendFactory([backend](std::string*) { return backend; });
    InitGdiplus();
    if (!LoadDirect3D9Ex(false)) return nullptr;
    d3d_present_parameters = {};
    d3d_present_parameters.back_buffer_width = 1280;
    d3d_present_parameters.back_buffer_height = 720;
    d3d_present_parameters.back_buffer_format = gpu::kFmtA8R8G8B8;
    D3DFont* font = nullptr;
    FontDescription description;
    description.log_font.height = 12;
    description.log_font.weight = 400;
    description.log_font.char_set = text::kCharsetShiftJis;
    std::strcpy(description.log_font.face_name, "ＭＳ ゴシック");
    if (D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) != gpu::kOk ||
        gpu::Failed(CreateD3DFont(description, &font, 0)))
        return nullptr;
    return font;
}

void EndGlyphDevice() {
    ReleaseAllFonts();
    reset_d3d_application_for_testing();
    gpu::SetBackendFactory({});
    ShutdownGdiplus();
}

void DrawText(D3DFont& font, const std::string& text) {
    font.Draw(4, 4, nullptr, 0, text.data(), text.data() + text.size(), 1, 1, 0, 0, 0xFFFFFFFF,
              nullptr, nullptr, nullptr);
}

void BM_draw2d_DeviceDraw2000Glyphs(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    D3DFont* font = StartGlyphDevice(backend);
    if (font == nullptr) {
        state.SkipWithError("no device or font");
        EndGlyphDevice();
        return;
    }
    const std::string text = GlyphText();
    d3d_app->device->BeginScene();
    DrawText(*font, text);  // warm the cache
    // Each glyph is one quad of two triangles, whatever draw it went out in.
    std::size_t glyphs = 0;
    for (const gpu::RecordedDraw& draw : backend->draws()) glyphs += draw.call.primitive_count / 2;
    for (auto _ : state) {
        backend->ClearRecords();
        DrawText(*font, text);
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(glyphs));
    d3d_app->device->EndScene();
    EndGlyphDevice();
}
BENCHMARK(BM_draw2d_DeviceDraw2000Glyphs);

// Frames of 2,000 glyphs with a warm cache on the OpenGL back end off-screen,
// cleared, presented and finished, beside the bare GL loop drawing as many
// plain 12 x 12 quads (`ratio` is the glyphs' frame time over the quads').
void BM_draw2d_DeviceDraw2000GlyphsOpenGl(benchmark::State& state) {
    std::string why;
    auto backend = gpu::CreateOpenGlBackend(&why);
    auto bare = backend ? gpu::BareGlQuads::Create(1280, 720, &why) : nullptr;
    D3DFont* font = bare ? StartGlyphDevice(backend) : nullptr;
    if (font == nullptr) {
        state.SkipWithError(("no OpenGL device or font: " + why).c_str());
        EndGlyphDevice();
        return;
    }
    const std::string text = GlyphText();
    gpu::Device& device = *d3d_app->device;
    const auto glyph_frame = [&] {
        device.Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1, 0);
        device.BeginScene();
        DrawText(*font, text);
        device.EndScene();
        device.Present(nullptr, nullptr, nullptr, nullptr);
        gpu::FinishCurrentGlWork();
    };
    constexpr std::uint32_t kQuads = 2000;
    const auto bare_frame = [&] { bare->DrawFrame(kQuads, 12); };
    // The glyph cache fills and the shaders compile before timing.
    glyph_frame();
    bare_frame();
    PairedTiming timing;
    timing.Run(state, glyph_frame, bare_frame);
    timing.Report(state, "bare_quads", kQuads, "glyphs");
    EndGlyphDevice();
}
BENCHMARK(BM_draw2d_DeviceDraw2000GlyphsOpenGl)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
