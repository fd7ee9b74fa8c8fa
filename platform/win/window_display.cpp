/*
 * Keeps a record of how windows look and where the pointer is, and copies it to SDL when there is
 * something to show it on. Window changes go through Update, which edits the record and then has
 * Mirror pass it whole to the host or, failing that, to the bound SDL window;
 * NoteHostedWindowMoved alone skips the mirroring. Window queries go through Read and answer from
 * the record, so they work without video. Screen queries prefer the test screen and then ask SDL.
 * One non-recursive lock guards all this state, so callbacks run under it must not call back in.
 */
#include "platform/win/window_display.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/win/code_page.h"

namespace win {
namespace {

struct WindowState {
    std::string title;
    bool visible = false;
    bool minimised = false;
    // Equal to the fallback in GetWindowRect, so a window reads the same before and after its
    // first change creates this record.
    Rect rect{0, 0, 1280, 720};
    WindowFrame frame = WindowFrame::kWindowed;
    // Zero means unbound: Mirror then returns at once and only the record changes.
    std::uint32_t sdl_id = 0;
    std::uint32_t icon_width = 0, icon_height = 0;
    std::vector<std::uint32_t> icon;  // ARGB, rows top down; empty for none
    bool hosted = false;              // a host showed it last
    std::optional<Rect> region;       // none: the whole window
};

// A region too small to show anything hides the window's picture.
bool ShownOnScreen(const WindowState& state) {
    if (!state.visible) return false;
    if (!state.region) return true;
    // Both directions must exceed one pixel: {0, 0, 1, 1} hides the picture, {0, 0, 2, 2} shows
    // it.
    return state.region->right - state.region->left > 1 &&
           state.region->bottom - state.region->top > 1;
}

// Quitting the video subsystem frees every cursor already.
struct CursorDeleter {
    void operator()(SDL_Cursor* cursor) const {
        // This matters at program exit: the state is a function-local static, so its cursor can
        // outlive SDL's video subsystem.
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_FreeCursor(cursor);
    }
};
using CursorPtr = std::unique_ptr<SDL_Cursor, CursorDeleter>;

struct SurfaceDeleter {
    // Frees SDL's surface only; the pixels were lent by pointer and stay with their owner.
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct DisplayState {
    std::mutex lock;
    std::map<Hwnd, WindowState> windows;
    // While set, it answers for the screen, its modes and its monitor in place of SDL, and
    // SetCursorPos leaves the real pointer alone.
    std::optional<Point> test_screen;
    std::vector<Point> test_modes;
    // A negative x means no position is known yet; with video up, GetCursorPos then asks SDL even
    // under a driver that has no pointer.
    Point cursor{-1, -1};
    // Whether `cursor` is where the pointer last stood over the program's
    // own windows: their last mouse event, or a warp since.
    bool cursor_seen = false;
    bool (*pointer_query)(Point*) = nullptr;
    bool arrow = true;
    bool colour_shown = false;
    CursorPtr colour_cursor;  // null without a display or when SDL made none
};

DisplayState& State() {
    static DisplayState state;
    return state;
}

bool VideoReady() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// An SDL colour cursor of the pixels; null when the driver makes none.
CursorPtr MakeColourCursor(std::uint32_t width, std::uint32_t height, const std::uint32_t* argb,
                           std::uint32_t hot_x, std::uint32_t hot_y) {
    // The surface borrows the caller's pixels, which must live until the cursor has been made from
    // them. The pitch is four bytes per pixel, so a row of 32 pixels takes 128 bytes.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(argb), static_cast<int>(width), static_cast<int>(height),
        /*depth=*/32, static_cast<int>(width * 4), SDL_PIXELFORMAT_ARGB8888));
    if (surface == nullptr) return nullptr;
    return CursorPtr(
        SDL_CreateColorCursor(surface.get(), static_cast<int>(hot_x), static_cast<int>(hot_y)));
}

// Shows the colour cursor while it is shown and exists, else the arrow or
// nothing. Called with the state's lock held.
void ApplyCursor(const DisplayState& state) {
    // Without video the flags are only stored; they take effect at the next cursor change made
    // once video is up.
    if (!VideoReady()) return;
    if (state.colour_shown && state.colour_cursor != nullptr) {
        SDL_SetCursor(state.colour_cursor.get());
        SDL_ShowCursor(SDL_ENABLE);
        return;
    }
    // Also reached when a colour cursor is wanted but none exists, so the arrow flag decides then.
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(state.arrow ? SDL_ENABLE : SDL_DISABLE);
}

// Guarded by the display lock: SetWindowDisplayHost writes it and Mirror reads it, both with the
// lock held.
WindowDisplayHost g_host = nullptr;

// Call with the display lock held. It sends the whole record, not just the changed field, so a
// window that was bound late or given up by its host catches up in one call.
void Mirror(WindowState& state) {
    if (state.sdl_id == 0 || !VideoReady()) return;
    // Titles are kept in code page 932; the window system takes UTF-8.
    const std::string title = ToNarrow(kCodePageUtf8, ToWide(kCodePageShiftJis, state.title));
    // HostedDisplay refers to the local title and the record's icon, so the host may use them only
    // during the call. With no host, or when it returns false, the SDL calls below do the work.
    state.hosted = g_host != nullptr &&
                   g_host(state.sdl_id, HostedDisplay{title, ShownOnScreen(state), state.minimised,
                                                      state.rect, state.frame, state.icon_width,
                                                      state.icon_height, state.icon});
    if (state.hosted) return;
    SDL_Window* window = SDL_GetWindowFromID(state.sdl_id);
    if (window == nullptr) return;
    SDL_SetWindowTitle(window, title.c_str());
    if (!state.icon.empty()) {
        SurfacePtr icon(SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(state.icon.data()), static_cast<int>(state.icon_width),
            static_cast<int>(state.icon_height), /*depth=*/32,
            static_cast<int>(state.icon_width * 4), SDL_PIXELFORMAT_ARGB8888));
        // SDL keeps its own copy of the icon, so the surface can be freed at the end of this
        // block.
        if (icon != nullptr) SDL_SetWindowIcon(window, icon.get());
    }
    // SDL does not change the border of a full-screen window, so full screen has to be left before
    // the border is set.
    SDL_SetWindowFullscreen(window,
                            state.frame == WindowFrame::kExclusive ? SDL_WINDOW_FULLSCREEN : 0);
    SDL_SetWindowBordered(window, state.frame == WindowFrame::kWindowed ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowPosition(window, state.rect.left, state.rect.top);
    SDL_SetWindowSize(window, state.rect.right - state.rect.left,
                      state.rect.bottom - state.rect.top);
    // Hiding wins over minimising: a minimised window with a one-pixel region is hidden.
    if (!ShownOnScreen(state)) {
        SDL_HideWindow(window);
    } else if (state.minimised) {
        SDL_MinimizeWindow(window);
    } else {
        SDL_ShowWindow(window);
        // Showing alone does not undo an earlier SDL_MinimizeWindow; restoring does.
        SDL_RestoreWindow(window);
    }
}

// Applies `change` to the window's record, creating a default one on first use, and mirrors it
// under the same lock, so concurrent changes reach the screen in the order they were recorded.
// Returns 0 and never runs `change` when the handle names no window.
template <typename Change>
Bool Update(Hwnd window, Change change) {
    if (!IsWindow(window)) return 0;
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    WindowState& entry = state.windows[window];
    change(entry);
    Mirror(entry);
    return 1;
}

template <typename Result, typename Reader>
Result Read(Hwnd window, Result fallback, Reader read) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    const auto found = state.windows.find(window);
    // Records of destroyed windows stay in the map, hence the second test. It takes the window
    // registry's lock inside the display lock, so code holding the registry's lock must not call
    // in here.
    if (found == state.windows.end() || !IsWindow(window)) return fallback;
    return read(found->second);
}

}  // namespace

