// The iconv conversion loop.
#include "platform/win/iconv_run.h"

#include <cerrno>
#include <cstring>

namespace win {

bool IconvRun(iconv_t cd, const char* input, size_t size, size_t unit, const void* replacement,
              size_t replacement_size, std::vector<char>& output) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Only a starting size; both loops enlarge the buffer when iconv reports E2BIG.
    output.assign(size * 4 + 16, '\0');
    char* in = const_cast<char*>(input);
    size_t in_left = size;
    // Progress is kept as an offset, because a resize may move the buffer; `out` is computed anew
    // from it on each pass.
    size_t used = 0;
    while (in_left > 0) {
        char* out = output.data() + used;
        size_t out_left = output.size() - used;
        const size_t result = iconv(cd, &in, &in_left, &out, &out_left);
        used = output.size() - out_left;
        if (result != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // iconv has already moved `in` past what it converted, so the next pass goes on from
            // there.
            output.resize(output.size() * 2);
        } else if (errno == EILSEQ || errno == EINVAL) {
            // `in` stands at the sequence that failed, invalid or cut off by the end of the input.
            // With a unit of 2 and one byte left, only that byte is skipped, so `in_left` cannot
            // wrap around.
            const size_t skip = unit < in_left ? unit : in_left;
            in += skip;
            in_left -= skip;
            if (output.size() - used < replacement_size)
                output.resize(output.size() * 2 + replacement_size);
            std::memcpy(output.data() + used, replacement, replacement_size);
            used += replacement_size;
        } else {
            return false;
        }
    }
    // Return to the initial shift state (ISO-2022-JP ends in ASCII).
    for (;;) {
        char* out = output.data() + used;
        size_t out_left = output.size() - used;
        const size_t result = iconv(cd, nullptr, nullptr, &out, &out_left);
        used = output.size() - out_left;
        if (result != static_cast<size_t>(-1)) break;
        if (errno != E2BIG) return false;
        output.resize(output.size() * 2);
    }
    // Cuts the unused tail, so the size of `output` is the length of the result.
    output.resize(used);
    return true;
}

}  // namespace win
