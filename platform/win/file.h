// File handles shaped after the Windows file calls: open with an access mode
// and a creation disposition, seek, read, write, close. Paths are system
// paths (see folders.h). Failures set the thread's last error.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win/types.h"

namespace win {

enum class FileAccess : Dword { kRead = 1, kWrite = 2, kReadWrite = 3 };

enum class Disposition {
    kCreateNew,         // fails when the file exists
    kCreateAlways,      // creates or truncates
    kOpenExisting,      // fails when the file is missing
    kOpenAlways,        // opens or creates
    kTruncateExisting,  // truncates; fails when the file is missing
};

enum class SeekOrigin { kBegin, kCurrent, kEnd };

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens `path`; check is_open() (the last error tells why it failed).
    static File Open(std::wstring_view path, FileAccess access, Disposition disposition);

    bool is_open() const { return fd_ >= 0; }

    // Returns the new position, or -1.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    // The file's size in bytes, or -1.
    std::int64_t Size() const;
    // Reads up to `size` bytes; `*done` receives the count (0 at the end).
    bool Read(void* buffer, Dword size, Dword* done);
    // Writes all `size` bytes; `*done` receives the count written.
    bool Write(const void* buffer, Dword size, Dword* done);
    // Flushes the file's data to the disk.
    bool Flush();
    void Close();

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace win
