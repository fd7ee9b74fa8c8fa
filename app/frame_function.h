// One frame of the whole program: the frame time, the device's health and
// requested screen switches, the advance of the process list and the layers
// outside it, the drawing between begin and end of scene, the overlays and
// the present.
#pragma once

#include <cstdint>
#include <functional>

class CProcess;

namespace app {

void RunFrame(bool advance);

CProcess* GetTopProcess();
CProcess* BringProcessToTop(CProcess* process);
bool IsTopProcess(const char* name);

// The top-level draw hooks, called in registration order every drawn frame
// while no top-level menu is open.
using toplevel_draw_t = void (*)(void* data);
void AddToplevelDraw(toplevel_draw_t callback, void* data);
// Marks the hook registered for data dead; true when one was found.
bool RemoveToplevelDraw(void* data);
std::size_t toplevel_draw_count();

struct frame_state_t {
    double previous_time = 0;
    // 0 while the main window is inactive and the game pauses then.
    std::int32_t clock_running = 1;
    std::uint32_t update_count = 0;
    std::uint32_t draw_count = 0;
};
frame_state_t& frame_state();

// The clock (seconds) and the 1 ms sleep the frame uses; empty restores the
// elapsed-time clock and the real sleep.
void set_frame_clock(std::function<double()> clock);
void set_frame_sleep(std::function<void()> sleep);
// What that clock reads now. The menus time their key repeats by it, so
// that a run on a set clock (a replayed play) repeats a held key alike
// however long its frames really take.
double frame_clock();

void reset_frame_function_for_testing();

}  // namespace app
