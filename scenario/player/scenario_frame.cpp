// The scenario player's frame: input, waits, the script step and the
// presentation reset.
#include "scenario/player/scenario_frame.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "app/main_window.h"
#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "audio_input/di_application.h"
#include "audio_input/direct_sound.h"
#include "audio_input/repeat_timer.h"
#include "audio_input/scenario_voices.h"
#include "core/elapsed_clock.h"
#include "core/process.h"
#include "core/registry_values.h"
#include "core/script_requests.h"
#include "graphics/device/d3d_application.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "platform/ui/dialog.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/links.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/layers/select_menu.h"
#include "scenario/layers/touch_areas.h"
#include "scenario/messages/back_voices.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/backlog_fonts.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/message_window_draw.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/player_gates.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_services.h"
#include "scenario/player/script_controls.h"
#include "scenario/player/script_process.h"
#include "scenario/player/system_flags.h"
#include "scenario/player/text_modes.h"
#include "scenario/player/variable_viewer.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_snapshot.h"
#include "script/lua_script.h"
#include "ui/frame_menu.h"

namespace {

// Turns one frame's polled input into page advances, cancels and mode changes, counts down the
// waits and, when nothing waits, runs one script step. AdvanceScenarioFrame drives the helpers in
// a fixed order over the shared scenario_frame_state(): effects, skip state, backlog and button
// bar, cancel label, page advance, due characters, idle cancel, then waits and script. Steps that
// use up input set `busy` or call Consume(), which keeps a later step from acting on the same
// press. Drawing is a separate pass in DrawScenarioFrame, and ResetPresentation clears what is
// shown once another process lies on top.
constexpr int kDisableSkipFlag = 4;
constexpr int kDisableInputFlag = 8;
constexpr std::uint8_t kDown = 0x80;
constexpr int kVkNumpad2 = 0x62;
constexpr int kVkNumpad4 = 0x64;
constexpr int kVkNumpad6 = 0x66;
constexpr int kVkNumpad8 = 0x68;
constexpr int kVkPadAccept = 0xC3;  // the pad's accept key of the keyboard layer
constexpr int kWindowShowing = 2;
constexpr int kEffectLayerAll = static_cast<int>(0x80000000u);
constexpr std::int32_t kUnusedPadButton = 2;
// Actions of the key configuration.
constexpr int kKeyActionDown = 1;
constexpr int kKeyActionDecide = 4;
constexpr int kKeyActionCancel = 5;

bool IsProcessNamed(const CProcess* process, std::string_view name) {
    return process != nullptr && std::string_view(process->Name()) == name;
}

bool IsScenarioProcess(const CProcess* process) {
    return IsProcessNamed(process, "Script") || IsProcessNamed(process, "SystemMenu");
}

// Empty voice slots are null and are passed over; bit 0 of the status marks a playing sound.
// RunWaitsAndScript uses this to hold an auto wait until speech has ended.
bool AnyVoicePlaying() {
    for (const DSSound* voice : scenario_voices().voices)
        if (voice != nullptr && (voice->GetStatus() & 1) != 0) return true;
    return false;
}

}  // namespace

bool InputBlocked() {
    return _GetSystemFlag(kDisableInputFlag);
}

bool WheelAdvanceHeld() {
    const DIApplication* di = DIApplication::Instance();
    if (di == nullptr || !app::main_window_state().active) return false;
    const scenario_frame_state_t& frame = scenario_frame_state();
    // Reads the sum without using it up. HandleAdvanceInput makes the same comparison, so the two
    // must change together. The test is strict: with a threshold of 100, a sum of -100 is not yet
    // an advance and -101 is.
    return frame.wheel_accumulator < -di->wheel_threshold() && frame.wheel_lock <= 0;
}

void AdvanceSceneEffects(double dt) {
    vessik::core::scene_effects_i* effects = vessik::core::scene_effects();
    if (effects == nullptr) return;
    effects->update_effect_camera();
    // The group selector is shared engine state, so it is widened to all groups for this update
    // only and then put back for whoever set it.
    const int selector = vessik::core::effect_group_selector();
    vessik::core::effect_group_selector() = kEffectLayerAll;
    effects->update_all_effects(dt);
    vessik::core::effect_group_selector() = selector;
    effects->clear_effect_camera_changed();
}

