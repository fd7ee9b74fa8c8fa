// The read-text flags and the choice history, and their files.
#include "scenario/player/read_flags.h"

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/settings_values.h"
#include "core/log.h"
#include "platform/win/byte_reader.h"
#include "platform/win/byte_writer.h"
#include "platform/win/file.h"
#include "platform/win/path.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

constexpr std::int32_t kReadFlagsFile = 900;
constexpr std::int32_t kChoiceHistoryFile = 901;
constexpr int kDisableCtrlSkipFlag = 24;
// Numbers a script may mark or record: beyond them a record would take
// megabytes (pages) or gigabytes (choice points), so they are refused.
constexpr std::int32_t kPageLimit = 1 << 24;
constexpr std::int32_t kChoiceLimit = 1 << 16;

read_flags_state_t g_state;
std::vector<read_flags_record_t> g_read;
std::vector<choice_history_record_t> g_choices;
bool g_choices_loaded = false;

// The file name of a script path without its folder and extension. The path
// is code page 932 text: a trail byte 0x5C is no folder separator.
std::string ScriptName(std::string_view path) {
    return std::string(win::PathFindBaseName(path));
}

// Names hold no zero byte: the file ends each at one, and a script path is
// a C string.
template <typename Record>
Record* FindRecord(std::vector<Record>& records, const std::string& name) {
    for (Record& record : records)
        if (strcasecmp(record.name.c_str(), name.c_str()) == 0) return &record;
    return nullptr;
}

bool FileOnDisk(const std::wstring& path) {
    const win::Dword attributes = win::GetFileAttributes(path);
    return attributes != win::kInvalidFileAttributes &&
           (attributes & win::kFileAttributeDirectory) == 0;
}

// The name up to its zero byte; none for a name without one.
std::optional<std::string> ReadName(win::ByteReader& reader) {
    std::string name;
    while (reader.Has(1)) {
        const std::uint8_t byte = reader.U8();
        if (byte == 0) return name;
        name.push_back(static_cast<char>(byte));
    }
    return std::nullopt;
}

// Empties `records` and reads them from the file at `path`; false when it
// is missing or unreadable.
template <typename Record>
bool LoadRecords(const wchar_t* path, std::vector<Record>& records,
                 std::vector<Record> (*parse)(std::span<const std::uint8_t>)) {
    records.clear();
    const std::optional<std::vector<std::uint8_t>> bytes = LoadWholeFile(path);
    if (!bytes) return false;
    records = parse(*bytes);
    return true;
}

// The first use of a list reads its file when there is one; false, with the
// list left unloaded, when that file cannot be read.
template <typename Record>
bool LoadOnFirstUse(bool& loaded, const std::wstring& path, std::vector<Record>& records,
                    bool (*load)(const wchar_t*)) {
    if (loaded) return true;
    records.clear();
    if (FileOnDisk(path) && !load(path.c_str())) return false;
    loaded = true;
    return true;
}

bool SaveImage(const wchar_t* path, const std::vector<std::uint8_t>& image) {
    return SaveFileBuffer(path, image.data(), static_cast<win::Dword>(image.size()),
                          /*flush=*/true);
}

