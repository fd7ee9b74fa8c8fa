// Layer command construction and progress.
#include "scenario/layers/layer_command.h"

#include <algorithm>
#include <cmath>

#include "scenario/player/scenario_host.h"

namespace {

// Builds timed layer commands and turns the time passed into an eased fraction. MakeTweenCommand
// goes through MakeEasedTweenCommand, which takes the command from NewTweenCommand and adds its
// duration to the shared total.
double g_duration_total = 0;

}  // namespace

double& command_duration_total() {
    return g_duration_total;
}

layer_command_t NewTweenCommand(std::int32_t kind, std::int32_t ease, double duration,
                                layer_command_value_t a, layer_command_value_t b) {
    layer_command_t command;
    command.flags = layer_command_t::kActive;
    command.kind = kind;
    command.a = a;
    command.b = b;
    command.ease = ease;
    if (duration > 0) {
        command.flags |= layer_command_t::kWait;
        command.duration = duration;
    } else {
        // A duration of -0.5 becomes a half-second command without kWait.
        command.duration = std::fabs(duration);
    }
    TweenProgress(command, -1.0);
    return command;
}

layer_command_t MakeEasedTweenCommand(std::int32_t kind, std::int32_t ease, double duration,
                                      layer_command_value_t a, layer_command_value_t b) {
    layer_command_t command = NewTweenCommand(kind, ease, duration, a, b);
    g_duration_total += command.duration;
    return command;
}

layer_command_t MakeTweenCommand(std::int32_t kind, layer_command_value_t a, double duration) {
    return MakeEasedTweenCommand(kind, /*ease=*/0, duration, a, layer_command_value_t{0.0f});
}

float TweenProgress(layer_command_t& command, double dt) {
    if (command.duration == 0 || scenario_frame_state().skipping) return 1.0f;
    if (dt < 0) {
        command.started = 0;
        command.elapsed = 0;
        return 0.0f;
    }
    // The first call's dt counts although that call returns 0: with a linear duration of 1, two
    // calls of 0.25 give 0 and then 0.5.
    command.elapsed += dt;
    if (command.started == 0) {
        command.started = 1;
        return 0.0f;
    }
    if (command.elapsed >= command.duration) return 1.0f;
    const float t = static_cast<float>(std::min(1.0, command.elapsed / command.duration));
    if (command.ease == 0) return t;
    const float d = static_cast<float>(command.ease);
    // An ease of -1 gives k = 2 and, at t = 0.5, about 0.67; an ease of 1 gives k = 0.5 and about
    // 0.33. Ease 0 would make k 1 and divide by zero, so it has returned above.
    const float k = d < 0 ? 1.0f - d : 1.0f / (d + 1.0f);
    return 1.0f - (k / ((k - 1.0f) * t + 1.0f) - 1.0f) / (k - 1.0f);
}
