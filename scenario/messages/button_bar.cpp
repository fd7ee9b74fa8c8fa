// The button bar of the lower message window.
#include "scenario/messages/button_bar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/game_services.h"
#include "app/mouse_cursor.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "graphics/sprites/sprite_draw.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/win/window_keys.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/player_gates.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_neighbours.h"
#include "scenario/player/scenario_replay.h"
#include "scenario/player/scenario_services.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"
#include "ui/frame_menu.h"

namespace {

// The index is the button number used throughout, and the text is the first half of the sprite's
// animation name.
constexpr const char* kNames[kButtonCount] = {"SKIP", "AUTO",  "LOG",  "MENU",
                                              "SAVE", "QSAVE", "LOAD", "QLOAD"};
// Indexed by button state 0 to 3. Pressed and latched share one picture but stay separate states,
// because hover updates leave only a pressed button alone.
constexpr const char* kSuffixes[4] = {"ENABLE", "OVER", "DOWN", "DOWN"};
// Placed in a rectangle's `left` to mean "not measured yet", as 0 is a valid coordinate.
constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::max();
constexpr ScreenRect kUnsetRect{kUnset, 0, 0, 0};
constexpr std::int32_t kHover = 1;
constexpr std::int32_t kPressed = 2;
// The state shown by the skip and auto buttons while their mode runs.
constexpr std::int32_t kLatched = 3;
constexpr int kSkipButton = 0;
constexpr int kAutoButton = 1;
constexpr int kSaveAllowedFlag = 1;
constexpr int kLoadAllowedFlag = 0;
constexpr int kDisableSkipFlag = 4;
constexpr int kDisableLogFlag = 5;
constexpr int kDisableInputFlag = 8;
constexpr int kBlockAdvanceFlag = 12;
constexpr std::int32_t kWindowShowing = 2;
// Time for the whole way between hidden and shown; a slide that starts halfway takes half as long.
constexpr double kSlideSeconds = 0.2;
// Below this share the bar counts as too far hidden: UpdateButtonHover finds no button, and Return
// and Escape are left to others.
constexpr double kHoverVisibility = 0.9;
constexpr int kLoadCommand = 40200;
constexpr int kSaveCommand = 40400;
constexpr std::int32_t kPointFilter = 1;
constexpr std::int32_t kLinearFilter = 2;

// The one bar, shared by building, input and drawing. Rectangles, bounds, side and hot zone are
// caches derived from the sprites; states, enabled marks and visibility outlive a release of the
// sprites.
button_bar_t g_bar;

bool Empty(const ScreenRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Half open like the backlog's test: right and bottom are outside, so touching buttons do not both
// match.
bool Contains(const ScreenRect& rect, ScreenPoint point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

ScreenPoint Centre(const ScreenRect& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

void Play(const char* name) {
    app::shell_sound().play_system_sound(name);
}

bool CursorInUse() {
    return app::RequestedCursorState() != 0;
}

app::screen_size_t Screen() {
    return app::base_screen_size();
}

// Enabled for the player's own actions: a script on top, no menu over it,
// input not blocked.
bool BaseEnabled() {
    // kDisableInputFlag is tested separately by the callers that need it, which is why the menu,
    // save and load buttons can stay enabled while that flag is set.
    return ScriptProcessOnTop() && !TopLevelMenuOpen() && !SaveLoadMenuOpen();
}

bool CanOpenSystemMenu() {
    return app::title_menus().menu_stack().can_open_system_menu;
}

// Uses the in-place rectangles and ignores whether the button is enabled, so the cursor can be
// parked off a disabled button too.
ScreenRect ParkRectFor(ScreenPoint point) {
    for (int i = 0; i < kButtonCount; ++i) {
        ScreenRect rect;
        if (GetButtonRect(rect, i, false) && Contains(rect, point)) return rect;
    }
    return kUnsetRect;
}

// Moves the cursor to `target` at once, or lets it glide there.
void MoveCursorTo(ScreenPoint target, bool jump, bool& in_client) {
    // A jump also drops any glide still under way, so that the cursor is not pulled on afterwards.
    // Only the jump knows the new position at once, so only it updates `in_client`; a glide leaves
    // the caller's value.
    if (jump || settings_values().CursorAutoMove == 0) {
        app::WarpCursorToClient(target.x, target.y);
        app::SetCursorTarget(-1, -1);
        app::ResetCursorMotion();
        const app::screen_size_t screen = Screen();
        in_client =
            target.x >= 0 && target.y >= 0 && target.x < screen.width && target.y < screen.height;
        app::SetCursorState(1);
    } else {
        app::SetCursorTarget(target.x, target.y);
        app::ResetCursorMotion();
        app::SetCursorState(2);
    }
}

// Where the key part moves the cursor: the park point over a button, else
// just above the content's bottom.
ScreenPoint ParkTarget(ScreenPoint cursor) {
    ScreenPoint target = cursor;
    if (!ButtonCursorParkPoint(target, cursor)) {
        const message_geometry_t geometry = CurrentMessageGeometry();
        // Only y changes. With the content's bottom at 600 and scale 1.5 the target is 600 - 36 =
        // 564.
        target.y = geometry.bottom - static_cast<std::int32_t>(24 * geometry.scale);
    }
    return target;
}

// The nearest button centre on one side of `from` (on y for a vertical
// bar), or -1.
int NearestOnSide(ScreenPoint from, bool forward, bool vertical) {
    int best = -1;
    std::int32_t best_distance = 0;
    for (int i = 0; i < kButtonCount; ++i) {
        ScreenRect rect;
        if (!GetButtonRect(rect, i, false)) continue;
        const ScreenPoint c = Centre(rect);
        const std::int32_t d = vertical ? c.y - from.y : c.x - from.x;
        const std::int32_t distance = forward ? d : -d;
        // Drops the button at `from` itself as well as those behind it, so -1 means the end of the
        // bar was reached and KeyPart may wrap. With centres at 100, 200 and 300, going forward
        // from 200 leaves only 300.
        if (distance <= 0) continue;
        if (best < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

void KeyPart(bool& consumed, bool& in_client, ScreenPoint cursor, int key) {
    const scenario_frame_state_t& frame = scenario_frame_state();
    // Keys work the bar only while the page waits for a click with no menu, links, auto mode or
    // skipping in the way. Otherwise the key stays unconsumed.
    if (consumed || TopLevelMenuOpen() || !frame.click_wait || frame.auto_mode || frame.skipping ||
        !IsButtonBarActive() || scenario_replay().links_active() || key == 0)
        return;
    // Left and right are let through on purpose: they move the cursor to a button even when the
    // bar is slid out of sight.
    if ((key == win::kVkReturn || key == win::kVkEscape) && g_bar.visibility < kHoverVisibility)
        return;
    // Forced and ignoring the enabled marks, so the keys work with an unused cursor and can stand
    // on a disabled button.
    const int hovered = UpdateButtonHover(cursor, true, true);
    ScreenPoint target = cursor;
    bool wrapped = false;
    const bool sideways = key == win::kVkLeft || key == win::kVkRight;
    // From outside the bar, left or right goes to the button whose centre is nearest in a straight
    // line; 30 across and 40 down counts as 50. Other keys are not for the bar then.
    if (hovered == kNoButton) {
        if (!sideways) return;
        double best = -1;
        for (int i = 0; i < kButtonCount; ++i) {
            ScreenRect rect;
            if (!GetButtonRect(rect, i, false)) continue;
            const ScreenPoint c = Centre(rect);
            const double distance = std::hypot(c.x - cursor.x, c.y - cursor.y);
            if (best < 0 || distance < best) {
                best = distance;
                target = c;
            }
        }
    } else if (key == win::kVkReturn) {
        // The cursor is parked off the button even if the press was refused. On a disabled button
        // it stays where it is, and the key is still consumed so that it does not reach the page.
        if (IsButtonEnabled(hovered)) {
            if (PressButton(hovered, true)) consumed = true;
            target = ParkTarget(cursor);
        } else {
            Play("se003");
            consumed = true;
        }
    } else if (key == win::kVkEscape) {
        target = ParkTarget(cursor);
        Play("se002");
    } else if (sideways) {
        ScreenRect rect;
        GetButtonRect(rect, hovered, false);
        const ScreenPoint from = Centre(rect);
        // A negative side means a vertical bar. Right then goes to the next larger y and left to
        // the next smaller one.
        const bool vertical = ButtonBarSide() < 0;
        const bool forward = key == win::kVkRight;
        int next = NearestOnSide(from, forward, vertical);
        // Halving the limits keeps the subtraction in NearestOnSide within 32 bits: a centre at
        // 500 minus the far end gives 1073742324, while the full minimum would overflow.
        if (next < 0) {
            // From the far end of the bar: wrap around.
            const ScreenPoint far_end =
                forward ? ScreenPoint{std::numeric_limits<std::int32_t>::min() / 2,
                                      std::numeric_limits<std::int32_t>::min() / 2}
                        : ScreenPoint{std::numeric_limits<std::int32_t>::max() / 2,
                                      std::numeric_limits<std::int32_t>::max() / 2};
            // Measured from beyond the bar, the nearest button is the one at the opposite end. The
            // wrapped mark makes the cursor jump there instead of gliding back across the bar.
            next = NearestOnSide(far_end, forward, vertical);
            wrapped = true;
        }
        if (next >= 0) {
            GetButtonRect(rect, next, false);
            target = Centre(rect);
        }
    }
    // No new place for the cursor, so `consumed` keeps whatever the branches above decided.
    if (target == cursor) return;
    MoveCursorTo(target, wrapped, in_client);
    consumed = true;
}

void MousePart(bool& consumed, bool& in_client, ScreenPoint cursor, const frame_input_t& input) {
    // Not forced, so an unused cursor hovers nothing, and disabled buttons do not count. This runs
    // even for consumed input, so the button states stay current.
    const int hovered = UpdateButtonHover(cursor, false, false);
    const bool held = input.mouse[0];
    const bool pressed_now = input.MousePressed(0);
    // A reference, so the assignments below change the shared record that the next frame reads.
    int& pressed = g_bar.pressed;
    // Another handler took the input, so the press is dropped without acting.
    if (consumed) {
        if (pressed != kNoButton && g_bar.states[static_cast<std::size_t>(pressed)] == kPressed)
            SetButtonState(pressed, 0);
        pressed = kNoButton;
        return;
    }
    if (hovered == kNoButton) {
        if (pressed == kNoButton) {
            // Asks again with disabled buttons included. A click on one gets the refusal sound and
            // is consumed, so it does not turn the page.
            if (pressed_now && UpdateButtonHover(cursor, false, true) != kNoButton) {
                Play("se003");
                consumed = true;
            }
            return;
        }
        SetButtonState(pressed, 0);
        if (CursorInUse()) app::SetCursorState(1);
        // Off the button but still holding: the button springs up, yet the press is remembered, so
        // sliding back shows it down again. Letting go outside forgets it without acting.
        if (held) {
            consumed = true;
        } else {
            pressed = kNoButton;
        }
        return;
    }
    // A press only marks the button; the command waits for the release.
    if (pressed_now) {
        if (pressed != kNoButton) SetButtonState(pressed, 0);
        SetButtonState(hovered, kPressed);
        if (CursorInUse()) app::SetCursorState(2);
        pressed = hovered;
        // The press is the bar's, not a click on the page.
        in_client = false;
        return;
    }
    if (pressed != kNoButton) {
        // The button pressed first stays down even while the pointer is over another one.
        if (held) {
            SetButtonState(pressed, kPressed);
            if (CursorInUse()) app::SetCursorState(2);
            return;
        }
        // Copied because `pressed` is a reference that is cleared before the command runs. The
        // state must be cleared first too, as the hover refresh inside PressButton skips a button
        // that is still pressed.
        const int released = pressed;
        SetButtonState(released, 0);
        if (CursorInUse()) app::SetCursorState(1);
        pressed = kNoButton;
        // Releasing over a different button does nothing, but the release is consumed either way.
        if (hovered == released) PressButton(released, true);
        consumed = true;
        return;
    }
    if (CursorInUse()) app::SetCursorState(2);
}

}  // namespace

button_bar_t& button_bar() {
    return g_bar;
}

// These values derive from one another, rectangles to bounds to side to hot zone, so they are
// dropped together. A side of 0 means it is worked out anew.
void ResetButtonBarCache() {
    g_bar.rects.fill(kUnsetRect);
    g_bar.bounds = kUnsetRect;
    g_bar.hot_zone = kUnsetRect;
    g_bar.side = 0;
}

// Makes one sprite per button from the same sprite name, measures them in place and only then
// slides them. Cached rectangles that are still valid are not measured again, so ReleaseButtonBar
// or ResetButtonBarCache must come first when the place or scale changed.
void BuildButtonBar(const std::string& sprite_name, double scale) {
    const scenario_frame_state_t& frame = scenario_frame_state();
    const message_geometry_t content = CurrentMessageGeometry();
    for (int i = 0; i < kButtonCount; ++i) {
        std::unique_ptr<ISprite>& sprite = g_bar.sprites[static_cast<std::size_t>(i)];
        // The data is shared with the frame sprite through the sprite registry.
        sprite = CreateSprite(sprite_name, 1);
        // A sprite that could not be made leaves its button without a rectangle, and so out of
        // reach of pointer and keys.
        if (!sprite) continue;
        ApplyButtonAnimation(i);
        // States survive a rebuild, so a button may start out hovered. SetButtonState would see no
        // change and stay silent, so the sound is played here under the same conditions.
        if (g_bar.states[static_cast<std::size_t>(i)] == kHover &&
            g_bar.enabled[static_cast<std::size_t>(i)] && !frame.skipping &&
            !(i == kAutoButton && frame.auto_mode))
            Play("se004");
        sprite->scale_x = sprite->scale_y = sprite->depth_scale = static_cast<float>(scale);
        // Unscaled pictures keep their exact pixels; scaled ones are smoothed.
        sprite->texture_filter = scale == 1.0 ? kPointFilter : kLinearFilter;
        // The frame draws the bar itself.
        sprite->owner_managed = 1;
        sprite->play_flags |= ISprite::kVisible;
        // Measured where the bar stands in place: the cached rectangles are
        // where the pointer finds the buttons.
        sprite->position[0] = static_cast<float>(content.left);
        sprite->position[1] = static_cast<float>(content.bottom);
    }
    // Must come before PlaceButtonBar, which moves the sprites when the bar is partly hidden;
    // measuring afterwards would cache the shifted places.
    ButtonBarBounds(false);
    PlaceButtonBar();
}

// States, enabled marks and visibility are kept for the next build, but a press in progress is
// forgotten.
void ReleaseButtonBar() {
    for (std::unique_ptr<ISprite>& sprite : g_bar.sprites) sprite.reset();
    ResetButtonBarCache();
    g_bar.pressed = kNoButton;
}

void ApplyButtonAnimation(int i) {
    ISprite* sprite = g_bar.sprites[static_cast<std::size_t>(i)].get();
    if (sprite == nullptr) return;
    const std::size_t at = static_cast<std::size_t>(i);
    // Button 5 in state 1 gives "QSAVE_OVER" when enabled and "QSAVE_DISABLE" when not, whatever
    // its state. The state indexes the suffixes, so it must stay within 0 to 3, as SetButtonState
    // ensures.
    const std::string name = std::string(kNames[at]) + "_" +
                             (g_bar.enabled[at] ? kSuffixes[g_bar.states[at]] : "DISABLE");
    sprite->SetAnimation(name, ISprite::kPlaying, 0);
}

bool SetButtonState(int i, std::int32_t state) {
    if (i < 0 || i >= kButtonCount || state < 0 || state > kLatched) return false;
    const std::size_t at = static_cast<std::size_t>(i);
    // Hover updates ask for the same state again and again; leaving here keeps the animation from
    // restarting and the sound from repeating. The result is true only for a real change.
    if (g_bar.states[at] == state) return false;
    g_bar.states[at] = state;
    ApplyButtonAnimation(i);
    const scenario_frame_state_t& frame = scenario_frame_state();
    if (state == kHover && g_bar.enabled[at] && !frame.skipping &&
        !(i == kAutoButton && frame.auto_mode))
        Play("se004");
    return true;
}

// Answers from the cache first, then from the sprite's own rectangle, and last by building its
// quads without drawing them. The cached place is the one where the bar is fully shown, so it
// stays the same while the bar slides.
bool GetButtonRect(ScreenRect& rect, int i, bool keep) {
    if (i < 0 || i >= kButtonCount) return false;
    const std::size_t at = static_cast<std::size_t>(i);
    ScreenRect& cached = g_bar.rects[at];
    // An empty cached rectangle comes from a failed measurement and is tried again, not taken as
    // an answer.
    if (cached.left != kUnset && !Empty(cached)) {
        rect = cached;
        return true;
    }
    if (ISprite* sprite = g_bar.sprites[at].get()) {
        ScreenRect found = sprite->GetRect();
        if (Empty(found)) {
            // Measured once without drawing.
            std::vector<SpriteQuad> quads;
            BuildSpriteQuads(*sprite, false, quads);
            found = sprite->GetRect();
        }
        if (!Empty(found)) {
            cached = found;
            rect = found;
            return true;
        }
    }
    // With `keep` set, a failure leaves both the caller's rectangle and the cache untouched.
    if (!keep) {
        rect = {};
        cached = {};
    }
    return false;
}

// The smallest rectangle around the buttons that could be measured: {10, 5, 40, 25} and {50, 0,
// 80, 20} give {10, 0, 80, 25}. Without any button the result is empty and is measured again on
// the next call.
ScreenRect ButtonBarBounds(bool keep) {
    if (g_bar.bounds.left != kUnset && !Empty(g_bar.bounds)) return g_bar.bounds;
    ScreenRect bounds{};
    bool any = false;
    for (int i = 0; i < kButtonCount; ++i) {
        ScreenRect rect;
        if (!GetButtonRect(rect, i, keep)) continue;
        if (!any) {
            bounds = rect;
            any = true;
            continue;
        }
        bounds.left = std::min(bounds.left, rect.left);
        bounds.top = std::min(bounds.top, rect.top);
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
    if (any || !keep) g_bar.bounds = bounds;
    return any ? bounds : ScreenRect{};
}

// Gives 1 for top, 2 for bottom, -1 for right and -2 for left, so the sign tells a horizontal bar
// from a vertical one. A result of 0 means nothing could be measured; it is not remembered, so the
// next call tries again.
std::int32_t ButtonBarSide() {
    if (g_bar.side != 0) return g_bar.side;
    const ScreenRect bounds = ButtonBarBounds(false);
    const std::int32_t w = bounds.width();
    const std::int32_t h = bounds.height();
    if (w <= 0 && h <= 0) return 0;
    // A bar 40 wide and 300 high at x 1200 on a screen 1280 wide has its middle at 1220, past 640,
    // and so lies right. A square one counts as horizontal and is judged against the message
    // frame's split line instead.
    if (w < h) {
        g_bar.side = bounds.left + w / 2 >= Screen().width / 2 ? -1 : -2;
    } else {
        g_bar.side = bounds.top + h / 2 < message_frame_marks().split_y ? 1 : 2;
    }
    return g_bar.side;
}

void PlaceButtonBar() {
    const message_geometry_t content = CurrentMessageGeometry();
    // The buttons share this one origin; where each stands within the bar comes from its sprite.
    double x = content.left;
    double y = content.bottom;
    if (g_bar.visibility < 1) {
        const ScreenRect bounds = ButtonBarBounds(false);
        // The bar moves towards its own screen edge by the hidden share of its size. A bottom bar
        // 40 high at visibility 0.25 is drawn 30 lower.
        const double hidden = 1 - g_bar.visibility;
        switch (ButtonBarSide()) {
            case 1:
                y -= bounds.height() * hidden;
                break;
            case 2:
                y += bounds.height() * hidden;
                break;
            case -2:
                x -= bounds.width() * hidden;
                break;
            case -1:
                x += bounds.width() * hidden;
                break;
            default:
                break;
        }
    }
    for (std::unique_ptr<ISprite>& sprite : g_bar.sprites) {
        if (!sprite) continue;
        sprite->position[0] = static_cast<float>(x);
        sprite->position[1] = static_cast<float>(y);
    }
}

// The bar takes input only with the current window fully showing, its text layer present, at least
// one line pending, no fade running and the backlog closed.
bool IsButtonBarActive() {
    const int current = current_message_window();
    const message_window_t& window = message_window(current);
    return window.state == kWindowShowing && message_text_layer(current).texture != nullptr &&
           window.pending_lines >= 1 && message_fade_timer() == 0 &&
           !GetBacklog().IsBacklogWindowOpen();
}

bool IsButtonEnabled(int i) {
    const bool base = BaseEnabled();
    const bool en = base && !_GetSystemFlag(kDisableInputFlag);
    const scenario_frame_state_t& frame = scenario_frame_state();
    const bool backlog_closed = !GetBacklog().IsBacklogWindowOpen();
    switch (i) {
        case 0:
            // Skipping keeps its button enabled whatever else holds, so that the player can switch
            // it off again. Auto mode does the same below.
            return frame.skipping ||
                   (en && !_GetSystemFlag(kDisableSkipFlag) && backlog_closed && CMenu::AllIdle());
        case 1:
            return frame.auto_mode || (en && backlog_closed && CMenu::AllIdle());
        case 2:
            return en && !_GetSystemFlag(kDisableLogFlag) && !GetBacklog().history().empty();
        case 3:
            return base && CanOpenSystemMenu();
        case 4:
            return base && CanOpenSystemMenu() && _GetSystemFlag(kSaveAllowedFlag);
        case 5:
            return base && _GetSystemFlag(kSaveAllowedFlag);
        case 6:
            return base && CanOpenSystemMenu() && _GetSystemFlag(kLoadAllowedFlag);
        // Quick load also needs an existing quick save; unlike plain load it does not depend on
        // the system menu being allowed to open.
        case 7:
            return base && _GetSystemFlag(kLoadAllowedFlag) &&
                   app::title_menus().menu_stack().quick_save_exists;
        // Not one of the eight named buttons: it stands for the replay command in PressButton,
        // which choices and active links block.
        case kAdvanceButton:
            return en && !_GetSystemFlag(kBlockAdvanceFlag) && backlog_closed && CMenu::AllIdle() &&
                   !scenario_replay().choice_active() && !scenario_replay().links_active();
        default:
            return false;
    }
}

// Changes at most one button per call, so three buttons that flip together take three calls to
// show it. Input is not held back by this, since UpdateButtonHover asks IsButtonEnabled directly.
void RefreshFrameButtons() {
    for (int i = 0; i < kButtonCount; ++i) {
        const bool enabled = IsButtonEnabled(i);
        if (enabled == g_bar.enabled[static_cast<std::size_t>(i)]) continue;
        g_bar.enabled[static_cast<std::size_t>(i)] = enabled;
        ApplyButtonAnimation(i);
        return;
    }
}

int UpdateButtonHover(ScreenPoint point, bool force, bool ignore_enabled) {
    // The states are left as they are here, so a bar that stops being active keeps its last look.
    if (!IsButtonBarActive() || g_bar.visibility < kHoverVisibility) return kNoButton;
    // An unused cursor hovers nothing unless forced, and the pass below then clears old hover
    // states.
    const bool in_use = force || CursorInUse();
    int result = kNoButton;
    std::array<bool, kButtonCount> hovered{};
    for (int i = 0; i < kButtonCount; ++i) {
        ScreenRect rect;
        hovered[static_cast<std::size_t>(i)] = in_use && (ignore_enabled || IsButtonEnabled(i)) &&
                                               GetButtonRect(rect, i, false) &&
                                               Contains(rect, point);
        if (hovered[static_cast<std::size_t>(i)]) result = i;
    }
    // A pressed button belongs to MousePart, which alone decides when it comes up again.
    for (int i = 0; i < kButtonCount; ++i)
        if (g_bar.states[static_cast<std::size_t>(i)] != kPressed)
            SetButtonState(i, hovered[static_cast<std::size_t>(i)] ? kHover : 0);
    const scenario_frame_state_t& frame = scenario_frame_state();
    // Has to follow the pass above, which overwrites a latched state. That also means the latch
    // goes away by itself at the first update after the mode ends.
    if (frame.skipping && g_bar.states[kSkipButton] != kLatched)
        SetButtonState(kSkipButton, kLatched);
    if (frame.auto_mode && g_bar.states[kAutoButton] != kLatched)
        SetButtonState(kAutoButton, kLatched);
    return result;
}

// Reads the cursor itself, for PressButton, which has no position to pass on. It brings the latch
// of a mode just switched up to date at once.
void RefreshButtonHover() {
    std::int32_t x = 0;
    std::int32_t y = 0;
    app::CursorClientPosition(x, y);
    UpdateButtonHover({x, y}, false, false);
}

// Returns true when the command was taken. Cases that break out end in the refusal sound and
// false. Apart from the log button, nothing here checks whether the button is enabled, so callers
// must ask IsButtonEnabled first.
bool PressButton(int i, bool on) {
    bool taken = false;
    switch (i) {
        case 0:
            UpdateSkipMode();
            RefreshButtonHover();
            Play("se001");
            return true;
        case 1:
            ToggleAutoMode();
            RefreshButtonHover();
            Play("se001");
            return true;
        case kLogButton:
            // Closing a log that is not open counts as refused, and so does opening one that
            // already is.
            if (!on) {
                if (GetBacklog().IsBacklogWindowOpen()) {
                    CloseBacklogWindow();
                    Play("se002");
                    return true;
                }
            } else if (!GetBacklog().IsBacklogWindowOpen() && BaseEnabled() &&
                       !_GetSystemFlag(kDisableInputFlag) && !_GetSystemFlag(kDisableLogFlag) &&
                       !GetBacklog().history().empty()) {
                OpenBacklogWindow(/*at_oldest=*/false);
                Play("se001");
                return true;
            }
            break;
        case 3:
            if (!on) {
                Play("se002");
                // The system menu toggle closes the menus that are open.
                taken = TopLevelMenuOpen() && app::title_menus().toggle_system_menu();
                return taken;
            }
            if (app::title_menus().toggle_system_menu()) {
                Play("se001");
                // Drops a glide still under way so that it does not carry the cursor on once the
                // menu is up.
                app::SetCursorTarget(-1, -1);
                app::ResetCursorMotion();
                return true;
            }
            break;
        case 4:
            Play("se001");
            scenario::slot_menus().open_save_menu();
            return true;
        case 5:
            // No sound is played here for the quick commands, unlike the plain save and load
            // buttons.
            app::title_menus().save_load_by_command(kSaveCommand, -1, -1);
            return true;
        case 6:
            Play("se001");
            scenario::slot_menus().open_load_menu();
            return true;
        case 7:
            app::title_menus().save_load_by_command(kLoadCommand, 1, -1);
            return true;
        case kAdvanceButton:
            // The command answers as taken even when the replay refused.
            ReplayToNextStop();
            Play("se001");
            return true;
        default:
            break;
    }
    Play("se003");
    return false;
}

bool ToggleBacklogByCommand() {
    // The same conditions as in PressButton, tested first so that a refused command stays silent
    // instead of playing the refusal sound. They apply to closing as well as opening.
    if (!BaseEnabled() || _GetSystemFlag(kDisableInputFlag) || _GetSystemFlag(kDisableLogFlag) ||
        GetBacklog().history().empty())
        return false;
    return PressButton(kLogButton, !GetBacklog().IsBacklogWindowOpen());
}

// Moves the point straight off the button, away from the edge the bar lies on, and keeps the other
// coordinate. When the point is on no button it returns false and leaves `out` untouched.
bool ButtonCursorParkPoint(ScreenPoint& out, ScreenPoint point) {
    const ScreenRect rect = ParkRectFor(point);
    if (rect.left == kUnset) return false;
    out = point;
    const double s = CurrentMessageGeometry().scale;
    const auto a = static_cast<std::int32_t>(24 * s);
    switch (ButtonBarSide()) {
        case 1:
            out.y = rect.bottom + a;
            break;
        case 2:
            // With scale 1.5 the gap is 36, so a button whose top is at 660 parks the point at
            // 624.
            out.y = rect.top - a;
            break;
        case -2:
            out.x = rect.right + a;
            break;
        case -1:
            out.x = rect.left - a;
            break;
        default:
            // With the side unknown the point goes below the button, unless that is too near the
            // screen's end: at height 720 and scale 1, a bottom of 700 is past 688, so it goes
            // above.
            out.y = rect.bottom > Screen().height - 32 * s ? rect.top - a : rect.bottom + a;
            break;
    }
    return true;
}

bool ParkCursorOffButtons(ScreenPoint point, bool& in_client) {
    ScreenPoint target;
    if (TopLevelMenuOpen() || !IsButtonBarActive() || scenario_replay().links_active() ||
        !ButtonCursorParkPoint(target, point))
        return false;
    // Glides unless CursorAutoMove is 0, in which case the cursor jumps and `in_client` is
    // updated.
    MoveCursorTo(target, /*jump=*/false, in_client);
    return true;
}

void UpdateButtonBarVisibility(ScreenPoint cursor, double dt) {
    // With hiding switched off a partly hidden bar comes back at once, without a slide.
    if (settings_values().MsgBtnAutoHide == 0) {
        if (g_bar.visibility < 1) {
            g_bar.visibility = 1;
            PlaceButtonBar();
        }
        return;
    }
    // An inactive bar keeps its present visibility, so a slide halts and goes on later.
    if (!IsButtonBarActive()) return;
    // Worked out once and kept until ResetButtonBarCache.
    if (g_bar.hot_zone.left == kUnset) {
        const ScreenRect u = ButtonBarBounds(false);
        const double s = CurrentMessageGeometry().scale;
        const auto a = static_cast<std::int32_t>(16 * s);
        const auto b = static_cast<std::int32_t>(32 * s);
        const std::int32_t w = Screen().width;
        const std::int32_t h = Screen().height;
        switch (ButtonBarSide()) {
            case 1:
                g_bar.hot_zone = {-a, (u.top >= b ? u.top : 0) - a, w + a, u.bottom + a};
                break;
            case 2:
                // The zone spans the screen's width and reaches past its edges. On a height of 720
                // with scale 1, a bar from 670 to 700 leaves a gap of 20, less than 32, so the
                // zone runs from 654 to 736 and the strip below the bar counts too.
                g_bar.hot_zone = {-a, u.top - a, w + a, (h - u.bottom < b ? h : u.bottom) + a};
                break;
            case -2:
                g_bar.hot_zone = {(u.left >= b ? u.left : 0) - a, -a, u.right + a, h + a};
                break;
            case -1:
                g_bar.hot_zone = {u.left - a, -a, (w - u.right < b ? w : u.right) + a, h + a};
                break;
            default:
                g_bar.hot_zone = {};
                break;
        }
    }
    if (!Contains(g_bar.hot_zone, cursor)) {
        if (g_bar.visibility > 0) {
            // A frame of 0.016 seconds changes the visibility by 0.08. The clamp lands exactly on
            // 0, and on 1 below, which ends the repeated placing.
            g_bar.visibility = std::max(0.0, g_bar.visibility - dt / kSlideSeconds);
            PlaceButtonBar();
        }
    } else if (g_bar.visibility < 1) {
        g_bar.visibility = std::min(1.0, g_bar.visibility + dt / kSlideSeconds);
        PlaceButtonBar();
    }
}

void ButtonBarInput(bool& consumed, bool& in_client, ScreenPoint cursor, int key,
                    const frame_input_t& input) {
    // Keys go first. If one is consumed, MousePart sees that and drops a mouse press in progress,
    // so one frame cannot run two commands.
    KeyPart(consumed, in_client, cursor, key);
    MousePart(consumed, in_client, cursor, input);
}

void DrawButtonBar(std::uint32_t alpha) {
    // Drawn from last to first, so that lower numbered buttons lie on top where they overlap.
    for (int i = kButtonCount - 1; i >= 0; --i) {
        ISprite* sprite = g_bar.sprites[static_cast<std::size_t>(i)].get();
        if (sprite == nullptr) continue;
        // Replaces the top byte and keeps the colour: 0xFF123456 with alpha 0x80 becomes
        // 0x80123456. Nothing builds up from frame to frame. Alpha should be within 0 to 255, as
        // higher bits are shifted out.
        sprite->color = (sprite->color & 0x00FFFFFFu) | alpha << 24;
        sprite->Draw(/*set_blend=*/true);
    }
}

void reset_button_bar_for_testing() {
    g_bar = button_bar_t{};
    // Follows the fresh state so that the rectangles carry the "not measured" mark.
    ResetButtonBarCache();
}