void WriteName(win::ByteWriter& writer, const std::string& name) {
    writer.Bytes({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
    writer.U8(0);
}

}  // namespace

read_flags_state_t& read_flags_state() {
    return g_state;
}

const std::vector<read_flags_record_t>& read_flags_records() {
    return g_read;
}

const std::vector<choice_history_record_t>& choice_history_records() {
    return g_choices;
}

std::wstring ReadFlagsPath() {
    return CPathTable::GetW(user_path_category::kSave, kReadFlagsFile);
}

std::wstring ChoiceHistoryPath() {
    return CPathTable::GetW(user_path_category::kSave, kChoiceHistoryFile);
}

std::vector<std::uint8_t> ReadFlagsImage(const std::vector<read_flags_record_t>& records) {
    win::ByteWriter writer;
    writer.U32(static_cast<std::uint32_t>(records.size()));
    for (const read_flags_record_t& record : records) {
        WriteName(writer, record.name);
        writer.U32(static_cast<std::uint32_t>(record.bits.size()));
        writer.Bytes(record.bits);
    }
    return writer.Take();
}

std::vector<read_flags_record_t> ParseReadFlags(std::span<const std::uint8_t> bytes) {
    std::vector<read_flags_record_t> records;
    win::ByteReader reader(bytes);
    const std::uint32_t count = reader.U32();
    // Each record is taken only when it is whole: a count beyond its bytes
    // ends the reading there.
    for (std::uint32_t i = 0; i < count && reader.Has(1); ++i) {
        std::optional<std::string> name = ReadName(reader);
        if (!name || !reader.Has(4)) break;
        const std::uint32_t size = reader.U32();
        if (!reader.Has(size)) break;
        const std::span<const std::uint8_t> bits = reader.Bytes(size);
        records.push_back({std::move(*name), {bits.begin(), bits.end()}});
    }
    return records;
}

std::vector<std::uint8_t> ChoiceHistoryImage(const std::vector<choice_history_record_t>& records) {
    win::ByteWriter writer;
    writer.U32(static_cast<std::uint32_t>(records.size()));
    for (const choice_history_record_t& record : records) {
        WriteName(writer, record.name);
        writer.U32(static_cast<std::uint32_t>(record.points.size()));
        for (const std::vector<std::int32_t>& point : record.points) {
            writer.U32(static_cast<std::uint32_t>(point.size()));
            for (const std::int32_t value : point) writer.U32(static_cast<std::uint32_t>(value));
        }
    }
    return writer.Take();
}

std::vector<choice_history_record_t> ParseChoiceHistory(std::span<const std::uint8_t> bytes) {
    std::vector<choice_history_record_t> records;
    win::ByteReader reader(bytes);
    const std::uint32_t count = reader.U32();
    // As the read-text flags: only whole records, counts bounded by the
    // bytes there are (each point takes at least its count's four bytes).
    for (std::uint32_t i = 0; i < count && reader.Has(1); ++i) {
        std::optional<std::string> name = ReadName(reader);
        if (!name || !reader.Has(4)) break;
        const std::uint32_t points = reader.U32();
        if (points > reader.remaining() / 4) break;
        choice_history_record_t record{std::move(*name), {}};
        record.points.reserve(points);
        for (std::uint32_t p = 0; p < points && reader.Has(4); ++p) {
            const std::uint32_t values = reader.U32();
            if (values > reader.remaining() / 4) {
                reader.Fail();
                break;
            }
            std::vector<std::int32_t>& point = record.points.emplace_back();
            point.reserve(values);
            for (std::uint32_t v = 0; v < values; ++v) point.push_back(reader.I32());
        }
        if (!reader.ok() || record.points.size() != points) break;
        records.push_back(std::move(record));
    }
    return records;
}

bool LoadReadFlags(const wchar_t* path) {
    return LoadRecords(path, g_read, &ParseReadFlags);
}

bool SaveReadFlags(const wchar_t* path) {
    return SaveImage(path, ReadFlagsImage(g_read));
}

void ClearReadFlags() {
    g_read.clear();
    ResetReadFlagMarks();
}

void ResetReadFlagMarks() {
    const bool loaded = g_state.loaded;
    g_state = {};
    g_state.loaded = loaded;
}

bool MarkPageRead(const char* script_path, std::int32_t page) {
    g_state.last_page_new = false;
    if (page < 0 || script_path == nullptr) return false;
    if (page >= kPageLimit) {
        log_printf("MarkPageRead: error. page(%d)", page);
        return false;
    }
    if (!LoadOnFirstUse(g_state.loaded, ReadFlagsPath(), g_read, &LoadReadFlags)) return false;
    const std::string name = ScriptName(script_path);
    read_flags_record_t* record = FindRecord(g_read, name);
    if (record == nullptr) record = &g_read.emplace_back(read_flags_record_t{name, {}});
    const auto byte = static_cast<std::size_t>(page / 8);
    if (record->bits.size() < byte + 1) record->bits.resize(byte + 1, 0);
    const auto bit = static_cast<std::uint8_t>(1u << (page % 8));
    g_state.last_page_new = (record->bits[byte] & bit) == 0;
    if (g_state.last_page_new) {
        g_state.dirty = true;
        record->bits[byte] |= bit;
        if (settings_values().MsgSkipUnseen == 0) {
            // Skipping stops at unread text: the skip toggle goes off, and a
            // held Ctrl counts again only once it was released.
            scenario_frame_state().skip_mode = false;
            _SetSystemFlag(kDisableCtrlSkipFlag, true);
        }
    }
    g_state.last_page = page;
    return g_state.last_page_new;
}

bool CurrentPageRead() {
    return !g_state.last_page_new;
}

void SaveNewReadFlags() {
    if (!g_state.last_page_new || !g_state.dirty) return;
    if (SaveReadFlags(ReadFlagsPath().c_str())) g_state.dirty = false;
}

bool LoadChoiceHistory(const wchar_t* path) {
    return LoadRecords(path, g_choices, &ParseChoiceHistory);
}

bool SaveChoiceHistory(const wchar_t* path) {
    return SaveImage(path, ChoiceHistoryImage(g_choices));
}

void ClearChoiceHistory() {
    g_choices.clear();
}

void AddChoiceToHistory(const char* script_path, std::int32_t choice, std::int32_t value) {
    if (choice < 0 || script_path == nullptr) return;
    if (choice >= kChoiceLimit) {
        log_printf("AddChoiceToHistory: error. choice(%d)", choice);
        return;
    }
    if (!LoadOnFirstUse(g_choices_loaded, ChoiceHistoryPath(), g_choices, &LoadChoiceHistory))
        return;
    const std::string name = ScriptName(script_path);
    choice_history_record_t* record = FindRecord(g_choices, name);
    const auto index = static_cast<std::size_t>(choice);
    if (record != nullptr && index < record->points.size()) {
        const std::vector<std::int32_t>& point = record->points[index];
        if (std::find(point.begin(), point.end(), value) != point.end()) return;
    }
    if (record == nullptr) record = &g_choices.emplace_back(choice_history_record_t{name, {}});
    if (record->points.size() < index + 1) record->points.resize(index + 1);
    record->points[index].push_back(value);
    SaveChoiceHistory(ChoiceHistoryPath().c_str());
}

void reset_read_flags_for_testing() {
    g_state = {};
    g_read.clear();
    g_choices.clear();
    g_choices_loaded = false;
}
