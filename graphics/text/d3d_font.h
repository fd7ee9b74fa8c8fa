// Device fonts: text drawn as textured quads from a pre-built atlas of the
// printable single-byte characters and a glyph cache texture that the text
// layer renders characters into on first use. Fonts with equal
// descriptions share one glyph store; every font sits in the global list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/text/font_layout.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/glyph_cache.h"
#include "platform/gpu/types.h"
#include "platform/text/gdiplus.h"

class D3DTexture;

class D3DFont {
public:
    struct SSharedObject {
        D3DTexture* atlas_copy = nullptr;  // system-memory copy, may be null
        D3DTexture* atlas = nullptr;       // null: no single-byte atlas
        gpu::Format atlas_format = gpu::kFmtUnknown;
        D3DTexture* cache_copy = nullptr;  // system-memory copy, may be null
        D3DTexture* cache = nullptr;       // the drawing texture
        // Cells written into the system-memory copy since the last upload.
        std::vector<ScreenRect> dirty_cells;
        FontDescription description;
        std::int32_t largest_height = 0;
        std::uint32_t texture_size = 0;
        std::int32_t baseline_shift = 0;
        text::TextRenderingHint hint = text::TextRenderingHint::kAntiAlias;
        std::int32_t gamma_percent = 0;
        gpu::Format format = gpu::kFmtUnknown;
        FontLayoutMetrics metrics;
        GlyphCellTable cells;
        std::shared_ptr<text::Font> font;
        ~SSharedObject();
    };

    std::int32_t references = 1;
    std::shared_ptr<SSharedObject> shared;
    std::uint32_t flags = 0;  // creation flags above 0x4

    void AddRef() { ++references; }
    // Drops one reference; at 0 the font leaves the list and is destroyed.
    void Release();

    gpu::Hresult Create(const FontDescription& description, std::uint32_t texture_size,
                        std::uint32_t flags);
    // Draws the text at every offset (pairs of x, y); `carried` in and out
    // (0: none), `current` out.
    gpu::Hresult Draw(float x, float y, const float* offsets, std::uint32_t offset_count,
                      const char* begin, const char* end, float scale_x, float scale_y,
                      std::uint32_t reserved, std::uint32_t draw_flags, std::uint32_t base_colour,
                      std::uint32_t* carried, std::uint32_t* current, const FontIconSet* icons);
    // The size in unscaled pixels; `lines` out (may be null).
    FontTextSize Measure(const char* begin, const char* end, std::uint32_t draw_flags,
                         std::int32_t* lines, const FontIconSet* icons);

    // Sends every system-memory copy to its drawing texture (device-reset
    // callback).
    static void RestoreAll(int phase, int success, void* data);

private:
    // The cell holding `code`, rendering it first when missing; -1 on failure.
    int CachedCell(std::uint32_t code);
    // The advance of a proportional character: measured for atlas
    // characters, else its cache cell's.
    float CachedAdvance(std::uint32_t code);
    // Renders the cache glyphs of `glyphs` from `first` on into cells that it
    // pins, until a new character finds every cell pinned, and records each
    // glyph's cell (-1: not drawable) in `cell_of`. Returns the end of the
    // round, past `first`. A draw whose glyphs fit in the cache is one round:
    // one upload, then one batch of quads per texture; a longer one is drawn
    // round by round.
    std::size_t RenderRound(const std::vector<PlacedGlyph>& glyphs, std::size_t first,
                            std::vector<int>& cell_of);
    // Copies only the cells rendered since the last upload to the drawing
    // texture, so a draw with a few new characters does not convert the
    // whole cache texture.
    gpu::Hresult UploadCache();
};

gpu::Hresult CreateD3DFont(const FontDescription& description, D3DFont** out,
                           std::uint32_t texture_size);
gpu::Hresult CreateD3DFontWithFlags(const text::LogFontA& log_font, std::uint32_t flags,
                                    D3DFont** out, std::uint32_t texture_size);
// The shift in pixels that puts the face's baseline on the baseline of the
// default gothic face at the same height (0 for that face, or unknown).
std::int32_t GetBaselineShift(const FontDescription& description);
// Drops every font still listed (shut-down).
void ReleaseAllFonts();
std::size_t font_list_size();
std::size_t font_registry_size();

// The global icon sheet of icon tags (the user icons), all under the font
// lock. Loads `name` (a path of the file layer) through the texture cache,
// with 3 mip levels while mipmapping is on, as `columns` x `rows` cells of
// `cell_size` pixels. The numbers are kept as given even when the load fails;
// then no sheet is held and icon tags draw nothing. True when a sheet is held.
bool SetFontIconTexture(const char* name, std::int32_t columns, std::int32_t rows,
                        std::int32_t cell_size);
// Empties the sheet; the numbers go back to 16, 16, 16.
void ReleaseFontIconTexture();
D3DTexture* FontIconTexture();
// The sheet's numbers, read together.
FontIconSet FontIconNumbers();
// The name the held sheet was loaded under; empty without one.
std::string FontIconPath();
