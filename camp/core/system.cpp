// The camp system.
#include "camp/core/system.h"

#include <cstring>

#include "camp/core/process_advancer.h"
#include "camp/core/sysmenu_care.h"
#include "camp/facilities/facilitator.h"
#include "camp/io/camp_io.h"
#include "camp/nodes/node.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/process.h"
#include "effect/engine/effect_list.h"
#include "ui/menu_widget.h"

namespace vessik::camp {
namespace {

// The process named `name`, or null.
CProcess* find_named(const char* name) {
    if (ProcessList().empty()) return nullptr;
    // FindProcess counts from 1 and answers 0 for no match, so position 3 means element 2 of the
    // list.
    const std::size_t at = FindProcess(name);
    return at != 0 ? ProcessList()[at - 1] : nullptr;
}

}  // namespace

std::weak_ptr<system_t>& current_system() {
    static std::weak_ptr<system_t> system;
    return system;
}

system_t::system_t(const std::shared_ptr<system_t>& self, std::shared_ptr<io_t> io,
                   std::shared_ptr<facilitator_t> facility)
    : core::core_t(self), io(std::move(io)), facility(std::move(facility)) {
    // Set this early so that the viewers, menus and nodes made further down already find this
    // system.
    current_system() = self;
    io_raw = this->io.get();
    facility_raw = this->facility.get();
    if (facility_raw != nullptr) {
        status_viewer = facility_raw->make_status_viewer(*this);
        money_viewer = facility_raw->make_money_viewer(*this);
        balloon_viewer = facility_raw->make_balloon_viewer(*this);
    }
    draw_below = true;
    widget::menu::options().item_outline = 0xFF000000u;
    // Only the camp's own interface needs the system; for another interface, or none, the cast
    // gives null and nothing is bound.
    if (auto* camp_io = dynamic_cast<camp_io_t*>(io_raw)) camp_io->bind(self);

    // The camp proper opened by a script keeps the scenario running; a camp
    // or shortcut list opened from a floor keeps the battle running; the
    // other facilities keep nothing running.
    if (facility_raw != nullptr &&
        (facility_raw->runs_scenario || !facility_raw->opened_by_script)) {
        const bool scenario = facility_raw->runs_scenario;
        if (CProcess* target = find_named(scenario ? "Script" : "Battle")) {
            auto advancer = std::make_shared<process_advancer_t>(target, scenario);
            // The advancer list holds a weak reference only, so it is not what keeps the advancer
            // alive once this block ends.
            ptr_container::push_weak(advancers(), advancer);
            suicider::attach(suicide_list(), advancer);
        }
    }

    own(std::make_shared<sysmenu_care_t>());
    if (status_viewer) status_viewer->refresh();
    // The first menu opens after the viewers, the advancer and the menu care are in place, since
    // it may use what the system already holds.
    if (facility_raw != nullptr) facility_raw->open_first_menu(*this);
    start();
}

system_t::~system_t() {
    // The order matters: the viewers go before the facility that made them, and the interface goes
    // last, so io_raw stays valid while the others are torn down.
    live = false;
    if (clear_effects_on_exit) ClearAllEffects();
    switch_player_listeners.clear();
    balloon_viewer.reset();
    money_viewer.reset();
    status_viewer.reset();
    facility.reset();
    io.reset();
}

void system_t::skipping_changed(bool) {}

double system_t::fast_forward_factor() const {
    return 1.0;
}

void system_t::notify_switch_player(std::int32_t player) {
    // The index moves on only past a live listener. With A live, B expired and C live, A is told
    // at 0, B is erased at 1, and C slides into 1 and is told next. The size is read again each
    // round, so a listener that adds another one does not upset the loop.
    for (std::size_t i = 0; i < switch_player_listeners.size();) {
        if (auto listener = switch_player_listeners[i].lock()) {
            listener->on_switch_player(player);
            ++i;
        } else {
            switch_player_listeners.erase(switch_player_listeners.begin() +
                                          static_cast<std::ptrdiff_t>(i));
        }
    }
}

void system_t::add_caption(std::vector<std::shared_ptr<const void>>& captions,
                           const display_request_t& request) {
    if (request.display) captions.push_back(request.display);
    // The backdrop is asked for apart from the display, so a request without a display can still
    // add one caption.
    if (request.backdrop && balloon_viewer)
        captions.push_back(balloon_viewer->sheer_and_bokeh(/*level=*/1));
}

}  // namespace vessik::camp
