// Font text: laying out 2,000 glyphs per frame, and one glyph-cache miss
// (a cell chosen, the character rendered and converted to alpha).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/text/font_layout.h"
#include "graphics/text/gdiplus_resources.h"
#include "graphics/text/glyph_cache.h"
#include "graphics/text/glyph_renderer.h"

namespace {

// Gives each single-byte character the same entry, so the timed layout needs no real font;
// has_atlas is set although no atlas is built here.
FontLayoutMetrics Metrics() {
    FontLayoutMetrics m;
    for (auto& r : m.single_byte) r = {0, 0, 12, 24};
    m.cell_width = 24;
    m.cell_height = 28;
    m.height = 24;
    m.has_atlas = true;
    return m;
}

// 2,000 glyphs in 25 lines of mixed kana, kanji, ASCII and colour tags.
void BM_draw2d_Layout2000Glyphs(benchmark::State& state) {
    std::string line;
    // The counts come to 2,000 if each repeat gives eight glyphs: two double-byte characters, a,
    // b, the bracket after the backslash, c, d and e, with none for the tags; 8 x 10 x 25 = 2,000.
    for (int i = 0; i < 10; ++i) line += "\x82\xA0\x8A\xBF[FF8000]ab\\[c[]de";
    std::string text;
    for (int i = 0; i < 25; ++i) text += line + "\n";
    const FontLayoutMetrics metrics = Metrics();
    std::vector<PlacedGlyph> glyphs;
    FontLayoutRequest request;
    request.text = text;
    request.flags = kFontVoicedMarksCombine;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later passes do not time its growth again.
        glyphs.clear();
        LayoutFontText(metrics, request, nullptr, glyphs);
        benchmark::DoNotOptimize(glyphs.data());
    }
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(glyphs.size()));
}
BENCHMARK(BM_draw2d_Layout2000Glyphs);

void BM_draw2d_GlyphCacheMiss(benchmark::State& state) {
    InitGdiplus();
    text::LogFontA log_font;
    log_font.height = 24;
    log_font.weight = 400;
    log_font.char_set = 128;
    std::strcpy(log_font.face_name, "ＭＳ ゴシック");
    const auto font = GetGdiplusFont(log_font);
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    GlyphCellTable table(512, 24, 28);
    GlyphCellImage image;
    std::uint32_t trail = 0x40;
    for (auto _ : state) {
        // The first byte of the character sits in the low byte: trail 0x40 gives 0x4088. The trail
        // runs through 189 values and starts over, but no pass looks a code up, so a repeated one
        // is still rendered in full.
        const std::uint32_t code = 0x88 | (trail << 8);  // kanji rows
        trail = trail == 0xFC ? 0x40 : trail + 1;
        const int cell = table.Choose();
        RenderGlyphCell(*font, text::TextRenderingHint::kAntiAlias, code, 24, 24, 28, false, 0,
                        image);
        table.Store(cell, code, image.advance);
    }
    ShutdownGdiplus();
}
BENCHMARK(BM_draw2d_GlyphCacheMiss);

}  // namespace
