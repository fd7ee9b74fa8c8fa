// Feeds arbitrary bytes to the reader of the choice history file (901): it
// must keep what it can read without reading past its input, and the image
// of what it kept must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "scenario/read_flags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<choice_history_record_t> records = ParseChoiceHistory(std::span(data, size));
    std::size_t values = 0;
    for (const choice_history_record_t& record : records)
        for (const std::vector<std::int32_t>& point : record.points) values += point.size() + 1;
    if (values * 4 > size) std::abort();
    if (ParseChoiceHistory(ChoiceHistoryImage(records)) != records) std::abort();
    return 0;
}
