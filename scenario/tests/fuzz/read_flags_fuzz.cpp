// Feeds arbitrary bytes to the reader of the read-text flag file (900): it
// must keep what it can read without reading past its input, and the image
// of what it kept must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "scenario/read_flags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<read_flags_record_t> records = ParseReadFlags(std::span(data, size));
    std::size_t bits = 0;
    for (const read_flags_record_t& record : records) bits += record.bits.size();
    if (bits > size) std::abort();
    if (ParseReadFlags(ReadFlagsImage(records)) != records) std::abort();
    return 0;
}
