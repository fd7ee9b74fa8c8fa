// The two path tables, their base folders and the per-thread result rings.
#include "vlib/path_table.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/log.h"
#include "core/product.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/format.h"
#include "platform/win/path.h"
#include "vlib/pack.h"

namespace {

// Both enumerations count from 0, so the number returned names a category only together with its
// table: 3 is kDocument in the resource table and kTemporary in the user table.
template <typename Category>
constexpr std::int32_t Id(Category category) {
    return static_cast<std::int32_t>(category);
}
constexpr std::int32_t kNoFallback = -1;

// Narrow patterns are code page 932 text; a backslash is always written "\\".
constexpr SPathEntry kResourceList[] = {
    // id, base, pattern, default extension, fallback
    {Id(path_category::kProgramFile), 0, "%s", nullptr, kNoFallback},
    {Id(path_category::kMusic), 0, "music\\bgm%02da", ".wav", kNoFallback},
    {Id(path_category::kMovie), 0, "movie\\%s", ".avi", kNoFallback},
    {Id(path_category::kDocument), 0, "doc\\%s", nullptr, kNoFallback},
    {Id(path_category::kData), 0, "data\\%s", ".dat", kNoFallback},
    {Id(path_category::kSprite), 0, "sprite\\%s", ".spr", kNoFallback},
    {Id(path_category::kScript), 0, "script\\%s", ".scb", kNoFallback},
    {Id(path_category::kScriptSource), 0, "script\\%s", ".lua", kNoFallback},
    {Id(path_category::kSound), 0, "sound\\%s", ".ogg", Id(path_category::kSoundWave)},
    {Id(path_category::kSoundWave), 0, "sound\\%s", ".wav", kNoFallback},
    {Id(path_category::kVoice), 0, "voice\\%s", ".ogg", Id(path_category::kVoiceWave)},
    {Id(path_category::kVoiceWave), 0, "voice\\%s", ".wav", kNoFallback},
    {Id(path_category::kShader), 0, "shader\\%s", ".fxo", Id(path_category::kShaderSource)},
    {Id(path_category::kShaderSource), 0, "shader\\%s", ".fx", kNoFallback},
    {Id(path_category::kArticulated), 0, "articulated\\%s", ".sspj",
     Id(path_category::kArticulatedBinary)},
    {Id(path_category::kArticulatedBinary), 0, "articulated\\%s", ".bpj", kNoFallback},
    {Id(path_category::kModel), 0, "model\\%s", ".model3.json", kNoFallback},
    {Id(path_category::kPicture), 0, "bmp\\%s", ".png", Id(path_category::kPictureJpeg)},
    {Id(path_category::kPictureJpeg), 0, "bmp\\%s", ".jpg", kNoFallback},
    {Id(path_category::kEffectPicture), 0, "bmp\\effect\\%s", ".png", kNoFallback},
    {Id(path_category::kMesh), 0, "mesh\\%s", ".x", kNoFallback},
    {Id(path_category::kMapMesh), 0, "mesh\\map\\%s", ".x", kNoFallback},
    {Id(path_category::kMapWay), 0, "mesh\\map\\%sway", ".x", kNoFallback},
    {Id(path_category::kMapPlane), 0, "mesh\\map\\%splane", ".x", kNoFallback},
    {Id(path_category::kObjectMesh), 0, "mesh\\obj\\%s", ".x", kNoFallback},
    {Id(path_category::kEnemyMesh), 0, "mesh\\enemy\\%s", ".x", kNoFallback},
    {Id(path_category::kEffectMesh), 0, "mesh\\effect\\%s", ".x", kNoFallback},
    {Id(path_category::kBmd), 0, "mesh\\bmd\\%s", ".bmd", kNoFallback},
    {-1, 0, nullptr, nullptr, -1},
};

constexpr SPathEntryW kUserList[] = {
    // id, base (1 user, 2 temporary, 3 documents), pattern, extension, fallback
    {Id(user_path_category::kUserFile), 1, L"%s", nullptr, kNoFallback},
    {Id(user_path_category::kSave), 1, L"save\\save%03d", L".dat", kNoFallback},
    {Id(user_path_category::kDocumentsSave), 3, L"save\\save%03d", L".dat", kNoFallback},
    {Id(user_path_category::kTemporary), 2, L"%s\\%s", L".tmp", kNoFallback},
    {Id(user_path_category::kEdit), 1, L"edit\\%s", nullptr, kNoFallback},
    {-1, 0, nullptr, nullptr, -1},
};

constexpr int kRingSize = 8;
constexpr int kBaseFolderCount = 4;

// Held by Init, by every build (including the file lookup of a fallback) and
// by the computation of a base folder.
std::recursive_mutex g_lock;
// An empty element means the folder is not computed yet. g_lock guards both this array and
// g_folder_names.
std::array<std::wstring, kBaseFolderCount> g_base_cache;
std::array<std::wstring, 2> g_folder_names;
// Atomic because BuildChecked reads and sets it after Build has released g_lock.
std::atomic<bool> g_overflow_logged{false};

// Buffers are created on first use and stay with the ring, so a thread that builds many wide paths
// holds up to 8 * 33028 characters, about 528 KB with two-byte characters.
template <typename Char>
struct Ring {
    std::array<std::unique_ptr<Char[]>, kRingSize> buffers;
    int counter = 0;

