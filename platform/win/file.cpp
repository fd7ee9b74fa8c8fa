// File handles and file-system calls over POSIX.
#include "platform/win/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "platform/win/folders.h"
#include "platform/win/last_error.h"

namespace win {
namespace {

// Maps system-style file calls onto POSIX descriptors and paths. Paths go through ToHostPath, and
// most failures come back as a return value plus the last error, with errno translated by
// ErrorFromErrno. An opened File owns a descriptor and an entry in the process-wide g_shares
// table; later opens are checked against that table, and Close removes the entry. Moves across
// file systems and copies share CopyReplacing, which builds the content beside the target and
// renames it into place. Move, copy and delete first ask TakeFault whether a test wants them to
// fail.
constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ull;  // 1970-01-01 in file time

// Open handles of this process with their access and share mode, so that
// opens can be refused as the system refuses them.
struct ShareEntry {
    // Device and inode together identify the file itself, so two different paths to one file still
    // meet in the conflict check.
    dev_t device;
    ino_t inode;
    Dword access;
    Dword share_mode;
};

// Guards both g_shares and g_next_share_id.
std::mutex g_share_mutex;
std::map<std::uint64_t, ShareEntry> g_shares;
// Starts at 1 because a share_id_ of 0 marks a File without a table entry.
std::uint64_t g_next_share_id = 1;

struct FileFault {
    FileCall call;
    std::filesystem::path target;  // empty: any
    Dword error;
    // Calls still to fail; the entry is erased once this reaches zero.
    int count;
};
std::mutex g_fault_mutex;
std::vector<FileFault> g_faults;

// True, with the fault's error as the last error, when a test made this
// call fail.
bool TakeFault(FileCall call, std::wstring_view target) {
    const std::lock_guard lock(g_fault_mutex);
    if (g_faults.empty()) return false;
    const std::filesystem::path host = ToHostPath(target);
    for (auto it = g_faults.begin(); it != g_faults.end(); ++it) {
        // Entries are tried in the order they were added, and the first match wins. Paths are
        // compared in host form; move and copy pass their destination here, not their source.
        if (it->call != call || (!it->target.empty() && it->target != host)) continue;
        SetLastError(it->error);
        // With a count of 2, the first match leaves 1 and the second reaches 0 and erases the
        // entry. The test follows the decrement, so a count of 0 still fires once. Erasing
        // invalidates the iterator, hence the immediate return.
        if (--it->count <= 0) g_faults.erase(it);
        return true;
    }
    return false;
}

// Checks both directions: the new open must want only what the existing handle shares, and must
// itself share what that handle already uses. For example, a handle that shares only reading
// refuses a new open for writing. A handle with neither read nor write access conflicts with
// nothing, and delete sharing is not considered.
bool Conflicts(const ShareEntry& open, Dword access, Dword share_mode) {
    const bool wants_read = (access & kGenericRead) != 0;
    const bool wants_write = (access & kGenericWrite) != 0;
    if (wants_read && !(open.share_mode & kFileShareRead)) return true;
    if (wants_write && !(open.share_mode & kFileShareWrite)) return true;
    if ((open.access & kGenericRead) && !(share_mode & kFileShareRead)) return true;
    if ((open.access & kGenericWrite) && !(share_mode & kFileShareWrite)) return true;
    return false;
}

FileTime TimeOf(const struct timespec& time) {
    return FileTimeFromUnix(time.tv_sec, time.tv_nsec);
}

void FillAttributes(const struct stat& info, const std::filesystem::path& host,
                    FileAttributeData* data) {
    Dword attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= kFileAttributeDirectory;
    // Only the owner's write bit counts, which is the bit SetFileAttributes gives back when it
    // clears read-only.
    if (!(info.st_mode & S_IWUSR)) attributes |= kFileAttributeReadonly;
    const std::string name = host.filename().string();
    if (!name.empty() && name[0] == '.') attributes |= kFileAttributeHidden;
    // Archive is reported only when nothing else applies: a writable, visible file gets it, a
    // read-only one does not.
    if (attributes == 0) attributes = kFileAttributeArchive;
    data->attributes = attributes;
    // Linux keeps no creation time; the status-change time stands in for it.
    data->creation_time = TimeOf(info.st_ctim);
    data->last_access_time = TimeOf(info.st_atim);
    data->last_write_time = TimeOf(info.st_mtim);
    data->size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
}

// Flushes the directory itself, because syncing a file does not make a rename of its name durable.
// A bare relative name has an empty parent path, which stands for the current directory.
bool SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

// Copies `from` to `to` through a temporary file beside `to`, so that the
// target is replaced whole or not at all.
bool CopyReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    // Being in the same folder keeps the temporary file on the target's file system, which the
    // final rename needs. A target "a.dat" is built as "a.dat.moving"; a leftover of that name is
    // truncated and reused.
    std::filesystem::path temp = to;
    temp += ".moving";
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        SetLastError(ErrorFromErrno(errno));
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool done = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero bytes means the end of the source and success; a negative count is a read
            // error.
            done = n == 0;
            break;
        }
        // A write may accept only part of the block, so the rest is offered again from where it
        // stopped.
        ssize_t written = 0;
        while (written < n) {
            const ssize_t w = ::write(out, buffer + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                done = false;
                break;
            }
            written += w;
        }
        if (!done) break;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on incomplete content.
    if (done) done = ::fsync(out) == 0;
    // errno is read before the closes below can change it.
    if (!done) SetLastError(ErrorFromErrno(errno));
    ::close(out);
    ::close(in);
    if (done && ::rename(temp.c_str(), to.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        done = false;
    }
    // On failure the temporary file goes away and the old target, if there was one, stays as it
    // was.
    if (!done) ::unlink(temp.c_str());
    return done;
}

}  // namespace

