// Path tables: every file the program touches is named by a category number
// and printf arguments. A category gives a base folder, a folder and file
// pattern, a default extension and optionally a fallback category tried when
// the built file does not exist. The resource table (narrow text, rooted in
// the program folder) names game data, which may also come from the pack
// archives; the user table (wide text) names files in the user's documents
// and temporary folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

// One category of a static table; a negative id ends a list. `Char` is char
// for the resource list and wchar_t for the user list.
template <typename Char>
struct SPathEntryT {
    std::int32_t id;
    std::int32_t base;      // base folder index (see GetBaseFolder)
    const Char* pattern;    // printf-style folder and file pattern
    const Char* extension;  // default extension, or null
    std::int32_t fallback;  // category tried instead when missing; -1 none
};
using SPathEntry = SPathEntryT<char>;
using SPathEntryW = SPathEntryT<wchar_t>;

// The categories of the resource table, rooted in the program folder (or the
// packs).
enum class path_category : std::int32_t {
    kProgramFile = 0,         // "%s"
    kMusic = 1,               // "music\bgm%02da" with ".wav"
    kMovie = 2,               // "movie\%s" with ".avi"
    kDocument = 3,            // "doc\%s"
    kData = 4,                // "data\%s" with ".dat"
    kSprite = 5,              // "sprite\%s" with ".spr"
    kScript = 6,              // "script\%s" with ".scb"
    kScriptSource = 7,        // "script\%s" with ".lua"
    kSound = 8,               // "sound\%s" with ".ogg", else kSoundWave
    kSoundWave = 9,           // "sound\%s" with ".wav"
    kVoice = 10,              // "voice\%s" with ".ogg", else kVoiceWave
    kVoiceWave = 11,          // "voice\%s" with ".wav"
    kShader = 12,             // "shader\%s" with ".fxo", else kShaderSource
    kShaderSource = 13,       // "shader\%s" with ".fx"
    kArticulated = 14,        // "articulated\%s" with ".sspj", else kArticulatedBinary
    kArticulatedBinary = 15,  // "articulated\%s" with ".bpj"
    kModel = 16,              // "model\%s" with ".model3.json"
    kPicture = 17,            // "bmp\%s" with ".png", else kPictureJpeg
    kPictureJpeg = 18,        // "bmp\%s" with ".jpg"
    kEffectPicture = 19,      // "bmp\effect\%s" with ".png"
    kMesh = 20,               // "mesh\%s" with ".x"
    kMapMesh = 21,            // "mesh\map\%s" with ".x"
    kMapWay = 22,             // "mesh\map\%sway" with ".x"
    kMapPlane = 23,           // "mesh\map\%splane" with ".x"
    kObjectMesh = 24,         // "mesh\obj\%s" with ".x"
    kEnemyMesh = 25,          // "mesh\enemy\%s" with ".x"
    kEffectMesh = 26,         // "mesh\effect\%s" with ".x"
    kBmd = 27,                // "mesh\bmd\%s" with ".bmd"
};

// The categories of the user table.
enum class user_path_category : std::int32_t {
    kUserFile = 0,       // "%s" in the user folder
    kSave = 1,           // "save\save%03d" with ".dat" in the user folder
    kDocumentsSave = 2,  // the same in the documents folder
    kTemporary = 3,      // "%s\%s" with ".tmp" in the temporary folder
    kEdit = 4,           // "edit\%s" in the user folder
};

// Longest path, in characters with its terminator, that the per-thread
// result ring holds; the Format variants' buffers are planned for it too.
inline constexpr std::size_t kPathBufferLength = 33028;
// Longest formatted pattern, in characters.
inline constexpr std::size_t kPatternLimit = 1024;

class CPathTable {
public:
    // Fills both tables and sets the folder names: the first (user folder)
    // from `first_folder_name` (product::kKeyPathW), the second
    // (documents folder) to the empty text.
    static void Init(const wchar_t* first_folder_name);

    // The path of a resource category with its pattern's arguments, in the
    // calling thread's ring of 8 results: valid until the same thread has
    // made 8 further calls of Get. The empty text for an unknown category or
    // a path that does not fit (that failure is logged once).
    static const char* Get(path_category category, ...);
    // The same for a user category, in the thread's ring of 8 wide results.
    static const wchar_t* GetW(user_path_category category, ...);

    // Build the path of `category` (a path_category or user_path_category
    // value, as `table` is) of `table` into `out`, which holds
    // `capacity` characters with the terminator; returns `out`.
    static char* Format(char* out, std::size_t capacity, const CPathTable& table, int category,
                        ...);
    static wchar_t* FormatW(wchar_t* out, std::size_t capacity, const CPathTable& table,
                            int category, ...);

    // Sets folder name 0 (base folder 1) or 1 (base folder 3): stored as a
    // backslash, the name without a leading backslash, and a backslash ("\"
    // for an empty name). Clears that base folder's cached text.
    static void SetFolderName(int index, const wchar_t* name);

    static CPathTable& resources();
    static CPathTable& user();

    struct Entry {
        std::int32_t base;
        std::string pattern;
        std::wstring pattern_w;
        std::string extension;  // empty: none
        std::wstring extension_w;
        std::int32_t fallback;
    };

    const Entry* find(int category) const;

private:
    template <typename Char>
    void fill(const SPathEntryT<Char>* list);

    std::unordered_map<int, Entry> map_;
};

// The base folder, with a trailing backslash: 0 program folder, 1 user folder
// (documents + first folder name), 2 temporary folder, 3 documents + second
// folder name; the empty text for any other index. Computed on first use and
// cached.
std::wstring GetBaseFolder(int index);

// CPathTable::Get of a resource category with `name`, converted to narrow
// text in the thread's code page, as its one argument.
const char* GetPathFromWideName(path_category category, const wchar_t* name);

// The temporary folder followed by "solvenk_1\<name>.tmp" (no ".tmp" when the
// name has an extension), into `out` of `capacity` characters.
wchar_t* MakeTempFilePath(wchar_t* out, std::size_t capacity, const char* name);

// Forgets the tables, folder names and cached base folders, as a fresh
// process starts.
void reset_path_tables_for_testing();
