/*
 * Carries the program through one frame: it measures the time since the last call, restores or
 * switches the screen if needed, advances input, layers and processes, then draws and presents.
 * One time step, dt, passes through these stages; a pause, a dialog box or a call without advance
 * makes it 0, yet updating and drawing go on. frame_state() keeps the previous time between calls.
 * An update may change the shared process list, so the top process is looked up again after each
 * pass instead of being held.
 */
#include "app/frame_function.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <list>
#include <string>
#include <thread>

#include "app/dialog_box_mode.h"
#include "app/disguise.h"
#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "app/loop_flags.h"
#include "app/mouse_cursor.h"
#include "app/screen_mode.h"
#include "app/screenshot.h"
#include "app/settings_values.h"
#include "core/elapsed_clock.h"
#include "core/input_device.h"
#include "core/log.h"
#include "core/process.h"
#include "core/result_text.h"
#include "core/toplevel_menu.h"
#include "platform/win/hresult.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

// A positive frame time is clamped to 1/990 to 1/15 s, so a stall of 2 s moves the game on by only
// about 0.067 s. A single step is 1/30 s whatever the clock says.
constexpr double kMinFrame = 0.00101010101010101;
constexpr double kMaxFrame = 0.06666666666666667;
constexpr double kSingleStep = 0.03333333333333333;

struct toplevel_draw_entry_t {
    toplevel_draw_t callback;
    void* data;
};

std::list<toplevel_draw_entry_t>& ToplevelDraws() {
    static std::list<toplevel_draw_entry_t> draws;
    return draws;
}

std::function<double()> g_clock;
std::function<void()> g_sleep;

double ReadClock() {
    return g_clock ? g_clock() : elapsed_clock();
}

