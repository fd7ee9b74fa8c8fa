// The backlog window's drawing: the dimmed scene, the page (rendered once
// into an off-screen plane with the scene behind it and reused until the
// page changes), the highlight, the scroll bar and the voice marks.
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/settings_values.h"
#include "audio_input/voice_sources.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_guards.h"
#include "graphics/sprites/sprite_player.h"
#include "graphics/text/d3d_font.h"
#include "scenario/messages/backlog_fonts.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_line.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/name_records.h"
#include "scenario/player/player_gates.h"
#include "vlib/path_table.h"

// The input unit's part of the test reset.
void reset_backlog_window_input_for_testing();

namespace {

// The top byte equals kDimAlpha (0x80 = 128), as that of the highlight colour equals
// kHighlightAlpha (0xC0 = 192). SetPlaneAlpha later replaces that byte while the window fades.
constexpr std::uint32_t kDimColour = 0x80000000u;
constexpr std::uint32_t kHighlightColour = 0xC00000A0u;
constexpr std::uint32_t kShadowColour = 0x101010u;
constexpr std::uint32_t kVoiceMarkColour = 0xFFFF00u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr std::int32_t kPageDimAlpha = 0x80;
// The alphas reached when the fade is complete; AlphaOf scales them down during it. Halfway
// through, the highlight stands at 96 and the dimming at 64.
constexpr std::int32_t kHighlightAlpha = 192;
constexpr std::int32_t kDimAlpha = 128;
constexpr std::int32_t kPointFilter = 1;
constexpr std::int32_t kLinearFilter = 2;

// The alpha the page's text is drawn with this frame.
std::int32_t g_text_alpha = 255;

// Null without an application object, so callers test the result before they touch the device.
gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

std::int32_t Trunc(double value) {
    return static_cast<std::int32_t>(value);
}

// The fade share `a` (0 to 1) of a full alpha, rounded down and kept within a byte: 0.5 of 255 is
// 127.5 and gives 127.
std::int32_t AlphaOf(float a, std::int32_t full) {
    return std::clamp(Trunc(a * static_cast<float>(full)), 0, 255);
}

// A screen quad from (x0, y0) to (x1, y1) in one colour, without texture.
gpu::Hresult FillQuad(D3DPlane& plane, float x0, float y0, float x1, float y1,
                      std::uint32_t colour) {
    // The corners run top left, top right, bottom left, bottom right, the order in which a
    // triangle strip covers the rectangle with two triangles.
    const D3DTexture::QuadVertex quad[4] = {
        {x0, y0, 0, 1, colour, 0, 0},
        {x1, y0, 0, 1, colour, 1, 0},
        {x0, y1, 0, 1, colour, 0, 1},
        {x1, y1, 0, 1, colour, 1, 1},
    };
    return plane.CreateVB(gpu::PrimitiveType::kTriangleStrip, D3DPlane::kFvfTex1, quad, 4, 0,
                          gpu::Pool::kSystemMem);
}

// Returns a plane the caller holds a reference to, or null when its quad cannot be built; the
// half-made plane is released first.
D3DPlane* MakeFillPlane(const char* name, float x0, float y0, float x1, float y1,
                        std::uint32_t colour) {
    auto* plane = new D3DPlane();
    plane->SetName(name);
    if (gpu::Failed(FillQuad(*plane, x0, y0, x1, y1, colour))) {
        plane->Release();
        return nullptr;
    }
    // The plane's own colour has to match the vertices, because SetPlaneAlpha keeps its lower
    // three bytes and changes only the alpha.
    plane->colour = colour;
    return plane;
}

void SetPlaneAlpha(D3DPlane* plane, std::int32_t alpha) {
    if (plane == nullptr) return;
    // `alpha` must lie in 0 to 255, since higher bits would be lost in the shift. The pending flag
    // goes with every change of the colour's alpha here; keep the two together.
    plane->colour = (plane->colour & 0x00FFFFFFu) | static_cast<std::uint32_t>(alpha) << 24;
    plane->flags |= D3DPlane::kAlphaPending;
}

// The device states text is drawn with, restored when it goes out of scope.
class TextDrawStates {
public:
    // Sets point filtering, ordinary alpha blending and no alpha or depth test for text. Guards
    // missing from this list are default-constructed. All of them undo their state in reverse
    // order of declaration when the object dies, so its scope must enclose the text drawing and
    // nothing more.
    TextDrawStates()
        : min_(gpu::kTexFPoint),
          mag_(gpu::kTexFPoint),
          separate_(0),
          alpha_test_(0),
          destination_(gpu::kBlendInvSrcAlpha),
          z_(0) {}

private:
    device_guard::MinFilterGuard min_;
    device_guard::MagFilterGuard mag_;
    device_guard::AlphaBlendGuard blend_;
    device_guard::SrcBlendGuard source_;
    device_guard::RenderStateGuard<gpu::kRsSeparateAlphaBlendEnable> separate_;
    device_guard::AlphaTestGuard alpha_test_;
    device_guard::DestBlendGuard destination_;
    device_guard::ZWriteEnableGuard z_write_;
    device_guard::ZEnableGuard z_;
};

// Text with a soft drop shadow and a dark outline under it, at the page's
// text alpha.
void DrawShadowedText(std::int32_t x, std::int32_t y, message_font_i* font, std::uint32_t colour,
                      std::uint32_t* colour_state, std::string_view text) {
    if (font == nullptr) return;
    device_guard::AlphaRefGuard alpha_reference(1);
    const auto alpha = static_cast<std::uint32_t>(g_text_alpha);
    // At full alpha the shadow colours are put together with a constant 0xFF; below it both dark
    // passes take an alpha derived from the page's.
    const bool opaque = alpha >= 255;
    const std::uint32_t flags = font->DrawFlags();
    // The two dark passes run with changed draw flags. The old flags go back before the last pass,
    // so the coloured text is drawn with the font's own and later users of the font find them
    // unchanged.
    font->SetDrawFlags((flags & ~0x7u) | 0x300u);
    static constexpr float kOnce[] = {0, 0};
    // Pairs of x and y offsets, with the number of pairs passed to Draw: the outline is the text
    // drawn four times, in place and shifted by one pixel left, up and both.
    static constexpr float kOutline[] = {0, 0, -1, -1, -1, 0, 0, -1};
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    // A throwaway colour state, cleared before each dark pass, so that these passes leave the
    // caller's state alone.
    std::uint32_t no_colour = 0;
    font->Draw(fx + 2, fy + 2, kOnce, 1,
               opaque ? 0xFF000000u | kShadowColour : alpha << 24 | kShadowColour, &no_colour,
               text);
    const double share = alpha / 255.0;
    // The share is squared because the four outline copies overlap and their darkness adds up: a
    // page alpha of 128 gives each copy 64, not 128.
    const auto outline = static_cast<std::uint32_t>(share * share * 255.0);
    no_colour = 0;
    font->Draw(fx, fy, kOutline, 4,
               opaque ? 0xFF000000u | kShadowColour : outline << 24 | kShadowColour, &no_colour,
               text);
    font->SetDrawFlags(flags);
    // A colour carried over from an earlier row still has the alpha of its time, so it gets the
    // current one. Zero, the value DrawBacklogText starts each text with, stays zero.
    if (colour_state != nullptr && *colour_state != 0)
        *colour_state = (*colour_state & 0x00FFFFFFu) | alpha << 24;
    font->Draw(fx, fy, kOnce, 1, (colour & 0x00FFFFFFu) | alpha << 24, colour_state, text);
}

// A layout font over a device font, holding its own reference.
message_device_font_t* LayoutFont(D3DFont* font) {
    if (font == nullptr) return nullptr;
    // The added reference belongs to the new wrapper. Callers release the wrapper when done and
    // leave the D3DFont's own reference alone.
    font->AddRef();
    return new message_device_font_t(font);
}

// Empty until the first look for the sprite file; the answer is then kept, so drawing does not
// search again each frame.
std::optional<bool> g_voice_sprite_exists;

// One voice that is named and whose speaker has a volume above zero is enough. A record whose
// speakers are all muted counts as having none.
bool RecordHasVoice(const BacklogRecord& record) {
    return std::any_of(record.voices.begin(), record.voices.end(), [](const std::string& voice) {
        return !voice.empty() && sound::speaker_volumes().speaker_volume(voice.c_str(), false) > 0;
    });
}

void DrawVoiceMarks(CBacklogWindow& window, const backlog_geometry_t& geometry) {
    // Marks vanish as soon as the window starts to close, so they take part in the fade-in but not
    // in the fade-out.
    const bool marks_shown = window.open && !TopLevelMenuOpen() && VoiceVolumeWithPercent(100) > 0;
    const bool with_sprite = SpriteFileExists(g_voice_sprite_exists, "voice");
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const BacklogRecord* record = window.slots[slot];
        std::unique_ptr<ISprite>& mark = window.voice_marks[slot];
        if (record == nullptr) {
            // An empty slot gives up its sprite. A filled slot without a playable voice keeps it
            // undrawn, ready for the next record that scrolls in.
            mark.reset();
            continue;
        }
        if (!marks_shown || !RecordHasVoice(*record)) continue;
        // Centres a block of four lines in the slot's row. With a row of 150 and lines of 30 the
        // block starts 15 below the row's top, and the mark, one line further down, at 45.
        const std::int32_t y = geometry.content.top +
                               static_cast<std::int32_t>(slot) * geometry.row +
                               (geometry.row - 4 * geometry.line) / 2;
        if (!with_sprite) {
            // Without the sprite file a note character in the message window's font stands in;
            // DrawShadowedText draws nothing if there is no font.
            message_device_font_t* font = LayoutFont(MessageWindowFont(current_message_window()));
            DrawShadowedText(geometry.column_left - 3 * geometry.glyph, y + geometry.line, font,
                             kVoiceMarkColour, nullptr, "♪");
            if (font != nullptr) font->Release();
            continue;
        }
        if (!mark) {
            // Every mark runs in step with the ones already shown.
            double time = 0;
            for (const std::unique_ptr<ISprite>& other : window.voice_marks)
                if (other) time = other->animation_time;
            // The sprite belongs to the slot, not to the record, so scrolling does not restart its
            // animation. If it cannot be made, the slot stays empty and the next frame tries
            // again.
            mark = CreateSprite("voice", 1);
            if (!mark) continue;
            mark->owner_managed = 1;
            mark->SetAnimation("VOICE", ISprite::kPlaying, time);
        }
        const auto s = static_cast<float>(geometry.scale);
        mark->scale_x = mark->scale_y = mark->depth_scale = s;
        // At scale 1.0 texels and pixels match and point sampling keeps the mark sharp; any other
        // scale needs smoothing.
        mark->texture_filter = geometry.scale == 1.0 ? kPointFilter : kLinearFilter;
        mark->position[0] = static_cast<float>(geometry.column_left - geometry.glyph);
        mark->position[1] = static_cast<float>(y + geometry.line);
        mark->color = (mark->color & 0x00FFFFFFu) | static_cast<std::uint32_t>(g_text_alpha) << 24;
        mark->play_flags |= ISprite::kVisible;
        mark->Draw(/*set_blend=*/true);
    }
}

