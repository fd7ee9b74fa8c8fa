/*
 * Draws and measures text with textured quads on a Direct3D device. Creating a font builds, or
 * shares with an equal font, an atlas of the printable single-byte characters and a cache of cells
 * that fills as other characters are needed. Draw lays the text out, renders and uploads missing
 * cells in rounds, and sends the quads out in batches; Measure uses the same advances. Glyphs are
 * written to system-memory copies where possible, from which the drawing textures can be filled
 * again after a device loss. One lock guards the font list, the registry of shared parts and the
 * icon sheet.
 */
#include "graphics/text/d3d_font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <numbers>
#include <optional>
#include <vector>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/text/font_setup.h"
#include "graphics/text/gdiplus_resources.h"
#include "graphics/text/glyph_renderer.h"
#include "platform/gpu/resource.h"

namespace {

// Guards what Globals() holds. It is recursive so that a function called while it is held, as
// during the texture load in SetFontIconTexture, may take it again on the same thread.
std::recursive_mutex font_lock;

struct FontGlobals {
    // Plain pointers that add no reference; Release takes a font out before deleting it.
    std::list<D3DFont*> fonts;
    // Weak, so that being listed keeps no textures alive: a shared part dies with the last font
    // that uses it.
    std::vector<std::weak_ptr<D3DFont::SSharedObject>> registry;
    // Holds one reference, given back when the sheet is replaced or released.
    D3DTexture* icon_texture = nullptr;
    FontIconSet icons;
    std::string icon_path;  // the name the sheet was loaded under
};

FontGlobals& Globals() {
    static FontGlobals globals;
    return globals;
}

// Null before there is an application or a device. Create and Draw test for this before they reach
// BuildAtlas and UploadCache, which use the result directly.
gpu::Device* Device() {
    return d3d_app ? d3d_app->device : nullptr;
}

// True if two fonts would produce the same glyph pixels and placement. The texture size is left
// out because a larger cache serves as well; Create compares it separately.
bool SameShared(const D3DFont::SSharedObject& a, const D3DFont::SSharedObject& b) {
    return a.description.flags == b.description.flags &&
           a.description.baseline_shift_ratio == b.description.baseline_shift_ratio &&
           SameFontKey(a.description.log_font, b.description.log_font) &&
           a.baseline_shift == b.baseline_shift && a.hint == b.hint &&
           a.gamma_percent == b.gamma_percent;
}

// Clearing the pointer makes a second release harmless and marks the texture as absent for the
// code that tests it.
void ReleaseTexture(D3DTexture*& texture) {
    if (texture) texture->Release();
    texture = nullptr;
}

bool FormatSupported(gpu::Format format) {
    // Without the Direct3D object nothing can be asked, so the format is tried and the texture
    // creation decides.
    if (!d3d_app || !d3d_app->d3d) return true;
    return gpu::Succeeded(d3d_app->d3d->CheckDeviceFormat(
        d3d_app->adapter, d3d_app->device_type, d3d_app->present_parameters.back_buffer_format, 0,
        gpu::ResourceType::kTexture, format));
}

// Writes one texel of full colour and coverage alpha `a` (0 to 255).
void WriteTexel(gpu::Format format, std::uint8_t* p, std::uint8_t a) {
    // The colour bits are full, so that a glyph takes its tint from the vertex colour, and only
    // the alpha varies. For a = 0x80, A4L4 stores 0x8F, A4R4G4B4 stores 0x8FFF and A1R5G5B5 stores
    // 0xFFFF.
    switch (format) {
        case gpu::kFmtA8:
            p[0] = a;
            break;
        case gpu::kFmtA8L8:
            p[0] = 0xFF;
            p[1] = a;
            break;
        case gpu::kFmtA4L4:
            p[0] = static_cast<std::uint8_t>((a >> 4) << 4 | 0xF);
            break;
        case gpu::kFmtA4R4G4B4: {
            const std::uint16_t v = static_cast<std::uint16_t>((a >> 4) << 12 | 0x0FFF);
            std::memcpy(p, &v, 2);
            break;
        }
        case gpu::kFmtA1R5G5B5: {  // the bit is set from half coverage up
            const std::uint16_t v = static_cast<std::uint16_t>((a >> 7) << 15 | 0x7FFF);
            std::memcpy(p, &v, 2);
            break;
        }
        case gpu::kFmtA2B10G10R10: {
            const std::uint32_t v = std::uint32_t(a >> 6) << 30 | 0x3FFFFFFF;
            std::memcpy(p, &v, 4);
            break;
        }
        default: {  // A8R8G8B8
            const std::uint32_t v = std::uint32_t(a) << 24 | 0xFFFFFF;
            std::memcpy(p, &v, 4);
            break;
        }
    }
}

// Has to agree with the number of bytes WriteTexel stores, since WriteGlyphAlpha steps through a
// row by it.
int TexelBytes(gpu::Format format) {
    switch (format) {
        case gpu::kFmtA8:
        case gpu::kFmtA4L4:
            return 1;
        case gpu::kFmtA8L8:
        case gpu::kFmtA4R4G4B4:
        case gpu::kFmtA1R5G5B5:
            return 2;
        default:
            return 4;
    }
}

// Creates a drawing texture of `side` pixels and its system-memory copy in
// the first format the device takes, else one dynamic texture.
gpu::Hresult CreateFontTextures(std::uint32_t side, bool antialiased, D3DTexture** copy,
                                D3DTexture** drawing, gpu::Format* chosen) {
    std::vector<gpu::Format> order{gpu::kFmtA8};
    // Smooth edges profit from the 8 alpha bits of A8L8. Without antialiasing coverage is only on
    // or off, so the 4 bits of A4L4 lose nothing and a texel takes half the memory.
    if (antialiased) {
        order.insert(order.end(), {gpu::kFmtA8L8, gpu::kFmtA4L4});
    } else {
        order.insert(order.end(), {gpu::kFmtA4L4, gpu::kFmtA8L8});
    }
    order.insert(order.end(),
                 {gpu::kFmtA4R4G4B4, gpu::kFmtA8R8G8B8, gpu::kFmtA2B10G10R10, gpu::kFmtA1R5G5B5});
    // This remains the result if the device supports none of the formats.
    gpu::Hresult hr = gpu::kErrFail;
    for (gpu::Format format : order) {
        if (!FormatSupported(format)) continue;
        *copy = new D3DTexture();
        *drawing = new D3DTexture();
        // A default-pool texture cannot be locked unless it is dynamic, so glyphs are written to
        // the system-memory copy and transferred from there.
        hr = (*copy)->Create(side, side, 0, format, gpu::Pool::kSystemMem);
        if (gpu::Succeeded(hr)) hr = (*drawing)->Create(side, side, 0, format, gpu::Pool::kDefault);
        if (gpu::Failed(hr)) {
            // ReleaseTexture also leaves *copy null. Callers read that as the sign to write
            // straight into the drawing texture, which is dynamic in this case and can be locked.
            ReleaseTexture(*copy);
            ReleaseTexture(*drawing);
            *drawing = new D3DTexture();
            hr = (*drawing)->Create(side, side, gpu::kUsageDynamic, format, gpu::Pool::kDefault);
            // After a failed attempt both pointers are null again before the next format is tried.
            if (gpu::Failed(hr)) ReleaseTexture(*drawing);
        }
        if (gpu::Succeeded(hr)) {
            *chosen = format;
            return hr;
        }
    }
    return hr;
}

// Writes the alpha image into `rect` of the texture.
bool WriteGlyphAlpha(D3DTexture* target, gpu::Format format, const ScreenRect& r,
                     const GlyphCellImage& image) {
    auto* texture = static_cast<gpu::Texture*>(target->texture.Get());
    // Locking just this rectangle makes locked.bits point at its corner, so the rows below count
    // from zero.
    const gpu::Rect rect{r.left, r.top, r.right, r.bottom};
    gpu::LockedRect locked;
    if (gpu::Failed(texture->LockRect(0, &locked, &rect, 0))) return false;
    const int bytes = TexelBytes(format);
    // An image larger than the rectangle is cut, which keeps the writes inside the locked area.
    const int w = std::min(image.width, r.right - r.left);
    const int h = std::min(image.height, r.bottom - r.top);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch;
        for (int x = 0; x < w; ++x) {
            // The two row lengths differ: the image is packed at its own width, while the texture
            // advances by the pitch the device returned.
            WriteTexel(format, row + x * bytes, image.alpha[y * image.width + x]);
        }
    }
    texture->UnlockRect(0);
    return true;
}

