// FreeType faces behind the text layer. Internal to platform/text.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <string>

namespace text {

// One loaded face file with the metrics the layout needs, in font units.
class FontFace {
public:
    FontFace(FT_Face face, std::string file);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face ft() const { return face_; }
    const std::string& file() const { return file_; }
    int units_per_em() const { return units_per_em_; }
    int cell_ascent() const { return cell_ascent_; }
    int cell_descent() const { return cell_descent_; }
    int line_spacing() const { return line_spacing_; }
    int average_width() const { return average_width_; }
    int max_advance() const { return max_advance_; }
    bool fixed_pitch() const { return fixed_pitch_; }
    bool has_bold_style() const;
    // Guards the FreeType face, which is not safe to use from two threads.
    std::mutex& mutex() const { return mutex_; }

private:
    FT_Face face_;
    std::string file_;
    int units_per_em_ = 2048;
    int cell_ascent_ = 0;
    int cell_descent_ = 0;
    int line_spacing_ = 0;
    int average_width_ = 0;
    int max_advance_ = 0;
    bool fixed_pitch_ = false;
    mutable std::mutex mutex_;
};

// Finds the face for a family name (UTF-8), weight and italic flag: the
// Windows Japanese faces map to the IPA fonts, other names go through
// fontconfig's matching. Faces are cached per file. Null when the layer is
// not started or nothing matches.
std::shared_ptr<FontFace> FindFace(const std::string& family_utf8, bool fixed_pitch_hint, bool bold,
                                   bool italic);

// Whether fontconfig lists a family of exactly that name (any case).
bool FamilyListed(const std::string& family_utf8);

}  // namespace text
