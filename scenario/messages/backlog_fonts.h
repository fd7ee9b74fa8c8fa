// The fonts the backlog window draws old messages with: the comparison of
// font descriptions, and a small cache of fonts made for records whose font
// differs from the current message window's, trimmed to the four used last.
// Main thread only.
#pragma once

#include <cstddef>

class D3DFont;
struct FontDescription;

// Two descriptions draw alike: the ratio, the flags, the height (0 in `a`
// is the current window font's), weight, italic, underline, strike-out and
// face name agree.
bool SameFontDescription(const FontDescription& a, const FontDescription& b);

// A new font for `description` (its width set to 0), or null when the
// current window has no font or the window's font serves.
D3DFont* FontForDescription(const FontDescription& description);

// The font a record of `description` draws with: a cached one (its use time
// refreshed), else the current window's when it matches, else a new one
// added to the cache; null when none can be made. No reference is added.
D3DFont* BacklogRecordFont(const FontDescription& description);

// Adds `font` (taking over one reference) last used at `last_use` seconds
// of the elapsed-time clock.
void AddBacklogFont(D3DFont* font, double last_use);
// Drops every cached font.
void ClearBacklogFonts();
// While five or more are cached, drops the one used longest ago (the first
// of equal ones).
void TrimBacklogFonts();
std::size_t backlog_font_count();
// Whether `font` is cached (tests).
bool backlog_font_cached(const D3DFont* font);
