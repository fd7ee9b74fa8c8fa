// The shell's path helpers on the system's backslash paths, shaped after
// PathRemoveFileSpec, PathAddBackslash, PathFindExtension, PathFindFileName,
// PathRemoveBackslash and PathCombine. The narrow forms treat the text as
// code page 932, whose double-byte characters may end in a 0x5C byte that is
// not a backslash.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win {

// Removes the last component and its backslash: "\a\b.txt" -> "\a",
// "\a" -> "\", "a" -> "", "C:\a" -> "C:\". Returns whether it changed.
bool PathRemoveFileSpec(std::wstring& path);

// Appends a backslash unless the text is empty or already ends in one.
void PathAddBackslash(std::wstring& path);

// Removes one trailing backslash unless it is the root ("\" or "C:\").
void PathRemoveBackslash(std::wstring& path);

// Offset of the extension's "." in the last component, or the text's length
// when it has none (as the system returns a pointer to the terminator).
std::size_t PathFindExtension(std::wstring_view path);
std::size_t PathFindExtension(std::string_view path);

// Offset of the last component. The narrow form also splits at "/", as
// script and picture names may use either slash.
std::size_t PathFindFileName(std::wstring_view path);
std::size_t PathFindFileName(std::string_view path);

// The last component without its extension: "a\b.c.d" -> "b.c".
std::string_view PathFindBaseName(std::string_view path);

// Whether the path is relative: neither rooted ("\...") nor with a drive.
bool PathIsRelative(std::wstring_view path);
// Whether the path starts with two backslashes.
bool PathIsUNC(std::wstring_view path);

// Joins a folder and a file: a rooted `file` is kept as it is, a relative one
// is appended to `folder`; "." and ".." components are then resolved.
std::wstring PathCombine(std::wstring_view folder, std::wstring_view file);

// The narrow forms (code page 932) of PathIsRelative and PathCombine, and
// PathCanonicalize: "." and ".." components resolved without climbing above
// the root.
bool PathIsRelative(std::string_view path);
std::string PathCombine(std::string_view folder, std::string_view file);
std::string PathCanonicalize(std::string_view path);

}  // namespace win
