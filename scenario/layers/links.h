// Links: named scenario layers or sprites the player picks with the mouse,
// the keys, the wheel or the pad. A hovered link plays its hover animations
// (or brightens its plane), a decided one its decide animation, and the
// decision is reported in the script variable "Code". Entries that share a
// code act as one link. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win/window.h"

struct frame_input_t;

// Animation states of a link's sprite.
enum link_animation_t : std::int32_t {
    kLinkNormal = 0,    // looped
    kLinkHovered = 1,   // looped
    kLinkDecided = 2,   // once
    kLinkHoverIn = 3,   // once, then hovered
    kLinkHoverOut = 4,  // once, then normal
};

struct link_entry_t {
    std::string name;  // the layer or sprite
    std::int32_t code = 0;
    std::map<std::int32_t, std::string> animations;  // by link_animation_t
};

struct link_state_t {
    std::vector<link_entry_t> links;
    bool active = false;
    bool cancel_allowed = false;
    // Set with cancel-allowed when links start, so that a cancel key still
    // held from before does not cancel at once; the frame clears it.
    bool cancel_latch = false;
    std::int32_t hovered = -1;
    std::string cancel_link;  // the link a cancel decides; empty none
    // Decided animations still playing, plus one while links are active.
    std::int32_t wait_count = 0;
    std::int32_t wheel_rest = 0;
    // The pad's keys for links: the last key sent and its repeat.
    std::int32_t last_pad_key = 0;
    double pad_repeat = 0;
    bool pad_first_press = true;
};
link_state_t& link_state();
// The links stop taking input: nothing hovered, no cancel and no cancel
// link. The list stays.
void EndLinks();

// The number of links.
std::int32_t LinkCount();

void HoverInLink(std::int32_t index);
void HoverOutLink();
// Decides link `index`, or cancels for a negative index (a cancel link, when
// set, is decided instead).
void DecideLink(std::int32_t index);
// Stops the hover callbacks and empties the link list.
void _clearlink();

// Gives back one link-wait count on destruction while armed: starting links
// that fails part-way leaves the count as it was.
class link_wait_guard_t {
public:
    link_wait_guard_t() = default;
    ~link_wait_guard_t();
    link_wait_guard_t(const link_wait_guard_t&) = delete;
    link_wait_guard_t& operator=(const link_wait_guard_t&) = delete;
    void arm() { armed_ = true; }
    void disarm() { armed_ = false; }

private:
    bool armed_ = false;
};

// The scenario process's window messages for links: the wheel turned into
// arrow keys, clicks, keys, and hovering under the mouse. Always lets the
// window go on (1); ignored while the game is paused.
int LinkInput(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam);

// The frame's pad keys for links: buttons and stick sent to the main window
// as keys, with the input layer's repeat; also clears the cancel latch once
// the cancel inputs are let go.
void UpdateLinkPadKeys(double dt, const frame_input_t& input);

// Sends the main window a mouse move at the pointer, with the mouse keys
// held, so that the hover follows a link sprite that moved under a still
// pointer. Nothing without links.
void RefreshLinkHover();

// Ends the hover of the hovered link, if any (the backlog opening over the
// links).
void EndLinkHover();

// Empties the links and their state (the presentation reset).
void ResetLinks();