// Lays the printable single-byte characters out in the smallest square from
// 128 pixels up, renders them into the two atlas textures and sends the copy
// to the drawing texture. On failure both atlas textures are released.
bool BuildAtlas(D3DFont::SSharedObject& s, const SingleByteBoxes& boxes) {
    const text::LogFontA& lf = s.description.log_font;
    // Zero lets each character take its own measured width.
    std::int32_t glyph_width = 0;
    if (auto outline = GetOutlineMetrics(lf)) {
        const text::TextMetrics& tm = outline->text_metrics;
        // A widest character less than 2 above the average marks a fixed-pitch face, whose
        // characters then share one width. With an average of 8 and a widest of 9, it is 10.
        if (tm.max_char_width - tm.ave_char_width < 2) glyph_width = tm.ave_char_width + 2;
    }
    const std::optional<std::int32_t> side = AsciiAtlasSide(boxes, glyph_width);
    // No atlas is not an error for Create, which then puts single-byte characters through the cell
    // cache.
    if (!side) return false;
    const auto rects = LayoutAsciiAtlas(boxes, glyph_width, *side);
    const auto size = static_cast<std::uint32_t>(*side);
    GlyphCellImage image;
    // The tests run in this order so that nothing is rendered when no texture could be made.
    bool built = gpu::Succeeded(CreateFontTextures(size, lf.quality != text::kQualityNonAntialiased,
                                                   &s.atlas_copy, &s.atlas, &s.atlas_format)) &&
                 RenderAtlasGlyphs(*s.font, s.hint, boxes, *rects, *side, s.gamma_percent, image);
    if (built) {
        D3DTexture* target = s.atlas_copy ? s.atlas_copy : s.atlas;
        built = WriteGlyphAlpha(target, s.atlas_format, {0, 0, *side, *side}, image);
    }
    if (built && s.atlas_copy) {
        built = gpu::Succeeded(
            Device()->UpdateTexture(s.atlas_copy->texture.Get(), s.atlas->texture.Get()));
    }
    // Null textures are what Create's fallback, CachedAdvance and Draw rely on to know that there
    // is no atlas.
    if (!built) {
        ReleaseTexture(s.atlas_copy);
        ReleaseTexture(s.atlas);
        return false;
    }
    char name[96];
    std::snprintf(name, sizeof name, "ANSI:%s(%d)", lf.face_name, lf.height);
    s.atlas->SetName(name);
    if (s.atlas_copy) {
        std::snprintf(name, sizeof name, "ANSI(Tmp):%s(%d)", lf.face_name, lf.height);
        s.atlas_copy->SetName(name);
    }
    // Set only on success; otherwise Create fills the rectangles from the measured boxes.
    s.metrics.single_byte = *rects;
    return true;
}

}  // namespace

