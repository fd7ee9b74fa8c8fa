// The camp system: the scene core of the camp, made through the pre-shared
// factory for one opening with the item and status interface and the
// facility it runs. It keeps the process beneath it running when the
// facility asks for it, draws that process first, opens the facility's
// first menu and lives as long as a camp node is open.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/scene_core.h"

namespace vessik::camp {

class io_t;
struct display_request_t;
class balloon_viewer_t;
class money_viewer_t;
class facilitator_t;
class on_switch_player_t;
class status_viewer_t;

// A base without operations or fields that the camp's own classes name.
class pre_system_t {};

class system_t : public core::core_t, public pre_system_t {
public:
    system_t(const std::shared_ptr<system_t>& self, std::shared_ptr<io_t> io,
             std::shared_ptr<facilitator_t> facility);
    ~system_t() override;

    // Skipping does not touch the camp, and holding the skip input leaves
    // its time at normal speed.
    void skipping_changed(bool skipping) override;
    double fast_forward_factor() const override;

    // Tells every live player-switch listener the new player, oldest first;
    // expired listeners are dropped on the way.
    void notify_switch_player(std::int32_t player);

    // Puts a display request into the captions of a row: the request itself
    // and, when it asks for the backdrop, the balloon viewer's backdrop hold.
    void add_caption(std::vector<std::shared_ptr<const void>>& captions,
                     const display_request_t& request);

    std::shared_ptr<io_t> io;
    std::shared_ptr<facilitator_t> facility;
    // Set by the camp's effect players: the destructor then clears every
    // effect.
    bool clear_effects_on_exit = false;
    io_t* io_raw = nullptr;
    facilitator_t* facility_raw = nullptr;
    // What the facility supplied (empty where it supplies none).
    std::shared_ptr<status_viewer_t> status_viewer;
    std::shared_ptr<money_viewer_t> money_viewer;
    std::shared_ptr<balloon_viewer_t> balloon_viewer;
    std::vector<std::weak_ptr<on_switch_player_t>> switch_player_listeners;
};

// The most recently made camp system (empty once it is gone).
std::weak_ptr<system_t>& current_system();

}  // namespace vessik::camp
