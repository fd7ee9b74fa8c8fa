/*
 * Checks how tagged text becomes glyph quads and textures. One fixture draws on a recording back
 * end and reads the recorded vertex bytes back as quads, so that colour, place, texture and number
 * of draws can be compared; a second one renders off-screen through OpenGL and looks at pixels.
 * Fonts with equal descriptions share one store with a single-byte atlas, a glyph cache or both,
 * so a test that needs its own store asks for another height or character set. Fonts are released
 * before GDI+ and the device go, and Draw runs between BeginScene and EndScene.
 */
#include "graphics/text/d3d_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"
#include "graphics/text/gdiplus_resources.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/format.h"
#include "platform/gpu/resource.h"

namespace {

FontDescription Gothic(std::int32_t height) {
    FontDescription d;
    d.log_font.height = height;
    d.log_font.weight = 400;
    d.log_font.char_set = text::kCharsetShiftJis;
    d.log_font.quality = text::kQualityAntialiased;
    std::strcpy(d.log_font.face_name, "ＭＳ ゴシック");
    return d;
}

class D3DFontTest : public graphics_testing::GraphicsTest {
protected:
    // The order matters: GDI+ is started before the font is created, and the records are cleared
    // last so that a test counts only its own draws.
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(InitGdiplus());
        ASSERT_EQ(CreateD3DFont(Gothic(12), &font_, 0), gpu::kOk);
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
        backend_->ClearRecords();
    }
    // Undoes SetUp in reverse: the fonts go while GDI+ and the device still exist, and the base
    // fixture comes last. EndScene expects an open scene, so a test that closes the scene has to
    // open another.
    void TearDown() override {
        d3d_app->device->EndScene();
        ReleaseAllFonts();
        ShutdownGdiplus();
        GraphicsTest::TearDown();
    }
    // One glyph quad of the recorded draws: its texture and its six vertices
    // (two triangles of 28 bytes each: position, rhw, colour, uv).
    struct Quad {
        const gpu::BaseTexture* texture;
        // Points into the recorded bytes without copying them, so a Quad must be used before the
        // records are cleared.
        const std::uint8_t* vertices;
        float X(int vertex) const { return Float(vertex, 0); }
        std::uint32_t Colour() const {
            std::uint32_t c = 0;
            std::memcpy(&c, vertices + 16, 4);
            return c;
        }
        // Fields count in steps of four bytes from the start of the vertex: 0 is x, 3 is rhw.
        // Field 0 of vertex 2 lies at byte 2 * 28 = 56. The value is copied out because raw bytes
        // promise no alignment.
        float Float(int vertex, int field) const {
            float f = 0;
            std::memcpy(&f, vertices + vertex * kVertexBytes + field * 4, 4);
            return f;
        }
    };
    static constexpr std::size_t kVertexBytes = 28;
    static constexpr std::size_t kQuadBytes = 6 * kVertexBytes;
    std::vector<Quad> Quads() const {
        std::vector<Quad> quads;
        for (const gpu::RecordedDraw& draw : backend_->draws()) {
            EXPECT_EQ(draw.call.type, gpu::PrimitiveType::kTriangleList);
            EXPECT_EQ(draw.vertices.size() % kQuadBytes, 0u);
            // A draw of 8 triangles has 24 vertices or 672 bytes and gives four quads of 168. The
            // bound leaves out an incomplete quad at the end.
            for (std::size_t at = 0; at + kQuadBytes <= draw.vertices.size(); at += kQuadBytes)
                quads.push_back({draw.state.textures[0], draw.vertices.data() + at});
        }
        return quads;
    }
    // The vertex colour of each recorded quad.
    std::vector<std::uint32_t> QuadColours() const {
        std::vector<std::uint32_t> colours;
        for (const Quad& quad : Quads()) colours.push_back(quad.Colour());
        return colours;
    }
    // Passes the text as begin and end pointers, so its length and not a terminating null ends it.
    // Without offsets each glyph is drawn once.
    gpu::Hresult Draw(const std::string& text, float x, float y, std::uint32_t base,
                      std::uint32_t flags = 0) {
        return font_->Draw(x, y, nullptr, 0, text.data(), text.data() + text.size(), 1, 1, 0, flags,
                           base, nullptr, nullptr, nullptr);
    }
    D3DFont* font_ = nullptr;
};