// Gives the number of pixels by which this font has to move down to share a baseline with the
// default gothic face of the same height and weight. If that face has an ascent of 20 and this one
// 17, the shift is 3. The result is 0 for the default face itself, before the presets have a face
// name, and when either font's metrics cannot be had.
std::int32_t GetBaselineShift(const FontDescription& description) {
    text::LogFontA reference = GetFontPresets().default_gothic.regular.log_font;
    const text::LogFontA& lf = description.log_font;
    if (reference.face_name[0] == 0 || std::strcmp(reference.face_name, lf.face_name) == 0) {
        return 0;
    }
    reference.height = lf.height;
    reference.weight = lf.weight;
    const auto mine = GetOutlineMetrics(lf);
    const auto theirs = GetOutlineMetrics(reference);
    if (!mine || !theirs) return 0;
    return theirs->ascent - mine->ascent;
}

// Runs when the last font sharing this part lets go of it; the registry holds only weak pointers.
D3DFont::SSharedObject::~SSharedObject() {
    ReleaseTexture(atlas_copy);
    ReleaseTexture(atlas);
    ReleaseTexture(cache_copy);
    ReleaseTexture(cache);
}

void D3DFont::Release() {
    if (--references > 0) return;
    {
        // The font leaves the list before it is deleted, so ReleaseAllFonts cannot meet it again.
        std::lock_guard lock(font_lock);
        Globals().fonts.remove(this);
    }
    delete this;
}

// Adjusts the description and creates a font from it. The font is put in the list and in *out
// before Create runs, so after a failed Create the caller still holds a font, without a shared
// part, and has to release it. Only when memory runs out is *out left null.
gpu::Hresult CreateD3DFont(const FontDescription& description, D3DFont** out,
                           std::uint32_t texture_size) {
    *out = nullptr;
    bool variable_pitch = false;
    // The face is consulted only if the description asks for it. Without metrics the pitch counts
    // as fixed.
    if (description.flags & 0x4) {
        if (auto metrics = GetOutlineMetrics(description.log_font)) {
            variable_pitch =
                (metrics->text_metrics.pitch_and_family & text::kTmpfVariablePitch) != 0;
        }
    }
    const FontDescription adjusted = AdjustFontDescription(description, variable_pitch);
    auto* font = new (std::nothrow) D3DFont();
    if (!font) return gpu::kErrOutOfMemory;
    {
        std::lock_guard lock(font_lock);
        Globals().fonts.push_back(font);
    }
    *out = font;
    // The low three bits describe the pitch and stay in the description; the remaining ones become
    // the font's own flags.
    return font->Create(adjusted, GlyphCacheTextureSize(adjusted, texture_size),
                        adjusted.flags & ~0x7u);
}

gpu::Hresult CreateD3DFontWithFlags(const text::LogFontA& log_font, std::uint32_t flags,
                                    D3DFont** out, std::uint32_t texture_size) {
    FontDescription description;
    description.log_font = log_font;
    description.flags = flags;
    return CreateD3DFont(description, out, texture_size);
}