// Compares instead of subtracting, since the difference of two 64-bit tick counts need not fit the
// result type.
Long CompareFileTime(const FileTime& a, const FileTime& b) {
    const std::uint64_t x = a.Ticks();
    const std::uint64_t y = b.Ticks();
    return x < y ? -1 : x > y ? 1 : 0;
}

// One tick is 100 ns, so a second is 10000000 ticks. One second and 500 ns after 1970 gives
// 10000000 + 5 + 116444736000000000 = 116444736010000005. Results below zero are clamped to 0.
FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    const std::int64_t ticks =
        seconds * 10000000 + nanoseconds / 100 + static_cast<std::int64_t>(kUnixEpochTicks);
    return FileTime::FromTicks(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

// Drops the fraction of a second. The comparison comes first because the subtraction is unsigned
// and would wrap for times before 1970.
std::int64_t UnixSecondsOf(const FileTime& time) {
    const std::uint64_t ticks = time.Ticks();
    return ticks > kUnixEpochTicks ? static_cast<std::int64_t>((ticks - kUnixEpochTicks) / 10000000)
                                   : 0;
}

File::~File() {
    Close();
}

// The source is left with descriptor -1 and share id 0, so its destructor neither closes the file
// nor removes the table entry that now belong here.
File::File(File&& other) noexcept
    : fd_(other.fd_),
      write_through_(other.write_through_),
      writable_(other.writable_),
      share_id_(other.share_id_) {
    other.fd_ = -1;
    other.share_id_ = 0;
}

File& File::operator=(File&& other) noexcept {
    // Without this check, self-assignment would close the very handle it is meant to keep.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        write_through_ = other.write_through_;
        writable_ = other.writable_;
        share_id_ = other.share_id_;
        other.fd_ = -1;
        other.share_id_ = 0;
    }
    return *this;
}

// Translates the enums for the overload below and shares everything. Such an open can still be
// refused, namely when an existing handle shares less than this one asks for.
File File::Open(std::wstring_view path, FileAccess access, Disposition disposition) {
    Dword rights = 0;
    if (access == FileAccess::kRead || access == FileAccess::kReadWrite) rights |= kGenericRead;
    if (access == FileAccess::kWrite || access == FileAccess::kReadWrite) rights |= kGenericWrite;
    Dword create = kOpenExisting;
    switch (disposition) {
        case Disposition::kCreateNew:
            create = kCreateNew;
            break;
        case Disposition::kCreateAlways:
            create = kCreateAlways;
            break;
        case Disposition::kOpenExisting:
            create = kOpenExisting;
            break;
        case Disposition::kOpenAlways:
            create = kOpenAlways;
            break;
        case Disposition::kTruncateExisting:
            create = kTruncateExisting;
            break;
    }
    return Open(path, rights, kFileShareRead | kFileShareWrite | kFileShareDelete, create,
                kFileAttributeNormal);
}

