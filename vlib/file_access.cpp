// LoadFile, the save operations and save-image sections.
#include "vlib/file_access.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "core/log.h"
#include "core/text_conversion.h"
#include "platform/win/code_page.h"
#include "platform/win/file.h"
#include "platform/win/last_error.h"
#include "platform/win/local_alloc.h"
#include "platform/win/path.h"
#include "vlib/pack.h"
#include "vlib/zip.h"

namespace {

// Loads whole files, from a pack or from disk, into zero-terminated blocks, and saves files so
// that a failed save normally leaves the old one in place. The LoadWholeFile overloads and
// ReadTextFileWide build on LoadFile. SaveFileBuffer and SaveZippedFile wrap their bytes in a
// StandardWriter and go through SaveFile, which writes a temporary file and moves it over the
// target, falling back to SaveFileNoTmp when no temporary file can be had. AppendSaveSection is
// separate: it has the registered data save writer add a record to a memory buffer.
constexpr win::Dword kTerminatorSize = 4;
constexpr win::Dword kOpenFlags = win::kFileAttributeNormal | win::kFileFlagSequentialScan;

vessik::core::seam_t<data_save_writer_i> g_data_save_writer{"vlib data save writer"};

void LogTempName(const std::wstring& temp) {
    log_wprintf(L" + \"%s\"", temp.c_str());
}

// An exception from the writer counts as a failed write, so the callers still reach their own
// closing and clean-up, such as deleting the temporary file.
bool RunWriter(const SaveWriter& writer, _CFile& file) {
    try {
        return writer(file);
    } catch (...) {
        return false;
    }
}

// Closes the file, flushing it first when asked; false when the flush fails.
bool CloseFile(_CFile& file, bool flush) {
    bool flushed = true;
    if (flush && !file.handle.Flush()) {
        // Taken before Close, which could replace the thread's last error.
        file.last_error = win::GetLastError();
        flushed = false;
    }
    file.handle.Close();
    return flushed;
}

}  // namespace

bool StandardWriter::operator()(_CFile& file) const {
    // Null data is a successful write of nothing, which leaves an empty file.
    if (data_ == nullptr) return true;
    win::Dword written = 0;
    const bool done = file.handle.Write(data_, size_, &written);
    if (!done || written != size_) {
        // A short write that reports success sets no error code of its own, so disk full is
        // recorded for it.
        file.last_error = done ? win::kErrorDiskFull : win::GetLastError();
        log_printf("StandardWriter:_CFile::write: error. %lu", file.last_error);
        return false;
    }
    return true;
}

// Returns a LocalAlloc block that the caller must free, or null. `*size` is left untouched when
// the file is not found, is too large or cannot be allocated; after a read attempt it holds the
// bytes read, even if the read failed.
void* LoadFile(const wchar_t* path, win::Dword* size, win::Dword max_size) {
    SFileInfo info;
    bool from_pack = false;
    if (!FindFileW(path, &info, &from_pack)) {
        log_wprintf(L"File not found. \"%s\"", path ? path : L"(NULL)");
        return nullptr;
    }
    std::uint64_t count = info.size;
    // A limit of 0 means no limit. A longer file is cut, not refused: 10 bytes with a limit of 4
    // load as the first 4.
    if (max_size != 0 && max_size < count) count = max_size;
    // The count and its 4 terminating bytes must fit a 32-bit size.
    if (count > std::numeric_limits<win::Dword>::max() - kTerminatorSize) {
        log_printf("LoadFile:LocalAlloc: error. %lu", win::kErrorNotEnoughMemory);
        return nullptr;
    }
    const auto wanted = static_cast<win::Dword>(count);
    win::LocalPtr<unsigned char> block(
        static_cast<unsigned char*>(win::LocalAlloc(win::kLmemFixed, wanted + kTerminatorSize)));
    if (!block) return nullptr;
    // Four zero bytes past the content let callers treat the block as a narrow or wide string.
    // They are not counted in `*size`.
    std::memset(block.get() + wanted, 0, kTerminatorSize);

    win::Dword done = 0;
    bool read = false;
    const wchar_t* step = L"ReadPackEntry";
    if (from_pack) {
        read = ReadPackEntry(path, block.get(), wanted, &done);
    } else {
        // The disk path found: a relative path is taken from the program
        // folder, not from the working folder.
        _CFile file;
        step = L"_CFile::open";
        if (file.open(info.path, win::kGenericRead, win::kFileShareRead, win::kOpenExisting,
                      kOpenFlags)) {
            step = L"_CFile::read";
            read = file.handle.Read(block.get(), wanted, &done);
            file.close();
        }
    }
    if (size) *size = done;
    if (!read) {
        // Found but not readable: told apart from a missing file.
        log_wprintf(L"LoadFile:%s: error. \"%s\"", step, path);
        return nullptr;
    }
    // A file that shrank since it was found still ends in zeros.
    if (done < wanted) std::memset(block.get() + done, 0, kTerminatorSize);
    return block.release();
}