// Fills in the identifying part of a new shared object first and looks for a live one that
// matches, because measuring and rendering are the expensive steps. Only if none is found are the
// textures and metrics built, and the object is registered after everything has succeeded.
gpu::Hresult D3DFont::Create(const FontDescription& description, std::uint32_t texture_size,
                             std::uint32_t create_flags) {
    flags = create_flags;
    auto made = std::make_shared<SSharedObject>();
    made->description = description;
    const text::LogFontA& lf = description.log_font;
    const bool antialiased = lf.quality != text::kQualityNonAntialiased;
    made->hint = antialiased ? text::TextRenderingHint::kAntiAlias
                             : text::TextRenderingHint::kSingleBitPerPixelGridFit;
    made->gamma_percent = GlyphGammaPercent(antialiased, lf.weight, lf.height);
    made->texture_size = texture_size;
    made->baseline_shift = GetBaselineShift(description);
    {
        std::lock_guard lock(font_lock);
        auto& registry = Globals().registry;
        std::erase_if(registry, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : registry) {
            auto live = weak.lock();
            // A larger cache will do, a smaller one will not: a request for 256 can share a font
            // made with 512, but not the other way round.
            if (live && SameShared(*live, *made) && live->texture_size >= texture_size) {
                shared = live;
                return gpu::kOk;
            }
        }
    }
    gpu::Hresult hr = gpu::kOk;
    made->font = GetGdiplusFont(lf);
    SingleByteBoxes boxes;
    if (!made->font || !MeasureSingleByteCharacters(*made->font, made->hint, boxes)) {
        hr = gpu::kErrFail;
    }
    gpu::Device* device = Device();
    if (gpu::Succeeded(hr) && !device) hr = gpu::kErrFail;
    if (gpu::Succeeded(hr)) {
        FontLayoutMetrics& m = made->metrics;
        float largest = 0;
        for (const CharacterBox& box : boxes) largest = std::max(largest, box.height);
        made->largest_height = static_cast<std::int32_t>(std::ceil(largest));
        // A failed atlas is tolerated: has_atlas becomes false and the cell cache, created below,
        // takes over these characters.
        m.has_atlas = !(description.flags & kFontNoAtlas) && BuildAtlas(*made, boxes);
        if (!m.has_atlas) {
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const auto w = static_cast<std::int32_t>(std::ceil(boxes[i].width));
                const auto h = static_cast<std::int32_t>(std::ceil(boxes[i].height));
                // The extra 2 pixels match the margin of the atlas rectangles, so both ways give
                // the same widths.
                m.single_byte[i] = {0, 0, w + 2, h};
            }
        }
        m.ansi = lf.char_set == text::kCharsetAnsi;
        m.proportional = (description.flags & kFontProportional) != 0;
        m.height = lf.height;
        m.baseline_shift = made->baseline_shift;
        m.baseline_shift_ratio = description.baseline_shift_ratio;
        // An ANSI font with an atlas has no double-byte characters to draw and needs no cells; the
        // others do.
        if (!m.ansi || !m.has_atlas) {
            // Box 0 is the blank, which takes half a cell in a fixed font, so twice its width
            // stands for a full cell.
            GlyphCellSize(description, largest, boxes[0].width * 2, &m.cell_width, &m.cell_height);
            made->largest_height = std::max(made->largest_height, m.cell_height);
            // The table divides the same square that the cache textures below are created with, so
            // both have to use texture_size.
            made->cells = GlyphCellTable(texture_size, m.cell_width, m.cell_height);
            hr = CreateFontTextures(texture_size, antialiased, &made->cache_copy, &made->cache,
                                    &made->format);
            if (gpu::Succeeded(hr)) {
                char name[96];
                std::snprintf(name, sizeof name, "SJIS:%s(%d,%d)", lf.face_name, lf.width,
                              lf.height);
                made->cache->SetName(name);
                if (made->cache_copy) {
                    std::snprintf(name, sizeof name, "SJIS(Tmp):%s(%d,%d)", lf.face_name, lf.width,
                                  lf.height);
                    made->cache_copy->SetName(name);
                }
            }
        }
    }
    // Here the unfinished object goes out of scope, and its destructor releases the textures made
    // so far.
    if (gpu::Failed(hr)) {
        LogDeviceResult("D3DFont::Create", hr);
        return hr;
    }
    shared = made;
    // Removing the callback before adding it keeps a single registration, however many fonts are
    // created.
    UnregisterDeviceLostCallback(RestoreAll, nullptr);
    RegisterDeviceLostCallback(RestoreAll, nullptr);
    std::lock_guard lock(font_lock);
    Globals().registry.push_back(made);
    return gpu::kOk;
}

// Returns the cell that holds the character, rendering it first if needed. The result is -1 when
// each cell is pinned or when rendering or writing fails.
int D3DFont::CachedCell(std::uint32_t code) {
    SSharedObject& s = *shared;
    int index = s.cells.Find(code);
    if (index >= 0) return index;
    index = s.cells.Choose();
    if (index < 0) return -1;
    GlyphCellImage image;
    if (!RenderGlyphCell(*s.font, s.hint, code, s.description.log_font.height, s.metrics.cell_width,
                         s.metrics.cell_height, s.metrics.proportional, s.gamma_percent, image)) {
        return -1;
    }
    D3DTexture* target = s.cache_copy ? s.cache_copy : s.cache;
    if (!WriteGlyphAlpha(target, s.format, s.cells.cell(index).rect, image)) return -1;
    // Only a copy needs a later upload; without one the glyph is already in the drawing texture.
    if (s.cache_copy) s.dirty_cells.push_back(s.cells.cell(index).rect);
    // Storing comes last, so that a failed attempt does not record a character the cell does not
    // show.
    s.cells.Store(index, code, image.advance);
    return index;
}

