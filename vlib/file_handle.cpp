// _CFile: open with the folder-creating retry, close, seek.
#include "vlib/file_handle.h"

#include <string>

#include "platform/win/last_error.h"
#include "platform/win/path.h"

namespace {
// The longest folder text the retry creates, in characters.
constexpr std::size_t kMaxFolderLength = 32768;
}  // namespace

// The first open runs before any folder work, so folders are made only when a write open fails
// with path-not-found. An object that was already open ends up closed if the new open fails,
// because the old handle goes first.
bool _CFile::open(std::wstring_view path, win::Dword access, win::Dword share_mode,
                  win::Dword disposition, win::Dword flags_and_attributes) {
    close();
    win::File file = win::File::Open(path, access, share_mode, disposition, flags_and_attributes);
    if (!file.is_open() && (access & win::kGenericWrite) &&
        win::GetLastError() == win::kErrorPathNotFound && path.size() < kMaxFolderLength) {
        std::wstring folder(path);
        win::PathRemoveFileSpec(folder);
        // The result is not checked: the second open decides, and its error code is what the
        // caller gets.
        win::CreateDirectoryTree(folder);
        file = win::File::Open(path, access, share_mode, disposition, flags_and_attributes);
    }
    if (!file.is_open()) {
        last_error = win::GetLastError();
        return false;
    }
    // The member is assigned only on success, so a failed open leaves no handle behind.
    handle = std::move(file);
    last_error = 0;
    return true;
}

void _CFile::close() {
    if (!handle.is_open()) return;
    handle.Flush();
    handle.Close();
}

bool _CFile::seek(std::int64_t offset) {
    if (handle.Seek(offset, win::SeekOrigin::kBegin) < 0) {
        last_error = win::GetLastError();
        return false;
    }
    return true;
}