// Thumb and buttons take the text's alpha, so the whole bar fades together with the page.
void DrawScrollBar(CBacklogWindow& window) {
    const auto alpha = static_cast<std::int32_t>(g_text_alpha);
    if (window.thumb.visible) {
        for (D3DPlane* plane : window.thumb.planes) {
            SetPlaneAlpha(plane, alpha);
            if (plane != nullptr) plane->Draw(/*set_blending=*/true);
        }
    }
    for (BacklogButton* button : {&window.up_button, &window.down_button}) {
        if (!button->enabled || button->plane == nullptr) continue;
        SetPlaneAlpha(button->plane, alpha);
        button->plane->Draw(/*set_blending=*/true);
    }
}

// Renders the scene behind the page, dimmed, and the page into the page
// plane; a failed copy of the scene leaves black behind the page.
void RenderPagePlane(CBacklogWindow& window, const backlog_geometry_t& geometry) {
    gpu::Device* device = Device();
    // Returning here leaves page_cached false, so the caller draws the page directly this frame
    // and comes back here in the next.
    if (device == nullptr || gpu::Failed(D3D_SetRenderTarget(window.page_plane->texture))) return;
    gpu::Ref<gpu::Surface> back;
    gpu::Ref<gpu::Surface> level;
    auto* texture = static_cast<gpu::Texture*>(window.page_plane->texture->texture.Get());
    const gpu::Rect source{geometry.content.left, geometry.content.top, geometry.content.right,
                           geometry.content.bottom};
    // Each step needs the result of the one before, and the first failure skips the rest. Only the
    // content rectangle of the back buffer is copied, which has the size of the plane's texture.
    const bool copied = gpu::Succeeded(device->GetBackBuffer(0, 0, 0, back.Put())) &&
                        texture != nullptr &&
                        gpu::Succeeded(texture->GetSurfaceLevel(0, level.Put())) &&
                        gpu::Succeeded(device->StretchRect(back.Get(), &source, level.Get(),
                                                           nullptr, gpu::kTexFPoint));
    if (!copied) device->Clear(0, nullptr, gpu::kClearTarget, kOpaqueBlack, 1.0f, 0);
    if (window.dim_plane != nullptr) {
        // The dim plane is shared with the direct drawing path. Its colour is put back afterwards
        // so that dim_alpha_applied still tells the truth about it.
        const std::uint32_t own = window.dim_plane->colour;
        // The page is rendered at full strength whatever the fade's state; the fade is applied
        // later, as the alpha of the finished page plane.
        SetPlaneAlpha(window.dim_plane, kPageDimAlpha);
        window.dim_plane->Draw(/*set_blending=*/true);
        window.dim_plane->colour = own;
        window.dim_plane->flags |= D3DPlane::kAlphaPending;
    }
    g_text_alpha = 255;
    {
        // The inner block makes the guards restore the text states before the render target is
        // switched back.
        TextDrawStates states;
        // The texture's corner stands for the content's corner, hence the origin (0, 0) instead of
        // the content's screen position.
        DrawBacklogPage(0, 0);
    }
    // Set even when the scene could not be copied: the page on black is then reused like any
    // other.
    window.page_cached = true;
    D3D_SetRenderTarget(nullptr);
}

