/*
 * Runs a set of list menus: it registers them, lays them out, turns input into events for their
 * owners and draws them. The globals hold the menu list, the one active menu and the key, mouse
 * and balloon state. UpdateAll reads input for the active menu and passes a key to Act, which
 * notifies the owner and moves the cursor; TrackHover does the pointer's part on window messages.
 * DrawLayer then draws the menus, and the mark rectangles stored while drawing serve the next hit
 * tests. An owner's callback may close or switch menus, so several loops work on copies and check
 * again after events.
 */
#include "ui/frame_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <stdexcept>

#include "app/frame_hooks.h"
#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "core/input_device.h"
#include "core/ptr_container.h"
#include "core/shell.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/balloon.h"
#include "graphics/text/d3d_font.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "ui/device_guards.h"
#include "ui/frame_resources.h"
#include "ui/make_font.h"
#include "vlib/path_table.h"

namespace {

constexpr int kPadKey = 0xC3;  // the system's gamepad A key
constexpr std::int32_t kWheelUnit = 120;

// State shared by the menus. The list holds plain pointers that the constructor adds and the
// destructor removes. The pressed area, grab offset, last key and repeat time describe input in
// progress and carry over from one UpdateAll to the next.
struct globals_t {
    std::vector<CMenu*> menus;  // creation order
    std::size_t max_menus = vessik::ptr_container::kMaxEntries;
    CMenu* active = nullptr;
    double highlight_time = 0;
    double balloon_countdown = 0;  // milliseconds
    std::unique_ptr<CBalloon> balloon;
    int pressed_area = 0;  // 1 up arrow, 2 down arrow, 3 thumb
    int grab_offset = 0;
    int last_key = 0;
    double repeat_left = 0;
    bool just_opened = false;
    std::array<std::shared_ptr<D3DTexture>, 5> default_pieces;
    bool metrics_read = false;
    menu2::frame_metrics_t metrics{};
};

globals_t& G() {
    static globals_t globals;
    return globals;
}

bool Held(int key) {
    return (vessik::core::input_device().key_state(key, false) & 0x80) != 0;
}
bool Pressed(int key) {
    // Down in the current state but not in the one read with true, so a held key counts once, at
    // the moment it goes down.
    return Held(key) && (vessik::core::input_device().key_state(key, true) & 0x80) == 0;
}
bool PadPressed(int button) {
    const vessik::core::input_device_i& input = vessik::core::input_device();
    return (input.pad_button_state(button, false) & 0x80) != 0 &&
           (input.pad_button_state(button, true) & 0x80) == 0;
}

std::int32_t Metric(std::size_t offset) {
    return menu2::MetricAt(G().metrics, offset);
}

// The frame metrics of the older menus, read by the first menu: a file of
// any size but 64 is ignored without a word.
void ReadMetrics() {
    globals_t& g = G();
    if (g.metrics_read) return;
    // Marked before the read, so a missing or unusable file is not tried again for each new menu.
    // The metrics then stay 0, which makes CalcRect take its sizes from the frame pieces.
    g.metrics_read = true;
    const auto bytes = menu2::ReadFrameMetricsFile();
    if (bytes && bytes->size() == menu2::kFrameMetricsSize)
        std::copy(bytes->begin(), bytes->end(), g.metrics.begin());
}

bool Contains(const gpu::Rect& r, int px, int py) {
    // Right and bottom are excluded, so neighbouring rows share no pixel and an empty rectangle,
    // such as that of a mark not drawn, contains no point.
    return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
}

void DropBalloon() {
    G().balloon.reset();
}

void RestartHighlight() {
    globals_t& g = G();
    // Time 0 is the brightest point of the pulse in DrawRows, so a newly selected row shows at
    // once. The balloon's wait starts over as well.
    g.highlight_time = 0;
    g.balloon_countdown = settings_values().BalloonTime;
    DropBalloon();
}

std::shared_ptr<D3DTexture> Share(D3DTexture* texture) {
    // Takes over the reference the caller holds. The deleter gives it back with Release, because
    // the texture counts its own references.
    return std::shared_ptr<D3DTexture>(texture, [](D3DTexture* t) { t->Release(); });
}

// The pointer in client pixels; false while the main window is inactive.
bool Pointer(int& px, int& py) {
    vessik::core::shell_i& shell = vessik::core::shell();
    if (!shell.main_window_active()) return false;
    const vessik::core::pointer_position_t p = shell.system_pointer();
    // Floor rather than a plain cast, which would turn -0.5 into 0 and so place a pointer just
    // outside the window on its first pixel.
    px = static_cast<int>(std::floor(p.x));
    py = static_cast<int>(std::floor(p.y));
    return true;
}

int AreaAt(const CMenu& menu, int px, int py) {
    // The numbers match pressed_area. The rectangles are those DrawMarks stored last, so a menu's
    // marks can be hit only after it has been drawn.
    if (Contains(menu.up_arrow, px, py)) return 1;
    if (Contains(menu.down_arrow, px, py)) return 2;
    if (Contains(menu.thumb, px, py)) return 3;
    return 0;
}

}  // namespace

CMenu::CMenu() {
    // Checked before the menu is added: when this throws, the list is unchanged, and the
    // destructor, which would remove the entry, does not run for an unfinished object.
    if (G().menus.size() >= G().max_menus) throw std::length_error("list too long");
    G().menus.push_back(this);
    ReadMetrics();
}

CMenu::~CMenu() {
    globals_t& g = G();
    // Leaves the list first, so an owner that walks List() during the destroyed event no longer
    // finds this menu. The items are still there for that event. Deactivate comes last and may
    // hand activity to another menu.
    std::erase(g.menus, this);
    Notify(kEventDestroyed, 0);
    for (auto& piece : pieces_) piece.reset();
    font_.reset();
    row_fonts_.clear();
    items_.clear();
    CalcRect();
    Deactivate();
}

// The menu must come from new: if the owner answers the init event with a nonzero value it is
// deleted here and null is returned, so the caller must use the result and not its own pointer.
// The two unnamed parameters are ignored.
CMenu* CMenu::Init(CMenu* menu, std::int32_t y, std::uint32_t, std::uint32_t,
                   std::int32_t row_height, Callback callback, std::uint32_t user_data,
                   std::uint32_t flags) {
    menu->x = kAuto;
    menu->y = y;
    menu->row_height = row_height;
    menu->callback_ = std::move(callback);
    menu->user_data_ = user_data;
    menu->flags = flags | kJustActivated;
    menu->width = menu->height = kAuto;
    if ((flags & (kClosing | kKeepOpenedFlag | kNoInput)) == 0) G().just_opened = true;
    menu->CalcRect();
    if (menu->Notify(kEventInit, 0) != 0) {
        delete menu;
        return nullptr;
    }
    // The default frame and font go in after the init event, so an owner that wants its own sets
    // them once Init has returned. The rectangle is worked out again because the edges depend on
    // the pieces.
    menu->pieces_ = G().default_pieces;
    FontDescription description = DefaultFontPreset().regular;
    description.log_font.height = 25;
    menu->SetFont(description);
    menu->CalcRect();
    return menu;
}

