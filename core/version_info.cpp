// The executable's version values and their caches.
#include "core/version_info.h"

#include <map>
#include <mutex>

#include "core/product.h"
#include "core/text_conversion.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/format.h"

namespace {

// An empty optional means "not asked yet". The lock is recursive because getters call each other
// while holding it: exe_base_name() calls exe_path(), and about_version_info() calls
// exe_file_version().
struct Cache {
    std::recursive_mutex lock;
    std::optional<std::wstring> path;
    std::optional<std::wstring> base_name;
    // The outer optional tells whether the resource was asked, the inner one whether it had a
    // record, so a missing record is remembered too and not looked up again.
    std::optional<std::optional<win::FixedFileInfo>> fixed;
    // Map nodes stay in place when others are inserted, which keeps the c_str() pointers handed
    // out valid until the map is cleared.
    std::map<std::string, std::string> narrow;  // by entry name
    std::optional<about_version_info_t> about;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

std::string Narrow(const std::wstring& wide) {
    return to_multibyte_string(wide.c_str(), static_cast<std::int32_t>(wide.size()),
                               win::kCodePageThreadAnsi);
}

// Empty when there is no resource or reading it fails; callers test only for emptiness.
std::vector<win::Byte> ReadBlock(const std::wstring& path) {
    const win::Dword size = win::GetFileVersionInfoSize(path);
    std::vector<win::Byte> block(size);
    if (size == 0 || !win::GetFileVersionInfo(path, size, block.data())) block.clear();
    return block;
}

// The (language, code page) pairs of the translation list.
std::vector<std::pair<win::Word, win::Word>> Translations(const std::vector<win::Byte>& block) {
    std::vector<std::pair<win::Word, win::Word>> pairs;
    const win::Byte* value = nullptr;
    win::Uint length = 0;
    if (block.empty() || !win::VerQueryValue(block.data(), static_cast<win::Dword>(block.size()),
                                             L"\\VarFileInfo\\Translation", &value, &length)) {
        return pairs;
    }
    // Each pair takes four bytes, low byte first: 09 04 E4 04 gives language 0x0409 and code page
    // 0x04E4. An incomplete pair at the end is ignored.
    for (win::Uint at = 0; at + 4 <= length; at += 4) {
        pairs.emplace_back(static_cast<win::Word>(value[at] | value[at + 1] << 8),
                           static_cast<win::Word>(value[at + 2] | value[at + 3] << 8));
    }
    return pairs;
}

// The entry of one translation; false when that translation lacks it.
bool QueryEntry(const std::vector<win::Byte>& block, std::pair<win::Word, win::Word> translation,
                const wchar_t* name, std::wstring* text) {
    // The two numbers form one eight-digit hexadecimal key, so 0x0409 and 0x04E4 with
    // "ProductName" ask for \StringFileInfo\040904e4\ProductName.
    const std::wstring path =
        win::Format(L"\\StringFileInfo\\%04x%04x\\%s", translation.first, translation.second, name);
    const win::Byte* value = nullptr;
    win::Uint length = 0;
    if (!win::VerQueryValue(block.data(), static_cast<win::Dword>(block.size()), path, &value,
                            &length))
        return false;
    // Reached only once the entry is found; a failed query leaves the caller's text as it was.
    text->clear();
    // Here the length counts 16-bit characters, not bytes, hence the doubled index. Stopping at
    // the first zero keeps the terminator out of the text.
    for (win::Uint i = 0; i < length; ++i) {
        const auto unit = static_cast<wchar_t>(value[2 * i] | value[2 * i + 1] << 8);
        if (unit == L'\0') break;
        text->push_back(unit);
    }
    return true;
}

// The fallback replaces an entry that is missing or empty, and the result is cached either way, so
// the resource is read once per key.
const char* CachedNarrow(const char* key, const wchar_t* entry, const std::wstring& fallback) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.lock);
    const auto found = cache.narrow.find(key);
    if (found != cache.narrow.end()) return found->second.c_str();
    std::wstring text = version_string(entry);
    if (text.empty()) text = fallback;
    return cache.narrow.emplace(key, Narrow(text)).first->second.c_str();
}

}  // namespace