void EnsurePagePlane(CBacklogWindow& window, const backlog_geometry_t& geometry) {
    if (window.page_plane != nullptr || window.page_plane_tried) return;
    // Set before the attempt, so that a failure is not repeated every frame.
    window.page_plane_tried = true;
    // The texture takes the back buffer's format, as the scene is copied straight from there.
    const gpu::Format format =
        d3d_app != nullptr ? d3d_app->present_parameters.back_buffer_format : gpu::kFmtUnknown;
    auto* plane = new D3DPlane();
    plane->SetName("BACK MSG MESSAGE");
    if (gpu::Failed(plane->CreateTexture(static_cast<std::uint32_t>(geometry.content.width()),
                                         static_cast<std::uint32_t>(geometry.content.height()),
                                         gpu::kUsageRenderTarget, format, /*adopt_size=*/true))) {
        plane->Release();
        return;
    }
    // Puts the page back over exactly the pixels that its background was copied from.
    plane->position[0] = static_cast<float>(geometry.content.left);
    plane->position[1] = static_cast<float>(geometry.content.top);
    plane->flags |= D3DPlane::kTransformPending;
    window.page_plane = plane;
}

void DrawHighlight(CBacklogWindow& window, const backlog_geometry_t& geometry, float a) {
    if (window.selection < 0) return;
    if (window.highlight_plane == nullptr) {
        // Starts as an empty quad. highlight_dirty is true from the start and stays so until a
        // plane exists, so the block below gives it its real size.
        window.highlight_plane = MakeFillPlane("BACK MSG HILIGHT", 0, 0, 0, 0, kHighlightColour);
        if (window.highlight_plane == nullptr) return;
        // Adds the colour to the picture instead of covering it, so text under the highlight stays
        // readable: at alpha 192 the blue of 160 adds about 120.
        window.highlight_plane->source_blend = gpu::kBlendSrcAlpha;
        window.highlight_plane->destination_blend = gpu::kBlendOne;
    }
    D3DPlane& plane = *window.highlight_plane;
    if (window.highlight_dirty) {
        // Pixel centres lie on whole coordinates in Direct3D 9, so edges are moved by half a
        // pixel. Selection 2 with rows of 150 and a content top of 0 spans 299.5 to 449.5, which
        // is pixel rows 300 to 449.
        const auto left = static_cast<float>(geometry.content.left) - 0.5f;
        const auto right = static_cast<float>(geometry.content.right) - 0.5f;
        const auto top =
            static_cast<float>(geometry.content.top + window.selection * geometry.row) - 0.5f;
        FillQuad(plane, left, top, right, top + static_cast<float>(geometry.row), kHighlightColour);
        plane.colour = kHighlightColour;
        window.highlight_dirty = false;
        // The new quad comes with the full alpha. A value no fade share can equal forces the
        // current one to be applied just below.
        window.highlight_alpha_applied = std::numeric_limits<double>::max();
    }
    if (a != window.highlight_alpha_applied) {
        SetPlaneAlpha(&plane, AlphaOf(a, kHighlightAlpha));
        window.highlight_alpha_applied = a;
    }
    plane.Draw(/*set_blending=*/true);
    if (gpu::Device* device = Device()) {
        // The highlight's additive factors must not leak into what is drawn next, so ordinary
        // alpha blending is set again.
        device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    }
}

}  // namespace

