// Feeds arbitrary bytes to the reader of the name record file "mainName.dat"
// and formats a name with every record it gives: each text must stay within
// its 32 bytes and the display text is never read as a printf format.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scenario/messages/name_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<name_record_t> records =
        ParseNameRecords(std::span<const std::uint8_t>(data, size));
    if (records.empty()) __builtin_trap();
    for (const name_record_t& record : records) {
        if (record.key.size() > 32 || record.display.size() > 32) __builtin_trap();
        const std::string shown = FormatSpeakerName(record, "%s%n%x");
        if (shown.size() > record.display.size() + 6) __builtin_trap();
    }
    return 0;
}
