// Folder enumeration over std::filesystem.
#include "platform/win/find.h"

#include <sys/stat.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/last_error.h"

namespace win {
namespace {

// Converts in two passes: the first call, with no buffer, returns the length in wide characters,
// and the second fills a string of that size. A name that cannot be converted comes back empty,
// and the listing loop in FindFirstFile skips it.
std::wstring WideName(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWide(kCodePageUtf8, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWide(kCodePageUtf8, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

bool Same(wchar_t a, wchar_t b) {
    return std::towupper(static_cast<wint_t>(a)) == std::towupper(static_cast<wint_t>(b));
}

// Iterative matcher with one back-tracking point per "*": linear in
// practice and never recursive, whatever the pattern.
bool Match(std::wstring_view pattern, std::wstring_view name) {
    size_t p = 0;
    size_t n = 0;
    size_t star = std::wstring_view::npos;
    size_t resume = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, so a "*" in the pattern acts as a wildcard even
        // where the name itself holds a "*".
        if (p < pattern.size() && pattern[p] == L'*') {
            // The star first takes nothing; `resume` marks where the text after it was last tried.
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || Same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star != std::wstring_view::npos) {
            // On a mismatch the latest star takes one more character and the rest is tried again.
            // With "a*bc" and "abbc", "b" fits at index 1 but "c" fails at 2, so matching restarts
            // at index 2 and succeeds.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    // The name is used up here, so a "?" or a letter left in the pattern means no match.
    return p == pattern.size();
}

}  // namespace

bool MatchWildcard(std::wstring_view pattern, std::wstring_view name) {
    // The added dot also counts against a pattern: "*e" fails on "file", which is compared as
    // "file.".
    if (name.find(L'.') == std::wstring_view::npos) {
        std::wstring dotted(name);
        dotted.push_back(L'.');
        return Match(pattern, dotted);
    }
    return Match(pattern, name);
}

// At the end `*data` is left untouched and the position stays put, so further calls fail the same
// way.
bool FindHandle::Next(FindData* data) {
    if (next_ >= found_.size()) {
        SetLastError(kErrorNoMoreFiles);
        return false;
    }
    *data = found_[next_++];
    return true;
}

// Gathers all matches before returning, so the handle walks a snapshot and later changes in the
// folder do not show.
std::unique_ptr<FindHandle> FindFirstFile(std::wstring_view pattern, FindData* data) {
    const size_t slash = pattern.find_last_of(L'\\');
    // The folder keeps its trailing backslash: "\*" gives "\", the root, while an empty folder
    // stands for the current directory.
    const std::wstring_view folder =
        slash == std::wstring_view::npos ? std::wstring_view() : pattern.substr(0, slash + 1);
    const std::wstring_view last =
        slash == std::wstring_view::npos ? pattern : pattern.substr(slash + 1);
    std::error_code error;
    std::vector<FindData> found;
    auto add = [&found](const std::filesystem::path& host, std::wstring name) {
        FileAttributeData attributes;
        // An entry whose attributes cannot be read, perhaps deleted since it was listed, is left
        // out without failing the search.
        if (!GetFileAttributesEx(FromHostPath(host), &attributes)) return;
        FindData entry;
        entry.attributes = attributes.attributes;
        entry.creation_time = attributes.creation_time;
        entry.last_access_time = attributes.last_access_time;
        entry.last_write_time = attributes.last_write_time;
        entry.size = attributes.size;
        entry.file_name = std::move(name);
        found.push_back(std::move(entry));
    };
    if (last.empty()) {
        SetLastError(kErrorFileNotFound);
        return nullptr;
    }
    if (last.find_first_of(L"*?") == std::wstring_view::npos) {
        // One name: resolved directly instead of listing the folder.
        const DiskPath host = ToDiskPath(pattern);
        if (host.path.empty() || host.presence != DiskPresence::kPresent) {
            SetLastError(folder.empty() || host.presence != DiskPresence::kFolderMissing
                             ? kErrorFileNotFound
                             : kErrorPathNotFound);
            return nullptr;
        }
        const std::filesystem::path found_path(host.path);
        // The name is taken from the resolved path, so the caller gets the case found on disk, not
        // the case asked for.
        add(found_path, WideName(found_path.filename().string()));
    } else {
        const std::filesystem::path host_folder =
            folder.empty() ? std::filesystem::path(".") : ToHostPath(folder);
        if (host_folder.empty() || !std::filesystem::is_directory(host_folder, error)) {
            SetLastError(kErrorPathNotFound);
            return nullptr;
        }
        std::filesystem::directory_iterator it(host_folder, error);
        // A read error ends the loop without throwing, and the matches gathered so far are kept.
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::wstring name = WideName(it->path().filename().string());
            // The plain match is needed beside the dotted one: "readme" does not match "readme."
            // but must still find a file of that name.
            if (!name.empty() && (Match(last, name) || MatchWildcard(last, name)))
                add(it->path(), std::move(name));
        }
    }
    if (found.empty()) {
        SetLastError(kErrorFileNotFound);
        return nullptr;
    }
    // Directory iteration has no fixed order. Names compare by character value, so "B" comes
    // before "a".
    std::sort(found.begin(), found.end(),
              [](const FindData& a, const FindData& b) { return a.file_name < b.file_name; });
    auto handle = std::make_unique<FindHandle>(std::move(found));
    // Cannot fail, as `found` is not empty; it uses up the first match, so FindNextFile starts at
    // the second.
    handle->Next(data);
    // Clears an error that a skipped entry may have left behind.
    SetLastError(kErrorSuccess);
    return handle;
}

bool FindNextFile(FindHandle& handle, FindData* data) {
    return handle.Next(data);
}

}  // namespace win