float D3DFont::CachedAdvance(std::uint32_t code) {
    const SSharedObject& s = *shared;
    // Atlas characters advance by their measured width (the rectangle has
    // one pixel of margin on each side).
    if (s.atlas && code >= 0x20 && code <= 0x7E) {
        return static_cast<float>(s.metrics.single_byte[code - 0x20].width() - 2);
    }
    // The advance of other characters is known only after rendering. Laying out or measuring text
    // can therefore fill cells and replace old ones; the next draw uploads what has changed.
    const int index = CachedCell(code);
    return index < 0 ? 0.0f : shared->cells.cell(index).advance;
}

// Renders cache characters from `first` on and pins their cells, until one needs a cell and none
// is free. Returns the index of that glyph, or the glyph count if the rest fits. With four cells
// and five different characters, the first round returns 4 and the next starts there.
std::size_t D3DFont::RenderRound(const std::vector<PlacedGlyph>& glyphs, std::size_t first,
                                 std::vector<int>& cell_of) {
    GlyphCellTable& cells = shared->cells;
    // Frees the cells of the previous round, whose quads Draw has sent by now. It also ensures
    // that a round gets past its first glyph, so Draw always moves on.
    cells.UnpinAll();
    std::size_t i = first;
    for (; i < glyphs.size(); ++i) {
        if (glyphs[i].source != GlyphSource::kCache) continue;
        const std::uint32_t code = glyphs[i].code;
        // A character that is already cached needs no new cell and can still join a full round.
        if (cells.AllPinned() && cells.Find(code) < 0) break;
        cell_of[i] = CachedCell(code);
        // Without the pin, a later character of this round could take the cell before its quad is
        // drawn.
        if (cell_of[i] >= 0) cells.Pin(cell_of[i]);
    }
    return i;
}

// Copies the cells changed since the last upload, each to the same place in the drawing texture,
// instead of the whole texture. Without a copy there is nothing to send.
gpu::Hresult D3DFont::UploadCache() {
    SSharedObject& s = *shared;
    if (s.dirty_cells.empty() || !s.cache_copy) return gpu::kOk;
    auto* source = static_cast<gpu::Texture*>(s.cache_copy->texture.Get());
    auto* target = static_cast<gpu::Texture*>(s.cache->texture.Get());
    gpu::Hresult hr = gpu::kOk;
    for (const ScreenRect& cell : s.dirty_cells) {
        const gpu::Rect rect{cell.left, cell.top, cell.right, cell.bottom};
        const std::array<std::int32_t, 2> at{cell.left, cell.top};
        hr = Device()->UpdateSurface(source->level(0), &rect, target->level(0), &at);
        if (gpu::Failed(hr)) break;
    }
    s.dirty_cells.clear();
    return hr;
}

namespace {

// The quads of one draw, gathered per texture and filter so that each goes
// out as one draw call. Glyphs keep their order within a batch; batches go
// out in the order of their first glyph.
class GlyphBatches {
public:
    // `old_colour_arg` is the stage's colour argument, kept for textures with
    // colour; A-only textures take the stage constant instead.
    GlyphBatches(gpu::Device* device, std::uint32_t old_colour_arg)
        : device_(device), old_colour_arg_(old_colour_arg) {}

    // Returns the triangle list for this texture and filter, adding a batch if there is none. The
    // reference is valid only until the next call that adds a batch, or until Flush, since either
    // may move or remove the list.
    std::vector<D3DTexture::QuadVertex>& For(D3DTexture* texture, bool linear,
                                             bool constant_colour) {
        for (Batch& batch : batches_) {
            // The colour source need not be compared, as it follows from the texture's format.
            if (batch.texture == texture && batch.linear == linear) return batch.triangles;
        }
        batches_.push_back({texture, linear, constant_colour, {}});
        return batches_.back().triangles;
    }

    // Draws and empties every batch; the first failure is returned.
    gpu::Hresult Flush() {
        gpu::Hresult hr = gpu::kOk;
        for (Batch& batch : batches_) {
            // A batch stays empty when all of its quads lay outside the target.
            if (batch.triangles.empty()) continue;
            // Filter 2 is linear and 1 is point sampling.
            device_->SetSamplerState(0, gpu::kSampMagFilter, batch.linear ? 2 : 1);
            UseConstantColour(batch.constant_colour);
            hr = batch.texture->DrawQuadList(batch.triangles);
            if (gpu::Failed(hr)) break;
        }
        batches_.clear();
        return hr;
    }

private:
    struct Batch {
        D3DTexture* texture;
        bool linear;
        bool constant_colour;
        std::vector<D3DTexture::QuadVertex> triangles;
    };