TEST_F(D3DFontTest, ColourTagsSetAndRestoreTheGlyphColour) {
    EXPECT_EQ(Draw("A[FF0000]B[]C", 2, 2, 0x80FFFFFF), gpu::kOk);
    // A tag replaces red, green and blue but keeps the alpha of the base colour, so FF0000 over
    // 0x80FFFFFF gives 0x80FF0000. The empty tag returns to the base.
    EXPECT_EQ(QuadColours(), (std::vector<std::uint32_t>{0x80FFFFFF, 0x80FF0000, 0x80FFFFFF}));
    backend_->ClearRecords();
    // Ignoring colour tags keeps the base colour.
    EXPECT_EQ(Draw("A[FF0000]B", 2, 2, 0xFF00FF00, 0x100), gpu::kOk);
    // The tag is still taken out of the text: two quads, although the string has ten characters.
    EXPECT_EQ(QuadColours(), (std::vector<std::uint32_t>{0xFF00FF00, 0xFF00FF00}));
    backend_->ClearRecords();
    // Without markup the tag characters are glyphs of their own.
    EXPECT_EQ(Draw("[{\\", 2, 2, 0xFFFFFFFF, 0x4000000), gpu::kOk);
    EXPECT_EQ(Quads().size(), 3u);
}

// The user icon sheet: an icon tag draws its cell from the sheet, and a
// sheet given no columns or no cell size draws no icon (nothing divides by
// them).
TEST_F(D3DFontTest, IconTagsDrawFromTheUserSheetUnlessItHasNoCells) {
    AddFile("bmp\\icons.png", Png(std::vector<std::uint32_t>(64 * 32, 0xFF00FF00u), 64, 32));
    ASSERT_TRUE(SetFontIconTexture("bmp\\icons.png", 2, 1, 32));
    EXPECT_EQ(FontIconPath(), "bmp\\icons.png");
    EXPECT_EQ(Draw("A{1}", 2, 2, 0xFFFFFFFF), gpu::kOk);
    EXPECT_EQ(Quads().size(), 2u) << "the letter and the icon";
    // No columns, no cell size and a negative column count. The call succeeds each time because
    // the picture loads; only the icon is left out when drawing.
    for (const auto& [columns, size] : {std::pair{0, 32}, std::pair{2, 0}, std::pair{-1, 32}}) {
        ASSERT_TRUE(SetFontIconTexture("bmp\\icons.png", columns, 1, size));
        backend_->ClearRecords();
        EXPECT_EQ(Draw("A{1}", 2, 2, 0xFFFFFFFF), gpu::kOk);
        EXPECT_EQ(Quads().size(), 1u) << columns << " x " << size << ": the letter only";
        EXPECT_EQ(FontIconNumbers().columns, columns) << "kept as given";
    }
    // A sheet that does not load keeps the numbers and draws no icon.
    EXPECT_FALSE(SetFontIconTexture("bmp\\none.png", 3, 4, 5));
    EXPECT_EQ(FontIconTexture(), nullptr);
    EXPECT_EQ(FontIconPath(), "");
    // After a failed load the path is empty but the new numbers stand. ReleaseFontIconTexture then
    // sets the cell size to 16.
    EXPECT_EQ(FontIconNumbers().rows, 4);
    ReleaseFontIconTexture();
    EXPECT_EQ(FontIconNumbers().cell_size, 16);
}

TEST_F(D3DFontTest, TextBelowOrRightOfTheTargetDrawsNothingAndSucceeds) {
    EXPECT_EQ(Draw("ABC", 2, 40, 0xFFFFFFFF), gpu::kOk);
    EXPECT_EQ(Draw("ABC", 70, 2, 0xFFFFFFFF), gpu::kOk);
    EXPECT_TRUE(backend_->draws().empty());
}

