// The name records of "mainName.dat": per speaker name as the script gives
// it, the text its name plate shows, the plate's shift and the name colour.
// The file is an array of 72-byte little-endian records without a header;
// record 0 serves every name that matches no other key. Main thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct name_record_t {
    std::string key;                     // at most 32 bytes
    std::string display;                 // at most 32 bytes, its first "%s" is the name
    std::int32_t shift = 0;              // of the name plate, in character cells
    std::uint32_t colour = 0xFFFFFFFFu;  // ARGB
};

inline constexpr std::size_t kNameRecordSize = 72;

// The records of a file's bytes: one per whole record (a trailing part is
// ignored); the default record {"*", "%s", 0, opaque white} alone when not
// even one record is whole. Each text ends at its first zero byte or at the
// end of its 32 bytes.
std::vector<name_record_t> ParseNameRecords(std::span<const std::uint8_t> bytes);

// The record of a speaker name, from "mainName.dat" read on first use:
// record 0 for null and for a name no key from record 1 on equals.
const name_record_t& FindNameRecord(const char* name);

// The record's display text with its first "%s" replaced by `name`; every
// other character, '%' included, is shown as it is.
std::string FormatSpeakerName(const name_record_t& record, std::string_view name);

void reset_name_records_for_testing();