void Sleep1ms() {
    if (g_sleep) {
        g_sleep();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string TopName() {
    CProcess* top = GetTopProcess();
    return top != nullptr ? top->Name() : "";
}

// On the first frame, with the clock stopped or while paused, the base moves up to t and the
// result is 0. Time spent paused therefore never arrives as one large step afterwards.
double FrameTime(double t) {
    frame_state_t& state = frame_state();
    if (state.previous_time == 0 || state.clock_running == 0 || loop_flags().pause != 0)
        state.previous_time = t;
    return t - state.previous_time;
}

// A "SystemMenu" in the list takes the update in place of the top process. Only when its Update
// returns nonzero does the second process from the top run too: with [A, SystemMenu], A moves on
// behind the menu. The size is read after that Update, which may have changed the list.
void AdvancePass(double dt) {
    ++frame_state().update_count;
    std::vector<CProcess*>& list = ProcessList();
    if (list.empty()) return;
    const std::size_t found = FindProcess("SystemMenu");
    if (found != 0 && list[found - 1] != nullptr) {
        if (list[found - 1]->Update(dt) != 0 && list.size() >= 2) {
            CProcess* below = list[list.size() - 2];
            if (below != nullptr && std::string(below->Name()) != "SystemMenu" && below->active)
                below->Update(dt);
        }
        return;
    }
    CProcess* top = list.back();
    if (top != nullptr && top->active) top->Update(dt);
}

// Dead entries are erased only here, so they stay in the list while a top-level menu is open. A
// hook added by a running callback lands at the end and is called in the same walk; std::list
// keeps the iterator valid meanwhile.
void WalkToplevelDraws() {
    std::list<toplevel_draw_entry_t>& draws = ToplevelDraws();
    if (draws.empty() || vessik::toplevel_menu_open_count() != 0) return;
    for (auto entry = draws.begin(); entry != draws.end();) {
        if (entry->callback != nullptr) entry->callback(entry->data);
        // A hook may have removed itself while it ran.
        entry = entry->callback == nullptr ? draws.erase(entry) : std::next(entry);
    }
}

// The frame that closes a window counts as the first of the next. From a zero count, frames at
// 10.0, 10.5, 11.0 and 11.5 s give 3 frames in 1.5 s at the last one, since a difference of
// exactly 1.0 does not close the window.
void CountFrame(double t) {
    frame_statistics_t& statistics = frame_statistics();
    if (statistics.window_start == 0) statistics.window_start = t;
    DrawFrameInfo();
    if (t - statistics.window_start > 1.0) {
        statistics.last_frames = statistics.frames_counted;
        statistics.frames_counted = 1;
        statistics.last_length = t - statistics.window_start;
        statistics.window_start = t;
    } else {
        ++statistics.frames_counted;
    }
}

}  // namespace

void RunFrame(bool advance) {
    std::string top_name = TopName();
    loop_flags_t& flags = loop_flags();
    frame_state_t& state = frame_state();
    // Must come before FrameTime, which reads the pause flag to restart its base.
    if (flags.pause == 0 && active_disguise() != nullptr) flags.pause = 1;

    double t = ReadClock();
    double dt = FrameTime(t);
    if (dt < kMinFrame) {
        Sleep1ms();
        t = ReadClock();
        dt = FrameTime(t);
    }
    // Stored before the early returns below, so time spent minimised or without a device does not
    // pile up.
    state.previous_time = t;
    if (dt > 0) dt = std::clamp(dt, kMinFrame, kMaxFrame);

    frame_device_i* device = frame_device();
    const win::Hwnd window = main_window();
    if (device == nullptr ||
        (window != nullptr && (win::IsIconic(window) || !win::IsWindowVisible(window)))) {
        return;
    }
    // Keeps dt above 0 for an advancing frame even if the clock has not moved; 0 is left to mean
    // that time stands still.
    if (advance && dt <= 0) dt = std::numeric_limits<double>::min();
    if (dialog_box_mode() != 0 || flags.pause != 0 || !advance) dt = 0;
    // Comes after the zeroing above and so wins over it. The flag is cleared only once a frame has
    // been drawn; a frame that returns earlier leaves the step to be taken again.
    if (flags.single_step != 0) {
        flags.pause = 1;
        dt = kSingleStep;
    }

    int& request = screen_change_request();
    const win::Hresult level = device->TestCooperativeLevel();
    if (win::Failed(level) || request != 0) {
        // Nothing can be restored while the device is lost; a pending request is kept for a later
        // frame.
        if (level == kErrDeviceLost) return;
        // Request -1 gives mode 1 and request 1 gives mode 0. With no request, only a failed
        // device, the mode follows the current windowed flag: 0 if set, else 1.
        const int mode = request == -1 ? 1 : request == 1 ? 0 : (windowed_flag() != 0 ? 0 : 1);
        _ChangeScreen(mode);
        SetCursorState(4);
        if (request != 0) {
            request = 0;
            win::PostMessage(window, kMessageScreenSwitchFailed, 0, mode);
        }
    }

    vessik::core::input_device().advance_clock(dt);
    if (advance) PollSystemMenuKey();
    frame_layer(frame_layer_kind::sprites).advance(dt);
    frame_layer(frame_layer_kind::planes).advance(dt);
    frame_layer(frame_layer_kind::menus).advance(dt);
    frame_layer(frame_layer_kind::balloons).advance(dt);

    device->BeginScene();
    // Repeats until the name of the top process holds still, so a process that has just come to
    // the top is updated before it is drawn. If A puts B on top, B gets a second pass with dt 0,
    // as the frame's time is already spent.
    while (true) {
        AdvancePass(dt);
        std::string name = TopName();
        if (name == top_name) break;
        top_name = std::move(name);
        dt = 0;
    }

    std::string text;
    // The scene is already open, so it has to be closed even though nothing is drawn or presented.
    if (flags.draw_skip != 0) {
        flags.draw_skip = 0;
        if (const win::Hresult result = device->EndScene(); win::Failed(result)) {
            log_printf("D3D_EndScene %s", hresult_text(text, result));
        }
        return;
    }
    ++state.draw_count;
    if (!script_host().has_call_frame()) {
        device->Clear(0xFF000000u);
    } else if (CProcess* top = GetTopProcess(); top != nullptr && top->visible) {
        top->Draw();
    }
    device->SetOverlayStates();
    frame_layer(frame_layer_kind::planes).draw();
    frame_layer(frame_layer_kind::sprites).draw();
    frame_layer(frame_layer_kind::menus).draw();
    frame_layer(frame_layer_kind::balloons).draw();
    WalkToplevelDraws();
    scenario().snapshot_for_save();
    flags.single_step = 0;
    CountFrame(t);
    UpdateCursor(dt);
    AutoMoveCursor(dt);
    DrawSoftwareCursor();

    TDISGUISE* disguise = active_disguise();
    const bool present = disguise == nullptr || disguise->DrawFrame();
    if (const win::Hresult result = device->EndScene(); win::Failed(result)) {
        log_printf("D3D_EndScene %s", hresult_text(text, result));
    }
    if (!present) return;
    const win::Hresult result = device->Present();
    if (win::Failed(result)) {
        log_printf("%s: %s", "PresentEx", hresult_text(text, result));
        // Only this error resets the device at once; after other failures the next frame's
        // cooperative-level test decides.
        if (result == kErrDriverInternalError) {
            device->Reset();
        } else {
            log_printf("D3D_Present %s", hresult_text(text, result));
        }
    }
}

CProcess* GetTopProcess() {
    std::vector<CProcess*>& list = ProcessList();
    return list.empty() ? nullptr : list.back();
}

// The others keep their order: bringing B up in [A, B, C, D] gives [A, C, D, B]. Returns null for
// a process that is not in the list.
CProcess* BringProcessToTop(CProcess* process) {
    if (process == nullptr) return nullptr;
    std::vector<CProcess*>& list = ProcessList();
    const auto found = std::find(list.begin(), list.end(), process);
    if (found == list.end()) return nullptr;
    std::rotate(found, found + 1, list.end());
    return list.back();
}

bool IsTopProcess(const char* name) {
    CProcess* top = GetTopProcess();
    return top != nullptr && name != nullptr && std::string(top->Name()) == name;
}

void AddToplevelDraw(toplevel_draw_t callback, void* data) {
    ToplevelDraws().push_back({callback, data});
}

// Only clears the callback, because the caller may be the very hook the walk stands on. If data
// was registered twice, one call takes out the earlier live entry.
bool RemoveToplevelDraw(void* data) {
    for (toplevel_draw_entry_t& entry : ToplevelDraws()) {
        if (entry.data == data && entry.callback != nullptr) {
            entry.callback = nullptr;
            return true;
        }
    }
    return false;
}

// Includes entries marked dead but not yet erased by a walk.
std::size_t toplevel_draw_count() {
    return ToplevelDraws().size();
}

frame_state_t& frame_state() {
    static frame_state_t state;
    return state;
}

void set_frame_clock(std::function<double()> clock) {
    g_clock = std::move(clock);
}
void set_frame_sleep(std::function<void()> sleep) {
    g_sleep = std::move(sleep);
}
double frame_clock() {
    return ReadClock();
}

void reset_frame_function_for_testing() {
    frame_state() = {};
    ToplevelDraws().clear();
    g_clock = nullptr;
    g_sleep = nullptr;
}

}  // namespace app