TEST_F(D3DFontTest, GlyphsAreClippedToTheRenderTarget) {
    // The target is 64 wide; a line of kanji runs past it.
    const std::string line = "\x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF";
    EXPECT_EQ(Draw(line, 40, 2, 0xFFFFFFFF), gpu::kOk);
    // Guards the loop below, which would pass without checking anything if no quad had been drawn.
    ASSERT_FALSE(backend_->draws().empty());
    for (const Quad& quad : Quads()) {
        // Screen-space vertices are shifted by half a pixel to meet the texel centres, so the
        // right edge of a 64-pixel target lies at 63.5.
        for (int v = 0; v < 6; ++v) EXPECT_LE(quad.X(v), 63.5f);
    }
}

TEST_F(D3DFontTest, OutlinePassDrawsEachGlyphAtEveryOffset) {
    // Four x, y pairs: one pixel left, right, up and down. Two glyphs at four offsets give the 8
    // quads.
    const float offsets[] = {-1, 0, 1, 0, 0, -1, 0, 1};
    const std::string text = "AB";
    EXPECT_EQ(font_->Draw(4, 4, offsets, 4, text.data(), text.data() + 2, 1, 1, 0, 0x900,
                          0xFF000000, nullptr, nullptr, nullptr),
              gpu::kOk);
    EXPECT_EQ(Quads().size(), 8u);
    // Both glyphs come from one texture: one draw.
    EXPECT_EQ(backend_->draws().size(), 1u);
}

TEST_F(D3DFontTest, OneDrawPerTextureWhenGlyphsAlternateBetweenAtlasAndCache) {
    // The literal drawn below is cut after each kanji because a hex escape takes in every hex
    // digit that follows it: \xBF directly before B would be read as \xBFB.
    const D3DFont::SSharedObject& s = *font_->shared;
    ASSERT_NE(s.atlas, nullptr);
    ASSERT_NE(s.cache, nullptr);
    // Single bytes from the atlas between kanji from the glyph cache.
    EXPECT_EQ(Draw("A\x8A\xBF"
                   "B\x8A\xC0"
                   "C\x8A\xC1"
                   "D",
                   0, 2, 0xFFFFFFFF),
              gpu::kOk);
    // The texture changes at every character, yet glyphs are gathered by texture: A, B, C and D
    // make 4 quads or 8 triangles from the atlas, the three kanji 6 triangles from the cache.
    ASSERT_EQ(backend_->draws().size(), 2u);
    EXPECT_EQ(backend_->draws()[0].state.textures[0], s.atlas->texture.Get());
    EXPECT_EQ(backend_->draws()[1].state.textures[0], s.cache->texture.Get());
    EXPECT_EQ(backend_->draws()[0].call.primitive_count, 8u);
    EXPECT_EQ(backend_->draws()[1].call.primitive_count, 6u);
    // Within a texture the glyphs keep their order along the line.
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 7u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_LT(quads[i - 1].X(0), quads[i].X(0)) << i;
    // Starts at 5 because quad 4 is the first kanji, which lies left of quad 3, the D.
    for (std::size_t i = 5; i < 7; ++i) EXPECT_LT(quads[i - 1].X(0), quads[i].X(0)) << i;
}

TEST_F(D3DFontTest, CarriedColourStartsTheNextLine) {
    std::uint32_t carried = 0, current = 0;
    const std::string first = "[00FF00]A";
    // carried hands in the colour of the line before, and current receives the colour in force at
    // the end. The tag gives no alpha, so the 0xFF comes from the base colour.
    font_->Draw(2, 2, nullptr, 0, first.data(), first.data() + first.size(), 1, 1, 0, 0, 0xFFFFFFFF,
                &carried, &current, nullptr);
    EXPECT_EQ(current, 0xFF00FF00u);
    // Handing over between lines is the caller's task: the colour that ended one line is copied to
    // start the next.
    carried = current;
    backend_->ClearRecords();
    EXPECT_EQ(Draw("B", 2, 2, 0xFFFFFFFF), gpu::kOk);  // nothing carried
    const std::string second = "B";
    font_->Draw(2, 2, nullptr, 0, second.data(), second.data() + 1, 1, 1, 0, 0, 0xFFFFFFFF,
                &carried, &current, nullptr);
    EXPECT_EQ(QuadColours(), (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF00FF00}));
    EXPECT_EQ(carried, 0xFF00FF00u);  // still green at the end: carried on
}