Bool ShowWindow(Hwnd window, int command) {
    // Read before the change, because the result is the earlier visibility and not success.
    const Bool was_visible = IsWindowVisible(window);
    Update(window, [command](WindowState& entry) {
        switch (command) {
            case kSwHide:
                entry.visible = false;
                break;
            case kSwShowMinimized:
            case kSwMinimize:
                entry.visible = true;
                entry.minimised = true;
                break;
            case kSwShowNormal:
            case kSwRestore:
                entry.visible = true;
                entry.minimised = false;
                break;
            // Other commands, such as kSwShow, leave the minimised flag alone: a minimised window
            // stays minimised.
            default:
                entry.visible = true;
                break;
        }
    });
    return was_visible;
}

// Copies the rectangle, so the caller's need not outlive the call. The redraw flag is ignored,
// since each change is mirrored at once.
Bool SetWindowRgn(Hwnd window, const Rect* region, Bool) {
    return Update(window, [region](WindowState& entry) {
        entry.region = region != nullptr ? std::optional<Rect>(*region) : std::nullopt;
    });
}

bool GetWindowRgnBox(Hwnd window, Rect* region) {
    return Read(window, false, [region](const WindowState& entry) {
        if (!entry.region) return false;
        // A null `region` is allowed for callers that only ask whether there is one.
        if (region != nullptr) *region = *entry.region;
        return true;
    });
}

