// Reading and writing the save slot files and their thumbnails.
#include "scenario/saves/save_slot_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/block_checksum.h"
#include "platform/win/byte_order.h"
#include "platform/win/byte_writer.h"
#include "platform/win/code_page.h"
#include "platform/win/file.h"
#include "platform/win/local_alloc.h"
#include "scenario/saves/slot_operations.h"
#include "vlib/path_table.h"
#include "vlib/zip.h"

namespace {

// Turns save data into zipped slot files and back, and keeps a record with slot number and text
// inside the thumbnail bitmaps. Writing goes through BuildSaveImage into one zipped file; reading
// unzips it and lets ParseSaveImage split the image again. InsertThumbnailRecord and
// TakeThumbnailRecord are the matching pair for bitmaps. Main data, interrupt data and the slot
// table are globals handed out by reference, so their callers share one copy of each.
save_data_t g_main;
save_data_t g_interrupt;
std::array<slot_entry_t, kSlotCount> g_slots;

constexpr std::size_t kImageHeadSize = kSaveHeaderSize + 4;  // header and the data length
constexpr std::size_t kBitmapHeadSize = 54;                  // file header and info header
constexpr std::uint8_t kRecordMagic[4] = {'K', 'S', 'T', 'B'};
constexpr std::uint32_t kRecordVersion = 2;
// The text starts at byte 20 of the record, after five 4-byte values, and ends at 128, where the
// checksum stands.
constexpr std::size_t kRecordTextField = 108;
constexpr std::size_t kReservedImageBytes = 2048;  // reserved in a read data area
constexpr std::size_t kReplayHeadSize = 12;        // format, page counter, record count
constexpr std::size_t kVariableHeadSize = 12;      // "SCR ", version, size

// A text field of `size` bytes: at most size - 1 bytes of text, then zeros.
void PutText(win::ByteWriter& out, const std::string& text, std::size_t size) {
    // The size has to be at least 1, or size - 1 wraps round. A 70-byte text in a 64-byte field
    // keeps 63 bytes and gets one zero.
    const std::size_t length = std::min(text.size(), size - 1);
    out.Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), length});
    out.Zeros(size - length);
}

// The text up to the field's first NUL, or the whole field when it has none.
std::string GetText(const std::uint8_t* at, std::size_t size) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(at, 0, size));
    return std::string(reinterpret_cast<const char*>(at),
                       end != nullptr ? static_cast<std::size_t>(end - at) : size);
}

// Four numbers and text fields of 64, 64, 32 and 32 bytes make 208 bytes. ReadHeader uses fixed
// offsets, so order and widths must change in both together.
void WriteHeader(win::ByteWriter& out, const SaveHeader& header) {
    out.U32(header.length);
    out.U32(header.version);
    out.U32(static_cast<std::uint32_t>(header.marker));
    out.U32(header.program_version);
    PutText(out, header.product_code, 64);
    PutText(out, header.caption, 64);
    PutText(out, header.script, 32);
    PutText(out, header.label, 32);
}

SaveHeader ReadHeader(const std::uint8_t* at) {
    SaveHeader header;
    header.length = win::ReadLe32(at);
    header.version = win::ReadLe32(at + 4);
    header.marker = static_cast<std::int32_t>(win::ReadLe32(at + 8));
    header.program_version = win::ReadLe32(at + 12);
    header.product_code = GetText(at + 16, 64);
    header.caption = GetText(at + 80, 64);
    header.script = GetText(at + 144, 32);
    header.label = GetText(at + 176, 32);
    return header;
}

