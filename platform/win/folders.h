// The folders the system knows and the mapping between its paths and the
// host's. The system's paths are wide (or code-page 932) texts with
// backslashes; at the file boundary they become UTF-8 host paths with
// slashes, resolved case-insensitively against the disk, because the game's
// data names files in any case.
//
// With SOLVENK_HOME set, the documents folder, the temporary folder and the
// registry store all lie under it (tests set it to a fresh folder); otherwise
// they follow the XDG folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win/folder_listing_cache.h"

namespace win {

// The executable's full path and its folder (no trailing backslash), as
// system paths.
std::wstring GetModuleFileName();
std::wstring GetProgramFolder();

// Makes GetProgramFolder and GetModuleFileName answer from `folder` (a host
// path) instead of the executable's folder; an empty path restores them.
void OverrideProgramFolder(const std::filesystem::path& folder);

// The user's documents folder, no trailing backslash.
std::wstring GetDocumentsFolder();

// The temporary folder, with a trailing backslash.
std::wstring GetTempFolder();

// The host file of the registry store.
std::filesystem::path RegistryStorePath();

// System path (wide, or narrow in the thread's ANSI code page) to host path.
std::filesystem::path ToHostPath(std::wstring_view system_path);
// The same, with whether the disk holds the path.
DiskPath ToDiskPath(std::wstring_view system_path);
std::filesystem::path ToHostPath(std::string_view system_path);
// A relative system path (narrow, thread's ANSI code page) as a relative
// host path, without looking at the disk: separators are the backslashes
// between characters, never a double-byte character's trail byte.
std::filesystem::path ToRelativeHostPath(std::string_view system_path);

// Host path to system path (slashes become backslashes).
std::wstring FromHostPath(const std::filesystem::path& host_path);

}  // namespace win
