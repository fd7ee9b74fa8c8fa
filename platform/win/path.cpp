// Path helpers on backslash paths.
#include "platform/win/path.h"

#include <vector>

#include "platform/win/code_page.h"

namespace win {
namespace {

// Splits, joins and cleans backslash paths as plain text, without asking the file system. The wide
// functions build on RootLength, which marks the leading part that trimming and ".." must not
// remove. The narrow ones either scan forward, stepping over double-byte characters, or convert to
// wide text and back. Offsets returned by the find functions count units of the text passed in,
// and the text's length stands for "nothing found" in the extension search.
bool HasDrive(std::wstring_view path) {
    return path.size() >= 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// Length of the root: "\" (1), "C:\" (3), "C:" (2), or 0.
std::size_t RootLength(std::wstring_view path) {
    if (HasDrive(path)) return path.size() >= 3 && path[2] == L'\\' ? 3 : 2;
    return !path.empty() && path[0] == L'\\' ? 1 : 0;
}

}  // namespace

// For "C:\a" the root is 3 and the last backslash is at 2, so 3 characters stay; for "\a\b.txt"
// the backslash at 2 lies past the root of 1 and is cut with the name.
bool PathRemoveFileSpec(std::wstring& path) {
    const std::size_t root = RootLength(path);
    const std::size_t slash = path.find_last_of(L'\\');
    // A backslash that is part of the root stays with it.
    const std::size_t keep =
        (slash == std::wstring::npos || slash < root || slash + 1 == root) ? root : slash;
    // Nothing lies beyond the root, as with "C:\" or an empty path, so a loop that climbs folders
    // can stop on false.
    if (keep >= path.size()) return false;
    path.resize(keep);
    return true;
}

void PathAddBackslash(std::wstring& path) {
    if (!path.empty() && path.back() != L'\\') path.push_back(L'\\');
}

void PathRemoveBackslash(std::wstring& path) {
    // The size comparison protects the root: "C:\" has length 3 and root 3 and stays, while
    // "C:\a\" loses its last character.
    if (!path.empty() && path.back() == L'\\' && path.size() > RootLength(path)) path.pop_back();
}

std::size_t PathFindFileName(std::wstring_view path) {
    // The colon counts as a separator, so "C:a" gives 2; a path ending in a backslash gives its
    // own length, an empty name.
    const std::size_t slash = path.find_last_of(L"\\:");
    return slash == std::wstring_view::npos ? 0 : slash + 1;
}

std::size_t PathFindExtension(std::wstring_view path) {
    const std::size_t name = PathFindFileName(path);
    const std::size_t dot = path.find_last_of(L'.');
    // A dot before the name belongs to a folder: in "a.b\c" the dot is at 1 and the name at 4, so
    // there is no extension.
    if (dot == std::wstring_view::npos || dot < name) return path.size();
    // A "." followed by a space does not start an extension.
    if (path.find(L' ', dot) != std::wstring_view::npos) return path.size();
    return dot;
}

// Scans forward because a trail byte can only be told from a real separator by knowing the lead
// byte before it. The last dot seen is kept until a separator or a space cancels it, so "a b.txt"
// gives 3 and "a.b c" gives 5, the length.
std::size_t PathFindExtension(std::string_view path) {
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte932(c) && i + 1 < path.size()) {
            ++i;  // the trail byte is never a separator
        } else if (c == '\\' || c == ':') {
            dot = std::string_view::npos;
        } else if (c == '.') {
            dot = i;
        } else if (c == ' ' && dot != std::string_view::npos) {
            dot = std::string_view::npos;
        }
    }
    return dot == std::string_view::npos ? path.size() : dot;
}

std::size_t PathFindFileName(std::string_view path) {
    std::size_t name = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte932(c) && i + 1 < path.size()) {
            ++i;  // the trail byte is never a separator
        } else if (c == '\\' || c == '/' || c == ':') {
            name = i + 1;
        }
    }
    return name;
}

std::string_view PathFindBaseName(std::string_view path) {
    const std::string_view name = path.substr(PathFindFileName(path));
    // The folder is cut off first, so a dot in front of a "/" cannot be taken for the extension:
    // "a.b/c" gives "c".
    return name.substr(0, PathFindExtension(name));
}

bool PathIsRelative(std::wstring_view path) {
    return RootLength(path) == 0;
}

bool PathIsUNC(std::wstring_view path) {
    return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
}

std::wstring PathCombine(std::wstring_view folder, std::wstring_view file) {
    std::wstring joined;
    // A file with a drive but no backslash, such as "C:x", also counts as rooted and replaces the
    // folder.
    if (!PathIsRelative(file) || folder.empty()) {
        joined.assign(file);
    } else {
        joined.assign(folder);
        PathAddBackslash(joined);
        joined.append(file);
    }
    // Resolve "." and ".." without climbing above the root.
    const std::size_t root = RootLength(joined);
    // These views point into `joined`, which must not change until the result is built.
    std::vector<std::wstring_view> parts;
    const std::wstring_view rest = std::wstring_view(joined).substr(root);
    std::size_t start = 0;
    // The bound is inclusive so that a trailing backslash yields one last empty part, which the
    // join below turns back into that backslash: "a\b\" stays "a\b\".
    while (start <= rest.size()) {
        std::size_t end = rest.find(L'\\', start);
        if (end == std::wstring_view::npos) end = rest.size();
        const std::wstring_view part = rest.substr(start, end - start);
        if (part == L"..") {
            // With nothing left to remove the ".." is dropped: "C:\a\..\..\b" becomes "C:\b", and
            // "..\a" becomes "a".
            if (!parts.empty()) parts.pop_back();
        } else if (part != L"." && !(part.empty() && end < rest.size())) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::wstring result = joined.substr(0, root);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result.push_back(L'\\');
        result.append(parts[i]);
    }
    return result;
}

// The narrow forms go through the wide ones, so that a double-byte
// character's 0x5C trail byte is never taken for a backslash.
bool PathIsRelative(std::string_view path) {
    return PathIsRelative(ToWide(kCodePageShiftJis, path));
}

std::string PathCombine(std::string_view folder, std::string_view file) {
    return ToNarrow(kCodePageShiftJis, PathCombine(ToWide(kCodePageShiftJis, folder),
                                                   ToWide(kCodePageShiftJis, file)));
}

std::string PathCanonicalize(std::string_view path) {
    // An empty folder makes PathCombine take the path as it is, leaving only the component
    // clean-up.
    return PathCombine(std::string_view(), path);
}

}  // namespace win