std::int32_t DrawBacklogText(std::int32_t x, std::int32_t y, std::int32_t step,
                             message_font_i* font, std::uint32_t colour, const std::string& text,
                             bool indented) {
    // One state serves all rows of the text, so a colour set in one row can carry on into the
    // next.
    std::uint32_t colour_state = 0;
    std::size_t at = 0;
    // The body runs at least once, so even an empty text takes up one row and moves y by `step`.
    // Three rows from y 100 with a step of 30 return 190.
    do {
        std::uint32_t used = 0;
        std::string row;
        const std::string_view rest = std::string_view(text).substr(at);
        // `row` is handed on to the layout below together with the shift, so the indentation and
        // the glyphs of a row belong to the same request.
        const std::int32_t shift =
            indented ? IndentLine(rest, /*indent_space=*/at == 0, font, row) : 0;
        line_request_t request;
        request.x = x + shift;
        request.y = y;
        request.text = rest;
        request.consumed = &used;
        request.line = &row;
        request.colour = colour;
        request.colour_state = &colour_state;
        request.draw = DrawShadowedText;
        request.font = font;
        request.typed = false;
        GetGlobalWord(request);
        // Moves on by at least one byte, so the loop ends even if the layout takes nothing.
        at += std::max<std::uint32_t>(used, 1);
        y += step;
    } while (at < text.size());
    return y;
}