File File::Open(std::wstring_view path, Dword access, Dword share_mode, Dword disposition,
                Dword flags_and_attributes) {
    int flags = O_CLOEXEC;
    const bool reads = (access & kGenericRead) != 0;
    const bool writes = (access & kGenericWrite) != 0;
    // With neither right requested the file is opened read-only, as POSIX needs some mode; the
    // share table still records the access as asked.
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    // Truncation waits until the sharing check has passed. O_TRUNC would empty a file that another
    // handle holds before the open could be refused.
    bool truncate = false;
    switch (disposition) {
        case kCreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case kCreateAlways:
            flags |= O_CREAT;
            truncate = true;
            break;
        case kOpenExisting:
            break;
        case kOpenAlways:
            flags |= O_CREAT;
            break;
        case kTruncateExisting:
            truncate = true;
            break;
        default:
            SetLastError(kErrorInvalidParameter);
            return File();
    }
    if (truncate && !writes) {
        SetLastError(kErrorInvalidParameter);
        return File();
    }
    const std::filesystem::path host = ToHostPath(path);
    if (host.empty()) {
        SetLastError(kErrorPathNotFound);
        return File();
    }
    const int fd = ::open(host.c_str(), flags, 0644);
    if (fd < 0) {
        // Saved at once, because the directory lookup below may overwrite errno.
        const int error = errno;
        if (error == EEXIST) {
            SetLastError(kErrorFileExists);
        } else if (error == ENOENT) {
            // A missing folder on the way is "path not found", as on the system.
            std::error_code ignored;
            SetLastError(std::filesystem::is_directory(
                             host.parent_path().empty() ? "." : host.parent_path(), ignored)
                             ? kErrorFileNotFound
                             : kErrorPathNotFound);
        } else {
            SetLastError(ErrorFromErrno(error));
        }
        return File();
    }
    // From here on the File owns the descriptor, so every early return closes it.
    File file(fd);
    struct stat info {};
    // POSIX allows a directory to be opened for reading; here that is refused as access denied.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        SetLastError(kErrorAccessDenied);
        return File();
    }
    {
        // The check and the insertion happen under one lock, or two threads could both pass the
        // check and hold conflicting handles. On refusal the lock is released before the
        // destructor of `file` runs.
        std::lock_guard lock(g_share_mutex);
        for (const auto& [id, entry] : g_shares) {
            if (entry.device == info.st_dev && entry.inode == info.st_ino &&
                Conflicts(entry, access, share_mode)) {
                SetLastError(kErrorSharingViolation);
                return File();
            }
        }
        file.share_id_ = g_next_share_id++;
        g_shares[file.share_id_] = ShareEntry{info.st_dev, info.st_ino, access, share_mode};
    }
    // The handle is registered by now, so a failure here also takes its entry out of the table,
    // through the destructor.
    if (truncate && ::ftruncate(fd, 0) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return File();
    }
    file.write_through_ = (flags_and_attributes & kFileFlagWriteThrough) != 0;
    file.writable_ = writes;
    SetLastError(kErrorSuccess);
    return file;
}

std::int64_t File::Seek(std::int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::kBegin     ? SEEK_SET
                       : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                        : SEEK_END;
    const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (position < 0) {
        SetLastError(ErrorFromErrno(errno));
        return -1;
    }
    return position;
}

std::int64_t File::Size() const {
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return -1;
    }
    return info.st_size;
}

// Keeps reading until `size` bytes have arrived or the file ends. Reaching the end is success with
// a smaller count: asking for 100 bytes with 30 left returns true and stores 30. On an error,
// `done` holds what was read before it.
bool File::Read(void* buffer, Dword size, Dword* done) {
    Dword total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < size) {
        const ssize_t n = ::read(fd_, bytes + total, size - total);
        if (n < 0) {
            // A signal interrupted the call before any data moved, so it is simply repeated.
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            if (done) *done = total;
            return false;
        }
        if (n == 0) break;
        total += static_cast<Dword>(n);
    }
    if (done) *done = total;
    return true;
}