std::optional<std::vector<std::uint8_t>> Unzip(std::span<const std::uint8_t> zipped) {
    if (zipped.size() < kZipHeaderSize) return std::nullopt;
    win::Dword size = 0;
    // The deleter frees the unzipped block on return, so its bytes are copied into a vector the
    // caller owns.
    const std::unique_ptr<void, win::LocalDeleter> block(
        ZipToByte(zipped.data(), static_cast<win::Dword>(zipped.size()), &size));
    if (!block) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(block.get());
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::optional<std::vector<std::uint8_t>> ReadWhole(const wchar_t* path) {
    if (win::GetFileAttributes(path) == win::kInvalidFileAttributes) return std::nullopt;
    return LoadWholeFile(path);
}

// The record's offset in a bitmap file: after the file header, the info
// header and the palette of a bitmap of 8 bits per pixel or fewer.
std::optional<std::size_t> RecordOffset(std::span<const std::uint8_t> file) {
    if (file.size() <= kBitmapHeadSize) return std::nullopt;
    const std::uint64_t info_size = win::ReadLe32(file.data() + 14);
    const unsigned bits = static_cast<unsigned>(file[28]) | static_cast<unsigned>(file[29]) << 8;
    // A palette takes 4 bytes for each of its 2^bits colours. With a 40-byte info header, 8 bits
    // give 14 + 40 + 1024 = 1078, and 24 bits give no palette and 54. The 64-bit sum cannot wrap
    // on a huge info size.
    const std::uint64_t palette = bits < 9 ? std::uint64_t{4} << bits : 0;
    const std::uint64_t offset = 14 + info_size + palette;
    if (offset + kThumbnailRecordSize > file.size()) return std::nullopt;
    return static_cast<std::size_t>(offset);
}

}  // namespace

save_data_t& main_save_data() {
    return g_main;
}

save_data_t& interrupt_save_data() {
    return g_interrupt;
}

void CopySaveData(const save_data_t& from, save_data_t& to) {
    to = from;
}

std::array<slot_entry_t, kSlotCount>& slot_table() {
    return g_slots;
}

// The replay part is written whatever the header's version says, but ParseSaveImage reads it only
// from version 2 on, so the caller has to set the version.
std::vector<std::uint8_t> BuildSaveImage(const save_data_t& save) {
    win::ByteWriter image;
    WriteHeader(image, save.header);
    image.U32(static_cast<std::uint32_t>(save.data.size()));
    image.Bytes(save.data);
    image.U32(static_cast<std::uint32_t>(save.replay.size()));
    image.Bytes(save.replay);
    // The total is known only now and overwrites the length the header brought along: 100 bytes of
    // data and 20 of replay give 208 + 4 + 100 + 4 + 20 = 336.
    image.PatchU32(0, static_cast<std::uint32_t>(image.size()));
    return image.Take();
}

// Fails only when the image cannot hold the header and the data length. A data or replay length
// that is zero or runs past the image leaves that vector empty, and the result is still true.
bool ParseSaveImage(std::span<const std::uint8_t> image, save_data_t& save) {
    save = {};
    if (image.size() < kImageHeadSize) return false;
    save.header = ReadHeader(image.data());
    const std::uint64_t data_length = win::ReadLe32(image.data() + kSaveHeaderSize);
    if (data_length != 0 && kImageHeadSize + data_length <= image.size())
        save.data.assign(image.begin() + kImageHeadSize,
                         image.begin() + static_cast<std::ptrdiff_t>(kImageHeadSize + data_length));
    if (save.header.version >= 2) {
        const std::size_t at = kImageHeadSize + save.data.size();
        if (at + 4 <= image.size()) {
            const std::uint64_t replay_length = win::ReadLe32(image.data() + at);
            if (replay_length != 0 && at + 4 + replay_length <= image.size())
                save.replay.assign(
                    image.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    image.begin() + static_cast<std::ptrdiff_t>(at + 4 + replay_length));
        }
    }
    return true;
}

bool WriteSaveFile(const wchar_t* path, const save_data_t& save, bool flush) {
    const std::vector<std::uint8_t> image = BuildSaveImage(save);
    return SaveZippedFile(path, image.data(), static_cast<win::Dword>(image.size()), flush);
}

