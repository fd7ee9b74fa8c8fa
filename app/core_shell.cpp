// The game core's shell over the main window and the screen services.
#include "app/core_shell.h"

#include "app/frame_hooks.h"
#include "app/main_window.h"
#include "app/mouse_cursor.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "core/shell.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"

namespace app {
namespace {

// Holds no data of its own: each call reads the window, cursor or settings state of that moment,
// so a changed setting shows at the next call.
class core_shell_t final : public vessik::core::shell_i {
public:
    bool main_window_active() const override { return main_window_state().active; }
    bool pause_when_inactive() const override { return settings_values().PauseInactive != 0; }
    std::uint32_t presentation_interval() const override {
        return settings_values().Vsync != 0 ? 0 : vessik::core::kPresentIntervalImmediate;
    }
    int point_filter_setting() const override {
        const settings_values_t& settings = settings_values();
        return PointFilterSetting(settings.TextureFilterMin, settings.TextureFilterMag);
    }
    vessik::core::game_area_t game_area() const override {
        const content_rect_t rect = content_rect();
        const screen_size_t size = base_screen_size();
        return {rect.left, rect.top, rect.right, rect.bottom, size.width, size.height};
    }
    void post_command(int command) override {
        // Posted rather than sent, so the call returns before the command is handled.
        win::PostMessage(main_window(), win::kWmCommand, static_cast<win::WParam>(command), 0);
    }
    void set_cursor_state(int state) override { SetCursorState(state); }
    vessik::core::pointer_position_t system_pointer() const override {
        int x = 0;
        int y = 0;
        CursorClientPosition(x, y);
        const content_rect_t rect = content_rect();
        // The right and bottom edges lie outside: with an area from 0 to 640, x = 639 is inside
        // and 640 is not.
        const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        // The half moves the position to the pixel's centre, so pixel 10 gives 10.5. The position
        // stays in client coordinates; the area's left and top are not subtracted.
        return {x + 0.5, y + 0.5, inside};
    }
};

core_shell_t g_shell;

}  // namespace

int PointFilterSetting(std::int32_t filter_min, std::int32_t filter_mag) {
    // Point filtering for one direction is not enough: (0, 1) gives 0.
    return filter_min == kTextureFilterPoint && filter_mag == kTextureFilterPoint ? 1 : 0;
}

void register_core_shell() {
    // The core is handed the address of a static object, which stays valid until
    // unregister_core_shell replaces it with null.
    vessik::core::set_shell(&g_shell);
}

void unregister_core_shell() {
    vessik::core::set_shell(nullptr);
}

}  // namespace app