Bool IsIconic(Hwnd window) {
    // Minimising also sets the visible flag, so a minimised window answers yes here and to
    // IsWindowVisible.
    return Read(window, Bool{0}, [](const WindowState& entry) { return Bool{entry.minimised}; });
}

Bool IsWindowVisible(Hwnd window) {
    return Read(window, Bool{0}, [](const WindowState& entry) { return Bool{entry.visible}; });
}

Bool SetWindowTextA(Hwnd window, const char* text) {
    return Update(window,
                  [text](WindowState& entry) { entry.title = text != nullptr ? text : ""; });
}

std::string GetWindowTextA(Hwnd window, std::size_t max_chars) {
    // A limit past the end gives the whole title, and an empty title gives an empty string.
    return Read(window, std::string(),
                [max_chars](const WindowState& entry) { return entry.title.substr(0, max_chars); });
}

Bool GetWindowRect(Hwnd window, Rect* rect) {
    if (rect == nullptr || !IsWindow(window)) return 0;
    *rect =
        Read(window, Rect{0, 0, 1280, 720}, [](const WindowState& entry) { return entry.rect; });
    return 1;
}

// With the window's rectangle at left 100, top 50, client point (5, 6) becomes (105, 56);
// ScreenToClient subtracts the same offsets. On failure the point is unchanged.
Bool ClientToScreen(Hwnd window, Point* point) {
    Rect rect;
    if (point == nullptr || !GetWindowRect(window, &rect)) return 0;
    point->x += rect.left;
    point->y += rect.top;
    return 1;
}

Bool ScreenToClient(Hwnd window, Point* point) {
    Rect rect;
    if (point == nullptr || !GetWindowRect(window, &rect)) return 0;
    point->x -= rect.left;
    point->y -= rect.top;
    return 1;
}

Bool MoveWindow(Hwnd window, const Rect& rect) {
    return Update(window, [&rect](WindowState& entry) { entry.rect = rect; });
}

void SetWindowFrame(Hwnd window, WindowFrame frame) {
    Update(window, [frame](WindowState& entry) { entry.frame = frame; });
}

WindowFrame GetWindowFrame(Hwnd window) {
    return Read(window, WindowFrame::kWindowed,
                [](const WindowState& entry) { return entry.frame; });
}

void SetWindowIconPixels(Hwnd window, std::uint32_t width, std::uint32_t height,
                         std::vector<std::uint32_t> argb) {
    // The product is taken in size_t: in 32 bits, 65536 x 65536 would wrap to 0 and match an empty
    // vector.
    if (argb.size() != std::size_t{width} * height) argb.clear();
    Update(window, [&](WindowState& entry) {
        entry.icon_width = width;
        entry.icon_height = height;
        entry.icon = std::move(argb);
    });
}

