// The battle interface's presentation for the menus over a battle: the
// radar guard, the screen header with the menus' captions, notice boxes and
// log lines.
#include <optional>
#include <string>

#include "battle/driver/battle_main.h"
#include "battle/io/battle_io.h"
#include "battle/system/floor_queries.h"
#include "battle/system/log_command.h"
#include "battle/system/system.h"
#include "data/save/script_vars.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/cockpit.h"

namespace vessik::battle {
namespace {

// The "ivalue" entry that holds the current floor's id.
constexpr std::uint32_t kFloorVar = 7;
// The radar mode a menu shrinks, and what it shrinks it to.
constexpr int kWideRadar = 2;
constexpr int kSmallRadar = 1;
// The header's drawer: the wide one, shown at once.
constexpr std::int32_t kHeaderDrawer = 1;

// While the last menu holds it: the radar shows small when it showed wide,
// and the message log keeps its narrow layout. The battle may end first;
// then there is nothing to restore.
class auto_radar_t {
public:
    explicit auto_radar_t(system_t& system)
        : system_(system.weak_self()),
          saved_mode_(cockpit(system).radar_mode()),
          changed_(saved_mode_ == kWideRadar),
          log_(cockpit(system).narrow_log_token()) {
        if (changed_) cockpit(system).radar(kSmallRadar);
    }
    ~auto_radar_t() {
        if (!changed_) return;
        if (const auto system = system_.lock())
            cockpit(*static_cast<system_t*>(system.get())).radar(saved_mode_);
    }
    auto_radar_t(const auto_radar_t&) = delete;
    auto_radar_t& operator=(const auto_radar_t&) = delete;

private:
    static Interface::cockpit_t& cockpit(system_t& system) {
        return system.ui().implement().cockpit();
    }

    std::weak_ptr<core::core_t> system_;
    int saved_mode_;
    bool changed_;
    std::shared_ptr<int> log_;
};

std::string text_string(const camp::text_t& text) {
    return std::string(text.c_str(), static_cast<std::size_t>(text.length()));
}

}  // namespace

std::string menu_floor_name() {
    return _BTL_GetFloorName(data::ivalue_at(kFloorVar));
}

std::shared_ptr<const void> io_t::squeeze_youkai() {
    if (auto guard = radar_cache_.lock()) return guard;
    const auto now = live();
    if (!now) return nullptr;
    std::shared_ptr<const void> guard = std::make_shared<const auto_radar_t>(*now->system);
    radar_cache_ = guard;
    return guard;
}

bool io_t::caption(const text_t& text, std::shared_ptr<const void> owner, bool reset) {
    const caption_stack_t::shown_t shown = captions_.post(text, owner, reset);
    const auto now = live();
    if (!now) return false;
    Interface::cockpit_t& cockpit = now->system->ui().implement().cockpit();
    now->system->ui().push(
        Interface::role_t::command,
        Interface::callback_command(
            [&cockpit, floor = menu_floor_name(), line = text_string(shown.text),
             owner = shown.owner] { cockpit.show_caption(floor, line, owner, kHeaderDrawer); }));
    return true;
}

void io_t::notice(const text_t& text, std::int32_t) {
    const auto now = live();
    if (!now || !now->driver) return;
    now->driver->keep_window(now->system->ui().notice_msgbox(text_string(text), {}, 0.0f));
}

void io_t::log(const text_t& text) {
    const auto now = live();
    if (!now) return;
    now->system->ui().push(Interface::role_t::presentation, stamped_log_command(text_string(text)));
}

}  // namespace vessik::battle
