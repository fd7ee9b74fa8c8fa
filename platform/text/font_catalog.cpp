// FreeType start-up, face loading and family lookup through fontconfig.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "platform/text/font_face.h"
#include "platform/text/gdiplus.h"
#include "platform/win/code_page.h"

namespace text {
namespace {

// Owns the FreeType library and finds font files through fontconfig. Startup opens the library,
// after waiting for an optional early read of the configuration; until then lookups give nothing.
// FindFace turns a family name into a file and index and shares one loaded face among its users,
// while the two listing functions report what is installed. One mutex guards the shared state and
// is also taken when a face is destroyed, so the last reference to a face must not be dropped
// while the mutex is held.
struct Catalog {
    std::mutex mutex;
    FT_Library library = nullptr;
    // Weak, so that the catalogue keeps no face open by itself; an expired entry is loaded again
    // on the next request.
    std::map<std::string, std::weak_ptr<FontFace>> faces;  // by file and index
    // Reads the configuration ahead of Startup; joined by the first Startup
    // or Shutdown after it.
    std::thread reader;
    // Never cleared, so the early read happens at most once in a process.
    bool read_ahead_started = false;
};

Catalog& GetCatalog() {
    static auto* catalog =
        new Catalog;  // lives to the end: faces may outlive static destruction order
    return *catalog;
}

// The Windows faces the game names, with the installed family that stands in
// for each. "P" faces and the UI faces are proportional.
// Names are UTF-8 (u8 literals: narrow literals are code page 932 here).
struct FaceAlias {
    const char8_t* windows_face;
    const char* family;
};
constexpr FaceAlias kFaceAliases[] = {
    {u8"ＭＳ ゴシック", "IPAGothic"},
    {u8"MS Gothic", "IPAGothic"},
    {u8"BIZ UDゴシック", "IPAGothic"},
    {u8"BIZ UDGothic", "IPAGothic"},
    {u8"ＭＳ Ｐゴシック", "IPAPGothic"},
    {u8"MS PGothic", "IPAPGothic"},
    {u8"ＭＳ UI Gothic", "IPAPGothic"},
    {u8"MS UI Gothic", "IPAPGothic"},
    {u8"メイリオ", "IPAPGothic"},
    {u8"Meiryo", "IPAPGothic"},
    {u8"游ゴシック", "IPAPGothic"},
    {u8"Yu Gothic", "IPAPGothic"},
    {u8"BIZ UDPゴシック", "IPAPGothic"},
    {u8"ＭＳ 明朝", "IPAMincho"},
    {u8"MS Mincho", "IPAMincho"},
    {u8"BIZ UD明朝", "IPAMincho"},
    {u8"ＭＳ Ｐ明朝", "IPAPMincho"},
    {u8"MS PMincho", "IPAPMincho"},
    {u8"游明朝", "IPAPMincho"},
    {u8"Yu Mincho", "IPAPMincho"},
    {u8"UD デジタル 教科書体 NK-R", "IPAPMincho"},
    {u8"HGP行書体", "IPAPMincho"},
};

const char* AliasFor(const std::string& family) {
    for (const auto& alias : kFaceAliases) {
        if (family == reinterpret_cast<const char*>(alias.windows_face)) return alias.family;
    }
    return nullptr;
}

std::string Lower(std::string text) {
    // std::tolower takes an unsigned char value; a negative char from a UTF-8 sequence would be
    // undefined behaviour.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Takes over `face`, which the destructor closes. The cell measures come from the OS/2 table's
// Windows figures when they are usable, otherwise from FreeType's general ones.
FontFace::FontFace(FT_Face face, std::string file) : face_(face), file_(std::move(file)) {
    units_per_em_ = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. A table whose ascent and descent
    // are both 0 would give a cell without height, so it is passed over too.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        cell_ascent_ = os2->usWinAscent;
        cell_descent_ = os2->usWinDescent;
        average_width_ = os2->xAvgCharWidth;
        // In PANOSE, a proportion digit of 9 means monospaced.
        fixed_pitch_ = os2->panose[3] == 9;
    } else {
        cell_ascent_ = face->ascender;
        // FreeType's descender is negative below the baseline, while cell_descent_ is a positive
        // distance: -410 becomes 410.
        cell_descent_ = -face->descender;
        // Without a stated average, half the widest advance serves as an estimate.
        average_width_ = face->max_advance_width / 2;
    }
    fixed_pitch_ = fixed_pitch_ || FT_IS_FIXED_WIDTH(face);
    // Never below the cell height, so lines set at this spacing do not overlap their cells.
    line_spacing_ = std::max<int>(cell_ascent_ + cell_descent_, face->height);
    max_advance_ = face->max_advance_width;
}

FontFace::~FontFace() {
    // Opening and closing faces both change the library's own list of faces, so they share one
    // lock.
    std::lock_guard lock(GetCatalog().mutex);
    FT_Done_Face(face_);
}

bool FontFace::has_bold_style() const {
    return (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0;
}

// Returns at once and leaves the slow read to a thread. Later calls do nothing.
void ReadFontConfigurationAhead() {
    Catalog& catalog = GetCatalog();
    std::lock_guard lock(catalog.mutex);
    if (catalog.read_ahead_started) return;
    catalog.read_ahead_started = true;
    // Its result is Startup's to report: Startup calls FcInit again, which
    // answers at once once the configuration is read.
    catalog.reader = std::thread([] { FcInit(); });
}

Status Startup() {
    Catalog& catalog = GetCatalog();
    std::lock_guard lock(catalog.mutex);
    // Joined while the mutex is held; this cannot deadlock, because the reader thread never takes
    // the mutex.
    if (catalog.reader.joinable()) catalog.reader.join();
    // Repeated calls do no further work, and no count is kept, so one Shutdown answers any number
    // of them.
    if (catalog.library != nullptr) return Status::kOk;
    if (FT_Init_FreeType(&catalog.library) != 0) {
        catalog.library = nullptr;
        return Status::kGenericError;
    }
    if (!FcInit()) return Status::kGenericError;
    return Status::kOk;
}

void Shutdown() {
    Catalog& catalog = GetCatalog();
    std::lock_guard lock(catalog.mutex);
    if (catalog.reader.joinable()) catalog.reader.join();
    // Faces still held by fonts keep the library alive until they go; only
    // an unused library is released.
    for (auto it = catalog.faces.begin(); it != catalog.faces.end();) {
        // Erasing gives the next iterator, so the loop must not advance a second time.
        it = it->second.expired() ? catalog.faces.erase(it) : std::next(it);
    }
    // FT_Done_FreeType also destroys the faces opened from the library, so a font still in use
    // would be left with a dead face. While such a face remains, the library stays open and
    // IsStarted still answers true.
    if (catalog.faces.empty() && catalog.library != nullptr) {
        FT_Done_FreeType(catalog.library);
        catalog.library = nullptr;
    }
}

bool IsStarted() {
    Catalog& catalog = GetCatalog();
    std::lock_guard lock(catalog.mutex);
    return catalog.library != nullptr;
}

// Asks fontconfig for the closest match, so an unknown family normally yields some other installed
// font and not null. Whether a family really exists is for FamilyListed to say. Null means that
// text support is not started, or that nothing matched or could be opened.
std::shared_ptr<FontFace> FindFace(const std::string& family_utf8, bool fixed_pitch_hint, bool bold,
                                   bool italic) {
    Catalog& catalog = GetCatalog();
    std::lock_guard lock(catalog.mutex);
    if (catalog.library == nullptr) return nullptr;

    const char* alias = AliasFor(family_utf8);
    std::string family = alias != nullptr ? alias : family_utf8;
    // The pitch hint counts only when no family is named.
    if (family.empty()) family = fixed_pitch_hint ? "monospace" : "sans-serif";

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to come before FcFontMatch: the first applies the user's
    // configuration rules, the second fills in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return nullptr;
    // The string belongs to `match`, so it is copied to `path` before the pattern is destroyed.
    FcChar8* file = nullptr;
    int index = 0;
    std::string path;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    if (path.empty()) return nullptr;

    // A collection file holds several faces, so the path alone would mix them up; face 1 of a.ttc
    // gets a key ending in "a.ttc#1".
    const std::string key = path + "#" + std::to_string(index);
    // The lookup adds an empty entry for a new key. If loading then fails, that entry stays behind
    // as an expired one, which Shutdown sweeps out.
    if (auto cached = catalog.faces[key].lock()) return cached;
    FT_Face face = nullptr;
    if (FT_New_Face(catalog.library, path.c_str(), index, &face) != 0) return nullptr;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    auto loaded = std::make_shared<FontFace>(face, path);
    catalog.faces[key] = loaded;
    return loaded;
}

bool FamilyListed(const std::string& family_utf8) {
    if (family_utf8.empty()) return false;
    Catalog& catalog = GetCatalog();
    std::lock_guard lock(catalog.mutex);
    if (catalog.library == nullptr) return false;
    // An empty pattern matches every font; the object set limits what is returned to the family
    // names.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const std::string wanted = Lower(family_utf8);
    bool found = false;
    for (int i = 0; fonts != nullptr && i < fonts->nfont && !found; ++i) {
        FcChar8* name = nullptr;
        // A font can carry several family names, often one per language, so each is compared.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch;
             ++n) {
            if (Lower(reinterpret_cast<char*>(name)) == wanted) {
                found = true;
                break;
            }
        }
    }
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// Groups the scalable fonts by family, with names in code page 932. The map puts families in byte
// order of those names.
std::vector<InstalledFontFamily> InstalledFontFamilies() {
    Catalog& catalog = GetCatalog();
    std::lock_guard lock(catalog.mutex);
    std::vector<InstalledFontFamily> families;
    if (catalog.library == nullptr) return families;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::map<std::string, std::vector<InstalledFontStyle>> by_name;
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* family = nullptr;
        // Only the first family name is used, so a font with names in several languages is listed
        // once.
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
        const std::string name =
            win::ToNarrow(win::kCodePageShiftJis,
                          win::ToWide(win::kCodePageUtf8, reinterpret_cast<const char*>(family)));
        // A name that does not survive the code page would name another face.
        if (name.empty() || name.find('?') != std::string::npos) continue;
        InstalledFontStyle style;
        FcChar8* style_name = nullptr;
        if (FcPatternGetString(font, FC_STYLE, 0, &style_name) == FcResultMatch)
            style.name = win::ToNarrow(
                win::kCodePageShiftJis,
                win::ToWide(win::kCodePageUtf8, reinterpret_cast<const char*>(style_name)));
        // The value set beforehand stands when the font does not state the property.
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        // Converts fontconfig's scale to the OpenType one: 80 (regular) becomes 400 and 200 (bold)
        // becomes 700.
        style.weight = static_cast<std::int32_t>(FcWeightToOpenType(weight));
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        style.slanted = slant != FC_SLANT_ROMAN;
        std::vector<InstalledFontStyle>& styles = by_name[name];
        // The same style may come from several files; it is listed once.
        if (std::find(styles.begin(), styles.end(), style) == styles.end()) styles.push_back(style);
    }
    // The names read above point into this set, so it is freed only after they have been converted
    // to strings.
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (auto& [name, styles] : by_name) {
        // Lightest first, and by name between equal weights, so the order does not depend on how
        // fontconfig lists the files.
        std::sort(styles.begin(), styles.end(), [](const auto& a, const auto& b) {
            return a.weight != b.weight ? a.weight < b.weight : a.name < b.name;
        });
        families.push_back({name, std::move(styles)});
    }
    return families;
}

}  // namespace text
