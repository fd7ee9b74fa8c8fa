// The backlog window's opening, closing, paging and scroll bar state.
#include "scenario/messages/backlog_window.h"

#include <algorithm>

#include "app/loop_flags.h"
#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "audio_input/voice_sources.h"
#include "core/input_device.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/sprites/sprite_player.h"
#include "scenario/layers/links.h"
#include "scenario/messages/backlog_fonts.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/message_window_draw.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/player_gates.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"
#include "ui/frame_menu.h"

namespace {

// Opens the message history over the scenario, moves through it in pages of four records, and puts
// the scenario's display back on closing. Opening hides the message windows, menus and text-mode
// mark and notes them in the window object, from which CloseBacklogWindow restores them. `top` is
// the history index of the page's first record and `selection` is a slot on the page.
// FillBacklogPage turns `top` into slot pointers, so it has to follow a change of `top`. A closed
// window object stays in the store while it fades, which is why `open` is tested apart from the
// pointer.
constexpr int kDisableSkipFlag = 4;
constexpr int kDisableLogFlag = 5;
constexpr int kDisableInputFlag = 8;
constexpr std::int32_t kWindowHidden = 1;
constexpr std::int32_t kWindowShowing = 2;
constexpr double kBusySeconds = 0.2;
constexpr int kSlots = 4;

std::int32_t g_voice_replayed = 0;

const std::deque<BacklogRecord>& History() {
    return GetBacklog().history();
}

std::int32_t MaxTop() {
    // The size is made signed before the subtraction, so two records give -2 and then 0 instead of
    // a huge unsigned number. Ten records give 6, the page of records 6 to 9.
    return std::max<std::int32_t>(static_cast<std::int32_t>(History().size()) - kSlots, 0);
}

double FadeStart() {
    return settings_values().AdvEffectEnable != 0 ? kBacklogFadeSeconds : 0.0;
}

void PlaySound(const char* name) {
    app::shell_sound().play_system_sound(name);
}

void ReleasePlane(D3DPlane*& plane) {
    if (plane != nullptr) plane->Release();
    plane = nullptr;
}

// The text-mode mark's visible bit: the sprite's, or the mark's flag
// without a sprite.
bool ModeMarkVisible() {
    if (const ISprite* sprite = page_wait_sprite())
        return (sprite->play_flags & ISprite::kVisible) != 0;
    return (page_wait_flags() & 2) != 0;
}

void SetModeMarkVisible(bool visible) {
    if (ISprite* sprite = page_wait_sprite()) {
        if (visible)
            sprite->play_flags |= ISprite::kVisible;
        else
            sprite->play_flags &= ~ISprite::kVisible;
        return;
    }
    if (visible)
        page_wait_flags() |= 2;
    else
        page_wait_flags() &= ~2;
}

// Selection steps skip the empty slots at the top of a short page.
void SkipEmptySlots(CBacklogWindow& window) {
    // Needs a selection of 0 or more, since it is used as an index. It stops at slot 3 without
    // testing it, so an empty page ends there too.
    while (window.selection < 3 &&
           window.slots[static_cast<std::size_t>(window.selection)] == nullptr)
        ++window.selection;
}

std::int32_t TopIndex(const CBacklogWindow& window) {
    return static_cast<std::int32_t>(window.top);
}

}  // namespace

CBacklogWindow::CBacklogWindow() : fade(FadeStart()) {}

CBacklogWindow::~CBacklogWindow() {
    ReleasePlane(dim_plane);
    ReleasePlane(highlight_plane);
    ReleasePlane(page_plane);
    ReleasePlane(up_button.plane);
    ReleasePlane(down_button.plane);
    for (D3DPlane*& plane : thumb.planes) ReleasePlane(plane);
}

const BacklogRecord* CBacklogWindow::visible(int slot) const {
    return slot >= 0 && slot < kSlots ? slots[static_cast<std::size_t>(slot)] : nullptr;
}

CBacklogWindow* BacklogWindow() {
    // Null when the store has no window or one of another type. A window that is fading out is
    // still returned.
    return dynamic_cast<CBacklogWindow*>(GetBacklog().window());
}

bool IsBacklogWindowActive() {
    return GetBacklog().IsBacklogWindowOpen() && !TopLevelMenuOpen();
}

std::int32_t& backlog_voice_replayed() {
    return g_voice_replayed;
}

