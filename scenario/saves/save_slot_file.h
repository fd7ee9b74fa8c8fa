// The save slot files: the zipped save image of each slot with its header,
// data area and replay block, the in-memory save-data objects and slot table,
// and the bitmap thumbnails that carry a small record with the slot's text.
// All integers in the files are little-endian. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "scenario/player/scenario_host.h"
#include "vlib/file_access.h"

inline constexpr int kSlotCount = 111;  // slots 0 to 110
inline constexpr int kInterruptSlot = 110;
inline constexpr std::size_t kSaveHeaderSize = 208;

// The 208-byte header of a save image. Texts are narrow, NUL-ended in the
// file, cut to their field less one byte.
struct SaveHeader {
    std::uint32_t length = kSaveHeaderSize;  // in a file: the whole image's length
    std::uint32_t version = 5;
    std::int32_t marker = 0;            // -1 in every written header; else the slot is empty
    std::uint32_t program_version = 0;  // major << 24 | minor << 16 | third
    std::string product_code;           // 64-byte field
    std::string caption;                // 64-byte field
    std::string script;                 // 32-byte field
    std::string label;                  // 32-byte field
    bool operator==(const SaveHeader&) const = default;
};

// One save image in memory. The section index is never written to a file.
struct save_data_t {
    SaveHeader header;
    std::vector<std::uint8_t> data;  // the variable block, then the game data
    std::vector<save_section_t> sections;
    std::vector<std::uint8_t> replay;  // the replay block
};

// The object of normal and automatic slots, and that of the interrupt slot.
save_data_t& main_save_data();
save_data_t& interrupt_save_data();
void CopySaveData(const save_data_t& from, save_data_t& to);

// A header of all zero, the header of a slot table entry not in use.
inline SaveHeader ZeroSaveHeader() {
    SaveHeader header;
    header.length = 0;
    header.version = 0;
    return header;
}

// One slot as the menus list it; an entry not in use is all zero.
struct slot_entry_t {
    SaveHeader header = ZeroSaveHeader();
    std::uint64_t file_time = 0;  // 100 ns units since 1601, UTC
    std::uint8_t in_use = 0;
};
std::array<slot_entry_t, kSlotCount>& slot_table();

// The save image: header (its length field the image's), u32 data length,
// data, u32 replay length, replay.
std::vector<std::uint8_t> BuildSaveImage(const save_data_t& save);
// Reads an unpacked image into `save` (reset first). Images shorter than the
// header and the data length are refused; a declared length that runs past
// the end leaves its area empty; the replay block is read from version 2 on.
bool ParseSaveImage(std::span<const std::uint8_t> image, save_data_t& save);

// Writes the zipped image through a temporary file; true when it replaced
// the file.
bool WriteSaveFile(const wchar_t* path, const save_data_t& save, bool flush);
// Reads and unzips the file into `save`; false when it is missing, not a
// zipped image or too short (`save` then is fresh or holds what was read).
bool ReadSaveFile(const wchar_t* path, save_data_t& save);
// A slot file counts when it reads, unzips, and its header has a non-zero
// length and the marker -1.
bool IsSaveFileValid(const wchar_t* path);

// The slot's data file path (file number slot + 1) with its extension
// replaced by `extension` (".dat", ".bmp", ".snap.wrk" ...).
std::wstring SaveSlotPath(int slot, const wchar_t* extension);

// The replay block: format 1, page counter, record count, records.
std::vector<std::uint8_t> BuildReplayBlock(std::uint32_t page_counter,
                                           std::span<const replay_record_t> records);

// What a load takes from a replay block.
struct replay_block_t {
    std::uint32_t page_counter = 0;
    std::vector<replay_record_t> records;
    bool operator==(const replay_block_t&) const = default;
};
// The block's page counter and records; none when it is shorter than its
// 12-byte head or its record count runs past its end.
std::optional<replay_block_t> ParseReplayBlock(std::span<const std::uint8_t> block);

// The length of the variable block at the start of a data area: its size
// field, when the area starts with "SCR " and the size covers at least the
// block's 12-byte head and at most the area; none otherwise.
std::optional<std::size_t> VariableBlockLength(std::span<const std::uint8_t> data);

// ---- thumbnails ------------------------------------------------------------

inline constexpr std::size_t kThumbnailRecordSize = 132;
inline constexpr std::size_t kThumbnailTextLimit = 106;

// A thumbnail's record taken out of its bitmap file.
struct thumbnail_t {
    bool flag = false;
    std::string text;                  // as stored, markup included
    std::vector<std::uint8_t> bitmap;  // the bitmap file without the record
};

// The bitmap with the record (slot, flag, text cut to 106 bytes, CRC) put in
// front of its pixels; empty when the bitmap is 54 bytes or shorter or its
// pixel offset lies outside it.
std::vector<std::uint8_t> InsertThumbnailRecord(std::span<const std::uint8_t> bitmap,
                                                std::uint32_t slot, const std::string& text,
                                                bool flag);
// The record of `file` when it is whole, valid and names `slot`, with the
// bitmap the record was put into; the record must lie inside the file and
// before the pixels.
std::optional<thumbnail_t> TakeThumbnailRecord(std::span<const std::uint8_t> file,
                                               std::uint32_t slot);

// Writes the bitmap with its record; false (the file deleted) without a
// usable bitmap or when the write fails; false and nothing done for an
// empty path.
bool WriteThumbnailFile(const wchar_t* path, std::uint32_t slot, const std::string& text,
                        std::span<const std::uint8_t> bitmap, bool flag);
// The slot's thumbnail with its plain text: 0, or 1 when there is no usable
// thumbnail (`out` then has an empty text). Making the texture of the bitmap
// is left to its caller.
int ReadSlotThumbnail(int slot, thumbnail_t& out);
// True when the slot's thumbnail was deleted or did not exist.
bool DeleteSlotThumbnail(int slot);
// Relabels a copied thumbnail from `old_slot` to `new_slot`; a thumbnail that
// cannot be relabelled is deleted. False for an empty path, a file that cannot
// be read or one of 54 bytes or fewer.
bool RetagThumbnail(const wchar_t* path, std::uint32_t new_slot, std::uint32_t old_slot);

// The text shown for a slot: ruby groups {base/reading} become their base,
// colour tags [..] go, and so do line breaks. Double-byte characters are
// stepped over whole, so a trail byte is never taken for a bracket.
std::string StripRubyMarkup(const std::string& text);
std::string StripColourTags(const std::string& text);
std::string PlainSlotText(const std::string& text);

// A thumbnail's drawn size cut to the 1280 : 720 frame.
std::pair<int, int> FitThumbnailArea(int width, int height);

// Puts both save-data objects and the slot table back to fresh (tests).
void reset_save_slots_for_testing();
