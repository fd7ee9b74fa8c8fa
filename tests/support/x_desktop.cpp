// The window manager and the screen's pixels of the test's X server.
#include "tests/support/x_desktop.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <thread>

#include "tests/support/x_server.h"

// Xlib's macros (Bool, Status, None) stay below every other header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Starts a window manager on the test's X server and asks that server about windows, focus and
// pixels. The functions that talk to the server open a connection of their own for the call and
// give an empty, zero or false answer when there is none. Queries about windows that may vanish
// run under ErrorsIgnored, and the listing functions share one recursive walk with a different
// test for each window. WindowManager owns the process it spawns, from the constructor to the
// destructor.
extern char** environ;

namespace solvenk::testing {
namespace {

// Lets unique_ptr close the connection on every return path.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// An empty display name gives a null pointer here instead of going to XOpenDisplay, which could
// fall back on the DISPLAY variable and reach another screen.
DisplayPtr OpenTestDisplay() {
    const std::string& name = XServerDisplay();
    return DisplayPtr(name.empty() ? nullptr : XOpenDisplay(name.c_str()));
}

// For its life, errors of requests on windows that went meanwhile are no
// errors of the test's.
class ErrorsIgnored {
public:
    // Xlib's default handler ends the process on a request error, such as one for a destroyed
    // window. The handler is process-wide, so the previous one is kept for the destructor. Declare
    // the guard after the DisplayPtr, so that it goes while the connection is still open.
    explicit ErrorsIgnored(Display* display)
        : display_(display),
          previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~ErrorsIgnored() {
        // Errors arrive asynchronously; the round trip brings in those still pending while the
        // ignoring handler is installed.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorsIgnored(const ErrorsIgnored&) = delete;
    ErrorsIgnored& operator=(const ErrorsIgnored&) = delete;

private:
    Display* display_;
    XErrorHandler previous_;
};

// Whether a window manager has announced itself on the root window.
bool Managed(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A missing property is no failure: the call still returns Success, with type None and no
    // items. That is why the type and the count are checked too.
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    if (data != nullptr) XFree(data);
    return status == Success && type == XA_WINDOW && count == 1;
}

// Tries the folders in order and returns the first executable candidate, or an empty string. For
// "/usr/bin:/bin" (13 characters) the first end is 8, the next start 9 and the last end 13; start
// then becomes 14 and the loop stops.
std::string FindOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

bool WindowManagerInstalled() {
    return !FindOnPath("openbox").empty();
}

bool XdotoolInstalled() {
    return !FindOnPath("xdotool").empty();
}

WindowManager::WindowManager() {
    const std::string program = FindOnPath("openbox");
    const DisplayPtr display = OpenTestDisplay();
    if (program.empty() || display == nullptr) return;
    std::vector<std::string> settings = {"DISPLAY=" + XServerDisplay()};
    // The test's own DISPLAY entry is left out, so the child sees just the one put first.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) settings.emplace_back(*e);
    // These pointers lead into the strings of settings, which must not grow or change until the
    // last spawn.
    std::vector<char*> envp;
    for (std::string& entry : settings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // No session manager, and a configuration of its own.
    std::string name = program, sm = "--sm-disable";
    char* argv[] = {name.data(), sm.data(), nullptr};
    // A manager that ends before it manages the screen (seen now and then on
    // a loaded machine, right after the previous test's manager ended) is
    // started again, a few times.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        // After a failed spawn the pid's value is unspecified; 0 keeps the destructor from
        // signalling some other process.
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
            pid_ = 0;
            return;
        }
        while (!(running_ = Managed(display.get()))) {
            int status = 0;
            // WNOHANG only looks whether the manager has ended. If so it has been reaped and its
            // pid may be reused, so pid_ is cleared before the next attempt.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                break;
            }
            // The deadline covers all attempts together. Here pid_ stays set while running_ is
            // false, so the destructor still ends the process.
            if (std::chrono::steady_clock::now() > deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

WindowManager::~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child and ensures this manager is gone before a later one starts.
    waitpid(pid_, &status, 0);
}

bool WindowManagerRunning() {
    const DisplayPtr display = OpenTestDisplay();
    return display != nullptr && Managed(display.get());
}

// The attributes' own x and y are relative to the parent, which may be a window manager's frame.
// Translating the window's corner (0, 0) to the root gives the place on the screen.
WindowPlace PlaceOfWindow(unsigned long window) {
    WindowPlace place;
    const DisplayPtr display = OpenTestDisplay();
    if (display == nullptr) return place;
    Display* d = display.get();
    const ErrorsIgnored ignored(d);
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (XGetWindowAttributes(d, window, &attributes) != 0 &&
        XTranslateCoordinates(d, window, attributes.root, 0, 0, &x, &y, &child) != 0)
        place = {x, y, attributes.width, attributes.height};
    return place;
}

namespace {

// A window without the property, or one already gone, counts as having no class. Both strings
// belong to the caller and are freed after the test.
bool Classed(Display* display, ::Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return false;
    const bool classed = hint.res_class != nullptr && hint.res_class[0] != '\0';
    XFree(hint.res_name);
    XFree(hint.res_class);
    return classed;
}

std::string NameOf(Display* display, ::Window window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length is counted in 32-bit units, so up to 16384 bytes of the title are read.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0,
                           /*long_length=*/4096, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        type == utf8 && format == 8 && count > 0)
        name.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    if (!name.empty()) return name;
    XTextProperty text{};
    // The older property may be in another encoding, so it is converted to UTF-8 below.
    if (XGetWMName(display, window, &text) == 0 || text.value == nullptr) return name;
    char** list = nullptr;
    int lines = 0;
    // A positive result is the number of characters that could not be converted, and the list is
    // still usable; only negative values are errors.
    if (Xutf8TextPropertyToTextList(display, &text, &list, &lines) >= Success && list != nullptr) {
        if (lines > 0) name = list[0];
        XFreeStringList(list);
    }
    XFree(text.value);
    return name;
}

// Walks the viewable windows below `parent` in the order ViewableWindowsNamed
// gives, keeping those `wanted` takes.
template <typename Wanted>
void WalkViewable(Display* display, ::Window parent, const Wanted& wanted,
                  std::vector<unsigned long>& found) {
    ::Window root = 0;
    ::Window up = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return;
    std::vector<::Window> viewable;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window destroyed since the tree was read fails here and is skipped.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        // Kept even when `wanted` refuses it, since its children may still be taken.
        viewable.push_back(children[i]);
        if (wanted(children[i])) found.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    // An unviewable window's children are not on the screen either.
    for (::Window child : viewable) WalkViewable(display, child, wanted, found);
}

// The viewable windows below `parent` (the root when 0) that `wanted` takes,
// asked with the display.
template <typename Wanted>
std::vector<unsigned long> ViewableWindows(unsigned long parent, Wanted wanted) {
    std::vector<unsigned long> found;
    const DisplayPtr display = OpenTestDisplay();
    if (display == nullptr) return found;
    Display* d = display.get();
    // Placed after the connection, so the handler is restored before the connection closes.
    const ErrorsIgnored ignored(d);
    WalkViewable(
        d, parent != 0 ? parent : DefaultRootWindow(d),
        [&](::Window window) { return wanted(d, window); }, found);
    return found;
}

}  // namespace

std::vector<unsigned long> ClassedWindowsInside(unsigned long window) {
    return ViewableWindows(window, &Classed);
}

std::vector<unsigned long> ViewableWindowsNamed(const std::string& pattern) {
    // A malformed pattern throws std::regex_error here, before any connection is opened.
    const std::regex name(pattern, std::regex::extended);
    return ViewableWindows(/*parent=*/0, [&](Display* display, ::Window window) {
        // The pattern may match any part of the name; anchor it with ^ and $ for the whole.
        // Unnamed windows are tested as an empty string.
        return std::regex_search(NameOf(display, window), name);
    });
}

std::vector<unsigned long> ViewableClassedWindows() {
    return ViewableWindows(/*parent=*/0, &Classed);
}

std::string WindowName(unsigned long window) {
    const DisplayPtr display = OpenTestDisplay();
    if (display == nullptr) return {};
    const ErrorsIgnored ignored(display.get());
    return NameOf(display.get(), window);
}

unsigned long KeyboardFocus() {
    const DisplayPtr display = OpenTestDisplay();
    if (display == nullptr) return 0;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display.get(), &focus, &revert);
    return focus;
}

void FocusNoWindow() {
    const DisplayPtr display = OpenTestDisplay();
    if (display == nullptr) return;
    XSetInputFocus(display.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
    // The round trip makes sure the server has handled the change before the function returns.
    XSync(display.get(), False);
}

ScreenPicture GrabScreen(int x, int y, int width, int height) {
    ScreenPicture picture;
    const DisplayPtr display = OpenTestDisplay();
    if (display == nullptr) return picture;
    Display* d = display.get();
    const int screen_width = DisplayWidth(d, DefaultScreen(d));
    const int screen_height = DisplayHeight(d, DefaultScreen(d));
    // Both edges are clamped, not the size: x = -10 with width 30 gives left 0 and right 20, a
    // picture 20 pixels wide whose first column is screen column 0. A rectangle wholly outside
    // collapses to no width or height and returns an empty picture.
    const int left = std::clamp(x, 0, screen_width);
    const int top = std::clamp(y, 0, screen_height);
    const int right = std::clamp(x + width, left, screen_width);
    const int bottom = std::clamp(y + height, top, screen_height);
    if (right == left || bottom == top) return picture;
    XImage* image =
        XGetImage(d, DefaultRootWindow(d), left, top, static_cast<unsigned>(right - left),
                  static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = right - left;
    picture.height = bottom - top;
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column)
            picture.pixels.push_back(
                static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
    // Frees the pixel data along with the image structure.
    XDestroyImage(image);
    return picture;
}

ScreenPicture GrabScreen() {
    // Asks for 32768 by 32768 pixels and leaves it to the clipping to cut that down to the real
    // screen.
    return GrabScreen(0, 0, 1 << 15, 1 << 15);
}

}  // namespace solvenk::testing