TEST_F(D3DFontTest, MeasureCountsLinesAndHeightOfLinesWithCharacters) {
    const std::string text = "a\n\nb";
    std::int32_t lines = 0;
    const FontTextSize size =
        font_->Measure(text.data(), text.data() + text.size(), 0, &lines, nullptr);
    // The empty middle line counts as a line but adds no height, so the three lines are only as
    // high as two.
    EXPECT_EQ(lines, 3);
    const FontTextSize one = font_->Measure(text.data(), text.data() + 1, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.height, one.height * 2);
}

TEST_F(D3DFontTest, EqualDescriptionsShareOneGlyphStoreUntilTheLastFontGoes) {
    D3DFont* second = nullptr;
    ASSERT_EQ(CreateD3DFont(Gothic(12), &second, 0), gpu::kOk);
    EXPECT_EQ(second->shared, font_->shared);
    // The list counts fonts, the registry glyph stores: two fonts with one description make 2 and
    // 1.
    EXPECT_EQ(font_list_size(), 2u);
    EXPECT_EQ(font_registry_size(), 1u);
    D3DFont* other = nullptr;
    ASSERT_EQ(CreateD3DFont(Gothic(20), &other, 0), gpu::kOk);
    EXPECT_NE(other->shared, font_->shared);
    EXPECT_EQ(font_registry_size(), 2u);
    other->Release();
    second->Release();
    // The shared store outlives second because font_ still uses it; the store of other went with
    // its only font.
    EXPECT_EQ(font_list_size(), 1u);
    EXPECT_EQ(font_registry_size(), 1u);
    ReleaseAllFonts();
    // The object is gone, so the pointer must not be used again. TearDown calls ReleaseAllFonts
    // once more, then on an empty list.
    font_ = nullptr;
    EXPECT_EQ(font_list_size(), 0u);
    EXPECT_EQ(font_registry_size(), 0u);
}

TEST_F(D3DFontTest, TheCacheIsSentToTheDeviceBeforeDrawingAndAfterAReset) {
    EXPECT_EQ(Draw("\x8A\xBF", 2, 2, 0xFFFFFFFF), gpu::kOk);
    EXPECT_TRUE(font_->shared->dirty_cells.empty());
    d3d_app->device->EndScene();
    EXPECT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    // Checked before any new Draw, so the reset itself must leave no cell waiting for its upload.
    EXPECT_TRUE(font_->shared->dirty_cells.empty());
    // Opens a new scene for the second Draw and for the EndScene in TearDown.
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    EXPECT_EQ(Draw("\x8A\xBF", 2, 2, 0xFFFFFFFF), gpu::kOk);
}