bool CMenu::EnsureFont() {
    if (font_) return true;
    // A failed attempt leaves font_ null and the next call tries again.
    font_ = menu2::MakeSharedFont(font_description_, 0);
    return font_ != nullptr;
}

void CMenu::SetFont(const FontDescription& description) {
    font_description_ = description;
    font_.reset();
    // Row fonts are derived from the description and would otherwise keep the old typeface.
    row_fonts_.clear();
    EnsureFont();
}

std::shared_ptr<D3DFont> CMenu::RowFont(int index) {
    if (!EnsureFont()) return nullptr;
    if (!row_fonts_on_ || index < 0 || index >= static_cast<int>(items_.size())) return font_;
    // An item's rect holds its measured size, not a screen position, so right is the text width.
    const std::int32_t text_width = items_[static_cast<std::size_t>(index)].rect.right;
    const std::int32_t area = item_rect.right - item_rect.left;
    if (area <= 0 || text_width <= area) return font_;
    row_fonts_.resize(items_.size());
    row_font_t& row = row_fonts_[static_cast<std::size_t>(index)];
    if (row.font && row.area_width == area) return row.font;
    // The height shrinks by the share of the width the text must lose; the
    // sign (cell or character height) stays.
    FontDescription description = font_description_;
    // Height 25 with text 400 wide in an area of 300 gives 25 * 300 / 400 = 18 after rounding
    // down. The 64-bit product cannot overflow, and the lower limit of 1 keeps the height from
    // becoming 0. The font is kept until the area's width changes.
    const std::int32_t height = description.log_font.height;
    const std::int64_t smaller =
        std::max<std::int64_t>(1, std::int64_t{std::abs(height)} * area / text_width);
    description.log_font.height = static_cast<std::int32_t>(height < 0 ? -smaller : smaller);
    std::shared_ptr<D3DFont> font = menu2::MakeSharedFont(description, 0);
    if (font == nullptr) return font_;
    row = {std::move(font), area};
    return row.font;
}

int CMenu::AddItem(const Item& description) {
    items_.push_back(description);
    Item& item = items_.back();
    int lines = 1 + static_cast<int>(std::count(item.text.begin(), item.text.end(), '\n'));
    float text_width = 0, text_height = 0;
    if (EnsureFont()) {
        const FontTextSize size = font_->Measure(
            item.text.data(), item.text.data() + item.text.size(), 0, nullptr, nullptr);
        text_width = size.width;
        text_height = size.height / static_cast<float>(lines);
    }
    if (lines > 1) {
        // One row height serves the whole menu, so an item with several lines sets it for the
        // other rows too: two lines of 20 give 2.8 * 20 = 56. The content height below is
        // therefore worked out from the full item count.
        row_height = static_cast<std::int32_t>((lines + 0.8f) * text_height);
        line_count = std::max(line_count, lines);
    }
    item.rect = {0, 0, static_cast<std::int32_t>(std::ceil(text_width)), row_height};
    content_width = std::max(content_width, item.rect.right);
    content_height = row_height * static_cast<std::int32_t>(items_.size());
    CalcRect();
    return static_cast<int>(items_.size()) - 1;
}

void CMenu::CalcRect() {
    const auto half = [](const std::shared_ptr<D3DTexture>& p, bool horizontal) {
        if (!p) return 0;
        return static_cast<std::int32_t>((horizontal ? p->image_width : p->image_height) / 2);
    };
    // A metric other than 0 wins; otherwise an edge is half its picture, since the two opposite
    // sides share one. The corners fall back to the edges and then to their own picture, so the
    // edges must be worked out first.
    edge_width = Metric(0) != 0 ? Metric(0) : half(pieces_[1], true);
    edge_height = Metric(4) != 0 ? Metric(4) : half(pieces_[2], false);
    corner_width = Metric(0) != 0    ? Metric(0)
                   : edge_width != 0 ? edge_width
                                     : half(pieces_[3], true);
    corner_height = Metric(4) != 0     ? Metric(4)
                    : edge_height != 0 ? edge_height
                                       : half(pieces_[3], false);
    const std::int32_t w = width != kAuto ? width : content_width;
    const std::int32_t h = height != kAuto ? height : content_height;
    const std::int32_t back_w = static_cast<std::int32_t>(d3d_present_parameters.back_buffer_width);
    const std::int32_t back_h =
        static_cast<std::int32_t>(d3d_present_parameters.back_buffer_height);
    const vessik::core::game_area_t area = vessik::core::shell().game_area();
    std::int32_t left = x == kAuto ? (back_w - w) / 2 : x;
    std::int32_t top = y == kAuto ? (back_h - h) / 2 : y;
    // Pulled in from the right first and the left limit applied afterwards, so a menu too wide for
    // the area keeps its left edge visible. With area 640, width 200, edge 16 and x 500, the
    // excess is 76 and left becomes 424. The vertical direction works the same way.
    if (left + w + edge_width > area.width) left -= left + w + edge_width - area.width;
    left = std::max(left, edge_width);
    if (top + h + edge_height > area.height) top -= top + h + edge_height - area.height;
    top = std::max(top, edge_height);
    item_rect = {left, top, left + w, top + h};
    outer_rect = {left - edge_width, top - edge_height, left + w + edge_width,
                  top + h + edge_height};
}

int CMenu::Notify(int event, std::intptr_t parameter) {
    // A result of 0 means the owner did not handle the event, or there is no owner. Callers use
    // that to decide whether their default action follows.
    return callback_ ? callback_(this, event, parameter, user_data_) : 0;
}

CMenu::Item& CMenu::GetItem(int index) {
    // A negative index means the selection. The checked access throws for an index outside the
    // list, so callers test for an empty menu first.
    return items_.at(static_cast<std::size_t>(index < 0 ? selection : index));
}

bool CMenu::GetItemRect(gpu::Rect& rect, int index) const {
    const int i = index < 0 ? selection : index;
    if (i >= static_cast<int>(items_.size())) return false;
    const std::int32_t top = item_rect.top + row_height * i - scroll;
    // Both ends are clamped to the item area, so a row scrolled out of view yields an empty
    // rectangle and cannot be clicked, though the result is still true. With the area from 100 to
    // 200, row height 30 and scroll 30, row 0 becomes 100 to 100.
    rect = {item_rect.left, std::clamp(top, item_rect.top, item_rect.bottom), item_rect.right,
            std::clamp(top + row_height, item_rect.top, item_rect.bottom)};
    return true;
}

