// The device fonts of the message windows as the line layout sees them: the
// text font of a window (the message font description at the character
// cell's height) and its ruby font (four ninths of the cell, from a
// small-text preset), each made on first use. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "scenario/messages/message_layout.h"

class D3DFont;
struct FontDescription;

// A device font behind the layout's font interface. The adapter is counted
// like the font: the last Release destroys both.
class message_device_font_t final : public message_font_i {
public:
    // Takes over one reference of `font`.
    explicit message_device_font_t(D3DFont* font);
    message_device_font_t(const message_device_font_t&) = delete;
    message_device_font_t& operator=(const message_device_font_t&) = delete;

    std::int32_t Width(std::string_view text) override;
    std::int32_t PixelSize() override;
    std::int32_t BaselineOffset() override;
    std::int32_t LineHeight() override;
    void AddRef() override { ++references_; }
    void Release() override;
    std::uint32_t DrawFlags() override { return draw_flags_; }
    D3DFont* device_font() const { return font_; }
    void SetDrawFlags(std::uint32_t flags) override { draw_flags_ = flags; }
    void Draw(float x, float y, const float* offsets, std::uint32_t offset_count,
              std::uint32_t colour, std::uint32_t* colour_state, std::string_view text) override;

private:
    ~message_device_font_t() override;
    D3DFont* font_;
    std::int32_t references_ = 1;
    std::uint32_t draw_flags_ = 0;
};

// A new adapter over a device font made from `description` at `height`
// pixels; null when the font cannot be made.
message_device_font_t* MakeMessageFont(FontDescription description, std::int32_t height);

// The window's text font and ruby font (null when they cannot be made).
message_font_i* MessageTextFont(int window);
message_font_i* MessageRubyFont(int window);
// The device font under the window's text font (made on first use); null
// when it cannot be made. No reference is added.
D3DFont* MessageWindowFont(int window);
// Makes the window's text font anew from the message font description when
// the window has one (a missing font is made on first use anyway); the old
// font stays when the new one cannot be made. True when a new one was made.
bool RebuildMessageWindowFont(int window);
// The description the window's text font is made from: the scripts' font
// of the window, or the settings' message font while the window follows it.
// The backlog keeps it with each record and the choice menu draws with it.
FontDescription MessageWindowFontDescription(int window);
// Drops both windows' fonts (the presentation reset).
void ReleaseMessageFonts();
