// The program's one file-handle type. Beyond the platform's file calls it
// does one thing: opening a file for writing in a folder that does not exist
// yet creates the folder and its missing parents.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win/file.h"
#include "platform/win/types.h"

class _CFile {
public:
    _CFile() = default;
    _CFile(const _CFile&) = delete;
    _CFile& operator=(const _CFile&) = delete;

    // Opens `path` with the platform's access, share mode, disposition and
    // flags (a handle already open is flushed and closed first). True when
    // opened; otherwise false with `last_error` set. Logs nothing.
    bool open(std::wstring_view path, win::Dword access, win::Dword share_mode,
              win::Dword disposition, win::Dword flags_and_attributes);
    // Flushes and closes an open handle.
    void close();
    // Moves to `offset` bytes from the file's start; false with `last_error`
    // set on failure.
    bool seek(std::int64_t offset);

    bool is_open() const { return handle.is_open(); }

    // The open handle; writers write through it directly and store their
    // failure code in `last_error`.
    win::File handle;
    // The last failure's error code; 0 after a successful open.
    win::Dword last_error = 0;
};
