// Feeds arbitrary bytes to the reader of the read-text flag file (900): it
// must keep the whole records before any damage, byte for byte as they
// stand in the input, and the image of what it kept must read back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "scenario/player/read_flags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<read_flags_record_t> records = ParseReadFlags(std::span(data, size));
    std::size_t bits = 0;
    for (const read_flags_record_t& record : records) bits += record.bits.size();
    if (bits > size) std::abort();
    const std::vector<std::uint8_t> image = ReadFlagsImage(records);
    // Past the count, the kept records are the input's first bytes.
    if (image.size() > size && !records.empty()) std::abort();
    if (!records.empty() && !std::equal(image.begin() + 4, image.end(), data + 4)) std::abort();
    if (ParseReadFlags(image) != records) std::abort();
    return 0;
}
