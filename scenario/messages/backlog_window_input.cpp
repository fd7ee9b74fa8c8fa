// The backlog window's input: the thumb drag, pointer targets, wheel, keys
// and pad turned into moves through one key repeater, hover and decide.
#include <algorithm>
#include <limits>

#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "audio_input/scenario_voices.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/win/window_keys.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/speaker_voices.h"
#include "scenario/player/player_gates.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_replay.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"

namespace {

// HeldKey tests this flag last, so while it is set no key, pad button, wheel step or pointer
// target reaches the repeater.
constexpr int kDisableInputFlag = 8;
constexpr std::int32_t kWindowShowing = 2;
constexpr int kVkNumpad2 = 0x62;
constexpr int kVkNumpad8 = 0x68;
constexpr int kVkPadAccept = 0xC3;
// Stands for Escape, Backspace, the cancel key and pad button 1 alike, so the repeater and Act see
// one close key.
constexpr int kKeyClose = 27;
// The pointer may stray this far beside the thumb while dragging it.
constexpr std::int32_t kDragReach = 426;
// The right edge of the page where the scroll bar lies is not a slot.
constexpr std::int32_t kScrollBarReach = 166;
// Stored in the frame state when a move or key closes the window, not when it opens.
constexpr double kWheelLockSeconds = 0.5;

// Carried from one frame to the next, and cleared by ResetKeys on frames where the backlog does
// not listen.
struct backlog_input_t {
    KeyRepeat repeat;
    int mouse_key = 0;  // the pointer target held since the previous frame
};
backlog_input_t g_input;

// Left and top belong to the rectangle, right and bottom do not, so two rectangles that share an
// edge cannot both claim a point.
bool Inside(const ScreenRect& rect, ScreenPoint point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// Forgets both the repeat timing and the held pointer target, so a key still down when listening
// resumes is treated as new and a held mouse button needs a fresh press on its target.
void ResetKeys() {
    g_input.repeat = KeyRepeat{};
    g_input.mouse_key = 0;
}

void PointAtCursor() {
    app::SetCursorState(2);
}

// Leaves a cursor in state 0 alone, so that merely resting over a target does not bring it into
// use.
void PointIfInUse() {
    if (app::RequestedCursorState() != 0) app::SetCursorState(2);
}

// The thumb follows a drag; true when the drag took this frame's input.
bool DragThumb(CBacklogWindow& window, ScreenPoint cursor, const frame_input_t& input) {
    BacklogScrollThumb& thumb = window.thumb;
    if (!thumb.visible) return false;
    // No drag is running yet: one starts only when the button is down over the thumb itself.
    // Hovering changes the cursor but leaves the frame's input to the other handlers.
    if (thumb.drag_start == BacklogScrollThumb::kNotDragging) {
        if (!Inside(thumb.rect, cursor)) return false;
        if (!input.mouse[0]) {
            PointIfInUse();
            return false;
        }
        // Turns the scroll position into a pixel on the track. With a track 300 long starting at
        // 100, a range of 60 and position 20, this gives 300 * 20 / 60 + 100 = 200. The range
        // divides here, so it must not be zero while the thumb is visible.
        thumb.drag_start = thumb.track_length * thumb.position / thumb.range + thumb.track_top;
        thumb.drag_anchor = cursor.y;
        thumb.drag_delta = 0;
        PlaceBacklogThumb(window);
        PointAtCursor();
        return true;
    }
    // Letting go ends the drag and returns false, so keys, wheel and targets are heard again in
    // this same frame.
    if (!input.mouse[0]) {
        thumb.drag_start = BacklogScrollThumb::kNotDragging;
        PlaceBacklogThumb(window);
        return false;
    }
    // Pulled far beside the bar, the thumb goes back to where the drag began.
    const bool near =
        cursor.x > thumb.rect.left - kDragReach && cursor.x < thumb.rect.right + kDragReach;
    // The drag itself goes on while the pointer is too far away: the delta is worked out from the
    // fixed anchor, so coming back within reach picks the movement up again.
    thumb.drag_delta = near ? cursor.y - thumb.drag_anchor : 0;
    PlaceBacklogThumb(window);
    PointAtCursor();
    const float offset = static_cast<float>(thumb.drag_delta + thumb.drag_start - thumb.track_top);
    // The reverse of the sum that set drag_start, rounded to the nearest position by the added
    // half. On a track of 300 with range 60, an offset of 103 pixels gives 20.6 + 0.5, cut to 21.
    const auto target = static_cast<std::int32_t>(
        offset * static_cast<float>(thumb.range) / static_cast<float>(thumb.track_length) + 0.5f);
    // A drag of a few pixels often stays within one position, and then no scroll is asked for.
    if (target != thumb.position) BacklogScrollTo(target);
    return true;
}

// The scroll bar's key under the pointer, or 0.
int PointerTarget(const CBacklogWindow& window, ScreenPoint cursor) {
    int target = 0;
    // The buttons are tested before the track, so they win where the rectangles overlap.
    if (window.down_button.enabled && Inside(window.down_button.rect, cursor)) {
        target = win::kVkDown;
    } else if (window.up_button.enabled && Inside(window.up_button.rect, cursor)) {
        target = win::kVkUp;
    } else if (window.thumb.visible && Inside(window.thumb.track, cursor)) {
        // The track above the thumb pages up and the track below it pages down. A point level with
        // the thumb gives no key, since that area belongs to DragThumb.
        if (cursor.y < window.thumb.rect.top) target = win::kVkPrior;
        if (cursor.y >= window.thumb.rect.bottom) target = win::kVkNext;
    }
    if (target != 0) PointIfInUse();
    return target;
}

// The keyboard and pad's key, overriding `key` where one is held.
int HeldKey(const frame_input_t& input, bool open, int key) {
    // Later tests overwrite earlier ones, so the order here is the priority. Up and Down held
    // together give Down, and End, Home and the page keys beat both. The pad tests further down
    // can replace even a close from the keyboard.
    if (input.Held(win::kVkUp) || input.Held(kVkNumpad8)) key = win::kVkUp;
    if (input.Held(win::kVkDown) || input.Held(kVkNumpad2)) key = win::kVkDown;
    if (input.Held(win::kVkEnd)) {
        key = win::kVkEnd;
    } else if (input.Held(win::kVkHome)) {
        key = win::kVkHome;
    } else if (input.Held(win::kVkNext)) {
        key = win::kVkNext;
    } else if (input.Held(win::kVkPrior)) {
        key = win::kVkPrior;
    }
    // Closing asks for a fresh press, not a held key, and only while the window is open, so these
    // keys keep their other uses when it is closed.
    if (open && (input.Pressed(win::kVkEscape) || input.Pressed(win::kVkBack) ||
                 input.Pressed(input.cancel_key)))
        key = kKeyClose;
    const std::int32_t threshold = input.StickThreshold();
    // Pad buttons 4 and 6 page up and shut out the stick; buttons 5 and 7, tested afterwards, win
    // over both.
    if (!input.pad[4] && !input.pad[6]) {
        if (input.axis_y >= threshold) key = win::kVkDown;
        if (input.axis_y <= -threshold) key = win::kVkUp;
    } else {
        key = win::kVkPrior;
    }
    if (input.pad[5] || input.pad[7]) key = win::kVkNext;
    if (open && input.PadPressed(1)) key = kKeyClose;
    return _GetSystemFlag(kDisableInputFlag) ? 0 : key;
}

// The key's move; the result of the move (false for a close).
bool Act(int key, bool pointer) {
    // Single steps pass 1 for the pointer or wheel and 0 for keys and pad. Paging passes 2 and
    // Home or End passes 3 whatever the source.
    const int kind = pointer ? 1 : 0;
    switch (key) {
        case kKeyClose:
            CloseBacklogWindow();
            return false;
        case win::kVkPrior:
            return BacklogMoveUp(2);
        case win::kVkNext:
            return BacklogMoveDown(2);
        case win::kVkEnd:
            return BacklogMoveDown(3);
        case win::kVkHome:
            return BacklogMoveUp(3);
        // This also runs with the window closed, and the move may open it; HandleBacklogInput
        // finds that out by comparing the state before and after.
        case win::kVkUp:
            return BacklogMoveUp(kind);
        case win::kVkDown:
            return BacklogMoveDown(kind);
        default:
            return false;
    }
}

// The slot under the pointer, or -1.
int SlotAt(const CBacklogWindow& window, ScreenPoint cursor) {
    const ScreenRect content = CurrentBacklogGeometry().content;
    if (cursor.x < content.left || cursor.x >= content.right - kScrollBarReach ||
        cursor.y < content.top || cursor.y >= content.bottom)
        return -1;
    // Four equal rows. A content height of 402 gives rows of 100, so the last two pixels work out
    // as slot 4 and are rejected below. A height under 4 gives row 0, which must not be divided
    // by.
    const std::int32_t row = (content.bottom - content.top) / 4;
    const int slot = row > 0 ? (cursor.y - content.top) / row : -1;
    return slot >= 0 && slot < 4 && window.slots[static_cast<std::size_t>(slot)] != nullptr ? slot
                                                                                            : -1;
}

void HoverAndDecide(CBacklogWindow& window, ScreenPoint cursor, const frame_input_t& input,
                    bool& consumed) {
    const int slot = SlotAt(window, cursor);
    // Only a pointer that moved or clicked may select, so a resting mouse does not undo a
    // selection made by other means.
    const bool moved = cursor.x != window.last_mouse_x || cursor.y != window.last_mouse_y;
    const bool clicked = input.MousePressed(0) && slot >= 0;
    if (moved || clicked) {
        // The pointer where it rested when the window opened selects nothing.
        const bool first = window.last_mouse_x == std::numeric_limits<std::int32_t>::max();
        // Nothing happens while the pointer stays within the selected slot, so the sound plays
        // once per change. Storing the position below ends the first-time case even when nothing
        // was selected.
        if (!first && slot >= 0 && slot != window.selection) {
            window.selection = slot;
            window.highlight_dirty = true;
            UpdateBacklogScrollBar();
            app::shell_sound().play_system_sound("se004");
        }
        window.last_mouse_x = cursor.x;
        window.last_mouse_y = cursor.y;
    }
    // A click decides only over a filled slot, while the keys and pad buttons act on the current
    // selection wherever the pointer is.
    const bool decide = clicked || input.Pressed(win::kVkReturn) || input.Pressed(kVkPadAccept) ||
                        input.Pressed(input.decide_key) || input.PadPressed(0) ||
                        input.PadPressed(3);
    if (!decide) {
        if (slot >= 0 && SlotHasPlayableVoice(slot)) PointIfInUse();
        return;
    }
    // With the voice volume at zero or no filled slot selected nothing is played, but the decision
    // still consumes the input below.
    if (VoiceVolumeWithPercent(100) > 0 && window.selection >= 0 &&
        window.slots[static_cast<std::size_t>(window.selection)] != nullptr) {
        // Copied: a voice that starts may not touch the history, but the
        // record is read after calls that run the voice player.
        const std::vector<std::string> voices =
            window.slots[static_cast<std::size_t>(window.selection)]->voices;
        for (const std::string& voice : voices) {
            if (voice.empty()) continue;
            // Replayed voices carry the tag so that they are told apart
            // from the page's own.
            scenario_voices().tag_names = true;
            const int played = _playvoice(voice.c_str());
            scenario_voices().tag_names = false;
            // One voice that started is enough to set the mark; later failures do not clear it.
            if (played != 0) backlog_voice_replayed() = 1;
        }
    }
    consumed = true;
}

}  // namespace

// Runs once per frame in a fixed order: time for the window's own effects, then thumb drag, then
// one key through the repeater into Act, then hover and decide. The shortened dt is written last,
// because the fade, the marks and the repeater need the real time.
void HandleBacklogInput(ScreenPoint cursor, double& dt, bool& consumed, frame_input_t& input) {
    CBacklogWindow* window = BacklogWindow();
    if (window != nullptr && window->fade != 0) window->fade = std::max(0.0, window->fade - dt);
    // The voice marks are the window's own sprites: they run with its time.
    if (window != nullptr)
        for (const std::unique_ptr<ISprite>& mark : window->voice_marks)
            if (mark) mark->Advance(dt);
    const bool menu = TopLevelMenuOpen();
    bool open = window != nullptr && window->open;
    scenario_frame_state_t& frame = scenario_frame_state();
    bool listen = !consumed && !menu;
    // A closed window listens only while the page waits for a click, the message window is
    // showing, the history has entries and no links are active.
    if (listen && !open)
        listen = frame.click_wait &&
                 message_window(current_message_window()).state == kWindowShowing &&
                 !GetBacklog().history().empty() && !scenario_replay().links_active();
    // A drag resets the keys through the branch below but does not set `consumed`, so hover and
    // decide still run.
    if (listen && open && DragThumb(*window, cursor, input)) listen = false;
    if (!listen) {
        ResetKeys();
    } else {
        int key = 0;
        bool pointer = false;
        bool click = false;
        if (open) {
            const int target = PointerTarget(*window, cursor);
            // A held button repeats only on the target it was on in the previous frame. Sliding
            // from the up button onto the track does nothing until a new press.
            if (target != 0 && input.mouse[0] &&
                (input.MousePressed(0) || g_input.mouse_key == target)) {
                key = target;
                pointer = true;
                click = input.MousePressed(0);
            }
            g_input.mouse_key = key;
        }
        bool wheel = false;
        const std::int32_t threshold = input.wheel_threshold;
        if (threshold > 0) {
            // Wheel down needs an open window, while wheel up also works on a closed one. The
            // accumulator is overwritten, not reduced: with a threshold of 100, a value of -250
            // still gives a single step.
            if (open && frame.wheel_accumulator < -threshold) {
                key = win::kVkDown;
                frame.wheel_accumulator = frame.wheel_rest;
                wheel = true;
            } else if (frame.wheel_accumulator > threshold) {
                key = win::kVkUp;
                frame.wheel_accumulator = -frame.wheel_rest;
                wheel = true;
            }
            pointer = pointer || wheel;
        }
        const int held = HeldKey(input, open, key);
        // A different key from the keyboard or pad replaces the pointer's, so the move must count
        // as a key move in Act.
        if (held != key) pointer = false;
        key = held;
        // Called with key 0 as well, so that the repeater sees the release.
        const int fired = g_input.repeat.Update(dt, key, input.repeat_delay, input.repeat_interval);
        // A wheel step has no held phase. Clearing after Update keeps this step but stops it from
        // carrying over as a held key.
        if (wheel) g_input.repeat = KeyRepeat{};
        if (fired != 0) {
            // Read before Act, because the move can open or close the window and the choice of
            // sound depends on both states.
            const bool was_active = IsBacklogWindowActive();
            // The click mark stays only when the move did not take the input.
            const bool used = Act(fired, pointer);
            click = click && !used;
            const bool now_open = GetBacklog().IsBacklogWindowOpen();
            // Consuming the input here also keeps hover and decide from running in the frame that
            // closed the window.
            if (was_active && !now_open) {
                app::shell_sound().play_system_sound("se002");
                frame.wheel_lock = kWheelLockSeconds;
                consumed = true;
            } else if ((was_active && click) || (!was_active && (now_open || click))) {
                app::shell_sound().play_system_sound("se001");
            }
        }
    }
    // Act may have opened or closed the window, so the earlier pointer and flag are no longer
    // valid.
    window = BacklogWindow();
    open = window != nullptr && window->open;
    if (open && !menu && !consumed) HoverAndDecide(*window, cursor, input, consumed);
    // The scenario's timers see time pass but stand still.
    if (dt > 0 && open && !menu) dt = std::numeric_limits<double>::min();
}

void reset_backlog_window_input_for_testing() {
    g_input = {};
}
