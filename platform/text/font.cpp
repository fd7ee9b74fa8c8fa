// Fonts from font descriptions, bitmaps, family queries and text metrics.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/text/font_face.h"
#include "platform/text/gdiplus.h"
#include "platform/win/code_page.h"

namespace text {
namespace {

// Turns font descriptions into faces, sizes and metrics. A description's face name is converted
// from the thread's ANSI code page to UTF-8, the catalogue finds a face for it, and the requested
// height becomes an em size in pixels. Fonts and both metrics queries share these steps, so they
// agree on face and scale. Face measures are in font units and are multiplied by em / units per
// em. Text support must have been started first, or fonts and metrics are refused.
std::string FaceNameUtf8(const char* name, std::size_t capacity) {
    const std::wstring wide =
        win::ToWide(win::kCodePageThreadAnsi, std::string_view(name, strnlen(name, capacity)));
    return win::ToNarrow(win::kCodePageUtf8, wide);
}

std::shared_ptr<FontFace> FaceFor(const LogFontA& log_font) {
    const bool bold = log_font.weight >= 600;
    // The low two bits of the pitch field carry the pitch; the family bits above them are masked
    // off.
    return FindFace(FaceNameUtf8(log_font.face_name, sizeof(log_font.face_name)),
                    (log_font.pitch_and_family & 0x3) == kPitchFixed, bold, log_font.italic != 0);
}

// The em height in pixels of a description on a face: a negative height is
// the em height, a positive one the cell height, 0 the default of 12.
float EmHeight(const LogFontA& log_font, const FontFace& face) {
    // Widened before negation, because the lowest 32-bit value has no positive counterpart.
    if (log_font.height < 0) return static_cast<float>(-static_cast<std::int64_t>(log_font.height));
    if (log_font.height == 0) return 12.0f;
    // At least 1, so that a face without cell measures does not cause a division by zero.
    const int cell = std::max(face.cell_ascent() + face.cell_descent(), 1);
    // For a height of 20 on a face of 2048 units whose cell is 2560 units, the em is 20 * 2048 /
    // 2560 = 16 pixels.
    return static_cast<float>(log_font.height) * face.units_per_em() / cell;
}

}  // namespace

// Gives null on failure and puts the reason in `status`, which may itself be null when the caller
// does not want it.
std::shared_ptr<Font> Font::FromLogFont(const LogFontA& log_font, Status* status) {
    Status ignored;
    Status& result = status != nullptr ? *status : ignored;
    if (!IsStarted()) {
        result = Status::kGdiplusNotInitialized;
        return nullptr;
    }
    std::shared_ptr<FontFace> face = FaceFor(log_font);
    if (face == nullptr) {
        result = Status::kFontFamilyNotFound;
        return nullptr;
    }
    const float em = EmHeight(log_font, *face);
    // Written as a negated comparison so that a NaN is refused as well.
    if (!(em > 0.0f) || em > 4096.0f) {
        result = Status::kInvalidParameter;
        return nullptr;
    }
    result = Status::kOk;
    return std::shared_ptr<Font>(
        new Font(std::move(face), em, log_font.weight >= 600, log_font.italic != 0));
}

// An em of 16 with a spacing of 2560 on 2048 units gives 20 pixels; the value is not rounded.
float Font::line_height() const {
    return em_ * face_->line_spacing() / face_->units_per_em();
}

float Font::cell_ascent() const {
    return em_ * face_->cell_ascent() / face_->units_per_em();
}

float Font::cell_descent() const {
    return em_ * face_->cell_descent() / face_->units_per_em();
}

const std::string& Font::file() const {
    return face_->file();
}

std::string Font::family() const {
    const char* name = face_->ft()->family_name;
    return name != nullptr ? name : "";
}

// Negative sizes become 0. Rows of 16-bit pixels are padded to 4 bytes, so a width of 3 takes 8
// bytes and not 6. The stride and the buffer are computed from earlier members, so the order of
// declaration matters. Pixels start as zero.
Bitmap::Bitmap(int width, int height, PixelFormat format)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      format_(format),
      stride_(format == PixelFormat::kRgb565 ? ((width_ * 2 + 3) & ~3) : width_ * 4),
      pixels_(static_cast<std::size_t>(stride_) * height_, 0) {}

// Gives 0 outside the bitmap, which in a 32-bit bitmap looks the same as a zero pixel.
std::uint32_t Bitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * stride_;
    if (format_ == PixelFormat::kArgb32) {
        std::uint32_t argb;
        std::memcpy(&argb, row + x * 4, 4);
        return argb;
    }
    std::uint16_t pixel;
    std::memcpy(&pixel, row + x * 2, 2);
    const std::uint32_t r = (pixel >> 11) & 0x1F;
    const std::uint32_t g = (pixel >> 5) & 0x3F;
    const std::uint32_t b = pixel & 0x1F;
    // The top bits are repeated at the bottom so that full intensity stays full: red 31 becomes
    // 248 | 7 = 255. This format has no alpha, so the pixel is reported as opaque.
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

bool IsFontFamilyInstalled(std::string_view family) {
    // Only the first 31 bytes take part in the lookup. The copy also supplies the end that a
    // string view need not have.
    const std::string name(family.substr(0, 31));
    return FamilyListed(FaceNameUtf8(name.c_str(), name.size()));
}

// `metrics` is written only on success.
bool GetTextMetrics(const LogFontA& log_font, TextMetrics* metrics) {
    if (metrics == nullptr || !IsStarted()) return false;
    std::shared_ptr<FontFace> face = FaceFor(log_font);
    if (face == nullptr) return false;
    const float em = EmHeight(log_font, *face);
    const float scale = em / face->units_per_em();
    TextMetrics tm;
    tm.ascent = static_cast<std::int32_t>(std::lround(face->cell_ascent() * scale));
    tm.descent = static_cast<std::int32_t>(std::lround(face->cell_descent() * scale));
    // The sum of the rounded parts, so that ascent and descent always add up to the height.
    tm.height = tm.ascent + tm.descent;
    tm.internal_leading = std::max(0, tm.height - static_cast<std::int32_t>(std::lround(em)));
    // Rounding the parts separately can exceed the rounded line: 10.5 and 2.5 give 11 + 3 = 14
    // against 13, hence the floor of 0.
    tm.external_leading = std::max(
        0, static_cast<std::int32_t>(std::lround(face->line_spacing() * scale)) - tm.height);
    tm.ave_char_width = static_cast<std::int32_t>(std::lround(face->average_width() * scale));
    tm.max_char_width = static_cast<std::int32_t>(std::lround(face->max_advance() * scale));
    // Weight, slant and character set repeat the request and do not describe the face that was
    // found.
    tm.weight = log_font.weight != 0 ? log_font.weight : kWeightRegular;
    tm.italic = log_font.italic;
    // Bit 0x01 marks a variable pitch; 0x02 vector and 0x04 TrueType outlines.
    tm.pitch_and_family =
        static_cast<std::uint8_t>((face->fixed_pitch() ? 0 : kTmpfVariablePitch) | 0x06);
    tm.char_set = log_font.char_set;
    *metrics = tm;
    return true;
}

bool GetOutlineMetrics(const LogFontA& log_font, OutlineMetrics* metrics) {
    if (metrics == nullptr) return false;
    OutlineMetrics result;
    if (!GetTextMetrics(log_font, &result.text_metrics)) return false;
    std::shared_ptr<FontFace> face = FaceFor(log_font);
    if (face == nullptr) return false;
    const float scale = EmHeight(log_font, *face) / face->units_per_em();
    result.em_square = static_cast<std::uint32_t>(face->units_per_em());
    // These come from FreeType's own ascender and descender, not the cell measures in the text
    // metrics. FreeType's descender is normally negative, so this descent usually has the opposite
    // sign to the one there.
    result.ascent = static_cast<std::int32_t>(std::lround(face->ft()->ascender * scale));
    result.descent = static_cast<std::int32_t>(std::lround(face->ft()->descender * scale));
    *metrics = result;
    return true;
}

}  // namespace text
