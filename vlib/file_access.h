// Whole-file loading and crash-safe saving. LoadFile reads a file from disk
// or from a pack archive into one LocalAlloc block. SaveFile writes through a
// writer callback into a temporary file in the target's folder and moves it
// over the target, so a crash or a failed write never leaves a half-written
// target behind. A saved game is first assembled in memory as a save image
// (a byte buffer and a table of its sections).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/seam.h"
#include "platform/win/types.h"
#include "vlib/file_handle.h"

// Writes a file that is already open for writing; true when it wrote
// everything. An exception thrown by a writer counts as false.
using SaveWriter = std::function<bool(_CFile&)>;

// The writer of one byte buffer: one write of the whole count. A write that
// fails or falls short stores the error in the file's last error, logs it and
// returns false. A null data pointer writes nothing and returns true.
class StandardWriter {
public:
    StandardWriter(const void* data, win::Dword size) : data_(data), size_(size) {}
    bool operator()(_CFile& file) const;

private:
    const void* data_;
    win::Dword size_;
};

// Reads the file loose or from the packs: at most `max_size` bytes (0: the
// whole file). Returns a LocalAlloc block holding the bytes followed by 4
// zero bytes (free it with LocalFree) and the count in `*size`, or null. A
// missing file logs "File not found." with the path in double quotes; a file
// found but not read logs the failed step ("LoadFile:ReadPackEntry: error."
// for a pack entry) with the path.
void* LoadFile(const wchar_t* path, win::Dword* size, win::Dword max_size);

// LoadFile's bytes (at most `max_size`, 0: all) in a vector, without the
// terminating zeros; nullopt when LoadFile failed, after its log line. The
// narrow form takes a system path in the ANSI code page, as CPathTable::Get
// gives it.
std::optional<std::vector<std::uint8_t>> LoadWholeFile(const wchar_t* path,
                                                       win::Dword max_size = 0);
std::optional<std::vector<std::uint8_t>> LoadWholeFile(const char* path, win::Dword max_size = 0);

// The whole text file decoded by its byte-order mark (decode_text_file);
// nullopt when it cannot be read, after LoadFile's log line.
std::optional<std::wstring> ReadTextFileWide(const wchar_t* path);

// Saves through a temporary "QOR*.tmp" file beside the target, then moves it
// over the target (flushed to the disk first when `flush` is set). True when
// the target now holds what the writer wrote; on failure the old target is
// untouched and no temporary file is left. Missing folders are created; only
// when no temporary file can be made there is the target written in place.
bool SaveFile(const wchar_t* path, const SaveWriter& writer, bool flush);
bool SaveFileBuffer(const wchar_t* path, const void* data, win::Dword size, bool flush);
// Writes the target directly (creating missing folders).
bool SaveFileNoTmp(const wchar_t* path, const SaveWriter& writer, bool flush);
// Saves the zipped container of the data (see zip.h) with SaveFile.
bool SaveZippedFile(const wchar_t* path, const void* data, win::Dword size, bool flush);

// One section of a save image: its byte offset from the buffer's start and
// its length.
struct save_section_t {
    std::uint32_t offset;
    std::uint32_t length;
};

// Appends the game data's save record (see data_save_writer_i) to `buffer`
// and records its section in `sections`. On failure the entry stays with
// length 0 and the result is false.
bool AppendSaveSection(std::vector<std::uint8_t>& buffer, std::vector<save_section_t>& sections);

// The writer of the game data's save record, which the game data registers
// when it starts (none until then: the section fails).
class data_save_writer_i {
public:
    virtual ~data_save_writer_i() = default;
    // Appends one tagged document to the buffer, leaving the bytes already
    // there unchanged; false on failure.
    virtual bool write_save_record(std::vector<std::uint8_t>& buffer) = 0;
};
// Registers the writer (it must outlive its registration; null: none).
void set_data_save_writer(data_save_writer_i* writer);
const vessik::core::seam_base_t& data_save_writer_seam();