// A new character sends only its own cell to the drawing texture: a texel
// changed in the copy outside that cell stays behind.
TEST_F(D3DFontTest, ANewCharacterUploadsOnlyItsOwnCell) {
    D3DFont::SSharedObject& s = *font_->shared;
    ASSERT_NE(s.cache_copy, nullptr);
    // Cell 0 goes to the first character and cell 1 to the second, so the marked last cell has to
    // be a third one.
    ASSERT_GE(s.cells.size(), 3u);
    EXPECT_EQ(Draw("\x8A\xBF", 2, 2, 0xFFFFFFFF), gpu::kOk);
    gpu::Surface& copy = *static_cast<gpu::Texture*>(s.cache_copy->texture.Get())->level(0);
    gpu::Surface& drawing = *static_cast<gpu::Texture*>(s.cache->texture.Get())->level(0);
    const std::size_t bytes = gpu::FindFormat(s.format)->bits / 8;
    // Returns the last byte of the cell's top left texel after bringing the surface's pixels back
    // to the CPU. With 2 bytes per texel and a cell at left 12, top 0, that is byte 25.
    const auto texel = [&](gpu::Surface& surface, const ScreenRect& cell) {
        surface.SyncToCpu();
        return surface.pixels()[std::size_t(cell.top) * std::size_t(surface.pitch()) +
                                std::size_t(cell.left) * bytes + bytes - 1];
    };
    // A mark in the last cell of the copy, which no character uses.
    const ScreenRect unused = s.cells.cell(s.cells.size() - 1).rect;
    const std::uint8_t before = texel(drawing, unused);
    copy.SyncToCpu();
    copy.pixels()[std::size_t(unused.top) * std::size_t(copy.pitch()) +
                  std::size_t(unused.left) * bytes + bytes - 1] = std::uint8_t(before ^ 0xFF);
    // Tells the surface that its pixels were changed by hand; otherwise a whole upload might miss
    // the mark and the test would prove nothing.
    copy.MarkCpuWritten();

    EXPECT_EQ(Draw("\x8A\xC0", 2, 2, 0xFFFFFFFF), gpu::kOk);
    EXPECT_TRUE(s.dirty_cells.empty());
    EXPECT_EQ(texel(drawing, unused), before) << "the whole copy was uploaded";
    // The new character's cell (the first free one after the first
    // character's) arrived whole.
    const int cell = 1;
    ASSERT_NE(s.cells.cell(cell).age, 0u);
    const ScreenRect rect = s.cells.cell(cell).rect;
    // Compared row by row because the two surfaces may differ in pitch. The pixels of drawing are
    // current here, since the texel call above synced them after the Draw.
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const std::size_t at =
            std::size_t(y) * std::size_t(copy.pitch()) + std::size_t(rect.left) * bytes;
        const std::size_t row = std::size_t(rect.width()) * bytes;
        EXPECT_TRUE(std::equal(copy.pixels().begin() + at, copy.pixels().begin() + at + row,
                               drawing.pixels().begin() +
                                   std::size_t(y) * std::size_t(drawing.pitch()) +
                                   std::size_t(rect.left) * bytes))
            << "row " << y;
    }
}

// Devices that offer none of the alpha formats before them still get a glyph
// cache: white texels whose alpha has the width of the format.
TEST_F(D3DFontTest, LastFallbackFormatsHoldWhiteGlyphsWithCoverageAlpha) {
    struct Case {
        gpu::Format format;
        std::set<std::uint32_t> alphas;  // every alpha a texel may have
    };
    // Two alpha bits have the steps 0 to 3, each worth 255 / 3 = 85; a single bit has only 0 and
    // 255.
    const Case cases[] = {
        {gpu::kFmtA2B10G10R10, {0, 85, 170, 255}},
        {gpu::kFmtA1R5G5B5, {0, 255}},
    };
    std::int32_t height = 14;  // a new description for each case: no sharing
    for (const Case& c : cases) {
        backend_->mutable_adapter().texture_formats = {c.format};
        D3DFont* font = nullptr;
        ASSERT_EQ(CreateD3DFont(Gothic(height++), &font, 0), gpu::kOk) << c.format;
        EXPECT_EQ(font->shared->format, c.format);
        const std::string kanji = "\x8A\xBF";
        EXPECT_EQ(font->Draw(2, 2, nullptr, 0, kanji.data(), kanji.data() + 2, 1, 1, 0, 0,
                             0xFFFFFFFF, nullptr, nullptr, nullptr),
                  gpu::kOk);
        D3DTexture* cache =
            font->shared->cache_copy ? font->shared->cache_copy : font->shared->cache;
        auto* texture = static_cast<gpu::Texture*>(cache->texture.Get());
        const std::uint32_t side = font->shared->texture_size;
        gpu::LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
        // ReadArgb widens the texels to 32-bit ARGB in a vector of its own, so they stay usable
        // after the unlock and are addressed with side instead of the pitch.
        const std::vector<std::uint32_t> texels = gpu::ReadArgb(
            c.format, static_cast<const std::uint8_t*>(locked.bits), locked.pitch, side, side);
        texture->UnlockRect(0);
        const ScreenRect cell = font->shared->cells.cell(0).rect;
        std::set<std::uint32_t> seen;
        for (std::int32_t y = cell.top; y < cell.bottom; ++y) {
            for (std::int32_t x = cell.left; x < cell.right; ++x) {
                const std::uint32_t texel = texels[y * side + x];
                seen.insert(texel >> 24);
                if (texel >> 24) {
                    EXPECT_EQ(texel & 0xFFFFFF, 0xFFFFFFu) << c.format;
                }
            }
        }
        // std::includes needs sorted ranges, which std::set gives. The check after it asks for
        // both 0 and 255, so an empty or completely filled cell fails.
        EXPECT_TRUE(std::includes(c.alphas.begin(), c.alphas.end(), seen.begin(), seen.end()))
            << c.format;
        EXPECT_TRUE(seen.count(0) && seen.count(255)) << c.format;
        font->Release();
    }
}