// Each failure leaves the save empty, since it is cleared here and again at the start of
// ParseSaveImage.
bool ReadSaveFile(const wchar_t* path, save_data_t& save) {
    save = {};
    save.data.reserve(kReservedImageBytes);
    const std::optional<std::vector<std::uint8_t>> file = ReadWhole(path);
    if (!file) return false;
    const std::optional<std::vector<std::uint8_t>> image = Unzip(*file);
    if (!image) return false;
    return ParseSaveImage(*image, save);
}

// Reads and unzips the whole file. BuildSaveImage fills in the length, but the marker -1 has to
// come from whoever sets up the header.
bool IsSaveFileValid(const wchar_t* path) {
    save_data_t save;
    return ReadSaveFile(path, save) && save.header.length != 0 && save.header.marker == -1;
}

// Slot 0 asks the path table for entry 1. A dot starts an extension only after the last slash:
// "a.b\save1" stays whole, "a.b\save1.dat" loses ".dat". A null extension adds nothing.
std::wstring SaveSlotPath(int slot, const wchar_t* extension) {
    std::wstring path = CPathTable::GetW(user_path_category::kSave, slot + 1);
    const std::size_t dot = path.rfind(L'.');
    const std::size_t slash = path.find_last_of(L"\\/");
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.erase(dot);
    return path + (extension != nullptr ? extension : L"");
}

// Twelve head bytes, then 8 for each record: two records make 28 bytes. Signed values are stored
// as their 32-bit patterns, and ParseReplayBlock casts them back.
std::vector<std::uint8_t> BuildReplayBlock(std::uint32_t page_counter,
                                           std::span<const replay_record_t> records) {
    win::ByteWriter block;
    block.U32(1);
    block.U32(page_counter);
    block.U32(static_cast<std::uint32_t>(records.size()));
    for (const replay_record_t& record : records) {
        block.U32(static_cast<std::uint32_t>(record.index));
        block.U32(static_cast<std::uint32_t>(record.code));
    }
    return block.Take();
}

std::optional<replay_block_t> ParseReplayBlock(std::span<const std::uint8_t> block) {
    if (block.size() < kReplayHeadSize) return std::nullopt;
    const std::uint32_t count = win::ReadLe32(block.data() + 8);
    // Dividing the room instead of multiplying the count avoids overflow and bounds the reserve
    // below: 28 bytes allow at most 2 records. Bytes after the last record are ignored.
    if (count > (block.size() - kReplayHeadSize) / 8) return std::nullopt;
    replay_block_t replay;
    replay.page_counter = win::ReadLe32(block.data() + 4);
    replay.records.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* at = block.data() + kReplayHeadSize + 8 * std::size_t{i};
        replay.records.push_back({static_cast<std::int32_t>(win::ReadLe32(at)),
                                  static_cast<std::int32_t>(win::ReadLe32(at + 4))});
    }
    return replay;
}

// The size at byte 8 counts the 12 head bytes too. Data may go on after the block; the result is
// where the block ends.
std::optional<std::size_t> VariableBlockLength(std::span<const std::uint8_t> data) {
    if (data.size() < kVariableHeadSize || std::memcmp(data.data(), "SCR ", 4) != 0)
        return std::nullopt;
    const std::size_t size = win::ReadLe32(data.data() + 8);
    if (size < kVariableHeadSize || size > data.size()) return std::nullopt;
    return size;
}