bool File::Write(const void* buffer, Dword size, Dword* done) {
    Dword total = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (total < size) {
        const ssize_t n = ::write(fd_, bytes + total, size - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Both a full device and a file grown past its size limit are reported as a full disk.
            SetLastError(errno == ENOSPC || errno == EFBIG ? kErrorDiskFull
                                                           : ErrorFromErrno(errno));
            if (done) *done = total;
            return false;
        }
        total += static_cast<Dword>(n);
    }
    // Stored before the sync, so when only the sync fails the caller gets false together with the
    // full count.
    if (done) *done = total;
    if (write_through_ && ::fdatasync(fd_) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool File::Flush() {
    if (fd_ < 0) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    // Checked explicitly, since fsync itself does not require a descriptor opened for writing.
    if (!writable_) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    if (::fsync(fd_) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

// Does nothing for a File without an entry, and clears the id afterwards, so repeated calls are
// harmless.
void File::Unshare() {
    if (share_id_ == 0) return;
    std::lock_guard lock(g_share_mutex);
    g_shares.erase(share_id_);
    share_id_ = 0;
}

// May be called repeatedly. The table entry goes first, while the descriptor still keeps the inode
// in use; after the close, the number of a deleted file could pass to a new file and match a stale
// entry.
void File::Close() {
    Unshare();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

Dword GetFileAttributes(std::wstring_view path) {
    FileAttributeData data;
    return GetFileAttributesEx(path, &data) ? data.attributes : kInvalidFileAttributes;
}

bool GetFileAttributesEx(std::wstring_view path, FileAttributeData* data) {
    const std::filesystem::path host = ToHostPath(path);
    struct stat info {};
    if (host.empty() || ::stat(host.c_str(), &info) != 0) {
        // An empty host path skips stat, so errno would say nothing about this call.
        SetLastError(host.empty() ? kErrorPathNotFound : ErrorFromErrno(errno));
        return false;
    }
    FillAttributes(info, host, data);
    return true;
}

// Returns the error code directly instead of setting the last error, and creates missing parent
// folders too. An existing directory gives kErrorAlreadyExists, any other existing object
// kErrorFileExists.
Dword CreateDirectoryTree(std::wstring_view path) {
    const std::filesystem::path host = ToHostPath(path);
    if (host.empty()) return kErrorBadPathName;
    std::error_code error;
    if (std::filesystem::is_directory(host, error)) return kErrorAlreadyExists;
    if (std::filesystem::exists(host, error)) return kErrorFileExists;
    std::filesystem::create_directories(host, error);
    if (error) {
        // A file stands where one of the parent folders should be.
        if (error == std::errc::not_a_directory || error == std::errc::file_exists)
            return kErrorPathNotFound;
        return ErrorFromErrno(error.value());
    }
    return kErrorSuccess;
}

// Builds the name from the folder, at most three characters of the prefix, four hex digits and
// ".tmp": prefix "save" with number 0x1A2B gives "sav1A2B.tmp". The file is created empty and
// stays in place, which reserves the name. The number is returned, and 0 means failure.
Uint GetTempFileName(std::wstring_view folder, std::wstring_view prefix, std::wstring* path) {
    std::wstring base(folder);
    if (!base.empty() && base.back() != L'\\') base.push_back(L'\\');
    base.append(prefix.substr(0, 3));
    const std::filesystem::path host_folder = ToHostPath(folder);
    std::error_code error;
    if (host_folder.empty() || !std::filesystem::is_directory(host_folder, error)) {
        SetLastError(kErrorDirectory);
        return 0;
    }
    // The random start makes it unlikely that two processes walk through the same numbers; the
    // atomic counter gives concurrent threads successive ones.
    static std::atomic<Uint> counter{static_cast<Uint>(std::random_device{}())};
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        const Uint unique = (counter.fetch_add(1) & 0xFFFF);
        // Zero is the failure result, so it cannot serve as a file's number.
        if (unique == 0) continue;
        wchar_t digits[5];
        // Takes the highest digit first: for 0x1A2B the shifts 12, 8, 4 and 0 give 1, A, 2 and B.
        for (int i = 0; i < 4; ++i) digits[i] = L"0123456789ABCDEF"[(unique >> (12 - 4 * i)) & 0xF];
        digits[4] = L'\0';
        std::wstring candidate = base + digits + L".tmp";
        // Only the file name of the converted candidate is used, joined to the folder already
        // checked above.
        const std::filesystem::path host = host_folder / ToHostPath(candidate).filename();
        // O_EXCL makes testing and claiming the name a single step; a name already taken fails
        // with EEXIST and the loop goes on to the next number.
        const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            *path = std::move(candidate);
            SetLastError(kErrorSuccess);
            return unique;
        }
        // Other errors, such as a folder without write permission, would not go away with another
        // number.
        if (errno != EEXIST) {
            SetLastError(ErrorFromErrno(errno));
            return 0;
        }
    }
    SetLastError(kErrorFileExists);
    return 0;
}

bool MoveFileEx(std::wstring_view from, std::wstring_view to, Dword flags) {
    if (TakeFault(FileCall::kMove, to)) return false;
    const std::filesystem::path source = ToHostPath(from);
    const std::filesystem::path target = ToHostPath(to);
    struct stat info {};
    // lstat looks at a symbolic link itself, so the link is what moves, even if its target is
    // gone.
    if (source.empty() || ::lstat(source.c_str(), &info) != 0) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    if (target.empty()) {
        SetLastError(kErrorPathNotFound);
        return false;
    }
    struct stat existing {};
    // rename would silently replace an existing file, so the flag has to be checked beforehand. An
    // existing directory is refused even with the replace flag.
    if (::lstat(target.c_str(), &existing) == 0) {
        if (!(flags & kMoveFileReplaceExisting) || S_ISDIR(existing.st_mode)) {
            SetLastError(S_ISDIR(existing.st_mode) ? kErrorAccessDenied : kErrorAlreadyExists);
            return false;
        }
    }
    if (::rename(source.c_str(), target.c_str()) != 0) {
        // EXDEV means that source and target lie on different file systems, where rename cannot
        // work; copying is then tried only if the caller allowed it.
        if (errno != EXDEV || !(flags & kMoveFileCopyAllowed)) {
            SetLastError(errno == EXDEV ? kErrorNotSameDevice : ErrorFromErrno(errno));
            return false;
        }
        // The source is removed only after the whole copy is in place, so a failed copy leaves it
        // intact.
        if (!CopyReplacing(source, target)) return false;
        ::unlink(source.c_str());
    }
    if (flags & kMoveFileWriteThrough) {
        // The move has already taken place here, so a false result from this step does not mean
        // that the source is still there.
        if (!SyncFolder(target.parent_path())) {
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
    }
    SetLastError(kErrorSuccess);
    return true;
}

bool DeleteFile(std::wstring_view path) {
    if (TakeFault(FileCall::kDelete, path)) return false;
    const std::filesystem::path host = ToHostPath(path);
    struct stat info {};
    // Through lstat a symbolic link is deleted itself, not the file it points to.
    if (host.empty() || ::lstat(host.c_str(), &info) != 0) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    if (::unlink(host.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool CopyFile(std::wstring_view from, std::wstring_view to, bool fail_if_exists) {
    if (TakeFault(FileCall::kCopy, to)) return false;
    const std::filesystem::path source = ToHostPath(from);
    const std::filesystem::path target = ToHostPath(to);
    struct stat info {};
    // Unlike move and delete, this follows symbolic links, so the content behind a link is copied.
    if (source.empty() || ::stat(source.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    std::error_code error;
    if (target.empty() || !std::filesystem::is_directory(target.parent_path(), error)) {
        SetLastError(kErrorPathNotFound);
        return false;
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        // Tested before `fail_if_exists`, so a directory in the way gives access denied with
        // either setting.
        if (S_ISDIR(existing.st_mode)) {
            SetLastError(kErrorAccessDenied);
            return false;
        }
        if (fail_if_exists) {
            SetLastError(kErrorFileExists);
            return false;
        }
    }
    if (!CopyReplacing(source, target)) return false;
    SetLastError(kErrorSuccess);
    return true;
}

// Only the read-only attribute has an effect; the others are accepted and ignored. Setting it
// removes the write permission of everyone, clearing it restores only the owner's: mode 0664
// becomes 0444 and then 0644.
bool SetFileAttributes(std::wstring_view path, Dword attributes) {
    const std::filesystem::path host = ToHostPath(path);
    struct stat info {};
    if (host.empty() || ::stat(host.c_str(), &info) != 0) {
        SetLastError(host.empty() ? kErrorPathNotFound : ErrorFromErrno(errno));
        return false;
    }
    // Keeps the permission bits and drops the file type that st_mode also carries.
    mode_t mode = info.st_mode & 07777;
    mode = (attributes & kFileAttributeReadonly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    if (::chmod(host.c_str(), mode) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    SetLastError(kErrorSuccess);
    return true;
}

FileTime GetSystemTimeAsFileTime() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return TimeOf(now);
}

// Adds one fault per call, so several can be pending together. Error 0 removes them all,
// regardless of the other arguments.
void SetFileFaultForTesting(FileCall call, Dword error, std::wstring_view path, int count) {
    const std::lock_guard lock(g_fault_mutex);
    if (error == 0) {
        g_faults.clear();
        return;
    }
    // The path is converted now, because TakeFault compares host paths; an empty one stays empty
    // and matches any target.
    g_faults.push_back(
        {call, path.empty() ? std::filesystem::path() : ToHostPath(path), error, count});
}

}  // namespace win