backlog_geometry_t CurrentBacklogGeometry() {
    const message_geometry_t message = CurrentMessageGeometry();
    backlog_geometry_t geometry;
    geometry.content = {message.left, message.top, message.right, message.bottom};
    geometry.scale = message.scale;
    geometry.glyph = message.font_size();
    geometry.line = message.line_pitch();
    // Four equal rows; up to three pixels left over by the division stay unused at the bottom.
    geometry.row = (message.bottom - message.top) / 4;
    // Centres a column 28 glyphs wide: with a content width of 800 and a glyph of 24 it takes 672
    // and starts 64 from the left edge.
    geometry.column_left =
        message.left + ((message.right - message.left) - 28 * geometry.glyph) / 2;
    return geometry;
}

void BuildBacklogScrollBar(CBacklogWindow& window) {
    const backlog_geometry_t geometry = CurrentBacklogGeometry();
    const ScreenRect& content = geometry.content;
    // The thumb is rebuilt on each call, while the buttons keep the planes they have and get one
    // only when enabled without it.
    for (D3DPlane*& plane : window.thumb.planes) {
        if (plane != nullptr) plane->Release();
        plane = nullptr;
    }
    // Cleared before the picture is loaded, so a missing picture leaves the window without a thumb
    // rather than with a stale one.
    window.thumb.visible = false;
    D3DTexture* picture = nullptr;
    if (gpu::Failed(GetTextureByName(CPathTable::Get(path_category::kPicture, "frame4"), &picture,
                                     0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged)) ||
        picture == nullptr)
        return;
    const auto w = static_cast<std::int32_t>(picture->image_width);
    const auto h = static_cast<std::int32_t>(picture->image_height);
    // Cuts one plane out of the picture, given in texels; null on failure, after releasing
    // whatever was made.
    auto make = [picture](const gpu::Rect& source, const char* name, float x, float y) {
        D3DPlane* plane = nullptr;
        if (gpu::Failed(CreateQuadPlane(picture, &plane, &source))) {
            if (plane != nullptr) plane->Release();
            return static_cast<D3DPlane*>(nullptr);
        }
        plane->SetName(name);
        plane->position[0] = x;
        plane->position[1] = y;
        plane->flags |= D3DPlane::kTransformPending;
        return plane;
    };
    // Each button covers half the picture's width and height in a right-hand corner. The
    // rectangles are set for disabled buttons too.
    window.up_button.rect = {content.right - w / 2, content.top, content.right,
                             content.top + h / 2};
    window.down_button.rect = {content.right - w / 2, content.bottom - h / 2, content.right,
                               content.bottom};
    // The buttons show the picture's lower quarters, one texel and one pixel in.
    if (window.up_button.plane == nullptr && window.up_button.enabled)
        window.up_button.plane = make({w / 2 + 1, h / 2 + 1, w - 1, h - 1}, "up button",
                                      static_cast<float>(window.up_button.rect.left + 1),
                                      static_cast<float>(window.up_button.rect.top + 1));
    if (window.down_button.plane == nullptr && window.down_button.enabled)
        window.down_button.plane = make({1, h / 2 + 1, w / 2 - 1, h - 1}, "down button",
                                        static_cast<float>(window.down_button.rect.left + 1),
                                        static_cast<float>(window.down_button.rect.top + 1));
    BacklogScrollThumb& thumb = window.thumb;
    const std::int32_t x = content.right - w / 2 + 2;
    // The offset is where the thumb's middle part begins. For a picture 64 high and a content from
    // 0 to 600, the track starts at 32 and is 504 long, so the middle part runs from 32-64 to
    // 536-568, between the two buttons.
    thumb.track_top = content.top + h / 2;
    thumb.track_length = content.height() - 3 * h / 2;
    // The base reaches a quarter picture above offset 0, because the top cap sits there. In the
    // same example it spans -16 to 48, and the thumb moves from 16-80 to 520-584, just the ends of
    // the track rectangle below.
    thumb.base = {x, -h / 4, x + w / 2, h / 2 + h / 4};
    thumb.track = {x, content.top + h / 4, x + w / 2, content.bottom - h / 4};
    // A screen too short for a track has no thumb to drag.
    if (thumb.track_length > 0 && thumb.range > 0) {
        // All three are made at (0, 0); PlaceBacklogThumb has to run afterwards to bring them to
        // their place.
        thumb.planes = {make({0, 0, w / 2, h / 4}, "scroll-bar thumb top", 0, 0),
                        make({w / 2, 0, w, h / 2}, "scroll-bar thumb", 0, 0),
                        make({0, h / 4, w / 2, h / 2}, "scroll-bar thumb bottom", 0, 0)};
        thumb.visible = std::all_of(thumb.planes.begin(), thumb.planes.end(),
                                    [](const D3DPlane* plane) { return plane != nullptr; });
    }
    picture->Release();
}