    Char* next() {
        // The step comes before the use: the first call gets slot 1, the eighth slot 0, and the
        // ninth overwrites slot 1.
        counter = (counter + 1) % kRingSize;
        auto& buffer = buffers[static_cast<size_t>(counter)];
        if (!buffer) buffer = std::make_unique<Char[]>(kPathBufferLength);
        return buffer.get();
    }
};

// Each thread has its own rings, so handing out a slot needs no lock, but a result must not
// outlive the thread that asked for it.
thread_local Ring<char> t_ring;
thread_local Ring<wchar_t> t_ring_w;

// The first conversion call only measures and the second fills. Empty input and a failed
// measurement both come back as empty text.
std::string Narrow(const std::wstring& wide, unsigned code_page) {
    if (wide.empty()) return {};
    const int size =
        win::WideToMultiByte(code_page, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    if (size <= 0) return {};
    std::string out(static_cast<size_t>(size), '\0');
    win::WideToMultiByte(code_page, wide.data(), static_cast<int>(wide.size()), out.data(), size);
    return out;
}

std::wstring Widen(const char* text, unsigned code_page) {
    if (text == nullptr || *text == '\0') return {};
    const int length = static_cast<int>(std::strlen(text));
    const int size = win::MultiByteToWide(code_page, text, length, nullptr, 0);
    if (size <= 0) return {};
    std::wstring out(static_cast<size_t>(size), L'\0');
    win::MultiByteToWide(code_page, text, length, out.data(), size);
    return out;
}

std::wstring ComputeBaseFolder(int index) {
    std::wstring folder;
    switch (index) {
        case 0:
            folder = win::GetModuleFileName();
            win::PathRemoveFileSpec(folder);
            break;
        case 1:
            folder = win::GetDocumentsFolder() + g_folder_names[0];
            break;
        case 2:
            folder = win::GetTempFolder();
            break;
        case 3:
            folder = win::GetDocumentsFolder() + g_folder_names[1];
            break;
        default:
            break;
    }
    win::PathAddBackslash(folder);
    return folder;
}

// The pieces of an entry in the width being built.
const std::string& PatternOf(const CPathTable::Entry& entry, char) {
    return entry.pattern;
}
const std::wstring& PatternOf(const CPathTable::Entry& entry, wchar_t) {
    return entry.pattern_w;
}
const std::string& ExtensionOf(const CPathTable::Entry& entry, char) {
    return entry.extension;
}
const std::wstring& ExtensionOf(const CPathTable::Entry& entry, wchar_t) {
    return entry.extension_w;
}
std::string BaseOf(int index, char) {
    return Narrow(GetBaseFolder(index), win::kCodePageAnsi);
}
std::wstring BaseOf(int index, wchar_t) {
    return GetBaseFolder(index);
}
bool Exists(const std::string& path) {
    return FindFile(path.c_str(), nullptr, nullptr);
}
bool Exists(const std::wstring& path) {
    return FindFileW(path.c_str(), nullptr, nullptr);
}

// Builds the path into `out` (capacity characters with the terminator).
// Returns false when the result does not fit; `out` is then empty.
template <typename Char>
bool Build(Char* out, size_t capacity, const CPathTable& table, int category, va_list args) {
    using String = std::basic_string<Char>;
    if (capacity == 0) return false;
    out[0] = Char(0);
    // Held to the end so that entry stays valid while another thread might run Init. BaseOf locks
    // again through GetBaseFolder, which needs the recursive mutex.
    std::lock_guard lock(g_lock);
    // A fallback chain never visits more categories than the table holds.
    for (int step = 0; step <= 64; ++step) {
        const CPathTable::Entry* entry = table.find(category);
        // An unknown category counts as success with empty text, so BuildChecked does not log it.
        if (entry == nullptr) return true;
        String path = BaseOf(entry->base, Char());
        va_list copy;
        // Formatting uses up a va_list, and each fallback step formats the same arguments again. A
        // fallback's pattern must therefore take the same argument types as the entry it stands in
        // for.
        va_copy(copy, args);
        const String name = win::FormatV(PatternOf(*entry, Char()).c_str(), copy);
        va_end(copy);
        // The limit covers the formatted pattern alone, before base and extension: 1024 characters
        // pass, 1025 fail.
        if (name.size() > kPatternLimit) return false;
        path += name;
        const String& extension = ExtensionOf(*entry, Char());
        // The default applies only to a name without an extension: "hit" for kSound becomes
        // hit.ogg, "hit.wav" stays as it is, and "v1.2" counts as having the extension .2.
        if (!extension.empty() && win::PathFindExtension(path) == path.size()) path += extension;
        // Equality fails too because the terminator needs a place: capacity 16 takes at most 15
        // characters.
        if (path.size() >= capacity) return false;
        std::copy(path.begin(), path.end(), out);
        out[path.size()] = Char(0);
        // The last entry of a chain is returned unchecked. For kSound, a missing hit.ogg leads to
        // hit.wav, and that path comes back whether or not the file exists.
        if (entry->fallback < 0 || Exists(path)) return true;
        category = entry->fallback;
    }
    return true;
}

template <typename Char>
Char* BuildChecked(Char* out, size_t capacity, const CPathTable& table, int category,
                   va_list args) {
    if (!Build(out, capacity, table, category, args)) {
        // Build may already have copied an earlier candidate when a fallback fails to fit, so the
        // text is cleared again here.
        if (capacity > 0) out[0] = Char(0);
        if (!g_overflow_logged.exchange(true)) log_printf("CPathTable::Build:wvsprintf: error. --");
    }
    return out;
}

}  // namespace

// Stores each text in both widths, so that Build can produce narrow or wide paths from either
// table. The list must end in a negative id, the only thing that stops the loop.
template <typename Char>
void CPathTable::fill(const SPathEntryT<Char>* list) {
    map_.clear();
    for (const auto* item = list; item->id >= 0; ++item) {
        Entry entry{item->base, {}, {}, {}, {}, item->fallback};
        if constexpr (sizeof(Char) == 1) {
            entry.pattern = item->pattern;
            entry.pattern_w = Widen(item->pattern, win::kCodePageAnsi);
            if (item->extension) entry.extension = item->extension;
            entry.extension_w = Widen(item->extension, win::kCodePageAnsi);
        } else {
            entry.pattern_w = item->pattern;
            entry.pattern = Narrow(entry.pattern_w, win::kCodePageAnsi);
            if (item->extension) entry.extension_w = item->extension;
            entry.extension = Narrow(entry.extension_w, win::kCodePageAnsi);
        }
        map_.emplace(item->id, std::move(entry));
    }
}

const CPathTable::Entry* CPathTable::find(int category) const {
    const auto it = map_.find(category);
    return it == map_.end() ? nullptr : &it->second;
}

// Built empty on the first call. Until Init fills it, every category is unknown and yields empty
// text.
CPathTable& CPathTable::resources() {
    static CPathTable table;
    return table;
}

CPathTable& CPathTable::user() {
    static CPathTable table;
    return table;
}

// Run this before any path is asked for. One lock spans all the steps, so a build on another
// thread sees either the old state or the complete new one.
void CPathTable::Init(const wchar_t* first_folder_name) {
    std::lock_guard lock(g_lock);
    resources().fill(kResourceList);
    user().fill(kUserList);
    SetFolderName(0, first_folder_name);
    SetFolderName(1, L"");
}

void CPathTable::SetFolderName(int index, const wchar_t* name) {
    if (index < 0 || index > 1) return;
    std::wstring stored = L"\\";
    if (name != nullptr && *name != L'\0') {
        stored += (*name == L'\\') ? name + 1 : name;
        win::PathAddBackslash(stored);
    }
    std::lock_guard lock(g_lock);
    g_folder_names[static_cast<size_t>(index)] = std::move(stored);
    g_base_cache[index == 0 ? 1 : 3].clear();
}

// The arguments have to match the pattern: kMusic needs an int, the other resource categories a
// narrow string. Get(kMusic, 3) gives music\bgm03a.wav below the program folder.
const char* CPathTable::Get(path_category category, ...) {
    char* out = t_ring.next();
    va_list args;
    va_start(args, category);
    BuildChecked(out, kPathBufferLength, resources(), Id(category), args);
    va_end(args);
    return out;
}

const wchar_t* CPathTable::GetW(user_path_category category, ...) {
    wchar_t* out = t_ring_w.next();
    va_list args;
    va_start(args, category);
    BuildChecked(out, kPathBufferLength, user(), Id(category), args);
    va_end(args);
    return out;
}

// The arguments must not point into out, because Build empties it before formatting.
char* CPathTable::Format(char* out, std::size_t capacity, const CPathTable& table, int category,
                         ...) {
    va_list args;
    va_start(args, category);
    BuildChecked(out, capacity, table, category, args);
    va_end(args);
    return out;
}

wchar_t* CPathTable::FormatW(wchar_t* out, std::size_t capacity, const CPathTable& table,
                             int category, ...) {
    va_list args;
    va_start(args, category);
    BuildChecked(out, capacity, table, category, args);
    va_end(args);
    return out;
}

// Callers get a copy, so a later SetFolderName cannot change text they hold. A computation that
// gives empty text is tried again on the next call.
std::wstring GetBaseFolder(int index) {
    if (index < 0 || index >= kBaseFolderCount) return {};
    std::lock_guard lock(g_lock);
    std::wstring& cached = g_base_cache[static_cast<size_t>(index)];
    if (cached.empty()) cached = ComputeBaseFolder(index);
    return cached;
}

// The narrow copy needs to live only until Get returns, as the result sits in the ring. A null
// name acts as an empty one: kData then gives data\.dat.
const char* GetPathFromWideName(path_category category, const wchar_t* name) {
    const std::string narrow =
        Narrow(name ? std::wstring(name) : std::wstring(), win::kCodePageThreadAnsi);
    return CPathTable::Get(category, narrow.c_str());
}

wchar_t* MakeTempFilePath(wchar_t* out, std::size_t capacity, const char* name) {
    const std::wstring wide = Widen(name, win::kCodePageThreadAnsi);
    return CPathTable::FormatW(out, capacity, CPathTable::user(),
                               Id(user_path_category::kTemporary), product::kProductCodeW,
                               wide.c_str());
}

// Init has to run again before further use. Clearing the log flag lets the next overflow be logged
// again; the per-thread rings keep their buffers.
void reset_path_tables_for_testing() {
    std::lock_guard lock(g_lock);
    CPathTable::resources() = CPathTable();
    CPathTable::user() = CPathTable();
    for (auto& cached : g_base_cache) cached.clear();
    for (auto& name : g_folder_names) name.clear();
    g_overflow_logged = false;
}