    void UseConstantColour(bool on) {
        // Skips the device call when nothing changes. The starting value false fits because the
        // stage still has its old argument when the object is made.
        if (on == constant_colour_) return;
        constant_colour_ = on;
        device_->SetTextureStageState(0, gpu::kTssColorArg1,
                                      on ? gpu::kTaConstant : old_colour_arg_);
    }

    gpu::Device* device_;
    std::uint32_t old_colour_arg_;
    bool constant_colour_ = false;
    std::vector<Batch> batches_;
};

}  // namespace

// Draws the text once for each x, y pair in `offsets`, so an outline or a shadow costs only one
// layout. The colour in force at the end is handed out through `current`, and `carried` takes it
// from one line to the next. The device states changed here are read first and put back at the
// end, after a failure too.
gpu::Hresult D3DFont::Draw(float x, float y, const float* offsets, std::uint32_t offset_count,
                           const char* begin, const char* end, float scale_x, float scale_y,
                           std::uint32_t, std::uint32_t draw_flags, std::uint32_t base_colour,
                           std::uint32_t* carried, std::uint32_t* current,
                           const FontIconSet* icons) {
    gpu::Device* device = Device();
    if (!device || !shared) {
        LogDeviceResult("D3DFont::Draw", gpu::kErrFail);
        return gpu::kErrFail;
    }
    SSharedObject& s = *shared;
    gpu::Ref<gpu::Surface> target;
    // Without a render target these limits are so large that nothing is clipped at the right or
    // bottom.
    std::int32_t target_w = 0x7FFFFFFF, target_h = 0x7FFFFFFF;
    if (gpu::Succeeded(device->GetRenderTarget(0, target.Put()))) {
        target_w = static_cast<std::int32_t>(target->desc().width);
        target_h = static_cast<std::int32_t>(target->desc().height);
    }
    FontIconSet global_icons;
    {
        std::lock_guard lock(font_lock);
        // A copy is taken under the lock, so the pointer set below refers to a local object that
        // another thread cannot change during the draw.
        global_icons = Globals().icons;
    }
    if (!icons && global_icons.loaded) icons = &global_icons;

    FontLayoutRequest request;
    request.x = x;
    request.y = y;
    // A null `end` means that the text runs to its terminating zero.
    request.text =
        std::string_view(begin, end ? static_cast<std::size_t>(end - begin) : std::strlen(begin));
    request.scale_x = scale_x;
    request.scale_y = scale_y;
    request.flags = draw_flags;
    request.base_color = base_colour;
    request.carried_color = carried;
    request.icons = icons;
    request.target_width = target_w;
    request.target_height = target_h;
    std::vector<PlacedGlyph> glyphs;
    const auto advance = [this](std::uint32_t code) { return CachedAdvance(code); };
    const std::uint32_t end_colour = LayoutFontText(s.metrics, request, advance, glyphs);
    if (current) *current = end_colour;

    static const float kZero[2] = {0, 0};
    // Without offsets one pair of zeros is used, so the loops below need no special case.
    if (!offsets || offset_count == 0) {
        offsets = kZero;
        offset_count = 1;
    }
    // One entry per glyph; -1 marks those without a cell, which are skipped if their source is the
    // cache.
    std::vector<int> cell_of(glyphs.size(), -1);
    // Equal to the first index, so the loop begins with a round.
    std::size_t round_end = 0;
    gpu::Hresult hr = gpu::kOk;

    std::uint32_t old_arg = 0, old_constant = 0, old_filter = 0;
    device->GetTextureStageState(0, gpu::kTssColorArg1, &old_arg);
    device->GetTextureStageState(0, gpu::kTssConstant, &old_constant);
    device->GetSamplerState(0, gpu::kSampMagFilter, &old_filter);
    // A-only textures take their colour from the stage constant white.
    device->SetTextureStageState(0, gpu::kTssConstant, 0xFFFFFFFF);
    GlyphBatches batches(device, old_arg);
    // A set that brings its own texture uses it; otherwise the numbers apply to the global sheet.
    D3DTexture* icon_texture =
        icons != nullptr && icons->texture != nullptr ? icons->texture : FontIconTexture();
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (i == round_end) {
            // The next round may replace cells that this round's quads show.
            hr = batches.Flush();
            if (gpu::Failed(hr)) break;
            round_end = RenderRound(glyphs, i, cell_of);
            // Has to follow RenderRound and precede the next Flush, or the quads would sample
            // cells that are not yet in the drawing texture.
            hr = UploadCache();
            if (gpu::Failed(hr)) break;
        }
        const PlacedGlyph& g = glyphs[i];
        // Scaled or rotated glyphs fall between texels and need filtering; the others map one to
        // one and stay sharp with point sampling.
        const bool linear = scale_x != 1 || scale_y != 1 || g.angle != 0;
        D3DTexture* texture = nullptr;
        bool constant_colour = false;
        D3DTexture::FRect source, dest;
        std::uint32_t passes = offset_count;
        if (g.source == GlyphSource::kIcon) {
            // Scripts give the sheet's numbers as they like: a sheet without
            // columns or cells has no icon to show.
            if (!icon_texture || !icons || icons->columns <= 0 || icons->cell_size <= 0) continue;
            const std::int32_t n = icons->cell_size;
            // Icons are numbered row by row. With 8 columns and cells of 32, number 10 is column
            // 2, row 1, so its picture starts at 64, 32.
            const auto col = static_cast<std::int32_t>(g.code) % icons->columns;
            const auto row = static_cast<std::int32_t>(g.code) / icons->columns;
            source = {float(col * n), float(row * n), float(col * n + n), float(row * n + n)};
            const float cw = s.metrics.cell_width * scale_x, ch = s.metrics.cell_height * scale_y;
            // The icon is the largest square that fits the cell, centred in it. A cell of 24 by 28
            // gives 24, with 2 pixels above and below.
            const float size = std::min(cw, ch);
            const float drop = (draw_flags & kFontDrawIconsAtEveryOffset)
                                   ? 0.85f * static_cast<float>(s.baseline_shift)
                                   : 0.0f;
            dest = {g.x + (cw - size) / 2, g.y + (ch - size) / 2 + drop, 0, 0};
            dest.right = dest.left + size;
            dest.bottom = dest.top + size;
            texture = icon_texture;
            // Normally an icon is drawn once, with the first offset, and is not repeated for an
            // outline or shadow.
            if (!(draw_flags & kFontDrawIconsAtEveryOffset)) passes = 1;
        } else {
            const bool atlas = g.source == GlyphSource::kAtlas;
            // The glyph is left out if the atlas is absent or its cell could not be rendered; the
            // rest of the line is still drawn.
            if (atlas ? !s.atlas : cell_of[i] < 0) continue;
            const ScreenRect& r =
                atlas ? s.metrics.single_byte[g.code - 0x20] : s.cells.cell(cell_of[i]).rect;
            source = {float(r.left), float(r.top), float(r.right), float(r.bottom)};
            dest = {g.x + g.shift_x, g.y + g.shift_y, 0, 0};
            dest.right = dest.left + (r.right - r.left) * scale_x;
            dest.bottom = dest.top + (r.bottom - r.top) * scale_y;
            texture = atlas ? s.atlas : s.cache;
            // An A8 texture has no colour of its own and samples as black, so the stage constant
            // has to supply the white that the vertex colour then tints.
            constant_colour = (atlas ? s.atlas_format : s.format) == gpu::kFmtA8;
        }
        std::vector<D3DTexture::QuadVertex>& triangles =
            batches.For(texture, linear, constant_colour);
        for (std::uint32_t k = 0; k < passes; ++k) {
            D3DTexture::FRect d = dest, src = source;
            d.left += offsets[2 * k];
            d.right += offsets[2 * k];
            d.top += offsets[2 * k + 1];
            d.bottom += offsets[2 * k + 1];
            // Unscaled upright glyphs are moved to whole pixels, 10.6 to 10 for instance. The size
            // is taken from `dest`, so rounding cannot stretch the glyph by a pixel.
            if (scale_x == 1 && scale_y == 1 && g.angle == 0) {
                d.left = std::floor(d.left);
                d.top = std::floor(d.top);
                d.right = d.left + (dest.right - dest.left);
                d.bottom = d.top + (dest.bottom - dest.top);
            }
            // Clip to the render target, cutting the source in proportion.
            const float sx = (src.right - src.left) / (d.right - d.left);
            const float sy = (src.bottom - src.top) / (d.bottom - d.top);
            if (d.right <= 0 || d.bottom <= 0 || d.left >= target_w || d.top >= target_h) continue;
            // Cutting the edges only works for an upright quad. A rotated one goes out whole, and
            // the device clips it.
            if (g.angle == 0) {
                // The source is changed first because it needs the old edge. At double scale sx is
                // 0.5, so a quad starting at -4 loses 4 pixels and its source moves in by 2
                // texels.
                if (d.left < 0) src.left -= d.left * sx, d.left = 0;
                if (d.top < 0) src.top -= d.top * sy, d.top = 0;
                if (d.right > target_w) src.right -= (d.right - target_w) * sx, d.right = target_w;
                if (d.bottom > target_h) {
                    src.bottom -= (d.bottom - target_h) * sy;
                    d.bottom = float(target_h);
                }
            }
            // Layout angles are in degrees, and the quad takes radians.
            texture->AppendQuad(d, &src, g.color, g.angle * std::numbers::pi_v<float> / 180,
                                &triangles);
        }
    }
    // Sends the last round; after an error nothing more is drawn.
    if (gpu::Succeeded(hr)) hr = batches.Flush();
    // Cells left pinned would be unavailable to the next layout or measurement, which may need to
    // render characters.
    s.cells.UnpinAll();
    device->SetSamplerState(0, gpu::kSampMagFilter, old_filter);
    device->SetTextureStageState(0, gpu::kTssColorArg1, old_arg);
    device->SetTextureStageState(0, gpu::kTssConstant, old_constant);
    if (gpu::Failed(hr)) LogDeviceResult("D3DFont::Draw", hr);
    return hr;
}

