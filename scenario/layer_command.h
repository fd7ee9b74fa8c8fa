// The commands that animate a scenario layer (move, scale, fade, ...), their
// two constructors with the running total of the durations they add, and the
// eased progress of a running command. Main thread only.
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

// A new active command; with a positive duration it also waits, otherwise it
// keeps the duration's size without waiting. Its duration is added to the
// command duration total.
layer_command_t MakeTweenCommand(std::int32_t kind, layer_command_value_t a, double duration);
layer_command_t MakeEasedTweenCommand(std::int32_t kind, std::int32_t ease, double duration,
                                      layer_command_value_t a, layer_command_value_t b);

// The durations of the commands made since it was last set to 0; the replay
// plays every command a script step started to its end with it.
double& command_duration_total();

// The fraction done (0 to 1) after advancing the command's clock by dt
// seconds; dt below 0 restarts the command. A command's first call only
// starts it (0); a command of no duration, or any command while skipping,
// is done at once.
float TweenProgress(layer_command_t& command, double dt);