void PlaceBacklogThumb(CBacklogWindow& window) {
    BacklogScrollThumb& thumb = window.thumb;
    // With no range to scroll through, the thumb rests at the top of the track.
    std::int32_t offset = thumb.track_top;
    if (thumb.drag_start != BacklogScrollThumb::kNotDragging) {
        // A drag overrides the scroll position, so the thumb follows the pointer smoothly instead
        // of jumping from record to record, and the clamp holds it on the track.
        offset = std::clamp(thumb.drag_start + thumb.drag_delta, thumb.track_top,
                            thumb.track_top + thumb.track_length);
    } else if (thumb.range > 0) {
        // Multiplying before dividing keeps the fraction: a length of 504 at position 3 of 10
        // gives 151, where dividing first would give 150.
        offset = thumb.track_top + thumb.track_length * thumb.position / thumb.range;
    }
    // Starts from the base every time, so repeated calls do not add up their offsets.
    thumb.rect = thumb.base;
    thumb.rect.Offset(0, offset);
    const std::int32_t cap = -thumb.base.top;
    // The middle's height is the base's bottom less one cap. With a base of -16 to 48 the cap is
    // 16, and the parts start at offset - 16, offset and offset + 32, without gaps.
    const std::int32_t tops[3] = {offset - cap, offset, offset + thumb.base.bottom - cap};
    for (std::size_t i = 0; i < thumb.planes.size(); ++i) {
        D3DPlane* plane = thumb.planes[i];
        if (plane == nullptr) continue;
        plane->position[0] = static_cast<float>(thumb.base.left);
        plane->position[1] = static_cast<float>(tops[i]);
        plane->flags |= D3DPlane::kTransformPending;
    }
}