// Measures with the same CachedAdvance that Draw uses, so widths agree with what is drawn.
// Requires a font whose Create has succeeded, since the shared part is used without a test.
FontTextSize D3DFont::Measure(const char* begin, const char* end, std::uint32_t draw_flags,
                              std::int32_t* lines, const FontIconSet* icons) {
    const std::string_view text(begin,
                                end ? static_cast<std::size_t>(end - begin) : std::strlen(begin));
    const auto advance = [this](std::uint32_t code) { return CachedAdvance(code); };
    const FontTextSize size = MeasureFontText(shared->metrics, text, draw_flags, icons, advance);
    if (lines) *lines = size.lines;
    return size;
}

// Refills the drawing textures from their system-memory copies once a lost device is back, since
// default-pool textures do not survive a reset. It acts only in phase 1 with success set. Textures
// without a copy are passed over.
void D3DFont::RestoreAll(int phase, int success, void*) {
    if (phase != 1 || !success || !Device()) return;
    std::lock_guard lock(font_lock);
    for (const auto& weak : Globals().registry) {
        auto s = weak.lock();
        if (!s) continue;
        if (s->atlas_copy && s->atlas) {
            Device()->UpdateTexture(s->atlas_copy->texture.Get(), s->atlas->texture.Get());
        }
        if (s->cache_copy && s->cache) {
            Device()->UpdateTexture(s->cache_copy->texture.Get(), s->cache->texture.Get());
            // The whole cache has just been sent, which covers the cells that were still waiting.
            s->dirty_cells.clear();
        }
    }
}

