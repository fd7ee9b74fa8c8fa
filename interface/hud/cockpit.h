// The HUD cockpit: the holder of what the interface shows over the battle
// scene that is not an actor. The implement makes exactly one when it is
// made and owns it; the interface's commands reach it through the
// implement. The cockpit neither draws nor advances: it keeps the objects
// that do, and the values the HUD set-up hands it.
//
// Not built yet here: the HUD panels and the screen effects it holds come
// with the HUD drawers and the screen effects.
#pragma once

#include <memory>

#include "interface/hud/hud_values.h"

namespace vessik::Interface {

class implement_t;
class radar_t;

class cockpit_t : public std::enable_shared_from_this<cockpit_t> {
public:
    explicit cockpit_t(implement_t& implement) : implement_(implement) {}
    cockpit_t(const cockpit_t&) = delete;
    cockpit_t& operator=(const cockpit_t&) = delete;

    implement_t& implement() const { return implement_; }

    const hud_values_t& hud_values() const { return hud_values_; }
    void set_hud_values(const hud_values_t& values) { hud_values_ = values; }

    // Makes the radar on first use (joining the scene core's advance and
    // draw lists) and sets its mode; 0 means 2 (interface/hud/radar.h).
    void radar(int mode);
    // The radar, or null before the first radar() call.
    radar_t* radar_object() const { return radar_.get(); }
    // The radar's mode; 1 while there is none.
    int radar_mode() const;

private:
    implement_t& implement_;
    hud_values_t hud_values_;
    std::shared_ptr<radar_t> radar_;
};

}  // namespace vessik::Interface
