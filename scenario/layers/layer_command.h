// The commands that animate a scenario layer (move, scale, fade, ...), their
// two constructors with the running total of the durations they add, and the
// eased progress of a running command. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/sprites/layer_command_record.h"

// A new active command; with a positive duration it also waits, otherwise it
// keeps the duration's size without waiting. Its duration is added to the
// command duration total.
layer_command_t MakeTweenCommand(std::int32_t kind, layer_command_value_t a, double duration);
// The same command without adding to the command duration total (the
// script's own commands add theirs only while the replay runs).
layer_command_t NewTweenCommand(std::int32_t kind, std::int32_t ease, double duration,
                                layer_command_value_t a, layer_command_value_t b);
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