// Deletes the listed fonts whatever their reference count, so pointers held elsewhere must not be
// used or released afterwards.
void ReleaseAllFonts() {
    std::list<D3DFont*> fonts;
    {
        std::lock_guard lock(font_lock);
        // The list is emptied under the lock and the fonts are deleted after it is dropped, so
        // their destructors do not run while it is held.
        fonts.swap(Globals().fonts);
        Globals().registry.clear();
    }
    for (D3DFont* font : fonts) delete font;
    ReleaseFontIconTexture();
}

std::size_t font_list_size() {
    std::lock_guard lock(font_lock);
    return Globals().fonts.size();
}

// Counts the shared parts still in use; expired entries may remain in the registry until the next
// Create erases them.
std::size_t font_registry_size() {
    std::lock_guard lock(font_lock);
    return static_cast<std::size_t>(
        std::count_if(Globals().registry.begin(), Globals().registry.end(),
                      [](const auto& weak) { return !weak.expired(); }));
}

// Loads the icon sheet and replaces the current one. If loading fails, the old sheet goes as well:
// texture and path are cleared, while the given numbers are kept with loaded set to false.
bool SetFontIconTexture(const char* name, std::int32_t columns, std::int32_t rows,
                        std::int32_t cell_size) {
    std::lock_guard lock(font_lock);
    const std::uint32_t mip_levels = TextureMipLevels;
    // The mip level count is a global that the texture load reads, so it is changed for this one
    // call and restored right after it.
    if (settings_values().MipMap != 0) TextureMipLevels = 3;
    D3DTexture* texture = nullptr;
    const bool loaded = gpu::Succeeded(
        GetTextureByName(name, &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged));
    TextureMipLevels = mip_levels;
    FontGlobals& g = Globals();
    // The new sheet is taken before the old one goes, so that a reload of the
    // same name keeps the cached picture alive.
    D3DTexture* old = g.icon_texture;
    g.icon_texture = loaded ? texture : nullptr;
    g.icon_path = loaded ? name : "";
    g.icons = FontIconSet{columns, rows, cell_size, loaded};
    SetFontIconSet(g.icons);
    if (old) old->Release();
    return loaded;
}

// Gives back the sheet's reference and resets its path and numbers; with no sheet loaded, only the
// resets have an effect.
void ReleaseFontIconTexture() {
    std::lock_guard lock(font_lock);
    FontGlobals& g = Globals();
    if (g.icon_texture) g.icon_texture->Release();
    g.icon_texture = nullptr;
    g.icon_path.clear();
    g.icons = FontIconSet{};
    SetFontIconSet(g.icons);
}

FontIconSet FontIconNumbers() {
    std::lock_guard lock(font_lock);
    return Globals().icons;
}

std::string FontIconPath() {
    std::lock_guard lock(font_lock);
    return Globals().icon_path;
}

// Adds no reference, so the pointer is good only until the sheet is replaced or released.
D3DTexture* FontIconTexture() {
    std::lock_guard lock(font_lock);
    return Globals().icon_texture;
}
