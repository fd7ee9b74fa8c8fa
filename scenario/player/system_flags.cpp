// The system flags: each number names the variable it reads and writes.
#include "scenario/player/system_flags.h"

#include <array>

#include "app/loop_flags.h"
#include "app/main_window.h"
#include "app/settings_values.h"
#include "core/elapsed_clock.h"
#include "core/log.h"
#include "scenario/layers/layer_player.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_neighbours.h"
#include "scenario/player/scenario_services.h"

namespace {

enum flag_number_t : int {
    kLoadEnable = 0,
    kRestartEnable = 2,
    kMsgAutoMode = 3,
    kDisableSkip = 4,
    kDisableLog = 5,
    kDisableSystemMenu = 7,
    kDisableInput = 8,
    kAdvEffectEnable = 9,
    kMovieSkip = 10,
    kMsgSkipFlag = 14,
    kMsgSkipLowCancel = 15,
    kSkipRender = 16,
    kMsgUpper = 17,
    kFaceRight = 18,
    kMultiMsg = 19,
    kEnableRealtimeScene = 21,
    kStrictWaitSkipped = 22,
    kMsgSkipMode = 23,
    kDebugMsgFlag = 26,
};

// The words of the flags no other part owns; 0 and 2 start set.
std::array<std::int32_t, kSystemFlagCount> g_words{1, 0, 1};

bool IsOne(std::int32_t value) {
    return value == 1;
}

// Both message windows forget their speaker, pending lines and layout, so
// that the next page lays itself out for the new window mode.
void ResetWindowRecords() {
    for (int index = 0; index < 2; ++index) {
        message_window_t& window = message_window(index);
        window.speaker_name.clear();
        window.pending_texts.clear();
        window.mark = window.name = window.text = {};
        window.pending_lines = -1;
    }
}

// Reads a flag's value as a 32-bit word.
std::int32_t FlagValue(int flag) {
    scenario_frame_state_t& frame = scenario_frame_state();
    switch (flag) {
        case kMsgAutoMode:
            return frame.auto_mode ? 1 : 0;
        case kDisableSystemMenu:
            return app::main_window_state().quitting ? 1 : 0;
        case kAdvEffectEnable:
            return settings_values().AdvEffectEnable;
        case kMovieSkip:
            return settings_values().MovieSkip;
        case kMsgSkipFlag:
            return frame.skipping ? 1 : 0;
        case kMsgSkipLowCancel:
            return settings_values().MsgSkipLowCancel;
        case kSkipRender:
            return app::loop_flags().draw_skip;
        case kMsgUpper:
            return current_message_window();
        case kFaceRight:
            return next_face_side();
        case kStrictWaitSkipped:
            return frame.voice_wait_state == -1 ? 1 : 0;
        case kMsgSkipMode:
            return frame.skip_mode ? 1 : 0;
        case kDebugMsgFlag:
            return log_enabled;
        default:
            return g_words[static_cast<std::size_t>(flag)];
    }
}

}  // namespace

bool _SetSystemFlag(int flag, bool on) {
    if (flag < 0 || flag >= kSystemFlagCount) return false;
    scenario_frame_state_t& frame = scenario_frame_state();
    const std::int32_t value = on ? 1 : 0;
    const bool was_set = IsOne(FlagValue(flag));
    switch (flag) {
        case kMsgAutoMode:
            frame.auto_mode = on;
            return was_set;
        case kDisableSkip:
            frame.skip_mode = false;
            break;
        case kDisableLog:
            if (g_words[kDisableLog] != 0 && GetBacklog().IsBacklogWindowOpen())
                CloseBacklogWindow();
            break;
        case kDisableSystemMenu:
        case kMsgSkipLowCancel:
        case kStrictWaitSkipped:
            return false;
        case kDisableInput:
            frame.auto_mode = false;
            frame.skip_mode = false;
            break;
        case kAdvEffectEnable:
            settings_values().AdvEffectEnable = value;
            return was_set;
        case kMovieSkip:
            settings_values().MovieSkip = value;
            return was_set;
        case kMsgSkipFlag:
            if (on != frame.skipping) UpdateSkipMode();
            return false;
        case kSkipRender:
            app::loop_flags().draw_skip = static_cast<std::uint8_t>(value);
            return was_set;
        case kMsgUpper:
            current_message_window() = value;
            return was_set;
        case kFaceRight:
            next_face_side() = value;
            return was_set;
        case kMultiMsg:
            if (on != (g_words[kMultiMsg] != 0)) ResetWindowRecords();
            break;
        case kEnableRealtimeScene:
            if (on) realtime_scene_clock() = elapsed_clock();
            break;
        case kMsgSkipMode:
            if (on != frame.skip_mode) UpdateSkipMode();
            return false;
        case kDebugMsgFlag:
            log_enabled = value;
            return was_set;
        default:
            break;
    }
    g_words[static_cast<std::size_t>(flag)] = value;
    return was_set;
}

void _ResetSystemFlag(int flag) {
    if (flag < 0 || flag >= kSystemFlagCount) return;
    switch (flag) {
        case kLoadEnable:
        case kRestartEnable:
        case kDebugMsgFlag:
            _SetSystemFlag(flag, true);
            return;
        case kAdvEffectEnable:
        case kMovieSkip:
            return;
        case kStrictWaitSkipped:
            scenario_frame_state().voice_wait_state = 0;
            return;
        default:
            _SetSystemFlag(flag, false);
            return;
    }
}

bool _GetSystemFlag(int flag) {
    if (flag < 0 || flag >= kSystemFlagCount) return false;
    return IsOne(FlagValue(flag));
}

void reset_system_flags_for_testing() {
    g_words = {1, 0, 1};
    next_face_side() = 0;
    log_enabled = 1;
}