void OpenBacklogWindow(bool at_oldest) {
    CBacklog& backlog = GetBacklog();
    if (const CBacklogWindow* existing = BacklogWindow()) {
        if (existing->open) return;
        // A window still fading out is dropped at once, so that the lookup below finds the new
        // one.
        backlog.set_window(nullptr);
    }
    scenario_frame_state_t& frame = scenario_frame_state();
    if (frame.auto_mode || frame.skip_mode || frame.skipping) {
        frame.auto_wait = 0;
        frame.auto_mode = false;
        frame.voice_wait_end = 0;
        if (frame.voice_wait_state != 0) frame.voice_wait_state = -1;
        // System flag 4 leaves the skip state as it is. Auto mode has already ended above in
        // either case.
        if (!_GetSystemFlag(kDisableSkipFlag)) {
            frame.skipping = false;
            frame.skip_mode = false;
        }
        RefreshFrameButtons();
        UpdateModeIndicator();
    }
    EndLinkHover();
    backlog.set_window(std::make_unique<CBacklogWindow>());
    CBacklogWindow& window = *BacklogWindow();
    if (at_oldest) {
        window.top = 0;
        FillBacklogPage();
        window.selection = 0;
        // Reads the slots, so the page must be filled first. Two records lie in slots 2 and 3, and
        // the selection moves from 0 to 2.
        SkipEmptySlots(window);
    } else {
        window.top = static_cast<std::size_t>(MaxTop());
        // The fill returns the bottom slot, 3, which holds the newest record on this page, or -1
        // for an empty history.
        window.selection = FillBacklogPage();
    }
    frame.input_hold = kBusySeconds;
    // Menus shown over the scenario hide while the history is read.
    for (CMenu* menu = CMenu::Active(); menu != nullptr && (menu->flags & CMenu::kHidden) == 0;
         menu = CMenu::Active()) {
        // The flag also ends the loop: should Deactivate leave this menu active, the condition
        // finds it hidden and stops.
        menu->flags |= CMenu::kHidden;
        menu->Deactivate();
        window.hidden_menus.push_back(menu);
    }
    UpdateBacklogScrollBar();
    const int current = current_message_window();
    for (int index = 0; index < 2; ++index) {
        // The state is noted before the window is hidden, as closing brings back only the windows
        // that were showing.
        window.saved_visibility[static_cast<std::size_t>(index)] =
            message_window(index).state == kWindowShowing;
        if (!window.saved_visibility[static_cast<std::size_t>(index)]) continue;
        // Each window is made the current one for the hide call, and the former number is put back
        // after the loop.
        current_message_window() = index;
        HideMessageWindows(/*immediate=*/true);
    }
    current_message_window() = current;
    window.saved_visibility[2] = ModeMarkVisible();
    SetModeMarkVisible(false);
    StopVoicesOnSkip();
}

void CloseBacklogWindow() {
    CBacklogWindow* window = BacklogWindow();
    if (window == nullptr || !window->open) return;
    // IsBacklogWindowOpen is false from here on, so messages are recorded again while this object
    // fades. Its slot pointers stay valid, because adding at the end of a deque does not move the
    // existing elements.
    window->open = false;
    for (int index = 0; index < 2; ++index) {
        if (!window->saved_visibility[static_cast<std::size_t>(index)]) continue;
        // Windows in the hidden state leave it first, to showing in two-window mode and to 0
        // otherwise. The saved window is set to showing afterwards, so it ends that way in both
        // modes.
        for (int other = 0; other < 2; ++other) {
            std::int32_t& state = message_window(other).state;
            if (state == kWindowHidden) state = TwoWindowMode() ? kWindowShowing : 0;
        }
        message_window(index).state = kWindowShowing;
        message_fade_timer() = static_cast<float>(FadeStart());
    }
    SetModeMarkVisible(window->saved_visibility[2]);
    scenario_frame_state().input_hold = kBusySeconds;
    CMenu* last = nullptr;
    for (CMenu* menu : window->hidden_menus) {
        const std::vector<CMenu*>& list = CMenu::List();
        // A menu may have been destroyed while the history was open. The stored pointer is only
        // compared with the list here and is not dereferenced until it has been found.
        if (std::find(list.begin(), list.end(), menu) == list.end()) continue;
        menu->flags &= ~CMenu::kHidden;
        last = menu;
    }
    if (last != nullptr) CMenu::Activate(last);
    window->hidden_menus.clear();
    window->fade = FadeStart();
    ClearBacklogFonts();
    // A link may have come under the pointer while the history covered it.
    if (link_state().active && link_state().hovered < 0 && app::RequestedCursorState() != 0)
        RefreshLinkHover();
    vessik::core::input_device().refresh(app::loop_flags().pause != 0);
}

