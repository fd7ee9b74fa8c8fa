// Reading and looking up the name records.
#include "scenario/messages/name_records.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

// Loads the speaker table on the first lookup and keeps it until the test reset. FindNameRecord
// goes through Records, which hands the file's bytes to ParseNameRecords. The parser never returns
// an empty list, and the lookup depends on that: it takes the front record as its fallback and
// searches from the second.
constexpr std::size_t kTextBytes = 32;

std::string FixedText(const std::uint8_t* at) {
    const auto* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, kTextBytes));
}

// The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would not
// fit a signed int. Bytes FF FF FF FF give -1.
std::int32_t ReadLe32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(at[0] | (at[1] << 8) | (at[2] << 16) |
                                     (static_cast<std::uint32_t>(at[3]) << 24));
}

std::optional<std::vector<name_record_t>> g_records;

const std::vector<name_record_t>& Records() {
    if (!g_records) {
        const std::optional<std::vector<std::uint8_t>> bytes =
            LoadWholeFile(CPathTable::Get(path_category::kData, "mainName"));
        // A failed load is parsed as an empty span, so the default record is kept and the file is
        // not tried again.
        g_records = ParseNameRecords(bytes ? std::span<const std::uint8_t>(*bytes)
                                           : std::span<const std::uint8_t>());
    }
    return *g_records;
}

}  // namespace

std::vector<name_record_t> ParseNameRecords(std::span<const std::uint8_t> bytes) {
    std::vector<name_record_t> records;
    // With 150 bytes, records start at 0 and 72; 144 + 72 exceeds 150, so the last 6 bytes are
    // dropped.
    for (std::size_t at = 0; at + kNameRecordSize <= bytes.size(); at += kNameRecordSize) {
        const std::uint8_t* record = bytes.data() + at;
        records.push_back({FixedText(record), FixedText(record + 32), ReadLe32(record + 64),
                           static_cast<std::uint32_t>(ReadLe32(record + 68))});
    }
    if (records.empty()) records.push_back({"*", "%s", 0, 0xFFFFFFFFu});
    return records;
}

const name_record_t& FindNameRecord(const char* name) {
    const std::vector<name_record_t>& records = Records();
    if (name == nullptr) return records.front();
    const auto found = std::find_if(records.begin() + 1, records.end(),
                                    [name](const name_record_t& r) { return r.key == name; });
    return found != records.end() ? *found : records.front();
}

std::string FormatSpeakerName(const name_record_t& record, std::string_view name) {
    std::string text = record.display;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

void reset_name_records_for_testing() {
    g_records.reset();
}