void CMenu::MoveCursor(int delta) {
    if (flags & (kClosing | kNoInput)) return;
    const int count = static_cast<int>(items_.size());
    const int before = selection;
    if (count == 0) {
        selection = 0;
    } else {
        // A remainder in C++ keeps the sign of the dividend, hence the added count: with 5 rows,
        // target -1 becomes 4. Without wrapping the target stops at the first or last row.
        int target = selection + delta;
        target =
            (flags & kWrap) ? ((target % count) + count) % count : std::clamp(target, 0, count - 1);
        // Skip disabled rows in the direction of travel, turning back (or
        // wrapping) once at an edge and giving up back at the start.
        int step = delta < 0 ? -1 : 1;
        const int start = target;
        bool turned = false;
        // With row 0 disabled, moving up from row 1 without wrapping finds row 0 disabled, turns
        // at the edge and comes back to row 1. If no enabled row turns up, the old selection
        // stays, which also ends the search in a menu of disabled rows.
        while (items_[static_cast<std::size_t>(target)].flags & kRowDisabled) {
            int next = target + step;
            if (next < 0 || next >= count) {
                if ((flags & kWrap) && std::abs(delta) == 1 && !turned) {
                    next = next < 0 ? count - 1 : 0;
                } else if (!turned) {
                    step = -step;
                    next = target + step;
                } else {
                    target = before;
                    break;
                }
                turned = true;
                // Turning back can leave the list at once, as in a menu with a single disabled
                // row, so the new index is checked before it is used.
                if (next < 0 || next >= count) {
                    target = before;
                    break;
                }
            }
            target = next;
            if (target == start) {
                target = before;
                break;
            }
        }
        selection = target;
    }
    RestartHighlight();
    // Keep the selected row in view.
    const std::int32_t visible = item_rect.bottom - item_rect.top;
    if (row_height > 0) {
        const std::int32_t row_top = selection * row_height;
        if (row_top < scroll) scroll = row_top;
        // Scrolls just far enough: row 7 at height 30 ends at 240, so with 120 visible the scroll
        // becomes 120.
        if (row_top + row_height > scroll + visible) scroll = row_top + row_height - visible;
        if (height != kAuto && content_height <= height) scroll = 0;
    }
    // Compared with the selection from before the move. If it could not change, a nonzero move
    // still shifts the view, so content past the last reachable row can be seen.
    if (selection != before)
        Notify(kEventSelection, selection);
    else if (delta != 0 && row_height > 0)
        scroll = std::clamp(scroll + delta * row_height, 0, std::max(0, content_height - visible));
    // The flag makes DrawRows take the pointer to the selected row. While the mouse holds an arrow
    // or the thumb it is left alone, so the pointer is not pulled off the mark.
    if ((flags & (kKeyboardMode | kKeyboardScroll)) && G().pressed_area == 0)
        flags |= kJustActivated;
}

void CMenu::Activate(CMenu* menu) {
    globals_t& g = G();
    if (g.active != nullptr && g.active != menu) {
        CMenu* old = g.active;
        // The old menu is told while it is still active and learns which menu follows. An owner
        // that does not handle the event gets a selection event with -1 instead, and the newly
        // active menu gets the same fallback with its own selection.
        if (old->Notify(kEventDeactivated, reinterpret_cast<std::intptr_t>(menu)) == 0)
            old->Notify(kEventSelection, -1);
    }
    g.active = menu;
    if (menu == nullptr) return;
    if (menu->Notify(kEventActivated, menu->selection) == 0)
        menu->Notify(kEventSelection, menu->selection);
    RestartHighlight();
    menu->flags |= kJustActivated;
    menu->wheel_accumulator_ = 0;
}

void CMenu::Deactivate() {
    globals_t& g = G();
    if (g.active != this) return;
    // Cleared before a successor is looked for, so Activate sends no deactivated event to this
    // menu, which may be in the middle of its destructor. The search runs from the newest menu
    // back and passes over empty, closing, hidden and input-less ones.
    g.active = nullptr;
    for (auto it = g.menus.rbegin(); it != g.menus.rend(); ++it) {
        CMenu* other = *it;
        if (other != this && !other->items_.empty() &&
            (other->flags & (kClosing | kHidden | kNoInput)) == 0) {
            Activate(other);
            break;
        }
    }
    RestartHighlight();
}

CMenu* CMenu::Active() {
    return G().active;
}

const std::vector<CMenu*>& CMenu::List() {
    return G().menus;
}

bool CMenu::AllIdle() {
    // True as well when there are no menus.
    return std::all_of(G().menus.begin(), G().menus.end(),
                       [](const CMenu* m) { return (m->flags & kHidden) != 0; });
}

namespace {

// The five frame pieces named by `path` with 0 to 4 put before its
// extension; a piece that does not load leaves its slot empty.
void LoadFramePieces(const std::string& path, std::array<std::shared_ptr<D3DTexture>, 5>& pieces) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("\\/");
    // A dot counts only after the last slash: "skin.v2/frame" gives "skin.v2/frame0", while
    // "skin/frame.png" gives "skin/frame0.png".
    const bool has_extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_extension ? path.substr(0, dot) : path;
    const std::string extension = has_extension ? path.substr(dot) : std::string();
    for (int i = 0; i < 5; ++i) {
        pieces[static_cast<std::size_t>(i)].reset();
        const std::string name = stem + std::to_string(i) + extension;
        D3DTexture* texture = nullptr;
        if (gpu::Succeeded(GetTextureByName(name.c_str(), &texture, 0, 0, gpu::kFmtUnknown,
                                            gpu::Pool::kManaged)) &&
            texture != nullptr)
            pieces[static_cast<std::size_t>(i)] = Share(texture);
    }
}

}  // namespace

int CMenu::SetDefaultFrame(const std::string& path) {
    // Reaches menus initialised later, since Init copies the pieces. The result is 1 even if some
    // of them did not load.
    LoadFramePieces(path, G().default_pieces);
    return 1;
}

void CMenu::SetFrame(const std::string& path) {
    // Replaces this menu's pieces alone. Their sizes reach the edges with the next CalcRect.
    LoadFramePieces(path, pieces_);
}

void CMenu::ReleaseDefaultFrame() {
    // Drops the global references; menus that copied the pieces keep them alive.
    for (auto& piece : G().default_pieces) piece.reset();
}