std::optional<std::vector<std::uint8_t>> LoadWholeFile(const wchar_t* path, win::Dword max_size) {
    win::Dword size = 0;
    const win::LocalPtr<std::uint8_t> block(
        static_cast<std::uint8_t*>(LoadFile(path, &size, max_size)));
    if (!block) return std::nullopt;
    // Copies the content without the terminating zeros. An empty file gives an empty vector, which
    // differs from the absent result of a failed load.
    return std::vector<std::uint8_t>(block.get(), block.get() + size);
}

std::optional<std::vector<std::uint8_t>> LoadWholeFile(const char* path, win::Dword max_size) {
    // Null is handed on as a null wide path, because there is no string to convert.
    if (path == nullptr) return LoadWholeFile(static_cast<const wchar_t*>(nullptr), max_size);
    return LoadWholeFile(win::ToWide(win::kCodePageAnsi, path).c_str(), max_size);
}

std::optional<std::wstring> ReadTextFileWide(const wchar_t* path) {
    const std::optional<std::vector<std::uint8_t>> bytes = LoadWholeFile(path);
    if (!bytes) return std::nullopt;
    return decode_text_file(*bytes);
}

// Opening with create-always empties the target before the writer runs, so a failure after that
// point loses the old content. SaveFile uses this only as a last resort.
bool SaveFileNoTmp(const wchar_t* path, const SaveWriter& writer, bool flush) {
    if (!writer) {
        log_printf("SaveFileNoTmp:writer: error. --");
        return false;
    }
    _CFile file;
    if (!file.open(path ? path : L"", win::kGenericWrite, win::kFileShareRead, win::kCreateAlways,
                   kOpenFlags)) {
        log_printf("SaveFileNoTmp:_CFile::open: error. %lu", file.last_error);
        return false;
    }
    const bool written = RunWriter(writer, file);
    // Closed before either result is looked at, so the handle is released on the failure path too.
    const bool closed = CloseFile(file, flush);
    if (!written) {
        log_printf("SaveFileNoTmp:writer: error. --");
        return false;
    }
    if (!closed) {
        log_printf("SaveFileNoTmp:FlushFileBuffers: error. %lu", file.last_error);
        return false;
    }
    return true;
}