// The OpenGL back end, off-screen: kanji drawn white on black leave ink
// inside each glyph's advance and none past the text.
// The OpenGL back end, off-screen, with a font cleaned up after each test.
class D3DFontPixelTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 96, kHeight = 48;
    void SetUp() override {
        std::string why;
        // A machine without a usable OpenGL device skips the test instead of failing it. TearDown
        // still runs after a skip.
        if (!graphics_testing::StartOpenGlDevice(kWidth, kHeight, &why)) GTEST_SKIP() << why;
        ASSERT_TRUE(InitGdiplus());
        gpu::Device* device = d3d_app->device;
        device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    }
    void TearDown() override {
        ReleaseAllFonts();
        ShutdownGdiplus();
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
    }
    void Draw(D3DFont* font, const std::string& text, float x, float y) {
        EXPECT_EQ(font->Draw(x, y, nullptr, 0, text.data(), text.data() + text.size(), 1, 1, 0, 0,
                             0xFFFFFFFF, nullptr, nullptr, nullptr),
                  gpu::kOk);
    }
    // The back buffer's blue channel, row by row.
    std::vector<std::uint8_t> ReadBack() {
        std::vector<std::uint8_t> pixels;
        gpu::Surface* surface = d3d_app->device->back_buffer();
        gpu::LockedRect locked;
        if (surface->LockRect(&locked, nullptr, gpu::kLockReadOnly) != gpu::kOk) return pixels;
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch;
            // Four bytes per pixel with blue first in memory. White text on black has equal
            // channels, so one of them is enough.
            for (int x = 0; x < kWidth; ++x) pixels.push_back(row[x * 4]);
        }
        surface->UnlockRect();
        return pixels;
    }
};

TEST_F(D3DFontPixelTest, GlyphPixelsAppearWhereTheLayoutPutsThem) {
    gpu::Device* device = d3d_app->device;
    D3DFont* font = nullptr;
    ASSERT_EQ(CreateD3DFont(Gothic(24), &font, 0), gpu::kOk);
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1, 0), gpu::kOk);
    ASSERT_EQ(device->BeginScene(), gpu::kOk);
    const std::string line = "\x8A\xBF\x8E\x9A";  // two kanji, one cell each
    EXPECT_EQ(font->Draw(4, 2, nullptr, 0, line.data(), line.data() + line.size(), 1, 1, 0, 0,
                         0xFFFFFFFF, nullptr, nullptr, nullptr),
              gpu::kOk);
    device->EndScene();
    const std::int32_t cell = font->shared->metrics.cell_width;
    gpu::Surface* surface = device->back_buffer();
    gpu::LockedRect locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
    // Counts the pixels above 128 in the columns from `from` up to but not including `to`, kept
    // within the 96-pixel buffer. The 32 rows take in the line, which starts at y = 2.
    const auto ink = [&](int from, int to) {
        int count = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = std::max(from, 0); x < std::min(to, 96); ++x) {
                std::uint32_t c = 0;
                std::memcpy(&c, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4,
                            4);
                count += (c & 0xFF) > 128;
            }
        }
        return count;
    };
    EXPECT_EQ(ink(0, 4), 0);
    EXPECT_GT(ink(4, 4 + cell), 20);
    EXPECT_GT(ink(4 + cell, 4 + 2 * cell), 20);
    // With a cell width of 24 the line would cover columns 4 to 51; two spare columns are allowed,
    // and everything from 54 on must be black.
    EXPECT_EQ(ink(4 + 2 * cell + 2, 96), 0);
    surface->UnlockRect();
}

