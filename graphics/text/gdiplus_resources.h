// Text-layer resources the fonts share: start and stop, the font cache keyed
// by font description, the scratch bitmap glyphs are drawn into, and the
// cache of outline metrics. All of it is used on the main thread; start and
// stop hold their own lock.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/text/gdiplus.h"
#include "platform/text/log_font.h"

inline constexpr std::uint32_t kWhiteBrushColor = 0xFFFFFFFF;
inline constexpr std::uint32_t kBlackBrushColor = 0xFF000000;
inline constexpr std::size_t kGdiplusFontCacheLimit = 32;

// Starts the text layer once; true when it runs (also when it already ran).
// A failed start logs "GDIPLUS::Initialize: <status text>".
bool InitGdiplus();
// Empties the caches, drops the scratch bitmap and stops the text layer.
void ShutdownGdiplus();
bool GdiplusRunning();

// The status text of a text-layer status ("Ok", "Generic Error", ...).
const char* GdiplusStatusText(text::Status status);

// The cached font of the description (height taken as character height);
// null when the layer does not run or no face fits. Past 32 cached fonts the
// least recently used one is dropped first.
std::shared_ptr<text::Font> GetGdiplusFont(const text::LogFontA& log_font);
std::size_t GdiplusFontCacheSize();

// The shared 16-bit 5-6-5 scratch bitmap, at least `width` x `height`.
std::shared_ptr<text::Bitmap> GetScratchBitmap(int width, int height);

// Outline metrics of the description from a two-entry cache used
// alternately; null when they cannot be had.
std::shared_ptr<const text::OutlineMetrics> GetOutlineMetrics(const text::LogFontA& log_font);

// Whether two descriptions name the same cached font: the first 24 bytes of
// the record (sizes, weight, italic, underline, strike-out, character set)
// and the face name.
bool SameFontKey(const text::LogFontA& a, const text::LogFontA& b);
