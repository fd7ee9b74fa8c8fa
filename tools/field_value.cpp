// One recipe value written as a little-endian field.
#include "tools/field_value.h"

#include <cerrno>
#include <cstdlib>

#include "platform/win/byte_order.h"

namespace tools {

// Parses one word by the rules of its kind and stores it in little-endian byte order. Reals go
// through strtod, u64 through strtoull and the other kinds through strtoll with a range check.
// Nothing is written to `at` unless the whole word parsed; errno is cleared first because these
// functions set it on a range error but never reset it.
bool WriteFieldValue(field_kind_t kind, const std::string& word, std::uint8_t* at) {
    char* stop = nullptr;
    errno = 0;
    if (kind == field_kind_t::f32 || kind == field_kind_t::f64) {
        const double value = std::strtod(word.c_str(), &stop);
        if (word.empty() || *stop != '\0' || errno != 0) return false;
        if (kind == field_kind_t::f32)
            win::WriteLeFloat(at, static_cast<float>(value));
        else
            win::WriteLeDouble(at, value);
        return true;
    }
    if (kind == field_kind_t::u64) {
        const unsigned long long value = std::strtoull(word.c_str(), &stop, 0);
        // strtoull turns "-1" into the largest value without an error, so a leading minus is
        // refused here.
        if (word.empty() || word[0] == '-' || *stop != '\0' || errno != 0) return false;
        win::WriteLe64(at, value);
        return true;
    }
    const long long value = std::strtoll(word.c_str(), &stop, 0);
    if (word.empty() || *stop != '\0' || errno != 0) return false;
    const std::uint32_t bits = 8 * field_kind_size(kind);
    // The range joins signed and unsigned: 16 bits accept -32768 to 65535, and -1 and 65535 both
    // store FF FF.
    const long long lowest = -(1ll << (bits - 1));
    const long long highest = (1ll << bits) - 1;
    if (value < lowest || value > highest) return false;
    for (std::uint32_t k = 0; k < bits / 8; ++k)
        at[k] = static_cast<std::uint8_t>(value >> (8 * k));
    return true;
}

}  // namespace tools
