// The top-level menus that open over any scene (system menu, message boxes,
// save and load menus): one global menu stack (front is the top), the shared
// caller whose life the scene cores hear about, and the host process
// "SystemMenu" that freezes what lies beneath while any menu is open and
// hands the window messages and the frame tick to the menus.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/process.h"
#include "ui/grid_menu.h"

class CBalloon;
class CMenu;
class D3DPlane;
class ISprite;

namespace vessik {

// Main-window messages the menus use.
inline constexpr win::Uint kMsgMenuTick = 1104;         // LPARAM: address of the frame time
inline constexpr win::Uint kMsgSettingsChanged = 1046;  // posted by the settings dialog

class toplevel_t;

class toplevel_menu_t : public std::enable_shared_from_this<toplevel_menu_t> {
public:
    // Lives exactly as long as some top-level menu; its end tells the
    // listeners "closed" with the finished flag.
    struct caller_t {
        bool finished = false;
        ~caller_t();
    };

    explicit toplevel_menu_t(bool player);
    virtual ~toplevel_menu_t();
    toplevel_menu_t(const toplevel_menu_t&) = delete;
    toplevel_menu_t& operator=(const toplevel_menu_t&) = delete;

    // Stores the argument and takes the menu off the stack; nothing else when
    // it is not there.
    virtual void close(bool argument);
    // The widget's choice: decided false for a cancel, cell null for none.
    virtual void on_choice(menu2::CMenu2& widget, bool decided, const menu2::GridT* cell,
                           bool flag) = 0;

    bool player() const { return player_; }
    std::uint32_t font_size() const { return font_size_; }
    menu2::CMenu2& widget() { return *widget_; }
    const std::shared_ptr<menu2::CMenu2>& widget_ptr() const { return widget_; }

private:
    std::shared_ptr<caller_t> caller_;
    bool player_;
    std::uint32_t font_size_;
    std::shared_ptr<toplevel_t> host_;
    std::shared_ptr<menu2::CMenu2> widget_;
    bool close_argument_ = false;
};

// What the host hands the main window's messages to; on_message returns
// false when it consumed the message.
class message_handler_i {
public:
    virtual bool on_message(win::Hwnd window, win::Uint message, win::WParam wparam,
                            win::LParam lparam) = 0;

protected:
    ~message_handler_i() = default;
};

// A top-level menu that also sees the main window's messages through the
// host, registered while it lives.
class toplevel_menu_ex : public toplevel_menu_t, public message_handler_i {
public:
    explicit toplevel_menu_ex(bool player);
    ~toplevel_menu_ex() override;

private:
    std::weak_ptr<toplevel_t> host_;
    int key_ = 0;
};

// The host process. Made by the first menu, gone with the last. It hides the
// balloons, stops the sprites' animations and dims and locks the older menus
// while it lives, and puts each back as it found it.
class toplevel_t : public CProcess, public std::enable_shared_from_this<toplevel_t> {
public:
    toplevel_t();
    ~toplevel_t() override;

    // The key the handler is stored under (newest lowest, from -1); 0 for
    // none, which is not stored. The handler stays registered until removed.
    int add_message_handler(message_handler_i* handler);
    // Empties the handler under the key (its entry stays).
    void remove_message_handler(int key);
    // Newest first; false as soon as one handler returns false.
    bool dispatch_message(win::Hwnd window, win::Uint message, win::WParam wparam,
                          win::LParam lparam);

    int Update(double dt) override;
    int Draw() override;
    int Input(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) override;

private:
    // How an older menu was before the host dimmed and locked it.
    struct older_menu_t {
        bool no_input = false;  // its flag bits
        bool closing = false;
        std::map<int, std::uint32_t> colours;  // item index -> own colour
    };

    struct sprite_state_t {
        std::int32_t serial = 0;  // tells a live sprite from a new one at the same address
        bool visible = false;
        bool playing = false;
    };

    // The back buffer at half size, drawn blurred in place of the scene;
    // null when the capture failed.
    void capture_background();
    void draw_background();

    int last_key_ = 0;
    std::map<int, message_handler_i*> handlers_;
    D3DPlane* background_ = nullptr;  // one reference
    CMenu* saved_active_ = nullptr;
    std::map<CMenu*, older_menu_t> older_menus_;
    std::shared_ptr<menu2::CMenu2> input_blocker_;
    std::map<CBalloon*, bool> saved_balloons_;  // was shown
    std::map<ISprite*, sprite_state_t> saved_sprites_;
    bool settings_changed_ = false;
};

// The menu stack, front first.
std::deque<std::shared_ptr<toplevel_menu_t>>& toplevel_menu_stack();
// Whether a menu of type T (or derived from it) is on the stack.
template <class T>
bool is_toplevel_menu_open() {
    return std::ranges::any_of(toplevel_menu_stack(), [](const auto& menu) {
        return dynamic_cast<const T*>(menu.get()) != nullptr;
    });
}
// Null is ignored.
void push_toplevel_menu(std::shared_ptr<toplevel_menu_t> menu);
std::shared_ptr<toplevel_t> get_toplevel_host();
std::shared_ptr<toplevel_menu_t::caller_t> get_caller();
// Sets the live caller's finished flag (restart, quit, successful load).
void mark_caller_finished();

// Re-reads the input state and drops the main window's queued keyboard and
// mouse-button messages, so nothing pressed before a menu change reaches
// the menus after it.
void flush_menu_input();

// Whether the key is down in the input state the frame read.
bool menu_key_down(int virtual_key);

// The pixel font size of the menus: max(10, scale x 1.25 x 20 + 0.5).
std::uint32_t toplevel_font_size();

// Lets the script speak for an event through the global table
// "system_voice"; plays the fallback system sound (when not null) unless a
// voice function returned true.
bool play_system_voice(const char* event, const char* fallback);

// The value of a menu item when it holds one of the two integer kinds.
std::optional<std::int64_t> item_integer(const any::CAny& value);

// Closes every menu, top first, with the close argument true (the
// scenario reset and the settings commands).
void close_all_toplevel_menus();

}  // namespace vessik
