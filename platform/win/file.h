// File handles and file-system calls shaped after the Windows ones: open with
// an access mode, a share mode and a creation disposition, seek, read, write,
// flush, close; file times and attributes; folders, temporary names, moves
// and deletion. Paths are system paths (see folders.h). Failures set the
// thread's last error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace win {

// Error codes of the file calls beyond those of last_error.h.
inline constexpr Dword kErrorNotSameDevice = 17;
inline constexpr Dword kErrorNoMoreFiles = 18;
inline constexpr Dword kErrorDiskFull = 112;
inline constexpr Dword kErrorBadPathName = 161;
inline constexpr Dword kErrorDirectory = 267;

// Access rights, share modes, creation dispositions and flags carry the
// numbers of the Windows calls, since the system's code passes them as such.
inline constexpr Dword kGenericRead = 0x80000000u;
inline constexpr Dword kGenericWrite = 0x40000000u;

inline constexpr Dword kFileShareRead = 0x1;
inline constexpr Dword kFileShareWrite = 0x2;
inline constexpr Dword kFileShareDelete = 0x4;

inline constexpr Dword kCreateNew = 1;
inline constexpr Dword kCreateAlways = 2;
inline constexpr Dword kOpenExisting = 3;
inline constexpr Dword kOpenAlways = 4;
inline constexpr Dword kTruncateExisting = 5;

// File attribute bits (also stored in pack archives).
inline constexpr Dword kFileAttributeReadonly = 0x01;
inline constexpr Dword kFileAttributeHidden = 0x02;
inline constexpr Dword kFileAttributeDirectory = 0x10;
inline constexpr Dword kFileAttributeArchive = 0x20;
inline constexpr Dword kFileAttributeNormal = 0x80;
inline constexpr Dword kInvalidFileAttributes = 0xFFFFFFFFu;

// Open flags: hints only here, except write-through (every write is flushed).
inline constexpr Dword kFileFlagWriteThrough = 0x80000000u;
inline constexpr Dword kFileFlagRandomAccess = 0x10000000u;
inline constexpr Dword kFileFlagSequentialScan = 0x08000000u;

// MoveFileEx flags.
inline constexpr Dword kMoveFileReplaceExisting = 0x1;
inline constexpr Dword kMoveFileCopyAllowed = 0x2;
inline constexpr Dword kMoveFileWriteThrough = 0x8;

enum class FileAccess : Dword { kRead = 1, kWrite = 2, kReadWrite = 3 };

enum class Disposition {
    kCreateNew,         // fails when the file exists
    kCreateAlways,      // creates or truncates
    kOpenExisting,      // fails when the file is missing
    kOpenAlways,        // opens or creates
    kTruncateExisting,  // truncates; fails when the file is missing
};

enum class SeekOrigin { kBegin, kCurrent, kEnd };

// A file time: 100-nanosecond intervals since 1601-01-01 UTC, in two halves
// as the system stores it.
struct FileTime {
    Dword low_date_time = 0;
    Dword high_date_time = 0;

    std::uint64_t Ticks() const { return (std::uint64_t{high_date_time} << 32) | low_date_time; }
    static FileTime FromTicks(std::uint64_t ticks) {
        return {static_cast<Dword>(ticks), static_cast<Dword>(ticks >> 32)};
    }
};