// Cuts the bitmap at its pixel offset and puts the record in between; an empty result means the
// head or the offset does not fit. TakeThumbnailRecord looks right behind the palette, so the
// pixels have to start there for the record to be found again.
std::vector<std::uint8_t> InsertThumbnailRecord(std::span<const std::uint8_t> bitmap,
                                                std::uint32_t slot, const std::string& text,
                                                bool flag) {
    if (bitmap.size() <= kBitmapHeadSize) return {};
    const std::uint32_t pixels = win::ReadLe32(bitmap.data() + 10);
    if (pixels < kBitmapHeadSize || pixels > bitmap.size()) return {};
    win::ByteWriter writer;
    writer.Bytes(kRecordMagic);
    writer.U32(kThumbnailRecordSize);
    writer.U32(kRecordVersion);
    writer.U32(slot);
    writer.U32(flag ? 1u : 0u);
    PutText(writer, text.substr(0, kThumbnailTextLimit), kRecordTextField);
    writer.U32(crc32_block(writer.bytes().data()));
    const std::vector<std::uint8_t> record = writer.Take();

    std::vector<std::uint8_t> file(bitmap.begin(), bitmap.begin() + pixels);
    file.insert(file.end(), record.begin(), record.end());
    file.insert(file.end(), bitmap.begin() + pixels, bitmap.end());
    // The pixels moved back by the record's 132 bytes, so the offset in the file header follows:
    // 1078 becomes 1210.
    win::WriteLe32(file.data() + 10, pixels + static_cast<std::uint32_t>(kThumbnailRecordSize));
    return file;
}

std::optional<thumbnail_t> TakeThumbnailRecord(std::span<const std::uint8_t> file,
                                               std::uint32_t slot) {
    const std::optional<std::size_t> at = RecordOffset(file);
    if (!at) return std::nullopt;
    // The record sits in front of the pixels: the offset says where they start.
    const std::uint32_t pixels = win::ReadLe32(file.data() + 10);
    // Pixels that start sooner leave no room for a record, and the subtraction at the end would
    // wrap.
    if (pixels < *at + kThumbnailRecordSize || pixels > file.size()) return std::nullopt;
    const std::uint8_t* record = file.data() + *at;
    // The slot is part of the test, so a thumbnail copied from another slot is refused until
    // RetagThumbnail has rewritten it.
    if (std::memcmp(record, kRecordMagic, 4) != 0 ||
        win::ReadLe32(record + 4) != kThumbnailRecordSize ||
        win::ReadLe32(record + 8) != kRecordVersion || win::ReadLe32(record + 12) != slot ||
        win::ReadLe32(record + 128) != crc32_block(record))
        return std::nullopt;
    thumbnail_t thumbnail;
    thumbnail.flag = (win::ReadLe32(record + 16) & 1) != 0;
    thumbnail.text = GetText(record + 20, kRecordTextField);
    thumbnail.bitmap.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(*at));
    thumbnail.bitmap.insert(thumbnail.bitmap.end(),
                            file.begin() + static_cast<std::ptrdiff_t>(*at + kThumbnailRecordSize),
                            file.end());
    win::WriteLe32(thumbnail.bitmap.data() + 10,
                   pixels - static_cast<std::uint32_t>(kThumbnailRecordSize));
    return thumbnail;
}

bool WriteThumbnailFile(const wchar_t* path, std::uint32_t slot, const std::string& text,
                        std::span<const std::uint8_t> bitmap, bool flag) {
    if (path == nullptr || *path == 0) return false;
    const std::vector<std::uint8_t> file = InsertThumbnailRecord(bitmap, slot, text, flag);
    if (file.empty() ||
        !SaveFileBuffer(path, file.data(), static_cast<win::Dword>(file.size()), false)) {
        // A failed build and a failed write both delete the file at the path, so that no older or
        // half-written picture stays behind.
        win::DeleteFile(path);
        return false;
    }
    return true;
}

// Returns 0 on success and 1 on failure, with the output then empty. The path is made from slot +
// 1, but the record holds the slot itself.
int ReadSlotThumbnail(int slot, thumbnail_t& out) {
    out = {};
    const std::optional<std::vector<std::uint8_t>> file =
        ReadWhole(SaveSlotPath(slot, L".bmp").c_str());
    if (!file) return 1;
    std::optional<thumbnail_t> thumbnail =
        TakeThumbnailRecord(*file, static_cast<std::uint32_t>(slot));
    if (!thumbnail) return 1;
    out = std::move(*thumbnail);
    out.text = PlainSlotText(out.text);
    return 0;
}

