// Branches and the curtain.
#include "scenario/player/script_controls.h"

#include <algorithm>

#include "app/frame_hooks.h"
#include "app/settings_values.h"
#include "core/log.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/player/scenario_host.h"
#include "script/lua_script.h"

namespace {

// Lets a script jump to one of sixteen labels by index and start a timed curtain, whose remaining
// seconds AdvanceCurtain counts down in shared scene state.
constexpr double kDefaultCurtainSeconds = 0.5;

}  // namespace

void _branch(std::int32_t index, const std::array<std::string, 16>& labels) {
    // Valid indices are 0 to 15; testing as signed rejects negatives before the cast to size_t.
    if (index < 0 || index >= static_cast<std::int32_t>(labels.size())) {
        log_printf("Branch(%d): error no. (%d)", static_cast<int>(labels.size()), index);
        return;
    }
    const std::string& label = labels[static_cast<std::size_t>(index)];
    if (label.empty()) return;
    if (CLuaScript* host = GetScriptHost()) host->JumpScript(label);
}

void _curtain(bool on, double seconds) {
    const app::content_rect_t& visual = app::content_rect();
    // Without a border at the left or top, the curtain state stays untouched, but the wait and
    // skip changes below still apply.
    if (visual.left > 0 || visual.top > 0) {
        scene_curtain_t& curtain = scene_curtain();
        curtain.closing = on;
        curtain.value = seconds < 0 ? kDefaultCurtainSeconds : seconds;
    }
    scenario_frame_state_t& frame = scenario_frame_state();
    frame.click_wait = false;
    // Cleared too, because ToggleAutoMode copies it back into click_wait when auto mode ends.
    frame.saved_click_wait = false;
    if (settings_values().MsgSkipLowCancel == 0) {
        frame.skip_mode = false;
        frame.skipping = false;
    }
}

void AdvanceCurtain(double dt) {
    scene_curtain_t& curtain = scene_curtain();
    // With 0.05 left and a dt of 0.1, the clamp gives 0 rather than a negative time.
    if (curtain.value > 0) curtain.value = std::max(0.0, curtain.value - dt);
}