void StopVoicesOnSkip() {
    if (settings_values().VoiceSkip != 0 && scenario_voices().playing) StopAllVoices();
}

namespace {

// The page the player has read ends: its window hides and its voice may stop.
void EndPage(scenario_frame_state_t& frame, const frame_input_t& input) {
    // The idle cancel ignores a window whose count is not above 0, so after this a cancel no
    // longer hides or shows the ended page.
    message_window(current_message_window()).pending_lines = -1;
    frame.click_wait = false;
    frame.auto_wait = 0;
    // A voice wait cut short ends at -1, while one that runs out its time in RunWaitsAndScript
    // ends at 0. A state of 0 means no wait and stays as it is.
    if (frame.voice_wait_state != 0) frame.voice_wait_state = -1;
    frame.voice_wait_end = 0;
    HideMessageWindows(/*immediate=*/false);
    StopVoicesOnSkip();
    if (!input.mouse[0]) app::SetCursorState(0);
}

// Scenario processes lie at the top; the first other process with its
// advance flag set below them (a scene the scenario runs over) advances too.
void AdvanceSceneUnderScenario(double dt) {
    const auto& list = ProcessList();
    // The walk goes from the back of the list, the top, downwards and stops at the first process
    // whose flag is clear, so such a process shields all below it. With Field, Script and
    // SystemMenu stacked in that order and all active, the last two are passed over and Field is
    // updated once.
    for (auto it = list.rbegin(); it != list.rend() && (*it)->active; ++it) {
        if (!IsScenarioProcess(*it)) {
            (*it)->Update(dt);
            return;
        }
    }
}

// While the scenario was covered, input stays locked until nothing that
// could act on it is held or newly pressed.
bool AnyInputActive(const frame_input_t& input) {
    const std::int32_t threshold = input.StickThreshold();
    // Directions hold the lock for as long as they are down, because they act by repeating.
    for (int key : {win::kVkLeft, kVkNumpad4, win::kVkRight, kVkNumpad6, win::kVkUp, kVkNumpad8,
                    win::kVkDown, kVkNumpad2})
        if (input.Held(key)) return true;
    // These keys count only on a new press, so one that is simply still held does not keep the
    // lock closed.
    for (int key : {win::kVkReturn, kVkPadAccept, int{input.decide_key}, win::kVkEscape,
                    win::kVkBack, int{input.cancel_key}})
        if (input.Pressed(key)) return true;
    if (std::abs(input.axis_x) >= threshold || std::abs(input.axis_y) >= threshold) return true;
    for (int button = 0; button < 4; ++button)
        if (input.PadPressed(button)) return true;
    return false;
}

// While the window shows, escape, back and the cancel key are no advance, which leaves escape and
// the cancel key for HandleIdleCancel to hide the window with. Once it is hidden they count as
// advances and bring it back.
bool AdvanceKeyPressed(const frame_input_t& input, bool showing) {
    const bool showing_input = input.Pressed(win::kVkReturn) || input.Pressed(kVkPadAccept) ||
                               input.Pressed(input.decide_key) || input.Pressed(win::kVkDown) ||
                               input.Pressed(kVkNumpad2) || input.Pressed(input.down_key) ||
                               input.PadPressed(0) || input.PadPressed(3);
    if (showing) return showing_input;
    return showing_input || input.Pressed(win::kVkEscape) || input.Pressed(win::kVkBack) ||
           input.Pressed(input.cancel_key);
}

// Step of the advance input: a click, key or wheel turn advances the page.
void HandleAdvanceInput(scenario_frame_state_t& frame, frame_input_t& input, bool stick_released,
                        bool& busy) {
    const std::int32_t threshold = input.wheel_threshold;
    const bool wheel_free = input.main_window_active && frame.wheel_lock <= 0;
    const bool wheel_advance = wheel_free && frame.wheel_accumulator < -threshold;
    message_window_t& window = message_window(current_message_window());
    const bool showing = window.state == kWindowShowing;
    if (!wheel_advance) {
        const bool advance = stick_released || frame.advance_pending ||
                             (input.MousePressed(0) && input.cursor_inside) ||
                             AdvanceKeyPressed(input, showing);
        if (!advance) {
            // A turn past the threshold the other way advances nothing, but its sum must go back
            // to rest. With a threshold of 100, a leftover sum of 300 would need more than 400 of
            // opposite turning before the next advance counted.
            if (wheel_free && frame.wheel_accumulator > threshold) ResetWheelAccumulator();
            return;
        }
    }
    ParkCursorOffButtons({input.cursor_x, input.cursor_y}, input.cursor_inside);
    frame.advance_pending = false;
    // Without a click wait the input leaves the page alone, but it still ends skip mode and cuts a
    // voice wait short further down.
    if (frame.click_wait) {
        // A page still typing is completed, not ended. Entries still to be drawn get time 0 and so
        // are due at once; negative ones are already drawn and must stay negative, or they would
        // be drawn twice. DrawDueCharacters runs later in the same frame and puts the rest on
        // screen.
        if (showing && !IsTypingQueueDrawn()) {
            // The rest of the page appears at once.
            for (typing_entry_t& entry : typing_queue().entries)
                if (entry.time >= 0) entry.time = 0;
            if (wheel_advance) {
                // One wheel turn does two things: it completes the typing now and, through this
                // flag, ends the page on a later frame, when HandleAdvanceInput finds the queue
                // drawn.
                frame.advance_pending = true;
            } else if (frame.page_auto_wait > 0) {
                // The page's own wait is in seconds and the countdown in milliseconds, so 1.5
                // becomes 1500.
                frame.auto_wait = static_cast<std::uint32_t>(frame.page_auto_wait * 1000.0);
            } else if (settings_values().MsgAutoNoVoiceToSkip != 0 && frame.auto_mode) {
                frame.auto_wait = 0;
            }
            frame.page_auto_wait = 0;
        } else if (showing) {
            EndPage(frame, input);
        } else {
            // The window was hidden during the wait. This input only brings it back; ending the
            // page takes another one.
            ShowMessageWindow();
            SetPageWaitMarkVisible(true);
        }
    }
    // Skip mode outlives an advance only when the setting is on and a choice is open at the same
    // time.
    if (settings_values().MsgSkipLowCancel == 0 || !choice_state().active) frame.skip_mode = false;
    busy = true;
    // The turn is used up here. A sum left below the threshold would count as a new advance on the
    // next frame and end page after page, and WheelAdvanceHeld would go on reporting it.
    ResetWheelAccumulator();
    if (frame.voice_wait_end != 0) {
        frame.voice_wait_end = 0;
        frame.voice_wait_state = -1;
    }
}

// The button bar's key: left or right through the bar's key repeater, else
// a fresh return or escape.
int ButtonBarKey(double dt, const frame_input_t& input) {
    int held = 0;
    if (input.Held(win::kVkLeft) || input.Held(kVkNumpad4)) {
        held = win::kVkLeft;
    } else if (input.Held(win::kVkRight) || input.Held(kVkNumpad6)) {
        held = win::kVkRight;
    }
    // The repeater is also called with 0 when neither direction is held. That is how it learns of
    // a release and treats the next press as a fresh one.
    const int fired =
        button_bar().key_repeat.Update(dt, held, input.repeat_delay, input.repeat_interval);
    if (fired != 0) return fired;
    if (input.Pressed(win::kVkReturn)) return win::kVkReturn;
    if (input.Pressed(win::kVkEscape)) return win::kVkEscape;
    return 0;
}

// Characters of the typing queue whose time has come are drawn, each once.
void DrawDueCharacters(double dt) {
    typing_queue_t& queue = typing_queue();
    // The clock runs on even while the text layer is missing, so characters that came due in the
    // meantime are drawn together once the layer exists.
    queue.clock += dt;
    // Characters are marked drawn only when they can be drawn: until the
    // text layer exists they stay queued.
    if (IsTypingQueueDrawn() || !BeginMessageTextLayer()) return;
    bool all_drawn = true;
    for (typing_entry_t& entry : queue.entries) {
        if (entry.time < 0) continue;
        // A character with time 0.3 waits while the clock is below 0.3 and is drawn on the first
        // frame that reaches it. One such entry is enough to keep the page-wait mark hidden.
        if (entry.time > queue.clock) {
            all_drawn = false;
            continue;
        }
        // A negative time marks the entry as drawn, and the loop passes over it from then on.
        entry.time = -1.0;
        if (entry.draw != nullptr)
            entry.draw(entry.x, entry.y, entry.font, entry.colour, nullptr, entry.text);
        // The entry holds its font until it is drawn; the pointer is cleared next so the reference
        // is not given back twice.
        if (entry.font != nullptr) entry.font->Release();
        entry.font = nullptr;
    }
    EndMessageTextLayer();
    SetPageWaitMarkVisible(all_drawn);
}

// A cancel during a click wait goes to the script's cancel label.
void HandleCancelLabel(scenario_frame_state_t& frame, frame_input_t& input) {
    if (InputBlocked() || !frame.click_wait) return;
    CScriptProcess* process = NewestScriptProcess();
    // Without a cancel label the press is left unused, and HandleIdleCancel can still take it
    // later in the frame.
    if (process == nullptr || process->cancel_label.empty()) return;
    const bool cancel = (input.MousePressed(1) && input.cursor_inside) ||
                        input.Pressed(win::kVkEscape) || input.Pressed(win::kVkBack) ||
                        input.Pressed(win::kVkSpace) || input.Pressed(input.cancel_key) ||
                        input.PadPressed(1) || input.PadPressed(kUnusedPadButton);
    if (!cancel) return;
    process->cancel_flag = 1;
    app::shell_sound().play_system_sound("se002");
    // With the click wait gone, RunWaitsAndScript can reach a script step in this same frame,
    // provided no other wait holds it.
    frame.click_wait = false;
    ResetWheelAccumulator();
    // The press must stop being new here, or the advance and idle cancel steps that follow would
    // act on it too.
    input.Consume();
}

// A cancel while a page shows hides or shows the windows, or leaves skip
// and auto mode.
void HandleIdleCancel(scenario_frame_state_t& frame, const frame_input_t& input, bool busy) {
    if (InputBlocked() || busy || TopLevelMenuOpen()) return;
    const int start = current_message_window();
    const bool backlog_open = GetBacklog().IsBacklogWindowOpen();
    // An ended page has a count of -1 and so has nothing to hide; an open backlog can still be
    // closed.
    if (message_window(start).pending_lines <= 0 && !backlog_open) return;
    const bool cancel = (input.MousePressed(1) && input.cursor_inside) ||
                        input.Pressed(win::kVkSpace) || input.Pressed(win::kVkEscape) ||
                        input.Pressed(input.cancel_key) || input.PadPressed(1);
    if (!cancel) return;
    // In skip or auto mode a cancel only leaves the mode. Closing the backlog or hiding the
    // windows takes a further press.
    if (!frame.skip_mode && !frame.auto_mode) {
        if (backlog_open) {
            CloseBacklogWindow();
            app::shell_sound().play_system_sound("se002");
        } else if (frame.click_wait) {
            // Read once before the loop, so both windows go the same way even though the first
            // pass may change the state.
            const bool was_showing = message_window(start).state == kWindowShowing;
            for (int index = 0; index < 2; ++index) {
                // The shared window index is pointed at each window in turn for the calls below
                // and must be restored afterwards, since the rest of the player works on the
                // window it names.
                current_message_window() = index;
                if (was_showing) {
                    HideMessageWindows(/*immediate=*/false);
                } else {
                    ShowMessageWindow();
                }
            }
            current_message_window() = start;
            SetPageWaitMarkVisible(!was_showing);
            StopVoicesOnSkip();
        }
    } else if (frame.auto_mode) {
        frame.click_wait = frame.saved_click_wait;
        // The flag is set where RunWaitsAndScript turns a click wait into the auto interval. That
        // interval is dropped so the page does not end by itself once auto mode is off; an auto
        // wait from elsewhere keeps counting.
        if (frame.saved_auto_wait) frame.auto_wait = 0;
    }
    frame.skip_mode = false;
    frame.auto_mode = false;
}

// The waits of the page and, when none is left, one step of the script.
void RunWaitsAndScript(scenario_frame_state_t& frame, std::uint32_t dt_ms) {
    // Returning here also freezes the auto wait, because its countdown lies below. A page left
    // under an open menu or backlog keeps the time it had.
    if (frame.script_wait > 0 || link_state().wait_count > 0 || !CMenu::AllIdle() ||
        TopLevelMenuOpen() || GetBacklog().IsBacklogWindowOpen())
        return;
    // In auto mode the countdown stands still while a voice plays, so the interval is counted from
    // the end of the speech.
    if (frame.auto_mode && frame.auto_wait != 0) {
        if (AnyVoicePlaying()) return;
        StopAllVoices();
    }
    if (!frame.skipping) {
        // The comparison must stay strict. A wait of 40 with frames of 16 ms goes to 24, then 8,
        // and ends on the third frame. If an equal frame were subtracted too, the wait would reach
        // 0, which means no wait, and the page clean-up below would be missed.
        if (dt_ms < frame.auto_wait) {
            frame.auto_wait -= dt_ms;
            return;
        }
        if (frame.auto_wait != 0) {
            frame.click_wait = false;
            const int current = current_message_window();
            // Windows are numbered 0 and 1, so `1 - current` names the other one when two are in
            // use.
            message_window(TwoWindowMode() ? 1 - current : current).pending_lines = -1;
            frame.auto_wait = 0;
        }
        if (frame.voice_wait_end != 0) {
            // This wait holds an end time on the elapsed clock, not a remaining time, so no frame
            // time is subtracted; 0 stands for no wait.
            if (elapsed_clock() < frame.voice_wait_end) return;
            frame.voice_wait_end = 0;
            frame.voice_wait_state = 0;
        }
    } else {
        // Skipping drops both waits at once, and the voice wait ends as cut short.
        frame.auto_wait = 0;
        if (frame.voice_wait_end != 0) {
            frame.voice_wait_end = 0;
            frame.voice_wait_state = -1;
        }
    }
    if (frame.click_wait) {
        // Auto mode swaps the click wait for a timed one and leaves the script for a later frame.
        // With an interval of 2000 and frames of 16 ms, 124 frames leave 16, and the 125th ends
        // the page and can run the script.
        if (frame.auto_mode) {
            frame.click_wait = false;
            frame.auto_wait = static_cast<std::uint32_t>(settings_values().MsgAutoInterval);
            frame.saved_auto_wait = true;
            ShowAutoSkipBegin();
            return;
        }
        // Outside auto and skip mode the click wait stays until an input step ends it.
        if (!frame.skipping) return;
        frame.click_wait = false;
        message_window(current_message_window()).pending_lines = -1;
        HideMessageWindows(/*immediate=*/false);
        StopVoicesOnSkip();
        app::SetCursorState(0);
    }
    frame.saved_click_wait = false;
    frame.saved_auto_wait = false;
    SaveNewReadFlags();
    RefreshVariableViewer();
    if (CLuaScript* host = GetScriptHost()) host->RunScript();
}

// The live capture copies the screen into its layer once per period that
// has passed; it ends when its layer is gone.
void RefreshLiveCapture() {
    scene_capture_animation_t& capture = scene_capture_animation();
    // A period of 0 means no capture, and it also keeps the subtraction loop below from running
    // forever.
    if (capture.period <= 0) return;
    CLayer* layer = FindLayer(capture.layer.c_str());
    if (layer == nullptr) {
        capture.period = 0;
        return;
    }
    // A slow frame may span several periods. All of them are taken off but only one copy is made:
    // with a period of 0.25 and a clock of 0.875, the clock falls to 0.125.
    if (capture.clock < capture.period) return;
    while (capture.clock >= capture.period) capture.clock -= capture.period;
    CopyBackBufferToLayer(layer);
}

}  // namespace