std::wstring file_base_name(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    // Searched after the folders are cut off, so a dot in a folder name does not count. Only the
    // last extension goes: "C:\a.b\play.v2.exe" gives "play.v2".
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring_view::npos) name = name.substr(0, dot);
    return std::wstring(name);
}

// The reference outlives the lock, which works because the path is set once and then left alone
// until the reset.
const std::wstring& exe_path() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.lock);
    if (!cache.path) cache.path = win::GetModuleFileName();
    return *cache.path;
}

const std::wstring& exe_base_name() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.lock);
    if (!cache.base_name) cache.base_name = file_base_name(exe_path());
    return *cache.base_name;
}

// The pointer leads into the cache and stays valid until the reset.
const win::FixedFileInfo* exe_file_version() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.lock);
    if (!cache.fixed) {
        std::vector<win::Byte> buffer;
        std::optional<win::FixedFileInfo> record;
        // Asked by the name the executable has now, whatever name was kept.
        read_file_version_info(win::GetModuleFileName(), &buffer, &record);
        cache.fixed = record;
    }
    return cache.fixed->has_value() ? &**cache.fixed : nullptr;
}

// Reads the resource anew on each call and takes no lock; CachedNarrow() does the keeping for the
// narrow texts.
std::wstring version_string(const wchar_t* entry_name) {
    const std::vector<win::Byte> block = ReadBlock(win::GetModuleFileName());
    std::wstring text;
    for (const auto& translation : Translations(block)) {
        if (QueryEntry(block, translation, entry_name, &text)) return text;
    }
    return {};
}

const char* app_description() {
    return CachedNarrow("FileDescription", L"FileDescription", exe_base_name());
}

const char* app_product_name() {
    return CachedNarrow("ProductName", L"ProductName", exe_base_name());
}

const char* app_company_name() {
    return CachedNarrow("CompanyName", L"CompanyName", product::kMakerW);
}

about_version_info_t about_version_info() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.lock);
    if (cache.about) return *cache.about;
    // Filled in place inside the cache; the lock held throughout keeps other threads from seeing
    // it half done.
    about_version_info_t& info = cache.about.emplace();
    const std::vector<win::Byte> block = ReadBlock(win::GetModuleFileName());
    std::wstring text;
    for (const auto& translation : Translations(block)) {
        // No early exit here, unlike version_string(): each later translation that has the entry
        // overwrites the earlier text.
        if (QueryEntry(block, translation, L"FileDescription", &text)) info.description = text;
        if (QueryEntry(block, translation, L"LegalCopyright", &text)) info.copyright = text;
    }
    if (const win::FixedFileInfo* fixed = exe_file_version()) {
        // Each 32-bit half packs two numbers: 0x00010002 gives major 1 and minor 2. The fourth
        // number, the low half of product_version_ls, is not kept.
        info.major = static_cast<int>(fixed->product_version_ms >> 16);
        info.minor = static_cast<int>(fixed->product_version_ms & 0xFFFF);
        info.build = static_cast<int>(fixed->product_version_ls >> 16);
    }
    return info;
}

bool read_file_version_info(const std::wstring& path, std::vector<win::Byte>* buffer,
                            std::optional<win::FixedFileInfo>* record) {
    // Cleared first, so that a record left from an earlier call does not survive a failure.
    record->reset();
    *buffer = ReadBlock(path);
    if (buffer->empty()) return false;
    const win::Byte* value = nullptr;
    win::Uint length = 0;
    if (win::VerQueryValue(buffer->data(), static_cast<win::Dword>(buffer->size()), L"\\", &value,
                           &length) &&
        length >= win::kFixedFileInfoSize) {
        *record = win::ReadFixedFileInfo(value);
    }
    // True says only that the resource was read; the record may still be empty.
    return true;
}

// Pointers and references obtained from the getters before this call must not be used afterwards.
void reset_version_info_for_testing() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.lock);
    cache.path.reset();
    cache.base_name.reset();
    cache.fixed.reset();
    cache.narrow.clear();
    cache.about.reset();
}