void CMenu::OnWindowMessage(std::uint32_t message) {
    if (message == win::kWmDestroy) {
        ReleaseDefaultFrame();
    } else if (message == win::kWmMouseMove && !G().menus.empty()) {
        app::SetCursorState(1);
        TrackHover();
    }
}

void CMenu::TrackHover() {
    globals_t& g = G();
    int px = 0, py = 0;
    if (!Pointer(px, py)) return;
    CMenu* active = g.active;
    CMenu* hovered = nullptr;
    // The active menu is tested first, so it takes the pointer where menus overlap. The rest are
    // searched in creation order, passing over those on a lower layer than the active one.
    if (active != nullptr &&
        (Contains(active->outer_rect, px, py) || AreaAt(*active, px, py) != 0)) {
        hovered = active;
    } else {
        const std::int32_t floor = active != nullptr ? active->layer : 0;
        for (CMenu* menu : g.menus) {
            if (menu->layer < floor || !menu->interactive()) continue;
            if (Contains(menu->outer_rect, px, py) || AreaAt(*menu, px, py) != 0) {
                hovered = menu;
                break;
            }
        }
    }
    if (hovered == nullptr) return;
    // Both coordinates are packed into one parameter, x in the low 16 bits and y in the next 16,
    // as mouse messages do.
    const std::intptr_t point = (px & 0xFFFF) | (static_cast<std::intptr_t>(py & 0xFFFF) << 16);
    hovered->Notify(AreaAt(*hovered, px, py) != 0 ? kEventOverMark : kEventOverFrame, point);
    if (active == nullptr || !hovered->interactive() ||
        (hovered != active && (active->flags & kModal)) || hovered->items_.empty())
        return;
    const int before = hovered->selection;
    if (hovered->row_height > 0 && Contains(hovered->item_rect, px, py)) {
        // The scroll is added to get from screen to content: with py 165, area top 100, scroll 30
        // and row height 30, 95 / 30 gives row 3. A disabled row ends the whole step, so it does
        // not activate its menu either.
        const int row = (py - hovered->item_rect.top + hovered->scroll) / hovered->row_height;
        if (row >= 0 && row < static_cast<int>(hovered->items_.size())) {
            if (hovered->items_[static_cast<std::size_t>(row)].flags & kRowDisabled) return;
            // Set before Activate below, which reports the selection to the owner. It bypasses
            // MoveCursor, so hovering neither scrolls the list nor moves the pointer.
            hovered->selection = row;
        }
    }
    if (hovered != active) {
        Activate(hovered);
        return;
    }
    if (hovered->selection != before) {
        hovered->Notify(kEventSelection, hovered->selection);
        RestartHighlight();
    }
}

void CMenu::Act(int key, bool arrow_click) {
    // The number of whole rows in view, at least 1 so that paging moves even in a very low menu.
    const int page =
        row_height > 0 ? std::max(1, (item_rect.bottom - item_rect.top) / row_height) : 1;
    switch (key) {
        case win::kVkBack:
        case win::kVkEscape:
        case win::kVkSpace:
            Notify(kEventCancel, selection);
            break;
        case win::kVkReturn:
        case kPadKey:
            if (!items_.empty() && !(GetItem(-1).flags & (kRowDisabled | kRowNoDecide)) &&
                !(flags & kClosing))
                Notify(kEventDecide, selection);
            break;
        case win::kVkPrior:
            if (Notify(kEventPageUp, selection) == 0) MoveCursor(-page);
            break;
        case win::kVkNext:
            if (Notify(kEventPageDown, selection) == 0) MoveCursor(page);
            break;
        case win::kVkLeft:
            Notify(kEventLeft, selection);
            break;
        case win::kVkRight:
            Notify(kEventRight, selection);
            break;
        case win::kVkUp:
        case win::kVkDown: {
            const bool up = key == win::kVkUp;
            // A click on an arrow mark is offered first as an arrow event and then, if not
            // handled, as an ordinary up or down. The cursor moves only if the owner handles
            // neither.
            if (arrow_click && Notify(up ? kEventArrowUp : kEventArrowDown, selection) != 0) break;
            if (Notify(up ? kEventUp : kEventDown, selection) != 0) break;
            if (flags & kPageCursor) {
                // Jumps to the edge of the visible page: with scroll 60, row height 30 and 4 rows
                // in view, up goes to row 2 and down to row 5. MoveCursor takes a distance, so the
                // selection is subtracted.
                const int first = row_height > 0 ? scroll / row_height : 0;
                const int target = up ? first : first + page - 1;
                MoveCursor(std::clamp(target, 0, std::max(0, static_cast<int>(items_.size()) - 1)) -
                           selection);
            } else {
                MoveCursor(up ? -1 : 1);
            }
            break;
        }
        default:
            break;
    }
}

