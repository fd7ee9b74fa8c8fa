// Enumerating a folder with a wildcard pattern, shaped after the system's
// FindFirstFile / FindNextFile: "*" matches any run of characters, "?" one
// character, and letters match in either case.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/file.h"
#include "platform/win/types.h"

namespace win {

struct FindData {
    Dword attributes = 0;
    FileTime creation_time;
    FileTime last_access_time;
    FileTime last_write_time;
    std::uint64_t size = 0;
    std::wstring file_name;  // the name only, as stored on disk
};

// An open enumeration; destroying it is FindClose.
class FindHandle {
public:
    explicit FindHandle(std::vector<FindData> found) : found_(std::move(found)) {}
    // The next match; false with kErrorNoMoreFiles at the end.
    bool Next(FindData* data);

private:
    std::vector<FindData> found_;
    std::size_t next_ = 0;
};

// Enumerates the folder of `pattern` (a system path whose last component
// may hold wildcards; a name matches as it is or by MatchWildcard's rule)
// and returns the first match in `*data`, or null with
// kErrorFileNotFound (kErrorPathNotFound when the folder is missing). Names
// come in ascending order; "." and ".." are not listed.
std::unique_ptr<FindHandle> FindFirstFile(std::wstring_view pattern, FindData* data);

bool FindNextFile(FindHandle& handle, FindData* data);

// The system's wildcard comparison: "*" matches any run of characters
// including none, "?" exactly one character (never the end), anything else
// matches when both are equal after towupper. A name without "." is compared
// as the name followed by ".", so that "*.*" matches it. The pack index
// matches by this rule alone.
bool MatchWildcard(std::wstring_view pattern, std::wstring_view name);

}  // namespace win
