// The title screen's keyboard cursor: the buttons as items with their
// rectangles, centres and the item to go to in each direction. A key moves
// the real mouse pointer onto the chosen item and lets the window's mouse
// handling do the rest: moving posts a mouse move, choosing a left click,
// cancelling a right click.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_display.h"

struct CursorItem {
    std::int32_t x = 0, y = 0;  // centre, integer halves of the rectangle's sums
    win::Rect rect;             // client pixels
    std::uint32_t value = 0;    // a key code that jumps to this item; 0 none
    // Item indexes for left, up, right, down; kNoItem when none.
    std::int32_t links[4];
};

class CCursor {
public:
    static constexpr std::int32_t kNoItem = 0x7FFFFFFF;
    // Directions, and the positions of the key list.
    enum : int { kLeft = 0, kUp = 1, kRight = 2, kDown = 3, kChoose = 4, kCancel = 5 };

    virtual ~CCursor() = default;

    void AddItem(const win::Rect& rect, std::uint32_t value);
    // Null for an index out of range.
    const win::Rect* GetItemRect(std::int32_t index) const;
    // The nearest item in the direction whose span overlaps the item's, or
    // kNoItem. With wrap on, items behind count from one screen further.
    std::int32_t FindNeighbour(std::int32_t index, int direction) const;
    // The nearest item in the direction, or, with wrap on, across the edge.
    std::int32_t FindNearest(std::int32_t index, int direction) const;
    // Links every item in every direction as the title screen does: the
    // neighbour, else the nearest, else the item itself.
    void LinkItems();
    // Handles one key with the pointer at `mouse` (client pixels); true when
    // a message was posted to `window`.
    bool OnKey(win::Hwnd window, win::Point mouse, std::uint32_t key);
    // Puts the pointer on the bottom middle of `rect` and posts a mouse move.
    void MoveMouseTo(win::Hwnd window, const win::Rect& rect);

    std::vector<CursorItem> items;
    std::int32_t wrap = 0;
    // Key codes by position: left, up, right, down, choose, cancel.
    std::vector<std::uint32_t> keys;
    // The distances the searches wrap by (the game screen's size).
    std::int32_t screen_width = 0, screen_height = 0;

private:
    // The eligible item nearest to (x, y) in the direction (squared integer
    // distance, the first on ties); with wrap on, items behind count from one
    // screen further. kNoItem when none.
    template <typename Eligible>
    std::int32_t NearestFrom(std::int64_t x, std::int64_t y, int direction,
                             Eligible eligible) const;
};