void CMenu::UpdateAll(double dt) {
    globals_t& g = G();
    if (g.menus.empty()) return;
    g.highlight_time += dt;
    // dt is in seconds and the countdown in milliseconds. Both timers run even when no menu is
    // active.
    g.balloon_countdown = std::max(0.0, g.balloon_countdown - dt * 1000);
    for (CMenu* menu : g.menus) menu->flags &= ~kDrawn;
    CMenu* menu = g.active;
    if (menu == nullptr) return;

    // Keys: the first hit counts; the decisive keys only when pressed now.
    int key = 0;
    bool arrow_click = false;
    // The order is the priority, since the search stops at the first key that is down. Entries
    // with edge set need a new press; the others count while held and are slowed by the repeat
    // logic further down.
    const struct {
        int vk, as;
        bool edge;
    } keys[] = {
        {win::kVkUp, win::kVkUp, false},        {win::kVkNumpad0 + 8, win::kVkUp, false},
        {win::kVkDown, win::kVkDown, false},    {win::kVkNumpad0 + 2, win::kVkDown, false},
        {win::kVkLeft, win::kVkLeft, false},    {win::kVkNumpad0 + 4, win::kVkLeft, false},
        {win::kVkRight, win::kVkRight, false},  {win::kVkNumpad0 + 6, win::kVkRight, false},
        {win::kVkPrior, win::kVkPrior, false},  {win::kVkNext, win::kVkNext, false},
        {win::kVkReturn, win::kVkReturn, true}, {kPadKey, kPadKey, true},
        {win::kVkEscape, win::kVkEscape, true}, {win::kVkBack, win::kVkBack, true},
        {win::kVkSpace, win::kVkSpace, true},
    };
    for (const auto& k : keys) {
        if (k.edge ? Pressed(k.vk) : Held(k.vk)) {
            key = k.as;
            break;
        }
    }
    if (key == win::kVkUp || key == win::kVkDown) menu->flags |= kKeyboardScroll;

    vessik::core::input_snapshot_t pad;
    if (vessik::core::input_device().read_snapshot(pad) && pad.pad_maximum > 0) {
        // With a threshold of 1000, dead is 900: values below 450 are dropped first, then the
        // weaker axis, so a diagonal push gives one direction. The remaining axis acts only beyond
        // 900.
        const double dead = 0.9 * pad.pad_threshold;
        double sx = std::abs(pad.merged_x) < dead / 2 ? 0 : pad.merged_x;
        double sy = std::abs(pad.merged_y) < dead / 2 ? 0 : pad.merged_y;
        if (std::abs(sx) >= std::abs(sy))
            sy = 0;
        else
            sx = 0;
        if (key == 0 && sx < -dead) key = win::kVkLeft;
        if (key == 0 && sx > dead) key = win::kVkRight;
        int pad_key = 0;
        // Later tests override earlier ones, so buttons beat the stick. A result here also
        // replaces a keyboard key, whereas the sideways stick above gives way to one.
        if (sy < -dead) pad_key = win::kVkUp;
        if (sy > dead) pad_key = win::kVkDown;
        if (PadPressed(0) || PadPressed(3)) pad_key = win::kVkReturn;
        if (PadPressed(1) || PadPressed(2)) pad_key = win::kVkEscape;
        if (PadPressed(4) || PadPressed(6)) pad_key = win::kVkPrior;
        if (PadPressed(5) || PadPressed(7)) pad_key = win::kVkNext;
        if (pad_key != 0) {
            key = pad_key;
            if (key != win::kVkReturn && key != win::kVkEscape) menu->flags |= kKeyboardScroll;
        }
    }
    // The mark stays until a frame passes without a key, so the key that opened a menu must be
    // released before it can act there. The mouse and the rest of the update are skipped as well.
    if (key != 0 && g.just_opened) return;  // the opening frame's input is swallowed
    if (key == 0) g.just_opened = false;

    // Mouse.
    int px = 0, py = 0;
    const bool has_pointer = Pointer(px, py);
    vessik::core::input_snapshot_t wheel;
    if (settings_values().WheelEnable != 0 && vessik::core::input_device().read_snapshot(wheel) &&
        wheel.wheel_threshold > 0) {
        // A menu that cannot react to the wheel is held at the restart value, so turns made
        // meanwhile do not scroll it later.
        if ((menu->flags & kHidden) || !menu->interactive())
            menu->wheel_accumulator_ = wheel.wheel_restart;
        else
            menu->wheel_accumulator_ += wheel.wheel;
    }
    if (has_pointer) {
        const int area = AreaAt(*menu, px, py);
        if (Pressed(win::kVkLButton)) {
            gpu::Rect row;
            // A press on the selected row decides it. TrackHover has normally moved the selection
            // under the pointer by then, so this also serves a click on another row.
            if (!menu->items_.empty() && menu->GetItemRect(row, -1) && Contains(row, px, py) &&
                !(menu->GetItem(-1).flags & (kRowDisabled | kRowNoDecide))) {
                key = win::kVkReturn;
            } else {
                g.pressed_area = area;
                // Remembers where on the thumb it was taken, so that dragging does not make it
                // jump to the pointer.
                g.grab_offset = py - menu->thumb.top;
                // Menus without input and modal ones report a press outside the selected row as a
                // decision with -1. A nonzero answer ends the update here, since the owner may
                // have closed the menu.
                if ((menu->flags & (kNoInput | kModal)) && !(menu->flags & kClosing) &&
                    menu->Notify(kEventDecide, -1) != 0)
                    return;
                if (area == 1 || area == 2) {
                    key = area == 1 ? win::kVkUp : win::kVkDown;
                    arrow_click = true;
                }
            }
        } else if (Held(win::kVkLButton) && g.pressed_area != 0 && g.pressed_area == area &&
                   area != 3) {
            key = area == 1 ? win::kVkUp : win::kVkDown;
            arrow_click = true;
        } else if (!Held(win::kVkLButton)) {
            g.pressed_area = 0;
        }
        if (Pressed(win::kVkRButton)) key = win::kVkEscape;
    }

    // Wheel rows.
    if (wheel.wheel_threshold > 0 && std::abs(menu->wheel_accumulator_) > wheel.wheel_threshold) {
        const bool up = menu->wheel_accumulator_ > 0;
        // An accumulated 240 with threshold 60 gives 300 / 120 = 2 rows. Turning up is positive on
        // the wheel but lowers the scroll, hence the change of sign.
        int rows =
            std::max(1, (std::abs(menu->wheel_accumulator_) + wheel.wheel_threshold) / kWheelUnit);
        if (up) rows = -rows;
        if (menu->Notify(kEventWheel, rows) == 0) {
            menu->scroll += menu->row_height * rows;
            menu->flags |= kKeyboardScroll;
        }
        menu->wheel_accumulator_ = up ? -wheel.wheel_restart : wheel.wheel_restart;
    }

    const std::int32_t visible = menu->item_rect.bottom - menu->item_rect.top;
    const std::int32_t most = std::max(0, menu->content_height - visible);
    // Brings the scroll back into range after the wheel step and after changes to the items or the
    // size. It is 0 when the content fits.
    menu->scroll = std::clamp(menu->scroll, 0, most);
    // Dragging the thumb scrolls proportionally and keeps the selection in view.
    if (g.pressed_area == 3 && Held(win::kVkLButton) && has_pointer && most > 0) {
        const std::int32_t length = menu->thumb.bottom - menu->thumb.top;
        const std::int32_t track = std::max(1, visible - length);
        // With 300 visible and a thumb of 60 the track is 240; for a scroll range of 600, a thumb
        // 120 below the area's top gives 120 * 600 / 240 = 300. Without free scrolling the result
        // is then cut to a whole row.
        std::int32_t target = (py - g.grab_offset - menu->item_rect.top) * most / track;
        target = std::clamp(target, 0, most);
        if (!(menu->flags & kFreeScroll) && menu->row_height > 0)
            target = target / menu->row_height * menu->row_height;
        menu->scroll = target;
        if (menu->row_height > 0) {
            // The first and last rows entirely in view: with scroll 45, row height 30 and 120
            // visible these are 2 and 4. If the area is lower than one row, last can fall below
            // first, which the second test below allows for.
            const int first = (menu->scroll + menu->row_height - 1) / menu->row_height;
            const int last = (menu->scroll + visible) / menu->row_height - 1;
            if (menu->selection < first)
                menu->MoveCursor(first - menu->selection);
            else if (menu->selection > last && last >= first)
                menu->MoveCursor(last - menu->selection);
        }
        // The drag has used this frame's input, so a key must not move the cursor as well.
        key = 0;
    }

    // Repeats: the same key again only after the delay, then every interval.
    if (key != 0 && key == g.last_key) {
        if (key == win::kVkReturn || key == kPadKey) {
            key = 0;
        } else {
            // The time left is carried over, so the average rate follows the interval at different
            // frame rates. A long frame can skip several intervals but acts once. The lower limit
            // on the interval makes sure the loop ends.
            g.repeat_left -= dt;
            if (g.repeat_left > 0) {
                key = 0;
            } else {
                const double interval = std::max(pad.repeat_interval, 1e-3);
                while (g.repeat_left <= 0) g.repeat_left += interval;
            }
        }
    } else {
        // Also reached without a key, which clears last_key, so releasing and pressing the same
        // key again acts at once.
        g.last_key = key;
        g.repeat_left = pad.repeat_delay;
    }

    if (key != 0) {
        if (!(menu->flags & (kKeyboardMode | kKeyboardScroll)))
            app::SetCursorTarget(-1, -1);
        else if (key == win::kVkUp || key == win::kVkDown)
            menu->flags |= kJustActivated;
        menu->Act(key, arrow_click);
        // The owner may have deleted the menu, so the pointer is compared here without being
        // followed.
        if (G().active != menu) return;  // the owner closed or switched menus
    }

    // Help balloon.
    const bool balloons = settings_values().BalloonEnable != 0;
    if (!balloons || (menu->flags & kHidden) || !menu->interactive()) {
        // Dropped at once when help is off or the menu cannot be used. Otherwise the balloon is
        // made once, when the countdown has run out, and stays until RestartHighlight removes it.
        // The unsigned comparison below also rejects a negative selection.
        DropBalloon();
    } else if (!g.balloon && g.balloon_countdown <= 0 && !menu->items_.empty() &&
               static_cast<std::size_t>(menu->selection) < menu->items_.size() &&
               !menu->GetItem(-1).help.empty()) {
        gpu::Rect row;
        menu->GetItemRect(row, -1);
        g.balloon = CreateTextBalloon((menu->item_rect.left + menu->item_rect.right) / 2, row.top,
                                      menu->GetItem(-1).help, nullptr, 0);
    }

    // The owner sees the frame's time during the update event. It stays set afterwards only if the
    // owner handled the event.
    menu->frame_time = dt;
    if (menu->Notify(kEventUpdate, menu->selection) == 0) menu->frame_time = 0;
}

