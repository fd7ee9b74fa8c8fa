// A byte folding of table texts: four bytes map onto their neighbours.
#pragma once

#include <cstdint>

namespace vessik::data {

// Maps 0x5C to 0x5B, 0xA1 to 0xA0, 0xA3 to 0xA2 and 0xA5 to 0xA4; every other
// byte stays.
constexpr std::uint8_t fold_table_char(std::uint8_t byte) {
    switch (byte) {
        case 0x5C:
            return 0x5B;
        case 0xA1:
            return 0xA0;
        case 0xA3:
            return 0xA2;
        case 0xA5:
            return 0xA4;
        default:
            return byte;
    }
}

}  // namespace vessik::data