void BindWindowDisplay(Hwnd window, std::uint32_t sdl_window_id) {
    // Update mirrors right after storing the id, so everything set before the binding appears now.
    Update(window, [sdl_window_id](WindowState& entry) { entry.sdl_id = sdl_window_id; });
}

void SetWindowDisplayHost(WindowDisplayHost host) {
    std::lock_guard hold(State().lock);
    // Nothing is mirrored here; windows move to the new host at their next change or
    // RefreshWindowDisplay.
    g_host = host;
}

void RefreshWindowDisplay(Hwnd window) {
    // The empty change is enough, as Update mirrors after any change.
    Update(window, [](WindowState&) {});
}

bool WindowDisplayHosted(std::uint32_t sdl_window_id) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    // Unbound records all carry id 0, so 0 must not count as a match.
    for (const auto& [window, entry] : state.windows)
        if (entry.sdl_id == sdl_window_id && sdl_window_id != 0) return entry.hosted;
    return false;
}

void NoteHostedWindowMoved(Hwnd window, Point client_origin) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    const auto found = state.windows.find(window);
    if (found == state.windows.end()) return;
    Rect& rect = found->second.rect;
    // The right side is built in full before it is assigned, so the old edges still give the size:
    // {100, 50, 740, 530} moved to (10, 20) becomes {10, 20, 650, 500}.
    rect = {client_origin.x, client_origin.y, client_origin.x + rect.right - rect.left,
            client_origin.y + rect.bottom - rect.top};
}

Point PrimaryScreenSize() {
    {
        DisplayState& state = State();
        std::lock_guard hold(state.lock);
        if (state.test_screen) return *state.test_screen;
    }
    SDL_DisplayMode mode;
    if (VideoReady() && SDL_GetDesktopDisplayMode(0, &mode) == 0) return {mode.w, mode.h};
    return {1280, 720};
}

std::vector<Point> PrimaryDisplayModes() {
    {
        DisplayState& state = State();
        std::lock_guard hold(state.lock);
        if (state.test_screen) return state.test_modes;
    }
    std::vector<Point> modes;
    if (!VideoReady()) return modes;
    // SDL reports failure as a negative count, which skips the loop and gives an empty list.
    const int count = std::min(SDL_GetNumDisplayModes(0), 999);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) break;
        modes.push_back({mode.w, mode.h});
    }
    return modes;
}

bool MonitorRect(int index, Rect* rect) {
    {
        DisplayState& state = State();
        std::lock_guard hold(state.lock);
        if (state.test_screen) {
            // The test screen is a single monitor, so the loop in MonitorFromRect ends after index
            // 0.
            if (index != 0) return false;
            *rect = {0, 0, state.test_screen->x, state.test_screen->y};
            return true;
        }
    }
    SDL_Rect bounds;
    // SDL refuses an index past the last display, which is how callers find the end. It gives
    // position and size, turned into edges below: x 1920 with width 1280 gives right 3200.
    if (!VideoReady() || SDL_GetDisplayBounds(index, &bounds) != 0) return false;
    *rect = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    return true;
}

// Picks the display with the largest overlap. For {1000, 0, 3000, 1000} over two 1920 x 1080
// displays side by side, the areas are 920000 and 1080000, so index 1 wins.
int MonitorFromRect(const Rect& rect) {
    int best = 0;
    long long best_area = -1;
    Rect monitor;
    for (int index = 0; MonitorRect(index, &monitor); ++index) {
        const long long width =
            std::min(rect.right, monitor.right) - std::max(rect.left, monitor.left);
        const long long height =
            std::min(rect.bottom, monitor.bottom) - std::max(rect.top, monitor.top);
        const long long area = width > 0 && height > 0 ? width * height : 0;
        // The strict comparison keeps the lower index on a tie; without any overlap the result is
        // 0.
        if (area > best_area) {
            best_area = area;
            best = index;
        }
    }
    return best;
}

