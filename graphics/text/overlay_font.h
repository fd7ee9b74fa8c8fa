// The information overlay's text: one device font made from the default
// preset's regular description on first use, kept for the rest of the run
// (remade only when another height is asked for).
#pragma once

#include <cstdint>

// Draws text at (x, y) in colour; false when the font cannot be made.
bool DrawOverlayFontText(int height, int x, int y, const char* text, std::uint32_t colour);
// Drops the overlay font; call before the fonts are released.
void ReleaseOverlayFont();
