// The backlog window's font cache.
#include "scenario/messages/backlog_fonts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/elapsed_clock.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_window.h"

namespace {

// Finds or builds the font an old record is drawn with, and keeps the built ones in g_cache with
// one counted reference per entry. BacklogRecordFont looks in the cache, then at the current
// message window's font, and only then builds one through FontForDescription. Its callers borrow
// the pointer, which may dangle after TrimBacklogFonts or ClearBacklogFonts has released the
// cache's reference.
struct cached_font_t {
    D3DFont* font = nullptr;  // one reference held
    double last_use = 0;
};
std::vector<cached_font_t> g_cache;

// Only TrimBacklogFonts looks at this limit. AddBacklogFont does not, so the cache can grow past
// it between two trims.
constexpr std::size_t kTrimAt = 5;

D3DFont* WindowFont() {
    return MessageWindowFont(current_message_window());
}

}  // namespace

bool SameFontDescription(const FontDescription& a, const FontDescription& b) {
    // Only `a` has its zero height replaced, so the record's description goes first and the font's
    // second. With a window font of height 24, a record of height 0 matches a font of 24, but with
    // the arguments swapped 24 would be compared with 0 and fail.
    std::int32_t height = a.log_font.height;
    if (height == 0) {
        const D3DFont* window = WindowFont();
        height = window != nullptr ? window->shared->description.log_font.height
                                   : CurrentMessageGeometry().font_size();
    }
    // The width is not compared. FontForDescription sets it to 0, so a record with another width
    // would otherwise miss its own cached font and build a new one each time.
    return a.baseline_shift_ratio == b.baseline_shift_ratio && a.flags == b.flags &&
           height == b.log_font.height && a.log_font.weight == b.log_font.weight &&
           a.log_font.italic == b.log_font.italic && a.log_font.underline == b.log_font.underline &&
           a.log_font.strike_out == b.log_font.strike_out &&
           std::strncmp(a.log_font.face_name, b.log_font.face_name, sizeof a.log_font.face_name) ==
               0;
}

D3DFont* FontForDescription(const FontDescription& description) {
    const D3DFont* window = WindowFont();
    if (window == nullptr || SameFontDescription(description, window->shared->description))
        return nullptr;
    FontDescription copy = description;
    copy.log_font.width = 0;
    // A record without a height was shown at the window font's height; the
    // font keeps it, so that the record finds it again in the cache.
    if (copy.log_font.height == 0)
        copy.log_font.height = window->shared->description.log_font.height;
    D3DFont* font = nullptr;
    if (gpu::Failed(CreateD3DFont(copy, &font, 0))) {
        // A font that failed to build is still listed until released.
        if (font != nullptr) font->Release();
        return nullptr;
    }
    return font;
}

D3DFont* BacklogRecordFont(const FontDescription& description) {
    for (cached_font_t& entry : g_cache) {
        if (SameFontDescription(description, entry.font->shared->description)) {
            entry.last_use = elapsed_clock();
            return entry.font;
        }
    }
    D3DFont* window = WindowFont();
    if (window != nullptr && SameFontDescription(description, window->shared->description))
        return window;
    D3DFont* font = FontForDescription(description);
    // Null covers a failed build as well as a missing window font. The record then falls back to
    // the window's font, which is null only in the second case.
    if (font == nullptr) return window;
    AddBacklogFont(font, elapsed_clock());
    return font;
}

void AddBacklogFont(D3DFont* font, double last_use) {
    if (font != nullptr) g_cache.push_back({font, last_use});
}

void ClearBacklogFonts() {
    // Taken out first: a font's destruction may run code that looks here.
    std::vector<cached_font_t> cache;
    cache.swap(g_cache);
    for (cached_font_t& entry : cache) entry.font->Release();
}

void TrimBacklogFonts() {
    while (g_cache.size() >= kTrimAt) {
        const auto oldest = std::min_element(
            g_cache.begin(), g_cache.end(),
            [](const cached_font_t& a, const cached_font_t& b) { return a.last_use < b.last_use; });
        // Copied out before the erase, which invalidates `oldest`. The release comes last, when
        // the cache no longer lists the font.
        D3DFont* font = oldest->font;
        g_cache.erase(oldest);
        font->Release();
    }
}

std::size_t backlog_font_count() {
    return g_cache.size();
}

bool backlog_font_cached(const D3DFont* font) {
    return std::any_of(g_cache.begin(), g_cache.end(),
                       [font](const cached_font_t& entry) { return entry.font == font; });
}