// -1, 0 or 1 as `a` is earlier than, equal to or later than `b`.
Long CompareFileTime(const FileTime& a, const FileTime& b);
// The file time of a POSIX time (seconds and nanoseconds since 1970).
FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);
// The whole POSIX seconds of a file time; times before 1970 give 0.
std::int64_t UnixSecondsOf(const FileTime& time);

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

    // Opens `path` with the Windows values: access (kGenericRead/Write),
    // share mode (kFileShare*), disposition (kCreateNew...) and flags. An open
    // whose access another open handle's share mode forbids, or whose share
    // mode forbids another handle's access, fails with
    // kErrorSharingViolation.
    // Share modes are checked between handles of this process only, and
    // deleting or moving an open file is not refused.
    static File Open(std::wstring_view path, Dword access, Dword share_mode, Dword disposition,
                     Dword flags_and_attributes);

    bool is_open() const { return fd_ >= 0; }

    // Returns the new position, or -1.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    // The file's size in bytes, or -1.
    std::int64_t Size() const;
    // Reads up to `size` bytes; `*done` receives the count (0 at the end).
    bool Read(void* buffer, Dword size, Dword* done);
    // Writes all `size` bytes; `*done` receives the count written.
    bool Write(const void* buffer, Dword size, Dword* done);
    // Flushes the file's data to the disk. A handle without write access
    // has nothing to flush: false with kErrorAccessDenied, as on the system.
    bool Flush();
    void Close();

private:
    explicit File(int fd) : fd_(fd) {}
    void Unshare();

    int fd_ = -1;
    bool write_through_ = false;
    bool writable_ = false;
    // The entry of this handle in the process's share table, or 0.
    std::uint64_t share_id_ = 0;
};

// Attributes of a file or folder, as kept by the file system.
struct FileAttributeData {
    Dword attributes = 0;
    FileTime creation_time;
    FileTime last_access_time;
    FileTime last_write_time;
    std::uint64_t size = 0;
};

// kInvalidFileAttributes (last error set) when the path does not exist.
Dword GetFileAttributes(std::wstring_view path);
bool GetFileAttributesEx(std::wstring_view path, FileAttributeData* data);

// Creates the folder and every missing parent, as SHCreateDirectoryEx does.
// Returns kErrorSuccess, kErrorAlreadyExists (the folder was there),
// kErrorFileExists (a file stands in the way), or another error code.
Dword CreateDirectoryTree(std::wstring_view path);

// Creates a new empty file named <up to 3 characters of prefix><4 hex
// digits>.tmp in `folder` and returns its full path in `*path` and its number
// (never 0). Returns 0 with the last error set when the folder is missing or
// no name is free.
Uint GetTempFileName(std::wstring_view folder, std::wstring_view prefix, std::wstring* path);

// Moves a file (kMoveFile* flags). With kMoveFileReplaceExisting an existing
// target is replaced atomically; with kMoveFileCopyAllowed a move to another
// device copies (to a temporary name beside the target, then a rename) and
// deletes the source; with kMoveFileWriteThrough the data and the target's
// folder are flushed to the disk before it returns.
bool MoveFileEx(std::wstring_view from, std::wstring_view to, Dword flags);

bool DeleteFile(std::wstring_view path);

// Copies a file. With `fail_if_exists` an existing target is kept (false,
// kErrorFileExists); otherwise it is replaced whole through a temporary file
// beside it and a rename, so a failed copy leaves the old target intact. A
// missing source fails with kErrorFileNotFound, a missing target folder with
// kErrorPathNotFound.
bool CopyFile(std::wstring_view from, std::wstring_view to, bool fail_if_exists);

// Sets the read-only bit (kFileAttributeReadonly) of a file; the other bits
// have no meaning on this system and are ignored. False with the last error
// when the path does not exist.
bool SetFileAttributes(std::wstring_view path, Dword attributes);

// The system time as a file time (UTC).
FileTime GetSystemTimeAsFileTime();

// The calls that a test can make fail.
enum class FileCall { kMove, kCopy, kDelete };

// Test hook: the next `count` calls of `call` whose target (the move's or
// copy's destination, the deleted path) is `path` fail with `error` without
// doing anything; an empty path matches every target. A test shows with it
// what a full disk, a crash or a file locked by another program (errors 32,
// 33, 1224) leaves behind. Error 0 clears every fault.
void SetFileFaultForTesting(FileCall call, Dword error, std::wstring_view path = {}, int count = 1);

}  // namespace win