// A draw renders its glyphs into the cache before one upload; with more
// glyphs than cells, no glyph may lose its cell before it is drawn.
TEST_F(D3DFontPixelTest, SixKanjiThroughAFourCellCacheDrawSixDistinctPictures) {
    D3DFont* font = nullptr;
    // The size of 32 leaves room for just four cells, two fewer than the line has characters.
    ASSERT_EQ(CreateD3DFont(Gothic(12), &font, 32), gpu::kOk);
    ASSERT_EQ(font->shared->cells.size(), 4u);
    const std::vector<std::string> kanji = {"\x8A\xBF", "\x8E\x9A", "\x8E\x52",
                                            "\x90\xEC", "\x93\xFA", "\x96\x7B"};
    std::string line;
    for (const std::string& k : kanji) line += k;
    const int cell_w = font->shared->metrics.cell_width;
    const int cell_h = font->shared->metrics.cell_height;
    // With text starting at x = 4 and row B at y = 24, cells may be up to 15 wide and 24 high;
    // larger ones would leave the 96 by 48 target.
    ASSERT_LE(4 + 6 * cell_w, kWidth);
    ASSERT_LE(24 + cell_h, kHeight);
    gpu::Device* device = d3d_app->device;
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1, 0), gpu::kOk);
    ASSERT_EQ(device->BeginScene(), gpu::kOk);
    // Two glyphs must take over cells already used in this same call, so those cells have to be
    // drawn before they are overwritten.
    Draw(font, line, 4, 2);  // one draw, row A
    for (std::size_t k = 0; k < kanji.size(); ++k) {
        // A single character cannot run out of cells, so row B serves as the reference picture for
        // row A.
        Draw(font, kanji[k], 4.0f + k * cell_w, 24);  // one draw each, row B
    }
    device->EndScene();
    const std::vector<std::uint8_t> pixels = ReadBack();
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
    // The picture of glyph k in the row starting at `top`.
    const auto picture = [&](std::size_t k, int top) {
        std::vector<std::uint8_t> block;
        for (int y = top; y < top + cell_h; ++y) {
            const auto row = pixels.begin() + y * kWidth + 4 + k * cell_w;
            block.insert(block.end(), row, row + cell_w);
        }
        return block;
    };
    for (std::size_t k = 0; k < kanji.size(); ++k) {
        EXPECT_EQ(picture(k, 2), picture(k, 24)) << "glyph " << k;
        // Equality alone would also hold if both rows were blank or repeated one character, so
        // each picture must differ from those before it.
        for (std::size_t other = 0; other < k; ++other) {
            EXPECT_NE(picture(k, 24), picture(other, 24)) << k << " and " << other;
        }
    }
}

}  // namespace

namespace {

TEST_F(D3DFontTest, BaselineShiftAlignsOtherFacesToTheDefaultGothicFace) {
    BuildFontPresets();
    FontDescription gothic = GetFontPresets().default_gothic.regular;
    // The same height as mincho below, so that the two shifts are comparable. The default face is
    // what others are aligned to, and its own shift is 0.
    gothic.log_font.height = 24;
    EXPECT_EQ(GetBaselineShift(gothic), 0);
    FontDescription mincho = Gothic(24);
    std::strcpy(mincho.log_font.face_name, "ＭＳ 明朝");
    const std::int32_t shift = GetBaselineShift(mincho);
    // Bounds the shift to less than half of the height of 24, in either direction.
    EXPECT_LT(std::abs(shift), 12);
    reset_font_presets_for_testing();
    EXPECT_EQ(GetBaselineShift(mincho), 0);  // no presets: nothing to align to
}

}  // namespace

