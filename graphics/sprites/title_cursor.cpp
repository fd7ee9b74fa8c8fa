/*
 * Turns key presses into pointer moves and clicks, after working out which button lies next to
 * which. AddItem has to run for every button before LinkItems, which stores a target per direction
 * in each item; later additions need another LinkItems. OnKey then tries the items' own key codes,
 * the position in the key list, the stored link of the item under the pointer, and finally
 * searches from the pointer itself. The chosen target goes to MoveMouseTo. The searches share the
 * wrap flag and the screen size, so those must be set before linking.
 */
#include "graphics/sprites/title_cursor.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "app/mouse_cursor.h"
#include "core/input_device.h"
#include "platform/win/window_messages.h"

namespace {

// As in Win32, the left and top edges count as inside, the right and bottom edges as outside.
bool Contains(const win::Rect& r, win::Point p) {
    return win::PtInRect(r, p);
}

// Whether (px, py) lies strictly in the direction from (cx, cy).
bool InDirection(int direction, std::int64_t px, std::int64_t py, std::int64_t cx,
                 std::int64_t cy) {
    // The comparisons are strict, so an item level with the reference is not in that direction.
    // Any other direction value accepts every point.
    switch (direction) {
        case CCursor::kLeft:
            return px < cx;
        case CCursor::kUp:
            return py < cy;
        case CCursor::kRight:
            return px > cx;
        case CCursor::kDown:
            return py > cy;
        default:
            return true;
    }
}

// The point one screen behind (cx, cy) against the direction.
void MoveBehind(int direction, std::int64_t width, std::int64_t height, std::int64_t& cx,
                std::int64_t& cy) {
    // Moving the reference back by a screen makes wrapped distances come out naturally: going
    // right from x 600 on a 640 wide screen, the reference becomes -40, and an item at x 50 is 90
    // away.
    switch (direction) {
        case CCursor::kLeft:
            cx += width;
            break;
        case CCursor::kUp:
            cy += height;
            break;
        case CCursor::kRight:
            cx -= width;
            break;
        case CCursor::kDown:
            cy -= height;
            break;
        default:
            break;
    }
}

// Vertical moves compare the horizontal extents and horizontal moves the vertical ones. Edges that
// merely touch count as overlapping.
bool SpansOverlap(const win::Rect& a, const win::Rect& b, int direction) {
    if (direction == CCursor::kUp || direction == CCursor::kDown)
        return a.right >= b.left && b.right >= a.left;
    if (direction == CCursor::kLeft || direction == CCursor::kRight)
        return a.bottom >= b.top && b.bottom >= a.top;
    return true;
}

// A mouse message carries x in the low word and y in the high word. The masks keep a negative x
// from spilling into y: -1 becomes 0xFFFF.
win::LParam PointParam(win::Point p) {
    return static_cast<win::LParam>((static_cast<std::uint32_t>(p.y & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(p.x & 0xFFFF));
}

// Posting keeps the order of the queue, so a click posted after MoveMouseTo is handled after its
// mouse move. The coordinates sent are 0, 0, not the pointer's.
void Click(win::Hwnd window, win::Uint down, win::Uint up) {
    win::PostMessage(window, down, 0, 0);
    win::PostMessage(window, up, 0, 0);
}

}  // namespace

void CCursor::AddItem(const win::Rect& rect, std::uint32_t value) {
    CursorItem item;
    item.rect = rect;
    item.x = (rect.left + rect.right) / 2;
    item.y = (rect.top + rect.bottom) / 2;
    item.value = value;
    // An unlinked item makes OnKey search from the pointer instead.
    std::fill(std::begin(item.links), std::end(item.links), kNoItem);
    items.push_back(item);
}

// The pointer goes into the item vector, so it is good only until items are added or removed.
// kNoItem is out of range too and gives null.
const win::Rect* CCursor::GetItemRect(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index)].rect;
}

template <typename Eligible>
std::int32_t CCursor::NearestFrom(std::int64_t x, std::int64_t y, int direction,
                                  Eligible eligible) const {
    std::int32_t best = kNoItem;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!eligible(i)) continue;
        const CursorItem& p = items[i];
        std::int64_t cx = x, cy = y;
        // Items ahead and wrapped items compete in one pass here, so a wrapped item in line can
        // beat one ahead that lies far off to the side.
        if (!InDirection(direction, p.x, p.y, cx, cy)) {
            if (wrap == 0) continue;
            MoveBehind(direction, screen_width, screen_height, cx, cy);
        }
        const std::int64_t distance = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

std::int32_t CCursor::FindNeighbour(std::int32_t index, int direction) const {
    if (GetItemRect(index) == nullptr) return kNoItem;
    const CursorItem& current = items[static_cast<std::size_t>(index)];
    // The item itself must be left out: it is not strictly ahead of its own centre, so with wrap
    // on it would be measured from one screen behind.
    return NearestFrom(current.x, current.y, direction, [&](std::size_t i) {
        return static_cast<std::int32_t>(i) != index &&
               SpansOverlap(items[i].rect, current.rect, direction);
    });
}

