// A scene's advancer list stepped pass by pass with a chosen frame record,
// the way the scene core steps it, for the interface's tests.
#pragma once

#include "core/advance_info.h"
#include "core/node.h"
#include "interface/commands/implement.h"

namespace interface_test {

class scene_passes_t {
public:
    vessik::Interface::services_t services() { return {.advancers = &advancers}; }

    // One pass in which the battle plays: dt counts for every wait.
    void pass(double dt) { pass_with(playing(dt)); }
    void pass_with(const vessik::advance_info_t& info) { advancers.call_each_sorted(info); }

    // The battle is the top process and the game advances.
    static vessik::advance_info_t playing(double dt) {
        vessik::advance_info_t info = under_a_menu(dt);
        info.is_top = true;
        info.advancing = true;
        return info;
    }
    // The game advances with a menu on top of the battle.
    static vessik::advance_info_t under_a_menu(double dt) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.advance_dt = dt;
        info.focus = true;
        info.running = true;
        return info;
    }
    // Paused: the frame's time passes but the game does not advance.
    static vessik::advance_info_t paused(double dt) {
        vessik::advance_info_t info;
        info.dt = dt;
        return info;
    }

    vessik::advancer::container_t advancers;
};

}  // namespace interface_test
