// File handles over POSIX descriptors.
#include "platform/win/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/folders.h"
#include "platform/win/last_error.h"

namespace win {

File::~File() {
    Close();
}

File::File(File&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

File File::Open(std::wstring_view path, FileAccess access, Disposition disposition) {
    int flags = O_CLOEXEC;
    switch (access) {
        case FileAccess::kRead:
            flags |= O_RDONLY;
            break;
        case FileAccess::kWrite:
            flags |= O_WRONLY;
            break;
        case FileAccess::kReadWrite:
            flags |= O_RDWR;
            break;
    }
    switch (disposition) {
        case Disposition::kCreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case Disposition::kCreateAlways:
            flags |= O_CREAT | O_TRUNC;
            break;
        case Disposition::kOpenExisting:
            break;
        case Disposition::kOpenAlways:
            flags |= O_CREAT;
            break;
        case Disposition::kTruncateExisting:
            flags |= O_TRUNC;
            break;
    }
    const std::string host = ToHostPath(path).string();
    if (host.empty()) {
        SetLastError(kErrorPathNotFound);
        return File();
    }
    const int fd = ::open(host.c_str(), flags, 0644);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? kErrorFileExists : ErrorFromErrno(errno));
        return File();
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        SetLastError(kErrorAccessDenied);
        return File();
    }
    SetLastError(kErrorSuccess);
    return File(fd);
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

bool File::Read(void* buffer, Dword size, Dword* done) {
    Dword total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < size) {
        const ssize_t n = ::read(fd_, bytes + total, size - total);
        if (n < 0) {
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
            SetLastError(ErrorFromErrno(errno));
            if (done) *done = total;
            return false;
        }
        total += static_cast<Dword>(n);
    }
    if (done) *done = total;
    return true;
}

bool File::Flush() {
    if (::fsync(fd_) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

void File::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace win
