// Text measurement and drawing into bitmaps, shaped after the GDI+ calls the
// font layer makes: start-up, fonts from a font description, 16-bit 5-6-5 and
// 32-bit bitmaps, a graphics object with a rendering hint, page unit and
// scale, and DrawString, MeasureString and MeasureCharacterRanges with the
// generic default string format (a padding of a sixth of the em height on
// each side of a line). Glyphs come from FreeType; faces are found through
// fontconfig, the Windows Japanese faces mapped to the IPA fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/log_font.h"

namespace text {

enum class Status : int {
    kOk = 0,
    kGenericError = 1,
    kInvalidParameter = 2,
    kOutOfMemory = 3,
    kObjectBusy = 4,
    kInsufficientBuffer = 5,
    kNotImplemented = 6,
    kWin32Error = 7,
    kWrongState = 8,
    kAborted = 9,
    kFileNotFound = 10,
    kValueOverflow = 11,
    kAccessDenied = 12,
    kUnknownImageFormat = 13,
    kFontFamilyNotFound = 14,
    kFontStyleNotFound = 15,
    kNotTrueTypeFont = 16,
    kUnsupportedGdiplusVersion = 17,
    kGdiplusNotInitialized = 18,
    kPropertyNotFound = 19,
    kPropertyNotSupported = 20,
    kProfileNotFound = 21,
};

// Starts reading the font configuration and the font caches on a thread of
// its own, so that a later Startup finds them read instead of reading them
// then. Optional; only the first call starts anything.
void ReadFontConfigurationAhead();
// Starts the text layer (FreeType and fontconfig); kOk when it runs. Waits
// for a read started by ReadFontConfigurationAhead.
Status Startup();
void Shutdown();
bool IsStarted();

enum class TextRenderingHint : int {
    kSystemDefault = 0,
    kSingleBitPerPixelGridFit = 1,
    kSingleBitPerPixel = 2,
    kAntiAliasGridFit = 3,
    kAntiAlias = 4,
};

enum class Unit : int { kWorld = 0, kDisplay = 1, kPixel = 2, kPoint = 3 };

enum class PixelFormat { kRgb565, kArgb32 };

struct PointF {
    float x = 0;
    float y = 0;
};

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

struct CharacterRange {
    int first = 0;
    int length = 0;
};

class FontFace;

// A font made from a font description. Sizes are in pixels.
class Font {
public:
    // Null with `*status` set when the layer is not started or no face fits.
    static std::shared_ptr<Font> FromLogFont(const LogFontA& log_font, Status* status);

    float size() const { return em_; }  // the em height
    Unit unit() const { return Unit::kPixel; }
    float line_height() const;  // line spacing
    float cell_ascent() const;
    float cell_descent() const;
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    // The face file and family chosen for the description.
    const std::string& file() const;
    std::string family() const;
    const FontFace& face() const { return *face_; }

private:
    Font(std::shared_ptr<FontFace> face, float em, bool bold, bool italic)
        : face_(std::move(face)), em_(em), bold_(bold), italic_(italic) {}
    std::shared_ptr<FontFace> face_;
    float em_;
    bool bold_;
    bool italic_;
};

// A bitmap of 16-bit 5-6-5 or 32-bit ARGB pixels, rows top down.
class Bitmap {
public:
    Bitmap(int width, int height, PixelFormat format);
    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    int stride() const { return stride_; }  // bytes per row
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    // ARGB of a pixel (5-6-5 expanded, alpha 0xFF).
    std::uint32_t GetPixel(int x, int y) const;

private:
    int width_;
    int height_;
    PixelFormat format_;
    int stride_;
    std::vector<std::uint8_t> pixels_;
};

class StringFormat {
public:
    void SetMeasurableCharacterRanges(std::vector<CharacterRange> ranges) {
        ranges_ = std::move(ranges);
    }
    const std::vector<CharacterRange>& ranges() const { return ranges_; }

private:
    std::vector<CharacterRange> ranges_;
};

class Graphics {
public:
    explicit Graphics(Bitmap& target) : target_(&target) {}

    void SetTextRenderingHint(TextRenderingHint hint) { hint_ = hint; }
    TextRenderingHint text_rendering_hint() const { return hint_; }
    void SetPageUnit(Unit unit) { unit_ = unit; }
    void SetPageScale(float scale) { scale_ = scale; }

    Status Clear(std::uint32_t argb);
    // Draws the text with its top-left layout corner at `origin`, blending
    // `argb` by glyph coverage. CR, LF and CR LF break lines.
    Status DrawString(std::wstring_view text, const Font& font, PointF origin,
                      const StringFormat* format, std::uint32_t argb);
    // The layout box the text takes, paddings included.
    Status MeasureString(std::wstring_view text, const Font& font, PointF origin,
                         const StringFormat* format, RectF* bounds) const;
    // Bounds of each measurable range of `format` (no paddings); a range of
    // only blanks has empty bounds.
    Status MeasureCharacterRanges(std::wstring_view text, const Font& font, const RectF& layout,
                                  const StringFormat& format, std::vector<RectF>* regions) const;

private:
    Bitmap* target_;
    TextRenderingHint hint_ = TextRenderingHint::kSystemDefault;
    Unit unit_ = Unit::kPixel;
    float scale_ = 1.0f;
};

// Whether a font family of that name (code page 932) is installed.
bool IsFontFamilyInstalled(std::string_view family);

// One style of an installed family: its name and its weight (400 regular,
// 700 bold), as a font chooser lists them.
struct InstalledFontStyle {
    std::string name;  // code page 932
    std::int32_t weight = 400;
    bool slanted = false;  // italic or oblique

    bool operator==(const InstalledFontStyle&) const = default;
};
struct InstalledFontFamily {
    std::string name;                        // code page 932
    std::vector<InstalledFontStyle> styles;  // by weight, then name
};
// The scalable families installed, by name, each under its first name;
// families whose name has no code page 932 form are left out. Empty while
// the text layer is not started.
std::vector<InstalledFontFamily> InstalledFontFamilies();

// Text metrics of a font description, in the meaning of the GDI record:
// heights in pixels; pitch_and_family bit 0x01 set means NOT fixed pitch.
struct TextMetrics {
    std::int32_t height = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t internal_leading = 0;
    std::int32_t external_leading = 0;
    std::int32_t ave_char_width = 0;
    std::int32_t max_char_width = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t pitch_and_family = 0;
    std::uint8_t char_set = 0;
};
inline constexpr std::uint8_t kTmpfVariablePitch = 0x01;

struct OutlineMetrics {
    TextMetrics text_metrics;
    std::uint32_t em_square = 0;
    std::int32_t ascent = 0;   // typographic, pixels
    std::int32_t descent = 0;  // typographic, pixels (negative below the baseline)
};

bool GetTextMetrics(const LogFontA& log_font, TextMetrics* metrics);
bool GetOutlineMetrics(const LogFontA& log_font, OutlineMetrics* metrics);

}  // namespace text