std::int32_t frame_input_t::StickThreshold() const {
    // Integer arithmetic: a range of 1000 gives 900, and a range of 1 gives 0, raised to 1. The
    // floor matters because callers test with >=; a threshold of 0 would make a centred stick
    // count as pushed.
    return std::max<std::int32_t>(1, axis_range * 9 / 10);
}

void frame_input_t::Consume() {
    // With the previous state equal to the current one, no key or button is newly pressed any
    // more, while Held still answers as before. The stick, the wheel and direction_fired are not
    // changed.
    previous_keys = keys;
    previous_mouse = mouse;
    previous_pad = pad;
}

frame_input_t CurrentFrameInput() {
    frame_input_t input;
    input.main_window_active = app::main_window_state().active;
    // A dialog of ours holding the activation stops the script until the
    // player comes back to the game window.
    const win::Hwnd active = win::GetActiveWindow();
    // GetActiveWindow knows only windows of the calling thread, so it gives null while another
    // program is in front. The scenario then runs on; only a dialog of this thread stops it.
    input.other_window_active =
        !input.main_window_active && active != nullptr && active != app::main_window();
    const DIApplication* di = DIApplication::Instance();
    // Without an input layer the defaults stand: nothing is held, and a wheel threshold of 0 keeps
    // AdvanceScenarioFrame from summing the wheel.
    if (di == nullptr) return input;
    input.keys = di->keys();
    input.previous_keys = di->previous_keys();
    for (int button = 0; button < 2; ++button) {
        input.mouse[button] = (di->mouse().buttons[button] & kDown) != 0;
        input.previous_mouse[button] = (di->previous_mouse().buttons[button] & kDown) != 0;
    }
    for (int button = 0; button < 8; ++button) {
        input.pad[button] = (di->pad().joy.buttons[button] & kDown) != 0;
        input.previous_pad[button] = (di->previous_pad().joy.buttons[button] & kDown) != 0;
    }
    input.axis_x = di->pad().merged_x;
    input.axis_y = di->pad().merged_y;
    input.axis_range = di->pad_maximum();
    input.wheel_delta = di->mouse().wheel;
    input.mouse_dx = di->mouse().x;
    input.mouse_dy = di->mouse().y;
    input.wheel_threshold = di->wheel_threshold();
    for (int key : {win::kVkLeft, win::kVkUp, win::kVkRight, win::kVkDown, kVkNumpad2, kVkNumpad4,
                    kVkNumpad6, kVkNumpad8})
        input.direction_fired = input.direction_fired || repeat_event(di->key_timers()[key]);
    for (double timer : di->pad_direction_timers())
        input.direction_fired = input.direction_fired || repeat_event(timer);
    input.repeat_delay = di->repeat_delay();
    input.repeat_interval = di->repeat_interval();
    // While the window is inactive the cursor keeps its lowest values and counts as outside, so a
    // mouse click elsewhere advances nothing.
    if (input.main_window_active) {
        win::Point cursor = win::GetCursorPos();
        win::ScreenToClient(di->window(), &cursor);
        const message_geometry_t geometry = CurrentMessageGeometry();
        input.cursor_x = cursor.x;
        input.cursor_y = cursor.y;
        input.cursor_inside = cursor.x >= 0 && cursor.y >= 0 && cursor.x < geometry.width &&
                              cursor.y < geometry.bottom + geometry.top;
        input.cursor_x = cursor.x;
        input.cursor_y = cursor.y;
    }
    // Codes past the key table's range stand for no key.
    auto assigned = [](int action) {
        // A bare cast would wrap a large code onto a real key: 0x10D would become 0x0D, the return
        // key. Held never reports 0 as down.
        const win::Dword key = key_custom_entry(action);
        return static_cast<std::uint8_t>(key < 256 ? key : 0);
    };
    input.down_key = assigned(kKeyActionDown);
    input.decide_key = assigned(kKeyActionDecide);
    input.cancel_key = assigned(kKeyActionCancel);
    return input;
}