void DrawBacklogPage(std::int32_t x, std::int32_t y) {
    const CBacklogWindow* window = BacklogWindow();
    if (window == nullptr) return;
    const backlog_geometry_t geometry = CurrentBacklogGeometry();
    // Turns the screen position of the column into one relative to the page's corner, so the same
    // code serves the page plane at (0, 0) and direct drawing at the content's corner.
    const std::int32_t column = x + geometry.column_left - geometry.content.left;
    // The page-wait mark follows the page's text, not the records laid out here
    // (also while the window fades out).
    const text_cursor_t cursor = text_cursor();
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const BacklogRecord* record = window->slots[slot];
        if (record == nullptr) continue;
        const std::int32_t row_y = y + static_cast<std::int32_t>(slot) * geometry.row;
        message_device_font_t* window_font =
            LayoutFont(MessageWindowFont(current_message_window()));
        // The speaker's name record gives the name its display form, its
        // shift in character cells and its colour.
        if (!record->name.empty()) {
            const name_record_t& shown = FindNameRecord(record->name.c_str());
            DrawBacklogText(column + geometry.glyph * shown.shift, row_y, geometry.line,
                            window_font, shown.colour, FormatSpeakerName(shown, record->name),
                            /*indented=*/false);
        }
        // A record without a usable font of its own falls back to the message window's; with
        // neither, its lines are skipped.
        D3DFont* record_font = BacklogRecordFont(record->font);
        message_device_font_t* font = record_font != nullptr ? LayoutFont(record_font) : nullptr;
        message_font_i* used = font != nullptr ? font : window_font;
        if (used != nullptr) {
            // Keeps the window's gap between lines for any font size: with a line of 30 and a
            // glyph of 24 the gap is 6, so a font of 36 steps by 42.
            const std::int32_t step = used->PixelSize() + geometry.line - geometry.glyph;
            // The first row is left free for the name even when the record has none, so message
            // lines start at the same height in every slot.
            std::int32_t line_y = row_y + geometry.line + Trunc(4 * geometry.scale);
            for (const std::string& line : record->lines)
                line_y = DrawBacklogText(column - geometry.glyph, line_y, step, used, kWhite, line,
                                         /*indented=*/true);
        }
        // `used` only borrows one of the two wrappers; both were made for this slot and are
        // released here.
        if (font != nullptr) font->Release();
        if (window_font != nullptr) window_font->Release();
    }
    text_cursor() = cursor;
}