void CMenu::DrawFrame(float scale) {
    // Scales the thickness of edges and corners. The item area is already in screen pixels and is
    // used as it stands, so the frame grows outward from it.
    const auto s = [scale](std::int32_t v) { return static_cast<float>(v) * scale; };
    const float il = static_cast<float>(item_rect.left), it = static_cast<float>(item_rect.top);
    const float ir = static_cast<float>(item_rect.right), ib = static_cast<float>(item_rect.bottom);
    const float ew = s(edge_width), eh = s(edge_height);
    if (!(flags & kNoBackground) && pieces_[0]) {
        if (flags & kBlurred) {
            menu2::DrawBokeh(backdrop_,
                             {outer_rect.left, outer_rect.top, outer_rect.right, outer_rect.bottom},
                             static_cast<float>(colour >> 24) / 255.0f);
            // The backdrop is kept in backdrop_ between frames. Once the flag is gone, the next
            // background drawing releases it.
            flags |= kBackdropHeld;
        } else if (backdrop_) {
            backdrop_.reset();
            flags &= ~kBackdropHeld;
        }
        const float w = ir - il, h = ib - it;
        // At scale 1 this source is as large as the target, so one texel covers one pixel. Where
        // it exceeds the picture, the wrapped addressing set in Draw repeats the pattern instead
        // of stretching it.
        const D3DTexture::FRect source{
            static_cast<float>(Metric(8)), static_cast<float>(Metric(12)),
            2 * edge_width - Metric(16) + w, 2 * edge_height - Metric(20) + h};
        pieces_[0]->DrawQuad({il - ew + s(Metric(8)), it - eh + s(Metric(12)),
                              ir + ew - s(Metric(16)), ib + eh - s(Metric(20))},
                             &source, colour, 0);
    }
    if (flags & kNoEdges) return;
    const float cw = s(corner_width), ch = s(corner_height);
    if (const std::shared_ptr<D3DTexture>& corners = pieces_[3]) {
        const float pw = static_cast<float>(corners->image_width);
        const float ph = static_cast<float>(corners->image_height);
        const float sw = static_cast<float>(corner_width), sh = static_cast<float>(corner_height);
        // The corners are cut from the picture's own four corners: in a picture 64 wide with
        // corner width 16, the right ones start at 48.
        const D3DTexture::FRect sources[4] = {
            {0, 0, sw, sh}, {pw - sw, 0, pw, sh}, {0, ph - sh, sw, ph}, {pw - sw, ph - sh, pw, ph}};
        const D3DTexture::FRect dests[4] = {{il - cw, it - ch, il, it},
                                            {ir, it - ch, ir + cw, it},
                                            {il - cw, ib, il, ib + ch},
                                            {ir, ib, ir + cw, ib + ch}};
        for (int i = 0; i < 4; ++i) corners->DrawQuad(dests[i], &sources[i], colour, 0);
    }
    if (const std::shared_ptr<D3DTexture>& sides = pieces_[1]) {
        const float pw = static_cast<float>(sides->image_width);
        const float ew_src = static_cast<float>(edge_width);
        // Dividing by the scale keeps the pattern in proportion to the edge's thickness: 300
        // pixels at scale 1.5 take 200 texels, repeated by wrapping if the picture is shorter. The
        // top and bottom strips do the same along x.
        const float length = (ib - it) / scale;
        const D3DTexture::FRect left_source{0, 0, ew_src, length};
        const D3DTexture::FRect right_source{pw - ew_src, 0, pw, length};
        sides->DrawQuad({il - ew, it, il, ib}, &left_source, colour, 0);
        sides->DrawQuad({ir, it, ir + ew, ib}, &right_source, colour, 0);
    }
    if (const std::shared_ptr<D3DTexture>& ends = pieces_[2]) {
        const float ph = static_cast<float>(ends->image_height);
        const float eh_src = static_cast<float>(edge_height);
        const float length = (ir - il) / scale;
        const D3DTexture::FRect top_source{0, 0, length, eh_src};
        const D3DTexture::FRect bottom_source{0, ph - eh_src, length, ph};
        ends->DrawQuad({il, it - eh, ir, it}, &top_source, colour, 0);
        ends->DrawQuad({il, ib, ir, ib + eh}, &bottom_source, colour, 0);
    }
}

