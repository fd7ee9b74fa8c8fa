// The message windows' device fonts behind the layout's font interface.
#include "scenario/messages/message_font.h"

#include <array>
#include <cstdlib>

#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "scenario/messages/message_window.h"

namespace {

// Makes and keeps a text font and a ruby font for each of the two windows, wrapped for the line
// layout. Each slot is filled on first use and holds one reference to its adapter, which in turn
// holds one to the device font. The getters hand out the slot's pointer without adding a
// reference, so whoever keeps a font longer must add one. Rebuilding replaces only the text font;
// ReleaseMessageFonts empties all the slots, and the next use makes the fonts again.
struct window_fonts_t {
    message_device_font_t* text = nullptr;
    message_device_font_t* ruby = nullptr;
};
std::array<window_fonts_t, 2> g_fonts;

// Ruby this small reads better without antialiasing.
constexpr std::int32_t kPlainRubyBelow = 89;

}  // namespace

message_device_font_t::message_device_font_t(D3DFont* font) : font_(font) {}

message_device_font_t::~message_device_font_t() {
    font_->Release();
}

void message_device_font_t::Release() {
    // The destructor is private, so this is the way an adapter ends. The caller must not touch it
    // after giving up its reference. The count is not atomic.
    if (--references_ == 0) delete this;
}

std::int32_t message_device_font_t::Width(std::string_view text) {
    // Measured under the current draw flags, so set them before asking for widths. The end pointer
    // is passed, so the text needs no terminating zero.
    const FontTextSize size =
        font_->Measure(text.data(), text.data() + text.size(), draw_flags_, nullptr, nullptr);
    return static_cast<std::int32_t>(size.width);
}

std::int32_t message_device_font_t::PixelSize() {
    // A log font height may be negative (character height) or positive (cell height); the layout
    // wants the plain size.
    return std::abs(font_->shared->description.log_font.height);
}

std::int32_t message_device_font_t::BaselineOffset() {
    // The text layer reports no ascent; the baseline of our faces sits at
    // about four fifths of the line.
    return font_->shared->metrics.height * 4 / 5;
}

std::int32_t message_device_font_t::LineHeight() {
    return font_->shared->metrics.height;
}

void message_device_font_t::Draw(float x, float y, const float* offsets, std::uint32_t offset_count,
                                 std::uint32_t colour, std::uint32_t* colour_state,
                                 std::string_view text) {
    // Local copies let the device font be called the same way when the caller passes no state.
    // What it leaves in `current` goes back to the caller, so the next piece of text can carry on
    // from there.
    std::uint32_t carried = colour_state != nullptr ? *colour_state : 0;
    std::uint32_t current = carried;
    font_->Draw(x, y, offsets, offset_count, text.data(), text.data() + text.size(), 1, 1, 0,
                draw_flags_, colour, &carried, &current, nullptr);
    if (colour_state != nullptr) *colour_state = current;
}

message_device_font_t* MakeMessageFont(FontDescription description, std::int32_t height) {
    // The description is a copy, so the caller's own height stays as it was.
    description.log_font.height = height;
    D3DFont* font = nullptr;
    if (gpu::Failed(CreateD3DFont(description, &font, 0)) || font == nullptr) {
        // A font that failed to build is still listed until released.
        if (font != nullptr) font->Release();
        return nullptr;
    }
    // The adapter takes over the reference from the creation, so there is no Release here.
    return new message_device_font_t(font);
}

message_font_i* MessageTextFont(int window) {
    window_fonts_t& fonts = g_fonts[window == 0 ? 0 : 1];
    // A failed build leaves the slot null, so the next call tries again.
    if (fonts.text == nullptr) {
        const message_window_t& record = message_window(window == 0 ? 0 : 1);
        if (record.font_follows_default) {
            fonts.text =
                MakeMessageFont(MessageFontDescription(), CurrentMessageGeometry().font_size());
        } else {
            fonts.text = MakeMessageFont(record.font, record.font.log_font.height);
        }
    }
    return fonts.text;
}

FontDescription MessageWindowFontDescription(int window) {
    const message_window_t& record = message_window(window == 0 ? 0 : 1);
    return record.font_follows_default ? MessageFontDescription() : record.font;
}

message_font_i* MessageRubyFont(int window) {
    window_fonts_t& fonts = g_fonts[window == 0 ? 0 : 1];
    if (fonts.ruby == nullptr) {
        const std::int32_t cell = CurrentMessageGeometry().font_size();
        const FontPreset& preset = GetFontPresets().default_gothic;
        // A cell of 22 gives 88, below 89: the plain preset at 88 / 9 = 9 pixels. A cell of 23
        // gives 92: the regular preset at 10 pixels.
        fonts.ruby = MakeMessageFont(
            4 * cell < kPlainRubyBelow ? preset.regular_plain : preset.regular, 4 * cell / 9);
    }
    return fonts.ruby;
}

D3DFont* MessageWindowFont(int window) {
    // Called to fill the slot; the adapter is then read from there because the interface does not
    // give out the device font.
    MessageTextFont(window);
    const message_device_font_t* font = g_fonts[window == 0 ? 0 : 1].text;
    return font != nullptr ? font->device_font() : nullptr;
}

bool RebuildMessageWindowFont(int window) {
    window_fonts_t& fonts = g_fonts[window == 0 ? 0 : 1];
    message_device_font_t* old = fonts.text;
    if (old == nullptr) return false;
    // MessageTextFont builds only into an empty slot. The old font is held aside, put back if the
    // build fails and released only after it succeeds.
    fonts.text = nullptr;
    if (MessageTextFont(window) == nullptr) {
        fonts.text = old;
        return false;
    }
    // Queued characters keep their own reference to the old font.
    old->Release();
    return true;
}

void ReleaseMessageFonts() {
    for (window_fonts_t& fonts : g_fonts) {
        if (fonts.text != nullptr) fonts.text->Release();
        if (fonts.ruby != nullptr) fonts.ruby->Release();
        // Cleared so that no released pointer is handed out and the next use builds anew.
        fonts = {};
    }
}