// Fires when the timer is at 0 and then loads it again, so a call gives at most one firing and
// time beyond it is dropped. With a delay of 0.5, an interval of 0.25 and frames of 0.25, a held
// key fires on frame 1, is silent on frame 2, and fires on frames 3 and 4.
int KeyRepeat::Update(double dt, int key, double repeat_delay, double repeat_interval) {
    if (key == last_key_) {
        if (timer_ > 0) timer_ = std::max(0.0, timer_ - dt);
        if (timer_ != 0) {
            first_press_ = false;
            return 0;
        }
    } else {
        // A different key, even without a release in between, starts over as a fresh press and
        // fires at once.
        timer_ = 0;
        first_press_ = true;
    }
    if (key == 0) {
        first_press_ = timer_ == 0;
        last_key_ = 0;
        return 0;
    }
    // The first firing loads the delay. The frames spent waiting clear the flag, so the next
    // firing loads the shorter interval.
    timer_ = first_press_ ? repeat_delay : repeat_interval;
    first_press_ = timer_ == 0;
    last_key_ = static_cast<std::uint16_t>(key);
    return key;
}

void AdvanceScenarioFrame(double dt, frame_input_t input) {
    scenario_frame_state_t& frame = scenario_frame_state();
    // From here on `busy` means this frame's input is already used up; a running input hold sets
    // it from the start.
    bool busy = frame.input_hold > 0;
    if (busy) frame.input_hold -= dt;
    if (frame.wheel_lock > 0) frame.wheel_lock -= dt;
    // A menu over the scenario takes the wheel: nothing turned under it is
    // kept for the scenario.
    if (settings_values().WheelEnable != 0 && input.wheel_threshold > 0) {
        if (InputBlocked() || busy || TopLevelMenuOpen()) {
            ResetWheelAccumulator();
        } else {
            frame.wheel_accumulator += input.wheel_delta;
        }
    }
    AdvanceSceneEffects(dt);
    // The wait counters take whole milliseconds, so a frame under 1 ms is raised to 1 or the waits
    // would never shrink at very high frame rates: 0.0004 s gives 1, and 0.0167 s gives 16.
    const std::uint32_t dt_ms =
        dt <= 0 ? 0u : std::max<std::uint32_t>(1, static_cast<std::uint32_t>(dt * 1000.0));

    // Input, typing, waits and the script all stand still while a dialog is active; the sound
    // channels and layers after this block carry on.
    if (!input.other_window_active) {
        if (app::main_window_state().diagnostic_mode)
            OpenVariableViewerOnAccessWord(app::main_window_state().typed, app::main_window());
        if (page_wait_sprite() == nullptr && (page_wait_flags() & 1) == 0) {
            if (message_window(current_message_window()).mark.y == 0) EnsureMessageFrame();
            CreatePageWaitSprite();
        }
        AdvanceSceneUnderScenario(dt);
        UpdateTouchAreas(dt, input);
        UpdateLinkPadKeys(dt, input);
        // Pad button 3 also counts as an advance in AdvanceKeyPressed, so the frame is marked busy
        // to keep the same press from turning the page.
        if (!busy && !TopLevelMenuOpen() && input.PadPressed(3)) {
            UpdateSkipMode();
            busy = true;
        }
        const bool skipping = IsSkipRequested(CurrentSkipInputs());
        // The input that starts or ends skipping must not advance the page as well.
        if (skipping != frame.skipping) busy = true;
        frame.skipping = skipping;
        float& fade = message_fade_timer();
        if (!frame.skipping) {
            fade = std::max(0.0f, fade - static_cast<float>(dt));
        } else {
            fade = 0;
            if (frame.auto_mode) {
                frame.auto_mode = false;
                busy = true;
            }
        }
        if (frame.input_lock && !AnyInputActive(input)) frame.input_lock = false;
        // Input that opened or closed a cover must not act on the scenario.
        if (frame.input_lock) busy = true;
        const ScreenPoint cursor{input.cursor_x, input.cursor_y};
        UpdateButtonBarVisibility(cursor, dt);
        if (!frame.input_lock) {
            HandleBacklogInput(cursor, dt, busy, input);
            ButtonBarInput(busy, input.cursor_inside, cursor, ButtonBarKey(dt, input), input);
        }
        HandleCancelLabel(frame, input);

        // The latch turns a held stick into a single advance, and `stick_released` is true on the
        // push itself. With a threshold of 900, values of 950 over three frames give true only on
        // the first; the stick must drop below 900 to arm again. A push made while input is
        // blocked is used up too.
        const bool stick_down = input.axis_y >= input.StickThreshold();
        bool stick_released = false;
        if (!stick_down) {
            frame.stick_latch = true;
        } else if (frame.stick_latch) {
            stick_released = true;
            frame.stick_latch = false;
        }
        if (!InputBlocked() && !busy && !TopLevelMenuOpen() && !GetBacklog().IsBacklogWindowOpen())
            HandleAdvanceInput(frame, input, stick_released, busy);
        DrawDueCharacters(dt);
        HandleIdleCancel(frame, input, busy);

        frame.script_wait = frame.skipping ? 0.0 : std::max(0.0, frame.script_wait - dt);
        frame.total_ms += dt_ms;
        if (_GetSystemFlag(kDisableInputFlag) || _GetSystemFlag(kDisableSkipFlag))
            frame.skip_mode = false;
        RunWaitsAndScript(frame, dt_ms);
    }

    UpdateBackVoiceChannels(dt);
    AdvanceLayers(dt);
    AdvanceCurtain(dt);
    D3D_SetRenderTarget(nullptr);
    // The calm test sees the layers as this frame leaves them.
    UpdateSnapshotState();
    // Read after the script step, because a step may have put another process on top.
    const CProcess* top = ProcessList().empty() ? nullptr : ProcessList().back();
    if (top != nullptr && !IsScenarioProcess(top)) {
        // The Camp process gets the partial reset, which leaves the layers and touch records in
        // place underneath it.
        ResetPresentation(/*full=*/!IsProcessNamed(top, "Camp"));
        frame.input_lock = true;
    }
    // Restarting waits until the end of the frame because it pops the processes and clears the
    // state that the steps above still work on through `frame`.
    if (frame.restart_requested) RestartScenario();
    RunRequestedLoad();
}

