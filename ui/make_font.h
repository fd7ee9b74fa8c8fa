// Fonts of the menu library, made by preset, size and style. Every call
// makes a new font, even for equal requests.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

class D3DFont;
struct FontDescription;

namespace menu2 {

// Presets: 0 the default gothic face, 1 the fixed-pitch gothic, 2 the
// proportional gothic, 3 the textbook face.
inline constexpr int kFontPresets = 4;

// size: glyph height in pixels; texture_size: the glyph cache's side (0
// lets the font choose); outline: the outline width ratio, NaN for the
// preset's own (0.35 for preset 2). Empty when the font cannot be made or
// the preset is out of range. Releasing the last reference drops the font.
std::shared_ptr<D3DFont> MakeFont(std::int32_t size, int preset, bool bold,
                                  std::uint32_t unused = 0, std::int32_t texture_size = 0,
                                  float outline = std::numeric_limits<float>::quiet_NaN());

// The font of the description owned by a shared pointer; empty when it
// cannot be made (the half-made font is released).
std::shared_ptr<D3DFont> MakeSharedFont(const FontDescription& description,
                                        std::uint32_t texture_size);

// The screen's vertical resolution (dots per inch of the main window's
// display) as the first MakeFont call read it; 0 before that call.
std::uint32_t FontVerticalDpi();

// Forgets the resolution read, so that the next MakeFont reads it again.
void reset_make_font_for_testing();

}  // namespace menu2
