// A 16-byte identifier, as devices and interfaces are named by.
#pragma once

#include <array>
#include <cstdint>

namespace win {

struct Guid {
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const Guid&, const Guid&) = default;
};

}  // namespace win