void AdvanceScenarioFrame(double dt) {
    AdvanceScenarioFrame(dt, CurrentFrameInput());
}

void DrawScenarioFrame() {
    D3D_SetRenderTarget(nullptr);
    DrawScenarioScene(1.0f);
    // Copied after the scene and before the windows, so the captured layer holds no message text
    // or buttons from this frame.
    RefreshLiveCapture();
    DrawBacklogWindow();
    RefreshFrameButtons();
    UpdateModeIndicator();
    DrawMessageWindows();
    DrawPageWaitMark();
}

void ResetPresentation(bool full) {
    scenario_frame_state_t& frame = scenario_frame_state();
    // The flag works once: any reset uses it up, full or not, and the next full reset removes the
    // layers again.
    if (frame.keep_layers) {
        frame.keep_layers = false;
    } else if (full) {
        RemoveLayers(nullptr);
    }
    _clearlink();
    if (full) touch_records().clear();
    ReleaseMessageTextLayers();
    ReleaseMessageFonts();
    ReleaseMessageFaces();
    ResetMessageWindows();
    ClearBacklogFonts();
    DestroyPageWaitSprite();
    // With the sprite gone and bit 0 clear, AdvanceScenarioFrame makes a new page-wait sprite on
    // its next pass.
    page_wait_flags() = 0;
    ClearTypingQueue();
}
