// One animation command of a scenario layer (move, scale, fade, ...) as the
// layer keeps it in its command list; the scenario player builds and plays
// the commands.
#pragma once

#include <cstdint>
#include <string>

// One 32-bit value of a command: a real or an integer by the command's kind.
union layer_command_value_t {
    float real;
    std::int32_t integer;
};

struct layer_command_t {
    static constexpr std::uint32_t kActive = 0x1;  // still running
    static constexpr std::uint32_t kWait = 0x2;    // later commands wait for it

    std::uint32_t flags = 0;
    std::int32_t kind = 0;
    layer_command_value_t a{0.0f};
    layer_command_value_t b{0.0f};
    double duration = 0;    // seconds; 0 is at once
    std::int32_t ease = 0;  // 0 linear; below 0 eases out, above 0 eases in
    std::string name;
    layer_command_value_t start[2] = {{0.0f}, {0.0f}};
    std::int32_t started = 0;
    double elapsed = 0;  // seconds
};