namespace {

// Single-byte atlas: built unless the font asks for none, drawn from for
// printable single bytes; a font whose atlas cannot be built still draws.
TEST_F(D3DFontTest, AnsiFontDrawsSingleBytesFromItsAtlas) {
    FontDescription ansi = Gothic(16);
    ansi.log_font.char_set = text::kCharsetAnsi;
    D3DFont* font = nullptr;
    ASSERT_EQ(CreateD3DFont(ansi, &font, 0), gpu::kOk);
    D3DFont::SSharedObject& s = *font->shared;
    ASSERT_NE(s.atlas, nullptr);
    ASSERT_NE(s.atlas_copy, nullptr);
    EXPECT_EQ(s.atlas->name, "ANSI:ＭＳ ゴシック(16)");
    EXPECT_EQ(s.atlas_copy->name, "ANSI(Tmp):ＭＳ ゴシック(16)");
    EXPECT_EQ(s.cache, nullptr);  // an ANSI font with atlas needs no glyph cache
    EXPECT_TRUE(s.metrics.has_atlas);
    // Rectangles lie inside the atlas without overlapping their neighbours.
    const std::int32_t side = static_cast<std::int32_t>(s.atlas->texture_width);
    for (std::size_t i = 0; i < s.metrics.single_byte.size(); ++i) {
        const ScreenRect& r = s.metrics.single_byte[i];
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= side && r.bottom <= side) << i;
        if (i > 0 && r.top == s.metrics.single_byte[i - 1].top) {
            // Strictly greater leaves at least one free column between neighbours in the same
            // atlas row.
            EXPECT_GT(r.left, s.metrics.single_byte[i - 1].right) << i;
        }
    }
    const std::string text = "AB";
    EXPECT_EQ(font->Draw(2, 2, nullptr, 0, text.data(), text.data() + 2, 1, 1, 0, 0, 0xFFFFFFFF,
                         nullptr, nullptr, nullptr),
              gpu::kOk);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].texture, s.atlas->texture.Get());
    // "B" follows "A" by A's rectangle width.
    EXPECT_FLOAT_EQ(quads[1].X(0) - quads[0].X(0),
                    static_cast<float>(s.metrics.single_byte['A' - 0x20].width()));
    // The atlas holds ink: the copy has texels with coverage.
    auto* copy = static_cast<gpu::Texture*>(s.atlas_copy->texture.Get());
    gpu::LockedRect locked;
    ASSERT_EQ(copy->LockRect(0, &locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
    // The table starts at the space, 0x20, so "A" (0x41) is entry 33.
    const ScreenRect& a = s.metrics.single_byte['A' - 0x20];
    int ink = 0;
    for (int y = a.top; y < a.bottom; ++y) {
        for (int x = a.left; x < a.right; ++x) {
            const auto* texel = static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch;
            // A8 has one byte per texel; A8L8 has two, with alpha in the second, so texel 10 is
            // read at byte 10 or byte 21. With any other format ink stays 0 and the test fails.
            if (s.atlas_format == gpu::kFmtA8) ink += texel[x] > 128;
            if (s.atlas_format == gpu::kFmtA8L8) ink += texel[2 * x + 1] > 128;
        }
    }
    copy->UnlockRect(0);
    EXPECT_GT(ink, 5);
    font->Release();
}

TEST_F(D3DFontTest, NoAtlasFlagOrAFailedAtlasLeavesTheGlyphCacheDrawing) {
    FontDescription no_atlas = Gothic(16);
    no_atlas.log_font.char_set = text::kCharsetAnsi;
    no_atlas.flags = kFontNoAtlas;
    // At this height the characters fit in no atlas the device could hold.
    FontDescription huge = Gothic(1000);
    huge.log_font.char_set = text::kCharsetAnsi;
    // One font asks for no atlas, for the other none can be built. In both cases creation must
    // still succeed, and the printable "A" then comes from the glyph cache.
    for (const FontDescription& d : {no_atlas, huge}) {
        D3DFont* font = nullptr;
        ASSERT_EQ(CreateD3DFont(d, &font, 0), gpu::kOk);
        const D3DFont::SSharedObject& s = *font->shared;
        EXPECT_EQ(s.atlas, nullptr);
        EXPECT_EQ(s.atlas_copy, nullptr);
        EXPECT_FALSE(s.metrics.has_atlas);
        ASSERT_NE(s.cache, nullptr);
        backend_->ClearRecords();
        const std::string text = "A";
        EXPECT_EQ(font->Draw(0, 0, nullptr, 0, text.data(), text.data() + 1, 1, 1, 0, 0, 0xFFFFFFFF,
                             nullptr, nullptr, nullptr),
                  gpu::kOk);
        const std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].texture, s.cache->texture.Get());
        font->Release();
    }
}

}  // namespace