void CMenu::DrawMarks(float scale) {
    // Emptied before the early returns, so a mark that is not drawn this time cannot be hit.
    up_arrow = down_arrow = thumb = {};
    const std::shared_ptr<D3DTexture>& marks = pieces_[4];
    if (!marks || items_.size() <= 1) return;
    const float pw = static_cast<float>(marks->image_width);
    const float ph = static_cast<float>(marks->image_height);
    const float aw = pw / 2 * scale, ah = ph / 2 * scale;
    const std::int32_t visible = item_rect.bottom - item_rect.top;
    const float centre = static_cast<float>(item_rect.left + item_rect.right) / 2;
    // The piece in quarters: top right the thumb's body, top left its two
    // end caps (upper half the top cap, lower half the bottom cap), bottom
    // left the down arrow, bottom right the up arrow.
    if (!(flags & (kClosing | kNoThumb | kNoInput)) && content_height > visible) {
        float length = ah;
        const float proportional =
            static_cast<float>(visible) * visible / static_cast<float>(content_height);
        // The thumb is normally half the picture's height, scaled. It shrinks to its share of the
        // content only in a low area: with 60 visible, content 900 and row height 30, the share is
        // 4, and 60 is below 30 rows plus a thumb of 32.
        if (proportional < length && visible < content_height / std::max(1, row_height) + length)
            length = proportional;
        const float travel = static_cast<float>(visible) - length;
        // With 300 visible, length 60, content 900 and scroll 300, this is 240 * 300 / 600 = 120
        // below the area's top. The divisor is kept at 1 or more.
        const float top =
            static_cast<float>(item_rect.top) +
            travel * scroll / static_cast<float>(std::max(1, content_height - visible));
        const float left = static_cast<float>(item_rect.right + Metric(24));
        const D3DTexture::FRect body{left, top + Metric(28), left + aw, top + Metric(28) + length};
        const D3DTexture::FRect body_source{pw / 2, 1, pw, ph / 2 - 1};
        marks->DrawQuad(body, &body_source, colour, 0);
        const float quarter = ph / 4 * scale;
        const D3DTexture::FRect cap_top_source{0, 0, pw / 2, ph / 4};
        const D3DTexture::FRect cap_bottom_source{0, ph / 4, pw / 2, ph / 2};
        const float half_body = (body.bottom - body.top) / 2;
        marks->DrawQuad({body.left, body.top - quarter, body.right, body.top - quarter + half_body},
                        &cap_top_source, colour, 0);
        marks->DrawQuad({body.left, body.top + length, body.right, body.top + length + half_body},
                        &cap_bottom_source, colour, 0);
        // The stored rectangle includes both end caps, so they can be grabbed too. UpdateAll
        // measures the drag with this rectangle.
        thumb = {static_cast<std::int32_t>(body.left),
                 static_cast<std::int32_t>(body.top - quarter),
                 static_cast<std::int32_t>(body.right),
                 static_cast<std::int32_t>(body.bottom + quarter)};
    }
    if (flags & (kClosing | kNoArrows | kNoInput)) return;
    const int last = static_cast<int>(items_.size()) - 1;
    // Needs both hidden content below and a selection that is not on the last row; the up arrow
    // has the mirrored conditions.
    if (scroll + visible < content_height && selection != last) {
        const float left = centre - aw / 2 + Metric(40);
        const float top = static_cast<float>(item_rect.bottom + Metric(44));
        const D3DTexture::FRect source{0, ph / 2, pw / 2, ph};
        marks->DrawQuad({left, top, left + aw, top + ah}, &source, colour, 0);
        down_arrow = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                      static_cast<std::int32_t>(left + aw), static_cast<std::int32_t>(top + ah)};
    }
    if (scroll > 0 && selection != 0) {
        const float left = centre - aw / 2 + Metric(32);
        const float top = static_cast<float>(item_rect.top + Metric(36)) - ah;
        const D3DTexture::FRect source{pw / 2, ph / 2, pw, ph};
        marks->DrawQuad({left, top, left + aw, top + ah}, &source, colour, 0);
        up_arrow = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                    static_cast<std::int32_t>(left + aw), static_cast<std::int32_t>(top + ah)};
    }
}

void CMenu::DrawRows() {
    // Rows above the view are skipped by division. With free scrolling the loop starts at row 0
    // and leaves the hidden rows to the clip.
    const int first = (flags & kFreeScroll) || row_height <= 0 ? 0 : scroll / row_height;
    menu2::CClipGuard clip;
    // Rows cut by the area's edges are still drawn whole, and the clip removes what sticks out. It
    // holds until the function returns, so an owner's row drawing is limited as well.
    clip.Set(item_rect);
    for (int i = std::max(0, first); i < static_cast<int>(items_.size()); ++i) {
        const std::int32_t top = item_rect.top + row_height * i - scroll;
        if (top >= item_rect.bottom) break;
        const gpu::Rect row{item_rect.left, top, item_rect.right, top + row_height};
        const Item& item = items_[static_cast<std::size_t>(i)];
        if (i == selection && this == G().active && interactive() &&
            !(item.flags & kRowNoHighlight)) {
            // Starts at full strength and pulses.
            const auto alpha =
                static_cast<std::uint32_t>(std::abs(std::cos(2 * G().highlight_time)) * 255);
            // Limited to this block, so additive blending is undone before the row's text is
            // drawn.
            vessik::graphic::state_stack_t states;
            states.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
            states.render(gpu::kRsDestBlend, gpu::kBlendOne);
            states.render(gpu::kRsZEnable, 0);
            states.render(gpu::kRsZWriteEnable, 0);
            states.render(gpu::kRsAlphaTestEnable, 0);
            D3D_ColorFillRect(&row, (alpha << 24) | 0xA0u);
            if (flags & kJustActivated) {
                const int mid = (row.top + row.bottom) / 2;
                // After keyboard scrolling the hardware pointer goes straight to the row's right
                // end, once. Otherwise a target is set near the middle, at least 8 pixels inside
                // the row.
                if ((flags & kKeyboardScroll) && G().pressed_area == 0) {
                    app::MoveHardwareCursor(row.right - 1, mid);
                    flags &= ~kKeyboardScroll;
                } else {
                    app::SetCursorTarget(
                        std::clamp((row.left + row.right) / 2, row.left + 8, row.right - 8), mid);
                }
            }
        }
        // Lives on the stack for this one event, so the owner must not keep the pointer. A nonzero
        // answer means the owner has drawn the row itself.
        RowDraw draw{i, row, &item};
        if (Notify(kEventDrawRow, reinterpret_cast<std::intptr_t>(&draw)) != 0) continue;
        const std::shared_ptr<D3DFont> font = RowFont(i);
        const char* begin = item.text.data();
        const char* end = begin + item.text.size();
        const FontTextSize size = font->Measure(begin, end, 0, nullptr, nullptr);
        float tx = static_cast<float>(row.left);
        if (item.flags & kRowCentred)
            tx += (static_cast<float>(row.right - row.left) - size.width) / 2;
        // Assigned after the centring, so right alignment wins if both flags are set.
        if (item.flags & kRowRight) tx = static_cast<float>(row.right) - size.width;
        const float ty = static_cast<float>(row.top) + (row_height - size.height) / 2;
        std::uint32_t carried = 0, current = 0;
        font->Draw(std::floor(tx), std::floor(ty), nullptr, 0, begin, end, 1, 1, 0, item_font_flags,
                   item.colour, &carried, &current, nullptr);
    }
}