std::int32_t FillBacklogPage() {
    CBacklogWindow* window = BacklogWindow();
    if (window == nullptr) return -1;
    window->page_cached = false;
    const std::deque<BacklogRecord>& history = History();
    std::size_t shown = 0;
    window->slots = {};
    for (std::size_t at = window->top; at < history.size() && shown < kSlots; ++at)
        window->slots[shown++] = &history[at];
    // Moves the records to the bottom of the page and the empty slots to the top: r0, r1, null,
    // null becomes null, null, r0, r1. A full page is turned by four and stays as it is.
    std::rotate(window->slots.begin(), window->slots.begin() + static_cast<std::ptrdiff_t>(shown),
                window->slots.end());
    // Called for its effect on the cache: missing fonts are built now and the use times of cached
    // ones are refreshed. A page needs at most four fonts, the number a trim leaves.
    for (const BacklogRecord* record : window->slots)
        if (record != nullptr) BacklogRecordFont(record->font);
    return history.empty() ? -1 : 3;
}

void UpdateBacklogScrollBar() {
    CBacklogWindow* window = BacklogWindow();
    // Up to four records fit on one page, so there is nothing to scroll and no bar to build.
    if (window == nullptr || !window->open || History().size() <= kSlots) return;
    const std::int32_t m = MaxTop();
    const std::int32_t d = std::clamp(TopIndex(*window), 0, m);
    window->up_button.enabled = d != 0;
    window->down_button.enabled = d < m;
    // Compared before the range is overwritten below, or a change in the history's length would go
    // unnoticed and the bar would not be rebuilt.
    const bool range_changed = window->thumb.range != m;
    window->thumb.position = d;
    window->thumb.range = m;
    if (range_changed || (window->up_button.enabled && window->up_button.plane == nullptr) ||
        (window->down_button.enabled && window->down_button.plane == nullptr))
        BuildBacklogScrollBar(*window);
    PlaceBacklogThumb(*window);
}

bool BacklogScrollTo(std::int32_t index) {
    CBacklogWindow* window = BacklogWindow();
    if (window == nullptr) return false;
    const std::int32_t m = MaxTop();
    index = std::min(index, m) < 1 ? 0 : std::min(index, m);
    // False means the page is already there. BacklogMoveUp and BacklogMoveDown rely on this to go
    // on and move the selection instead.
    if (index == TopIndex(*window)) return false;
    window->top = static_cast<std::size_t>(index);
    UpdateBacklogScrollBar();
    FillBacklogPage();
    return true;
}

// Kind 3 jumps to the oldest record, kind 2 goes three records at a time, and kind 1 scrolls by
// one while it can. Other kinds move the selection by one slot and scroll only once it is at slot
// 0. While the window is closed, the call may open it instead.
bool BacklogMoveUp(int kind) {
    if (History().empty()) return false;
    CBacklogWindow* window = BacklogWindow();
    if (window == nullptr || !window->open) {
        const scenario_frame_state_t& frame = scenario_frame_state();
        if (frame.click_wait && message_window(current_message_window()).state == kWindowShowing &&
            ScriptProcessOnTop() && !TopLevelMenuOpen() && !SaveLoadMenuOpen() &&
            !_GetSystemFlag(kDisableInputFlag) && !_GetSystemFlag(kDisableLogFlag))
            OpenBacklogWindow(/*at_oldest=*/kind == 3);
        // Opening does not count as a move, so the result is false whether or not the window was
        // opened.
        return false;
    }
    // Trimming comes before the page changes, so the fonts of the new page are added afterwards
    // and the cache may exceed four until the next move.
    TrimBacklogFonts();
    if (kind == 3) {
        window->top = 0;
        window->highlight_dirty = true;
        UpdateBacklogScrollBar();
        FillBacklogPage();
        window->selection = 0;
        SkipEmptySlots(*window);
        PlaySound("se004");
        return true;
    }
    // The target is clamped, so from top 2 this still scrolls, to 0. It fails only at top 0, where
    // the loop below moves the selection up to three slots.
    if (kind == 2 && BacklogScrollTo(TopIndex(*window) - 3)) return true;
    const int steps = kind == 2 ? 3 : 1;
    for (int step = 1;; ++step) {
        const bool at_oldest = window->top == 0;
        if (!(kind == 1 && !at_oldest)) {
            if (window->selection < 1) {
                if (at_oldest) return false;
            } else {
                --window->selection;
                SkipEmptySlots(*window);
                window->highlight_dirty = true;
                UpdateBacklogScrollBar();
                if (step >= steps) {
                    PlaySound("se004");
                    return true;
                }
                continue;
            }
        }
        // Scrolling keeps the selection's slot, so it moves to the previous record.
        --window->top;
        UpdateBacklogScrollBar();
        FillBacklogPage();
        return true;
    }
}

