// The link list, hovering, deciding and the links' input.
#include "scenario/layers/links.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/frame_hooks.h"
#include "app/loop_flags.h"
#include "app/main_window.h"
#include "app/mouse_cursor.h"
#include "app/shell_sound.h"
#include "core/input_device.h"
#include "graphics/sprites/layer.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/backlog.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"
#include "script/script_variables.h"

namespace {

// Keeps the list of links and turns mouse, wheel, keyboard and gamepad input into hovering,
// picking and cancelling. Window messages arrive in LinkInput; wheel and gamepad input is
// translated into key messages, and arrow keys move the real cursor, so the hovered link is worked
// out in one place, OnMouseMove. The list, the hovered index and the wait count live in one shared
// state. Entries refer to sprites and layers by name and look them up when needed, while end
// callbacks on the sprites continue the hover animations and release the waits taken for decided
// animations.
constexpr std::uint32_t kPlayOnce = ISprite::kVisible | ISprite::kPlaying;
constexpr std::uint32_t kPlayLooped = kPlayOnce | ISprite::kLoop;
constexpr std::int32_t kWheelUnit = 120;
// Bit 30 of a key-down message's data is set when the key was already down, which marks an
// automatic repeat of a held key.
constexpr win::LParam kRepeatBit = 1 << 30;
constexpr win::LParam kFirstPressKeyData = 0x4001;
constexpr win::LParam kRepeatKeyData = 1;
constexpr int kPadAccept = 0;
constexpr int kPadCancel = 1;
constexpr int kPadSkip = 3;
constexpr std::int32_t kFadeKind = 7;
constexpr std::int32_t kWaitKind = 4;

link_state_t g_links;

// What a link's sprite end callback stands for, so that the callbacks can
// be found again and cleared.
struct link_end_t {
    enum kind_t { kHoverIn, kHoverOut, kDecided } kind;
    // Index into the link list at the time the callback was set. It is used for hover transitions
    // only, since a decided callback runs after the list has been cleared.
    std::int32_t entry;
    bool operator()(ISprite& sprite, double) const;
};

bool SameName(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

CSprite* LinkSprite(const link_entry_t& entry) {
    return FindSpriteLayer(entry.name.c_str());
}
CLayer* LinkPlane(const link_entry_t& entry) {
    return FindLayer(entry.name.c_str());
}

// Null means the link has no animation for this state, and callers then fall back or leave the
// sprite alone.
const std::string* Animation(const link_entry_t& entry, std::int32_t state) {
    const auto found = entry.animations.find(state);
    return found != entry.animations.end() ? &found->second : nullptr;
}

bool IsHoverCallback(const ISprite& sprite) {
    // The target lookup gives null for an empty callback and for one of another type, so callbacks
    // set by other code are not taken for hover callbacks.
    const link_end_t* end = sprite.on_end.target<link_end_t>();
    return end != nullptr && end->kind != link_end_t::kDecided;
}

// Plays the transition `through` once and then `then` looped, or `then`
// at once without a transition.
void HoverLinks(std::int32_t code, std::int32_t through, std::int32_t then,
                link_end_t::kind_t kind) {
    // Links are hovered by code, not by index, so several sprites sharing a code light up together
    // as one choice. A sprite with neither the transition nor the looped animation keeps what it
    // is playing.
    for (std::size_t i = 0; i < g_links.links.size(); ++i) {
        const link_entry_t& entry = g_links.links[i];
        if (entry.code != code) continue;
        CSprite* sprite = LinkSprite(entry);
        if (sprite == nullptr) continue;
        if (const std::string* once = Animation(entry, through)) {
            sprite->SetAnimation(*once, kPlayOnce, 0);
            sprite->on_end = link_end_t{kind, static_cast<std::int32_t>(i)};
        } else if (const std::string* looped = Animation(entry, then)) {
            sprite->SetAnimation(*looped, kPlayLooped, 0);
        }
    }
}

bool link_end_t::operator()(ISprite& sprite, double) const {
    // Both values are copied first because clearing on_end can destroy this very callback object,
    // after which its members must not be read.
    const kind_t ended = kind;
    const std::int32_t index = entry;
    sprite.on_end = nullptr;
    // Gives back the wait that DecideLink took for this sprite's decided animation.
    if (ended == kDecided) {
        --g_links.wait_count;
        g_links.hovered = -1;
        return true;
    }
    // A cancel without a named link empties the list but leaves hover callbacks in place, so a
    // late one can find its index out of range and then does nothing more.
    if (index < 0 || index >= static_cast<std::int32_t>(g_links.links.size())) return true;
    const link_entry_t& link = g_links.links[static_cast<std::size_t>(index)];
    if (const std::string* looped = Animation(link, ended == kHoverIn ? kLinkHovered : kLinkNormal))
        sprite.SetAnimation(*looped, kPlayLooped, 0);
    return true;
}

bool ValidIndex(std::int32_t index) {
    return index >= 0 && index < static_cast<std::int32_t>(g_links.links.size());
}

bool LinksTakeInput() {
    // An open backlog window blocks input without touching the active flag, so the links take
    // input again once it closes.
    return g_links.active && !GetBacklog().IsBacklogWindowOpen();
}

void RecordDecision(std::int32_t index) {
    // Stores the value of "Code" as it is now, so callers must set that variable first. Nothing is
    // added during a replay, which reads these same records.
    if (!replay_state().replaying) replay_state().records.push_back({index, GetScriptVar("Code")});
}

// The cursor in client pixels; false while the main window is inactive.
bool ClientCursor(win::Hwnd window, win::Point& point) {
    if (!app::main_window_state().active) return false;
    point = win::GetCursorPos();
    return win::ScreenToClient(window, &point) != 0;
}

struct link_point_t {
    float x = 0;
    float y = 0;
    bool exists = false;
};

link_point_t LinkPoint(const link_entry_t& entry) {
    // A sprite takes precedence over a plane of the same name. When neither exists the result
    // keeps exists false, and navigation skips the link.
    if (const CSprite* sprite = LinkSprite(entry))
        return {sprite->position[0], sprite->position[1], true};
    if (const CLayer* plane = LinkPlane(entry))
        return {plane->position[0], plane->position[1], true};
    return {};
}

// The link under the cursor: the nearest sprite whose drawn rectangle holds
// it, or a plane whose rectangle around its position holds it.
std::int32_t LinkUnder(const win::Point& cursor) {
    std::int32_t best = -1;
    float best_distance = std::numeric_limits<float>::max();
    const auto x = static_cast<float>(cursor.x);
    const auto y = static_cast<float>(cursor.y);
    for (std::size_t i = 0; i < g_links.links.size(); ++i) {
        const link_entry_t& entry = g_links.links[i];
        if (const CSprite* sprite = LinkSprite(entry)) {
            const ScreenRect rect = sprite->GetRect();
            // The right and bottom edges are outside, so two rectangles that share an edge never
            // both hold the cursor.
            if (cursor.x < rect.left || cursor.x >= rect.right || cursor.y < rect.top ||
                cursor.y >= rect.bottom)
                continue;
            // Squared distance is enough for comparing. Where sprites overlap, the one whose
            // position is closest to the cursor wins, and on a tie the earlier entry stays.
            const float dx = x - sprite->position[0];
            const float dy = y - sprite->position[1];
            const float distance = dx * dx + dy * dy;
            if (distance < best_distance) {
                best_distance = distance;
                best = static_cast<std::int32_t>(i);
            }
        } else if (const CLayer* plane = LinkPlane(entry)) {
            // The pivot serves as half the width and height: a plane at x 200 with pivot 50 holds
            // x from 150 to 250, both ends included.
            if (std::abs(x - plane->position[0]) <= plane->pivot[0] &&
                std::abs(y - plane->position[1]) <= plane->pivot[1])
                best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

// Layers named "_" and a link's name show while that link is hovered; the
// others fade back in after a while.
void UpdateHoverLayers() {
    for (scenario_layer_t& entry : scenario_layers()) {
        if (entry.name.empty() || entry.name.front() != '_' || entry.layer == nullptr) continue;
        CLayer& layer = *entry.layer;
        // The name after the underscore is compared without regard to case, so "_yes" belongs to
        // the link "YES".
        const bool shown = ValidIndex(g_links.hovered) &&
                           SameName(g_links.links[static_cast<std::size_t>(g_links.hovered)].name,
                                    entry.name.c_str() + 1);
        if (shown) {
            layer.colour &= 0x00FFFFFFu;
            continue;
        }
        layer.colour |= 0xFF000000u;
        std::vector<layer_command_t> commands;
        commands.push_back(MakeTweenCommand(kFadeKind, {.integer = 0}, 2.0));
        commands.push_back(
            MakeEasedTweenCommand(kWaitKind, /*ease=*/0, 1.0, {.integer = 0}, {.integer = 0}));
        SetLayerCommands(&layer, commands, /*mode=*/0);
    }
}

void OnMouseMove(win::Hwnd window) {
    app::SetCursorState(1);
    if (!LinksTakeInput() || g_links.links.empty()) return;
    win::Point cursor;
    // The position is read from the system, not from the message, and an inactive window counts as
    // no link under the cursor.
    const std::int32_t found = ClientCursor(window, cursor) ? LinkUnder(cursor) : -1;
    const std::int32_t old = g_links.hovered;
    const auto code = [](std::int32_t index) {
        return g_links.links[static_cast<std::size_t>(index)].code;
    };
    // Hovering out must come before the new index is stored, because HoverOutLink reads the old
    // one. Moving between links of the same code restarts nothing: with codes 10, 10 and 20, going
    // from the first to the second changes only the index, and going on to the third hovers 10 out
    // and 20 in.
    if (ValidIndex(old) && found != old && (found < 0 || code(found) != code(old))) HoverOutLink();
    if (found >= 0 && (!ValidIndex(old) || code(found) != code(old))) HoverInLink(found);
    if (found >= 0) app::SetCursorState(2);
    g_links.hovered = found;
    UpdateHoverLayers();
}

// Moves the mouse onto the link nearest in the key's direction; the next
// mouse move hovers it.
void NavigateLinks(win::Hwnd window, int key) {
    if (!LinksTakeInput() || g_links.links.empty()) return;
    link_point_t start;
    // Starts from the hovered sprite's position. Without one it starts from the cursor, or from
    // (0, 0) when the cursor cannot be read.
    if (ValidIndex(g_links.hovered)) {
        if (const CSprite* sprite =
                LinkSprite(g_links.links[static_cast<std::size_t>(g_links.hovered)]))
            start = {sprite->position[0], sprite->position[1], true};
    }
    if (!start.exists) {
        win::Point cursor;
        if (!ClientCursor(window, cursor)) cursor = {};
        start = {static_cast<float>(cursor.x), static_cast<float>(cursor.y), true};
    }
    std::int32_t winner = -1;
    float best = std::numeric_limits<float>::max();
    std::int32_t nearest = -1;
    float nearest_distance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < g_links.links.size(); ++i) {
        const link_point_t point = LinkPoint(g_links.links[i]);
        if (!point.exists || static_cast<std::int32_t>(i) == g_links.hovered) continue;
        const float dx = point.x - start.x;
        const float dy = point.y - start.y;
        const float distance = dx * dx + dy * dy;
        if (distance < nearest_distance) {
            nearest_distance = distance;
            nearest = static_cast<std::int32_t>(i);
        }
        // A link exactly at the start has no direction, and dividing by its length would divide by
        // zero. It can still be the nearest one, which was noted above.
        if (distance == 0) continue;
        const float length = std::sqrt(distance);
        const float ux = dx / length;
        const float uy = dy / length;
        // c: how far the point lies along the key's direction.
        float c = 0;
        bool qualifies = false;
        switch (key) {
            case win::kVkLeft:
                qualifies = dx < 0;
                c = -ux;
                break;
            case win::kVkUp:
                qualifies = dy < 0;
                c = -uy;
                break;
            case win::kVkRight:
                qualifies = dx > 0;
                c = ux;
                break;
            default:
                qualifies = dy > 0;
                c = uy;
                break;
        }
        // Favours links that lie straight along the key's direction over closer ones off to the
        // side. For the right key, a link at (100, 0) has c = 1 and scores 0.01 * 10000 = 100,
        // while one at (30, 40) has c = 0.6 and scores 0.65 * 2500 = 1625, so the first wins.
        // Using 1.01 instead of 1 keeps distance in play between links that are both exactly in
        // line.
        const float score = (1.01f - c * c) * distance;
        if (qualifies && score < best) {
            best = score;
            winner = static_cast<std::int32_t>(i);
        }
    }
    // The nearest link is a way in when nothing is hovered yet. With a link hovered, a key that
    // has no link on its side leaves the cursor where it is.
    if (winner < 0 && !ValidIndex(g_links.hovered)) winner = nearest;
    if (winner < 0) return;
    const link_point_t target = LinkPoint(g_links.links[static_cast<std::size_t>(winner)]);
    win::Point point{static_cast<std::int32_t>(target.x), static_cast<std::int32_t>(target.y)};
    win::ClientToScreen(window, &point);
    win::SetCursorPos(point.x, point.y);
    app::SetCursorTarget(-1, -1);
    app::SetCursorState(1);
}

void Cancel() {
    // DecideLink leaves startlink's wait count alone for a negative index, so it is given back
    // here. Callers check cancel_allowed first, since otherwise DecideLink would return without
    // deciding and the count would still drop.
    DecideLink(-1);
    --g_links.wait_count;
}

void OnKeyDown(win::Hwnd window, int key, win::LParam lparam) {
    const bool fresh = (lparam & kRepeatBit) == 0;
    switch (key) {
        case win::kVkReturn:
            if (LinksTakeInput() && fresh && ValidIndex(g_links.hovered))
                DecideLink(g_links.hovered);
            break;
        case win::kVkEscape:
        case win::kVkSpace:
            // The latch refuses a cancel key held since before the links started.
            if (LinksTakeInput() && fresh && g_links.cancel_allowed && !g_links.cancel_latch)
                Cancel();
            break;
        case win::kVkLeft:
        case win::kVkUp:
        case win::kVkRight:
        case win::kVkDown:
            NavigateLinks(window, key);
            break;
        default:
            break;
    }
}

void OnWheel(win::Hwnd window, win::WParam wparam) {
    // The high word is the signed wheel movement. Small movements add up until a full unit is
    // reached: three of 50 make 150, which posts one key press and leaves 30. One message posts at
    // most one press, even for a movement of several units.
    g_links.wheel_rest += static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
    if (g_links.wheel_rest < -(kWheelUnit - 1)) {
        win::PostMessage(window, win::kWmKeyDown, win::kVkDown, 0);
        g_links.wheel_rest = -(-g_links.wheel_rest % kWheelUnit);
    } else if (g_links.wheel_rest > kWheelUnit - 1) {
        win::PostMessage(window, win::kWmKeyDown, win::kVkUp, 0);
        g_links.wheel_rest %= kWheelUnit;
    }
}

}  // namespace

link_state_t& link_state() {
    return g_links;
}

void EndLinks() {
    // Leaves the link list and the wait count alone; callers clear the list themselves where they
    // want it gone.
    g_links.cancel_link.clear();
    g_links.active = false;
    g_links.cancel_allowed = false;
    g_links.cancel_latch = false;
    g_links.hovered = -1;
}

std::int32_t LinkCount() {
    return static_cast<std::int32_t>(g_links.links.size());
}

void HoverInLink(std::int32_t index) {
    if (!ValidIndex(index)) return;
    HoverLinks(g_links.links[static_cast<std::size_t>(index)].code, kLinkHoverIn, kLinkHovered,
               link_end_t::kHoverIn);
}

void HoverOutLink() {
    if (!ValidIndex(g_links.hovered)) return;
    HoverLinks(g_links.links[static_cast<std::size_t>(g_links.hovered)].code, kLinkHoverOut,
               kLinkNormal, link_end_t::kHoverOut);
}

void _clearlink() {
    for (const link_entry_t& entry : g_links.links) {
        CSprite* sprite = LinkSprite(entry);
        // Hover callbacks hold list indexes and must go before the list does. Decided callbacks
        // stay, because they still have to give back their wait counts.
        if (sprite != nullptr && IsHoverCallback(*sprite)) sprite->on_end = nullptr;
    }
    g_links.links.clear();
}

void DecideLink(std::int32_t index) {
    const bool cancelled = index < 0;
    if (cancelled) {
        if (!g_links.cancel_allowed) return;
        // Runs while the list and the hovered index are still intact, as both are needed to find
        // the sprites to hover out.
        HoverOutLink();
        const auto named =
            std::find_if(g_links.links.begin(), g_links.links.end(), [](const link_entry_t& entry) {
                // An empty cancel_link matches nothing, which leads to the plain cancel below that
                // sets "Code" to -1. This comparison is case-sensitive.
                return !g_links.cancel_link.empty() && entry.name == g_links.cancel_link;
            });
        if (named == g_links.links.end()) {
            g_links.links.clear();
            EndLinks();
            app::shell_sound().play_system_sound("se002");
            SetScriptVar("Code", index);
            RecordDecision(index);
            return;
        }
        index = static_cast<std::int32_t>(named - g_links.links.begin());
    }
    if (!ValidIndex(index)) return;
    // Copied out because the list is cleared before the function is done with its work.
    const std::int32_t code = g_links.links[static_cast<std::size_t>(index)].code;
    for (std::size_t i = 0; i < g_links.links.size(); ++i) {
        const link_entry_t& entry = g_links.links[i];
        CSprite* sprite = LinkSprite(entry);
        if (sprite == nullptr) continue;
        // Removes an unfinished hover transition from every link sprite, so that its end cannot
        // start a looped animation over the decided one.
        sprite->on_end = nullptr;
        const std::string* decided = Animation(entry, kLinkDecided);
        // A wait is taken only where the animation exists and did start, since the callback that
        // gives it back runs when that animation ends.
        if (entry.code == code && decided != nullptr && sprite->FindAnimationEntry(*decided) &&
            sprite->SetAnimation(*decided, kPlayOnce, 0)) {
            ++g_links.wait_count;
            sprite->on_end = link_end_t{link_end_t::kDecided, static_cast<std::int32_t>(i)};
        }
    }
    SetScriptVar("Code", code);
    _clearlink();
    EndLinks();
    // Releases the count taken by startlink. With two sprites of the picked code the count goes 1,
    // 3, 2 here, and reaches 0 when both decided animations have ended, so the scenario waits for
    // them.
    if (!cancelled) --g_links.wait_count;
    app::SetCursorState(0);
    app::shell_sound().play_system_sound("se001");
    RecordDecision(index);
}

link_wait_guard_t::~link_wait_guard_t() {
    // Gives back one link wait when the guard goes out of scope still armed; a disarmed guard
    // leaves the count alone.
    if (armed_) --g_links.wait_count;
}

int LinkInput(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) {
    if (app::loop_flags().pause != 0) return 1;
    // The frame's input lock: input that opened or closed a cover over the
    // scenario must not decide a link either.
    const bool unlocked = !scenario_frame_state().input_lock;
    switch (message) {
        case win::kWmMouseWheel:
            OnWheel(window, wparam);
            break;
        case win::kWmRButtonDown:
            // The right button does not look at the latch, which concerns the cancel keys only.
            if (unlocked && LinksTakeInput() && g_links.cancel_allowed) Cancel();
            break;
        case win::kWmLButtonDown:
            if (unlocked && LinksTakeInput() && ValidIndex(g_links.hovered))
                DecideLink(g_links.hovered);
            break;
        case win::kWmKeyDown:
            if (unlocked) OnKeyDown(window, static_cast<int>(wparam), lparam);
            break;
        case win::kWmMouseMove:
            // Hovering is followed even under the input lock, so the hovered link is up to date
            // when the lock ends.
            OnMouseMove(window);
            break;
        default:
            break;
    }
    return 1;
}

void UpdateLinkPadKeys(double dt, const frame_input_t& input) {
    if (g_links.links.empty()) return;
    // Comes before any key is sent below, so a pad cancel button held since the links started
    // keeps the latch set and the Space it produces is refused.
    if (g_links.cancel_latch && !input.PadPressed(kPadCancel) && !input.Held(win::kVkSpace) &&
        !input.Held(win::kVkEscape))
        g_links.cancel_latch = false;
    // Clamped to exactly 0 because the test for sending compares with 0.
    if (g_links.pad_repeat > 0) g_links.pad_repeat = std::max(0.0, g_links.pad_repeat - dt);
    const std::int32_t threshold = input.StickThreshold();
    int key = 0;
    // Buttons come before the stick, and vertical stick movement before horizontal, so one frame
    // yields a single key even for a diagonal.
    if (input.PadPressed(kPadAccept) || input.PadPressed(kPadSkip)) {
        key = win::kVkReturn;
    } else if (input.PadPressed(kPadCancel)) {
        key = win::kVkSpace;
    } else if (input.axis_y <= -threshold) {
        key = win::kVkUp;
    } else if (input.axis_y >= threshold) {
        key = win::kVkDown;
    } else if (input.axis_x <= -threshold) {
        key = win::kVkLeft;
    } else if (input.axis_x >= threshold) {
        key = win::kVkRight;
    }
    // A changed key, including a release, ends the running delay, so the new key is sent at once
    // as a first press.
    if (key != g_links.last_pad_key) {
        g_links.pad_repeat = 0;
        g_links.pad_first_press = true;
    }
    if (key != 0 && g_links.pad_repeat == 0) {
        win::SendMessage(app::main_window(), win::kWmKeyDown, static_cast<win::WParam>(key),
                         g_links.pad_first_press ? kFirstPressKeyData : kRepeatKeyData);
        // A held input is sent at once, again after the delay, and then at the shorter or longer
        // interval. With a delay of 0.4 and an interval of 0.1 that is at about 0, 0.4, 0.5 and
        // 0.6 seconds, rounded up to whole frames.
        g_links.pad_repeat = g_links.pad_first_press ? input.repeat_delay : input.repeat_interval;
    }
    g_links.pad_first_press = g_links.pad_repeat == 0;
    g_links.last_pad_key = key;
}

void RefreshLinkHover() {
    if (g_links.links.empty()) return;
    const win::Hwnd window = app::main_window();
    win::Point cursor;
    if (!ClientCursor(window, cursor)) return;
    // Sends a mouse move for a cursor that may not have moved, so a link that slides under it or
    // away from it is noticed. The message is handled before this call returns.
    win::SendMessage(window, win::kWmMouseMove, vessik::core::input_device().mouse_key_flags(),
                     win::MakeLParam(cursor.x, cursor.y));
}

void EndLinkHover() {
    if (!g_links.active || !ValidIndex(g_links.hovered)) return;
    // Needs the old index, so it runs before the reset. The links stay active, and a later mouse
    // move can hover one again.
    HoverOutLink();
    g_links.hovered = -1;
}

void ResetLinks() {
    // Must come first: the sprites carrying hover callbacks are found through the list, which the
    // next line discards.
    _clearlink();
    g_links = {};
}