void CMenu::Draw() {
    if ((flags & kHidden) || d3d_app == nullptr || d3d_app->device == nullptr) return;
    flags |= kDrawn;
    // A closing menu still counts as drawn, but its owner gets no drawing events.
    if (flags & kClosing) {
        flags &= ~kJustActivated;
        return;
    }
    if (Notify(kEventBeforeDraw, 0) != 0) return;
    // DrawRows uses its fonts without a test, so a menu with items must not get past this point
    // without one.
    if (!items_.empty() && !EnsureFont()) return;
    // The frame art is sized for rows of 30, so a row height of 45 enlarges it by 1.5. Point
    // filtering is kept for the unscaled case, where texels and pixels match.
    const float scale = row_height > 0 ? static_cast<float>(row_height) / 30.0f : 1.0f;
    vessik::graphic::state_stack_t states;
    states.sampler(0, gpu::kSampAddressU, gpu::kTAddressWrap);
    states.sampler(0, gpu::kSampAddressV, gpu::kTAddressWrap);
    states.render(gpu::kRsAlphaBlendEnable, 1);
    states.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    states.render(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    const std::uint32_t filter =
        app::screen_scale() == 1.0 && scale == 1.0f ? gpu::kTexFPoint : gpu::kTexFLinear;
    states.sampler(0, gpu::kSampMagFilter, filter);
    states.sampler(0, gpu::kSampMinFilter, filter);
    DrawFrame(scale);
    DrawMarks(scale);
    // The frame needed wrapping to repeat its pictures; the rows are drawn with clamped
    // addressing, so glyph edges do not pick up texels from the opposite side.
    states.sampler(0, gpu::kSampAddressU, gpu::kTAddressClamp);
    states.sampler(0, gpu::kSampAddressV, gpu::kTAddressClamp);
    if (!items_.empty()) DrawRows();
    flags &= ~kJustActivated;
    Notify(kEventAfterDraw, 0);
}

void CMenu::DrawLayer() {
    globals_t& g = G();
    if (g.menus.empty() || d3d_app == nullptr || d3d_app->device == nullptr) return;
    gpu::Device* device = d3d_app->device;
    // Clears depth alone and keeps the picture. Menus are then drawn largely front to back: a
    // nearer one writes depth and hides what comes later. The alpha test drops pixels under 0x60,
    // which therefore leave no depth behind.
    device->Clear(0, nullptr, gpu::kClearZBuffer, 0, 1.0f, 0);
    vessik::graphic::state_stack_t states;
    states.render(gpu::kRsZEnable, 1);
    states.render(gpu::kRsZWriteEnable, 1);
    states.render(gpu::kRsZFunc, gpu::kCmpLessEqual);
    states.render(gpu::kRsAlphaTestEnable, 1);
    states.render(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
    states.render(gpu::kRsAlphaRef, 0x60);
    const float saved_depth = D3D_QuadDepth;
    CMenu* active = g.active;
    if (active != nullptr && active->draw_group == 0) {
        D3D_QuadDepth = 0.01f;
        active->Draw();
    }
    // The others newest first, one depth step per draw group (each menu of
    // group 0 or less is a group of its own).
    float depth = 0.01f;
    bool first = true;
    std::int32_t group = 0;
    const std::vector<CMenu*> menus = g.menus;  // owners may close menus while drawing
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
        CMenu* menu = *it;
        // An owner's drawing hook may have closed it meanwhile.
        if (std::find(g.menus.begin(), g.menus.end(), menu) == g.menus.end()) continue;
        if (menu == active || (menu->flags & kHidden)) continue;
        // The first menu here gets 0.02, behind the active one at 0.01. Neighbours in the list
        // with the same positive group share a depth, so by the less-or-equal test the later one
        // draws over the earlier.
        if (first || menu->draw_group <= 0 || menu->draw_group != group) depth += 0.01f;
        first = false;
        group = menu->draw_group;
        D3D_QuadDepth = depth;
        menu->Draw();
    }
    // An active menu with a draw group comes last but still at the nearest depth, so it covers the
    // others. It is compared with g.active again because a callback may have closed it during the
    // loop.
    if (active != nullptr && active == g.active && active->draw_group != 0) {
        D3D_QuadDepth = 0.01f;
        active->Draw();
    }
    // The layer-drawn events run without depth writes or alpha test, so what owners draw there is
    // not cut at 0x60. The state stack puts the earlier values back at the end.
    device->SetRenderState(gpu::kRsZWriteEnable, 0);
    device->SetRenderState(gpu::kRsAlphaTestEnable, 0);
    for (CMenu* menu : std::vector<CMenu*>(g.menus))
        if (std::find(g.menus.begin(), g.menus.end(), menu) != g.menus.end() &&
            !(menu->flags & kHidden))
            menu->Notify(kEventLayerDrawn, 0);
    D3D_QuadDepth = saved_depth;
}

void reset_frame_menus_for_testing() {
    // Leaves the menu list alone, so menus that still exist stay registered. The metrics are read
    // again by the next menu constructed.
    globals_t& g = G();
    g.active = nullptr;
    g.highlight_time = 0;
    g.balloon_countdown = 0;
    g.balloon.reset();
    g.pressed_area = 0;
    g.grab_offset = 0;
    g.last_key = 0;
    g.repeat_left = 0;
    g.just_opened = false;
    CMenu::ReleaseDefaultFrame();
    g.metrics_read = false;
    g.metrics = {};
    g.max_menus = vessik::ptr_container::kMaxEntries;
}

void set_frame_menu_limit_for_testing(std::size_t limit) {
    // Checked when the next menu is constructed; existing menus above the new limit stay.
    G().max_menus = limit;
}