void reset_backlog_window_for_testing() {
    reset_backlog_window_input_for_testing();
    // The next drawing looks for the sprite file anew instead of relying on an earlier test's
    // answer.
    g_voice_sprite_exists.reset();
}

void DrawBacklogWindow() {
    CBacklogWindow* window = BacklogWindow();
    if (window == nullptr) return;
    const backlog_geometry_t geometry = CurrentBacklogGeometry();
    // The remaining fade time counts down in both directions, so it is inverted for an open
    // window. With 0.05 of 0.2 seconds left, `a` is 0.75 when opening and 0.25 when closing.
    auto a = static_cast<float>(window->fade / kBacklogFadeSeconds);
    if (window->open) a = 1.0f - a;
    if (window->dim_plane == nullptr) {
        const auto width = static_cast<float>(
            d3d_app != nullptr ? d3d_app->present_parameters.back_buffer_width : 0);
        const auto height = static_cast<float>(
            d3d_app != nullptr ? d3d_app->present_parameters.back_buffer_height : 0);
        window->dim_plane =
            MakeFillPlane("BACK MSG BACK", -0.5f, -0.5f, width - 0.5f, height - 0.5f, kDimColour);
    }
    if (a != window->dim_alpha_applied) {
        // The fade-out has ended.
        if (!window->open && a == 0) {
            // This destroys the window, so `window` must not be used after it.
            GetBacklog().set_window(nullptr);
            return;
        }
        SetPlaneAlpha(window->dim_plane, AlphaOf(a, kDimAlpha));
        window->dim_alpha_applied = a;
    }
    MessageWindowFont(current_message_window());
    // The page must be rendered before anything of the window is drawn in this frame, or the
    // copied scene would contain the window itself. Code that changes the slots has to clear
    // page_cached to get here again.
    EnsurePagePlane(*window, geometry);
    if (window->page_plane != nullptr && !window->page_cached) RenderPagePlane(*window, geometry);
    // Has to follow RenderPagePlane, which leaves the text alpha at 255.
    g_text_alpha = AlphaOf(a, 255);
    gpu::Device* device = Device();
    if (window->page_cached && device != nullptr) {
        // The cached page already holds scene, dimming and text, so one alpha fades them together.
        SetPlaneAlpha(window->page_plane, g_text_alpha);
        device->SetRenderState(gpu::kRsSeparateAlphaBlendEnable, 1);
        device->SetRenderState(gpu::kRsSrcBlendAlpha, gpu::kBlendSrcColor);
        device->SetRenderState(gpu::kRsDestBlendAlpha, gpu::kBlendInvSrcColor);
        window->page_plane->Draw(/*set_blending=*/true);
        device->SetRenderState(gpu::kRsSeparateAlphaBlendEnable, 0);
    } else {
        // Without a cached page, dimming and text go straight onto the scene, each with its own
        // faded alpha.
        TextDrawStates states;
        if (window->dim_plane != nullptr) window->dim_plane->Draw(/*set_blending=*/true);
        DrawBacklogPage(geometry.content.left, geometry.content.top);
    }
    if (device != nullptr) device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    // Drawn on top of the finished page and never into its plane, so moving the selection,
    // dragging the thumb or animating a mark does not cost a new page.
    DrawHighlight(*window, geometry, a);
    DrawScrollBar(*window);
    DrawVoiceMarks(*window, geometry);
}
