// Feeds arbitrary bytes to the reader of the choice history file (901): it
// must keep the whole records before any damage, byte for byte as they
// stand in the input, and the image of what it kept must read back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "scenario/player/read_flags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<choice_history_record_t> records = ParseChoiceHistory(std::span(data, size));
    std::size_t values = 0;
    for (const choice_history_record_t& record : records)
        for (const std::vector<std::int32_t>& point : record.points) values += point.size() + 1;
    if (values * 4 > size) std::abort();
    const std::vector<std::uint8_t> image = ChoiceHistoryImage(records);
    // Past the count, the kept records are the input's first bytes.
    if (image.size() > size && !records.empty()) std::abort();
    if (!records.empty() && !std::equal(image.begin() + 4, image.end(), data + 4)) std::abort();
    if (ParseChoiceHistory(image) != records) std::abort();
    return 0;
}