// The target changes only at the final move, so a failing writer or flush leaves the old file as
// it was. The writer runs at most once on every path: the fallbacks to SaveFileNoTmp all come
// before it is called here.
bool SaveFile(const wchar_t* path, const SaveWriter& writer, bool flush) {
    // Checked first: an empty writer must not cost the old target.
    if (!writer || path == nullptr) {
        log_printf("SaveFile:writer: error. --");
        return false;
    }
    const std::wstring target(path);
    std::wstring folder = target.substr(0, win::PathFindFileName(target));
    if (!folder.empty()) win::PathRemoveBackslash(folder);

    std::wstring temp;
    if (win::GetTempFileName(folder, L"QOR", &temp) == 0) {
        // A missing folder is created so that the save still goes through a
        // temporary file; only when that fails too is the target written in
        // place.
        if (folder.empty() || win::CreateDirectoryTree(folder) != win::kErrorSuccess ||
            win::GetTempFileName(folder, L"QOR", &temp) == 0) {
            return SaveFileNoTmp(path, writer, flush);
        }
    }
    _CFile file;
    // Share mode 0 keeps others from opening the half-written file.
    if (!file.open(temp, win::kGenericWrite, 0, win::kCreateAlways, kOpenFlags)) {
        log_printf("SaveFile:_CFile::open: error. %lu", file.last_error);
        LogTempName(temp);
        win::DeleteFile(temp);
        return SaveFileNoTmp(path, writer, flush);
    }
    const bool written = RunWriter(writer, file);
    const bool closed = CloseFile(file, flush);
    // No fallback to writing in place here: that would empty a target which is still intact and
    // run the writer a second time.
    if (!written || !closed) {
        if (!written) {
            log_printf("SaveFile:writer: error. --");
        } else {
            log_printf("SaveFile:FlushFileBuffers: error. %lu", file.last_error);
        }
        LogTempName(temp);
        win::DeleteFile(temp);
        return false;
    }
    // Copying is allowed for a move that crosses volumes. Write-through makes the move wait until
    // it has reached the disk, matching the flush of the content.
    const win::Dword flags = win::kMoveFileReplaceExisting | win::kMoveFileCopyAllowed |
                             (flush ? win::kMoveFileWriteThrough : 0);
    // Must come after CloseFile, as the handle was opened without sharing and would block the
    // move.
    if (!win::MoveFileEx(temp, target, flags)) {
        log_printf("SaveFile:MoveFileEx: error. %lu", win::GetLastError());
        LogTempName(temp);
        win::DeleteFile(temp);
        return false;
    }
    return true;
}

bool SaveFileBuffer(const wchar_t* path, const void* data, win::Dword size, bool flush) {
    // The writer keeps only a pointer, so `data` has to stay valid until SaveFile returns.
    return SaveFile(path, StandardWriter(data, size), flush);
}

bool SaveZippedFile(const wchar_t* path, const void* data, win::Dword size, bool flush) {
    win::Dword total = 0;
    // Compression is finished before the target is touched, so a failure here costs nothing on
    // disk. The block must outlive the SaveFile call, which reads from it.
    win::LocalPtr<void> zip(ByteToZip(-1, data, size, &total));
    if (!zip) {
        log_printf("SaveZippedFile:ByteToZip: error. --");
        return false;
    }
    const bool saved = SaveFile(path, StandardWriter(zip.get(), total), flush);
    if (!saved) log_printf("SaveZippedFile:SaveFile: error. --");
    return saved;
}

bool AppendSaveSection(std::vector<std::uint8_t>& buffer, std::vector<save_section_t>& sections) {
    // Offsets are 32-bit: a buffer past 4 GiB cannot be described.
    if (buffer.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    const auto offset = static_cast<std::uint32_t>(buffer.size());
    // The entry is added before the writer runs and stays on failure with length 0, as do any
    // bytes the writer had already appended.
    sections.push_back({offset, 0});
    bool written = false;
    try {
        data_save_writer_i* writer = g_data_save_writer.get();
        // The writer may only append: the length is the growth of the buffer. From 100 bytes to
        // 140, the section is offset 100, length 40.
        written = writer != nullptr && writer->write_save_record(buffer);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    if (!written || buffer.size() - offset > std::numeric_limits<std::uint32_t>::max())
        return false;
    sections.back().length = static_cast<std::uint32_t>(buffer.size() - offset);
    return true;
}

void set_data_save_writer(data_save_writer_i* writer) {
    g_data_save_writer.set(writer);
}

const vessik::core::seam_base_t& data_save_writer_seam() {
    return g_data_save_writer;
}