bool BacklogMoveDown(int kind) {
    CBacklogWindow* window = BacklogWindow();
    if (window == nullptr || !window->open) return false;
    TrimBacklogFonts();
    // Does not clamp, so it may only be called while `top` is below MaxTop; both uses check that.
    // The selection keeps its slot and so passes to the next record.
    auto scroll_down = [window] {
        ++window->top;
        UpdateBacklogScrollBar();
        FillBacklogPage();
        return true;
    };
    if (kind == 3) {
        const std::int32_t selection = window->selection;
        const std::size_t top = window->top;
        window->top = static_cast<std::size_t>(MaxTop());
        window->selection = FillBacklogPage();
        if (window->top != top || window->selection != selection) {
            window->highlight_dirty = true;
            UpdateBacklogScrollBar();
            FillBacklogPage();
            PlaySound("se004");
            return true;
        }
        // The newest record was already selected. As kind 2 the scroll then fails at the last
        // page, the loop finds no slot after 3, and the backlog closes.
        kind = 2;
    }
    if (kind == 2 && BacklogScrollTo(TopIndex(*window) + 3)) return true;
    const int steps = kind == 2 ? 3 : 1;
    // Tells a move that ran out of slots from one that never began. Three steps from slot 1 reach
    // slot 3 and leave the window open; the next attempt starts at slot 3, moves nothing and
    // closes it.
    bool stepped = false;
    bool at_newest = true;
    for (int step = 1; step <= steps; ++step) {
        at_newest = TopIndex(*window) >= MaxTop();
        if (kind == 1 && !at_newest) return scroll_down();
        const std::int32_t next = window->selection + 1;
        // The bound is tested before the slot is read. A selection of -1, from an empty history,
        // gives slot 0, which is null and also ends the loop.
        if (next > 3 || window->slots[static_cast<std::size_t>(next)] == nullptr) break;
        window->selection = next;
        stepped = true;
        window->highlight_dirty = true;
        UpdateBacklogScrollBar();
        if (step == steps) {
            PlaySound("se004");
            return true;
        }
    }
    // Reached when the selection is at slot 3 and newer records lie below. With ten records, top 2
    // becomes 3 and the selected record goes from index 5 to 6.
    if (!at_newest) return scroll_down();
    // Down at the very end closes the backlog.
    if (!stepped) CloseBacklogWindow();
    return false;
}

bool HasVisibleRecord(int n) {
    const CBacklogWindow* window = BacklogWindow();
    return window != nullptr && window->open && n >= 0 && n < kSlots &&
           window->slots[static_cast<std::size_t>(n)] != nullptr;
}

bool SlotHasPlayableVoice(int n) {
    // HasVisibleRecord has to come first: it ensures that the window and the slot dereferenced
    // below are not null.
    if (!HasVisibleRecord(n) || TopLevelMenuOpen() || VoiceVolumeWithPercent(100) <= 0)
        return false;
    const BacklogRecord& record = *BacklogWindow()->slots[static_cast<std::size_t>(n)];
    // One voice that can be heard is enough. Empty names are passed over, since a message recorded
    // without a voice still carries an empty entry.
    return std::any_of(record.voices.begin(), record.voices.end(), [](const std::string& voice) {
        return !voice.empty() && sound::speaker_volumes().speaker_volume(voice.c_str(), false) > 0;
    });
}
