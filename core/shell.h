// What the scene core needs of the application shell: the main window, the
// game area, the settings it reads and the mouse cursor. The shell
// registers its implementation with set_shell; until then the window counts as
// active, the game area fills a 1280 x 720 back buffer and posts go nowhere.
#pragma once

#include <cstdint>

#include "core/input_device.h"
#include "core/seam.h"

namespace vessik::core {

// WM_COMMAND command that opens the system menu.
inline constexpr int kCommandOpenSystemMenu = 41020;
// Presentation interval "immediate" (vertical sync off).
inline constexpr std::uint32_t kPresentIntervalImmediate = 0x80000000u;

// [left, right) x [top, bottom) of the game picture in a back buffer of
// width x height pixels.
struct game_area_t {
    int left = 0;
    int top = 0;
    int right = 1280;
    int bottom = 720;
    int width = 1280;
    int height = 720;
};

class shell_i {
public:
    virtual ~shell_i() = default;

    // The active (and foreground) window is the main window.
    virtual bool main_window_active() const = 0;
    // The setting that stops a scene while the main window is inactive.
    virtual bool pause_when_inactive() const = 0;
    // The presentation interval chosen from the "Vsync" setting.
    virtual std::uint32_t presentation_interval() const = 0;
    // The setting that selects point filtering (1) for 2D drawing.
    virtual int point_filter_setting() const = 0;
    virtual game_area_t game_area() const = 0;

    // Posts WM_COMMAND with command to the main window.
    virtual void post_command(int command) = 0;

    // The mouse-cursor state 0..3, or 4 applied at once.
    virtual void set_cursor_state(int state) = 0;
    // The system pointer in client coordinates plus 0.5.
    virtual pointer_position_t system_pointer() const = 0;
};

void set_shell(shell_i* shell);
shell_i& shell();
const seam_base_t& shell_seam();

}  // namespace vessik::core
