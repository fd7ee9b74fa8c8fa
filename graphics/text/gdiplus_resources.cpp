// Shared text-layer resources of the fonts.
#include "graphics/text/gdiplus_resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"

namespace {

// The key is the description as the caller gave it, before the height is made negative, so the
// next identical request matches.
struct CachedFont {
    text::LogFontA key;
    std::shared_ptr<text::Font> font;
    std::uint64_t last_use = 0;
};

struct CachedMetrics {
    text::LogFontA key;
    std::shared_ptr<const text::OutlineMetrics> metrics;
};

// One set of resources shared by all fonts. `uses` is a rising counter that serves as the clock
// for dropping the least recently used font.
struct Resources {
    std::recursive_mutex lock;
    bool running = false;
    std::vector<CachedFont> fonts;
    std::uint64_t uses = 0;
    std::shared_ptr<text::Bitmap> scratch;
    CachedMetrics metrics[2];
    int next_metrics = 0;
};

Resources& R() {
    static Resources resources;
    return resources;
}

}  // namespace

// Quality and pitch are not compared, so descriptions that differ only there share one entry.
// strncmp stops at the terminator, so bytes after the name do not matter.
bool SameFontKey(const text::LogFontA& a, const text::LogFontA& b) {
    return a.height == b.height && a.width == b.width && a.escapement == b.escapement &&
           a.orientation == b.orientation && a.weight == b.weight && a.italic == b.italic &&
           a.underline == b.underline && a.strike_out == b.strike_out && a.char_set == b.char_set &&
           std::strncmp(a.face_name, b.face_name, sizeof a.face_name) == 0;
}

const char* GdiplusStatusText(text::Status status) {
    // The status number is the index, so the order of the texts must follow the status values.
    static const char* const kTexts[] = {"Ok",
                                         "Generic Error",
                                         "Invalid Parameter",
                                         "Out Of Memory",
                                         "Object Busy",
                                         "Insufficient Buffer",
                                         "Not Implemented",
                                         "Win32 Error",
                                         "Wrong State",
                                         "Aborted",
                                         "File Not Found",
                                         "Value Overflow",
                                         "Access Denied",
                                         "Unknown Image Format",
                                         "Font Family Not Found",
                                         "Font Style Not Found",
                                         "Not True Type Font",
                                         "Unsupported Gdiplus Version",
                                         "Gdiplus Not Initialized",
                                         "Property Not Found",
                                         "Property Not Supported",
                                         "Profile Not Found"};
    const int index = static_cast<int>(status);
    // Catches values outside the table before they are used as an index.
    if (index < 0 || index >= static_cast<int>(std::size(kTexts))) return "Unknown Status";
    return kTexts[index];
}

bool InitGdiplus() {
    Resources& r = R();
    std::lock_guard guard(r.lock);
    // Repeated calls start the layer only once. After a failure `running` stays false, so a later
    // call tries again.
    if (r.running) return true;
    const text::Status status = text::Startup();
    if (status != text::Status::kOk) {
        log_printf("%s: %s", "GDIPLUS::Initialize", GdiplusStatusText(status));
        return false;
    }
    r.running = true;
    return true;
}

void ShutdownGdiplus() {
    Resources& r = R();
    std::lock_guard guard(r.lock);
    // The cached objects go before text::Shutdown(), because GDI+ objects must not outlive the
    // library. Clearing drops only the cache's own references; a font that a caller still holds
    // stays alive.
    r.fonts.clear();
    r.scratch.reset();
    for (CachedMetrics& entry : r.metrics) entry = {};
    r.next_metrics = 0;
    if (r.running) text::Shutdown();
    r.running = false;
}

bool GdiplusRunning() {
    return R().running;
}

std::shared_ptr<text::Font> GetGdiplusFont(const text::LogFontA& log_font) {
    Resources& r = R();
    // Trimming comes before the search because erasing would invalidate `found`. The test is
    // "greater than", so the cache can hold one font more than the limit until the next call.
    if (r.fonts.size() > kGdiplusFontCacheLimit) {
        const auto oldest =
            std::min_element(r.fonts.begin(), r.fonts.end(),
                             [](const auto& a, const auto& b) { return a.last_use < b.last_use; });
        r.fonts.erase(oldest);
    }
    auto found = std::find_if(r.fonts.begin(), r.fonts.end(), [&](const CachedFont& entry) {
        return SameFontKey(entry.key, log_font);
    });
    if (found == r.fonts.end()) {
        text::LogFontA character_height = log_font;
        // A negative LOGFONT height means character height instead of cell height. Heights 24 and
        // -24 therefore create the same font, though under two keys.
        character_height.height = -std::abs(log_font.height);
        text::Status status = text::Status::kOk;
        std::shared_ptr<text::Font> font = text::Font::FromLogFont(character_height, &status);
        // A failure is not cached, so the next request tries again.
        if (!font) return nullptr;
        r.fonts.push_back({log_font, std::move(font), 0});
        // push_back may move the storage, so the iterator is taken afresh.
        found = std::prev(r.fonts.end());
    }
    // Counting before storing gives the newest use the largest number, so the smallest marks the
    // oldest font.
    found->last_use = ++r.uses;
    return found->font;
}

std::size_t GdiplusFontCacheSize() {
    return R().fonts.size();
}

std::shared_ptr<text::Bitmap> GetScratchBitmap(int width, int height) {
    Resources& r = R();
    // Reused while it is large enough in both directions, with whatever the last user left in it.
    if (!r.scratch || r.scratch->width() < width || r.scratch->height() < height) {
        // Width is rounded up to a multiple of 4 and given 32 spare pixels, so slightly larger
        // requests need no new bitmap: 301 becomes 304 + 32 = 336.
        const int w = std::max(256, (width + 3) / 4 * 4 + 32);
        const int h = std::max(256, height + 32);
        r.scratch = std::make_shared<text::Bitmap>(w, h, text::PixelFormat::kRgb565);
    }
    return r.scratch;
}

std::shared_ptr<const text::OutlineMetrics> GetOutlineMetrics(const text::LogFontA& log_font) {
    Resources& r = R();
    for (const CachedMetrics& entry : r.metrics) {
        // Empty slots have no metrics and are skipped, so a blank key cannot match.
        if (entry.metrics && SameFontKey(entry.key, log_font)) return entry.metrics;
    }
    CachedMetrics& entry = r.metrics[r.next_metrics];
    // Flips between 0 and 1, so the two slots are replaced in turn, whichever was used last.
    r.next_metrics ^= 1;
    // Emptied before the query, so a failure leaves an unused slot and not a key without its
    // metrics.
    entry = {};
    text::LogFontA character_height = log_font;
    character_height.height = -std::abs(log_font.height);
    auto metrics = std::make_shared<text::OutlineMetrics>();
    if (!text::GetOutlineMetrics(character_height, metrics.get())) return nullptr;
    entry.key = log_font;
    entry.metrics = std::move(metrics);
    return entry.metrics;
}