std::int32_t CCursor::FindNearest(std::int32_t index, int direction) const {
    if (GetItemRect(index) == nullptr) return kNoItem;
    const CursorItem& current = items[static_cast<std::size_t>(index)];
    // Unlike NearestFrom, this runs in two passes: whatever lies ahead wins, however far, and
    // items not ahead are tried only when there are none and wrap is on. Spans are not compared.
    auto search = [&](bool ahead) {
        std::int64_t cx = current.x, cy = current.y;
        if (!ahead) MoveBehind(direction, screen_width, screen_height, cx, cy);
        std::int32_t best = kNoItem;
        double best_distance = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (static_cast<std::int32_t>(i) == index) continue;
            const CursorItem& p = items[i];
            if (InDirection(direction, p.x, p.y, current.x, current.y) != ahead) continue;
            const double dx = double(p.x - cx), dy = double(p.y - cy);
            const double distance = dx * dx + dy * dy;
            if (distance < best_distance) {
                best_distance = distance;
                best = static_cast<std::int32_t>(i);
            }
        }
        return best;
    };
    const std::int32_t ahead = search(true);
    if (ahead != kNoItem || wrap == 0) return ahead;
    return search(false);
}

void CCursor::LinkItems() {
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (int direction = 0; direction < 4; ++direction) {
            const auto index = static_cast<std::int32_t>(i);
            // With wrap on, an overlapping item behind is therefore preferred to a non-overlapping
            // one ahead. Falling back to the item's own index keeps the pointer on it when there
            // is nowhere to go.
            std::int32_t link = FindNeighbour(index, direction);
            if (link == kNoItem) link = FindNearest(index, direction);
            items[i].links[direction] = link == kNoItem ? index : link;
        }
    }
}

bool CCursor::OnKey(win::Hwnd window, win::Point mouse, std::uint32_t key) {
    if (items.empty()) return false;
    // Direct key codes come first, so a code also present in the key list jumps and clicks here. A
    // value of 0 is skipped, so key 0 cannot match.
    for (const CursorItem& item : items) {
        if (item.value == 0 || item.value != key) continue;
        MoveMouseTo(window, item.rect);
        Click(window, win::kWmLButtonDown, win::kWmLButtonUp);
        return true;
    }
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) return false;
    // The index in the key list doubles as the direction, which is why the list must keep the
    // order of the enum.
    const int position = static_cast<int>(found - keys.begin());
    if (position == kChoose) {
        Click(window, win::kWmLButtonDown, win::kWmLButtonUp);
        return true;
    }
    if (position == kCancel) {
        Click(window, win::kWmRButtonDown, win::kWmRButtonUp);
        return true;
    }
    if (position > kDown) return false;
    std::int64_t target = kNoItem;
    for (const CursorItem& item : items) {
        // When rectangles overlap, the item added first decides.
        if (!Contains(item.rect, mouse)) continue;
        target = item.links[position];
        break;
    }
    if (target == kNoItem) {
        // From the pointer: the nearest item in the direction, else the
        // nearest item at all.
        target = NearestFrom(mouse.x, mouse.y, position,
                             [&](std::size_t i) { return !Contains(items[i].rect, mouse); });
    }
    // Reached when nothing lies in the direction and wrapping found nothing either. Items under
    // the pointer are candidates again here.
    if (target == kNoItem) {
        double best_distance = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const double dx = double(items[i].x - mouse.x), dy = double(items[i].y - mouse.y);
            if (dx * dx + dy * dy < best_distance) {
                best_distance = dx * dx + dy * dy;
                target = static_cast<std::int64_t>(i);
            }
        }
    }
    target = std::llabs(target);
    // Links are plain indexes, so one can point past the end if the list was shortened after
    // linking; the key then counts as unhandled.
    if (target >= static_cast<std::int64_t>(items.size())) return false;
    MoveMouseTo(window, items[static_cast<std::size_t>(target)].rect);
    return true;
}

void CCursor::MoveMouseTo(win::Hwnd window, const win::Rect& rect) {
    // The bottom edge is outside the rectangle, so bottom - 1 is the last row inside: (100,
    // 40)-(201, 80) gives (150, 79).
    win::Point point{(rect.left + rect.right) / 2, rect.bottom - 1};
    win::ClientToScreen(window, &point);
    win::SetCursorPos(point.x, point.y);
    app::ResetCursorMotion();
    const std::uint32_t flags = vessik::core::input_device().mouse_key_flags();
    // The position is read back rather than reused, so the message reports where the pointer
    // really ended up, for example after the system kept it on the screen.
    point = win::GetCursorPos();
    win::ScreenToClient(window, &point);
    win::PostMessage(window, win::kWmMouseMove, flags, PointParam(point));
}