// Whether the window system has a pointer that the player moves: on a
// display; the off-screen and dummy drivers have none.
bool PointerOnDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "offscreen") != 0 &&
           SDL_strcmp(driver, "dummy") != 0;
}

Point GetCursorPos() {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    // On a display the pointer is where the player moved it after any warp;
    // without one the position set last stands for it.
    if (VideoReady() && !state.test_screen && (state.cursor.x < 0 || PointerOnDisplay())) {
        // The query runs with the display lock held, so it must not call this interface.
        if (Point at; state.pointer_query != nullptr && state.pointer_query(&at)) return at;
        // SDL's global answer on X is the one it read when the pointer last
        // crossed a window or was warped; moves within its windows do not
        // renew it. Over them, their own mouse events tell where it is.
        if (state.cursor_seen && SDL_GetMouseFocus() != nullptr) return state.cursor;
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return {x, y};
    }
    // Reached without video, with a test screen, or under a driver without a pointer once a
    // position is set. Until one is set it can be {-1, -1}.
    return state.cursor;
}

void NotePointerOverWindow(Point at) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    state.cursor = at;
    state.cursor_seen = true;
}

void SetPointerQuery(bool (*query)(Point* at)) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    state.pointer_query = query;
}

Bool SetCursorPos(int x, int y) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    // Recorded even when no real pointer is moved, so GetCursorPos can still return it.
    state.cursor = {x, y};
    state.cursor_seen = true;
    if (VideoReady() && !state.test_screen) SDL_WarpMouseGlobal(x, y);
    return 1;
}

void SetArrowCursor(bool arrow) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    // While a colour cursor is displayed this only stores the flag, which counts again once that
    // cursor is hidden or dropped.
    state.arrow = arrow;
    ApplyCursor(state);
}

bool ArrowCursorShown() {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    // Gives the stored flag, which can be true while a colour cursor stands in the arrow's place.
    return state.arrow;
}

bool ColourCursorsAvailable() {
    if (!VideoReady()) return false;
    const std::uint32_t pixel = 0xFFFFFFFFu;
    // Finds out by making a one-pixel cursor, which is freed at once and never shown.
    return MakeColourCursor(1, 1, &pixel, 0, 0) != nullptr;
}

void SetColourCursor(std::uint32_t width, std::uint32_t height, const std::uint32_t* argb,
                     std::uint32_t hot_x, std::uint32_t hot_y) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    // The cursor in use is replaced only once the new one exists.
    CursorPtr made = VideoReady() && argb != nullptr && width != 0 && height != 0
                         ? MakeColourCursor(width, height, argb, hot_x, hot_y)
                         : nullptr;
    // The new cursor is set before the assignment below frees the old one, so SDL never has to
    // drop a cursor in use for its default. ApplyCursor then settles which one the flags call for.
    if (made != nullptr) SDL_SetCursor(made.get());
    state.colour_cursor = std::move(made);
    ApplyCursor(state);
}

void ShowColourCursor(bool show) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    // Kept even when there is no colour cursor yet; a later SetColourCursor then shows its cursor
    // at once.
    state.colour_shown = show;
    ApplyCursor(state);
}

bool ColourCursorShown() {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    return state.colour_shown;
}

void SetDisplayForTesting(Point screen, std::vector<Point> modes) {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    state.test_screen = screen;
    state.test_modes = std::move(modes);
}

void reset_window_display_for_testing() {
    DisplayState& state = State();
    std::lock_guard hold(state.lock);
    state.windows.clear();
    state.test_screen.reset();
    state.test_modes.clear();
    state.cursor = {-1, -1};
    state.cursor_seen = false;
    state.arrow = true;
    state.colour_shown = false;
    state.colour_cursor.reset();
    // Comes after the flags and the colour cursor are cleared, so SDL is left with the plain
    // arrow.
    ApplyCursor(state);
}

}  // namespace win