bool DeleteSlotThumbnail(int slot) {
    const std::wstring path = SaveSlotPath(slot, L".bmp");
    if (win::GetFileAttributes(path) == win::kInvalidFileAttributes) return true;
    return win::DeleteFile(path);
}

// A missing file is a success, as there is nothing to retag. One that cannot be loaded, or is no
// longer than the bitmap head, gives false and is left in place.
bool RetagThumbnail(const wchar_t* path, std::uint32_t new_slot, std::uint32_t old_slot) {
    if (path == nullptr || *path == 0) return false;
    if (win::GetFileAttributes(path) == win::kInvalidFileAttributes) return true;
    std::optional<std::vector<std::uint8_t>> file = LoadWholeFile(path);
    if (!file || file->size() <= kBitmapHeadSize) return false;
    if (TakeThumbnailRecord(*file, old_slot)) {
        std::uint8_t* record = file->data() + *RecordOffset(*file);
        // The slot goes in before the checksum is computed, so that the checksum is taken from the
        // record as it will be stored.
        win::WriteLe32(record + 12, new_slot);
        win::WriteLe32(record + 128, crc32_block(record));
        if (SaveFileBuffer(path, file->data(), static_cast<win::Dword>(file->size()), true))
            return true;
    }
    // A copy that cannot carry its new slot is dropped, waiting out another
    // program's hold on the file.
    DeleteFileRetry(path);
    return true;
}

// Turns "{sea/umi}side" into "seaside". A group without a slash vanishes whole, and one left open
// at the end still yields its base if it has a slash.
std::string StripRubyMarkup(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The second byte of a code page 932 character can equal a brace or a square bracket, so a
        // pair is copied as one unit. A lead byte at the very end counts as a single byte.
        if (win::IsLeadByte932(c) && i + 1 < text.size()) {
            out.append(text, i, 2);
            i += 2;
            continue;
        }
        if (c != '{') {
            out += text[i++];
            continue;
        }
        // A group: its base up to "/", its reading up to "}" dropped.
        std::string base;
        bool slash = false;
        ++i;
        while (i < text.size() && text[i] != '}') {
            const std::size_t width =
                win::IsLeadByte932(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2
                                                                                               : 1;
            if (width == 1 && text[i] == '/')
                slash = true;
            else if (!slash)
                base.append(text, i, width);
            i += width;
        }
        if (i < text.size()) ++i;
        if (slash) out += base;
    }
    return out;
}

// Turns "[red]Hi[/]" into "Hi". An unclosed "[" drops the rest of the text, and a "]" outside a
// tag is kept.
std::string StripColourTags(const std::string& text) {
    std::string out;
    bool in_tag = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t width =
            win::IsLeadByte932(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (width == 1 && !in_tag && text[i] == '[') {
            in_tag = true;
        } else if (width == 1 && in_tag && text[i] == ']') {
            in_tag = false;
        } else if (!in_tag) {
            out.append(text, i, width);
        }
        i += width;
    }
    return out;
}

// Ruby goes first, so a tag inside a reading disappears with it. Line breaks can be erased byte by
// byte, as neither value occurs as a second byte in code page 932.
std::string PlainSlotText(const std::string& text) {
    std::string plain = StripColourTags(StripRubyMarkup(text));
    std::erase_if(plain, [](char c) { return c == '\r' || c == '\n'; });
    return plain;
}

// Gives the largest 16:9 area inside the given one, rounded down: 800 by 600 becomes 800 by 450,
// cut in height, and 1000 by 450 becomes 800 by 450, cut in width.
std::pair<int, int> FitThumbnailArea(int width, int height) {
    return {std::min(width, height * 1280 / 720), std::min(height, width * 720 / 1280)};
}

void reset_save_slots_for_testing() {
    g_main = {};
    g_interrupt = {};
    g_slots = {};
}
