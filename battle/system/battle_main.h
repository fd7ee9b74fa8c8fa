// battle::main_t, the battle driver: created by the floor opening for the
// party's unit, it lives in the scene's containers and keeps the scene
// going while it lives.
//
// This driver has no turns yet: it holds the floor on screen with the party
// unit, and is idle unless a presentation node it holds open still runs.
// The turn loop, the key bindings, the pending screen commands and the
// hand-back to the script come with the driver's own work.
#pragma once

#include <memory>
#include <vector>

#include "battle/units/unit_object.h"
#include "core/driver.h"
#include "core/node.h"

namespace vessik::battle {

class system_t;

class main_t final : public advancer::node_t {
public:
    main_t(system_t& system, std::shared_ptr<unit::object_t> party_unit);
    void advance(const advance_info_t& info) override;

    // Keeps the driver busy while `node` lives; false for a dead node. (The
    // full driver also queues the node on the scene and plays "se001".)
    bool hold_open(const driver::node_ptr& node);
    // True while a node held open still lives.
    bool is_busy();
    // Waiting for input, no turn in progress.
    bool idle() { return !is_busy(); }
    // Whether the driver walks the player's unit by a plan of its own (a run
    // or a walk to a chosen cell) rather than one command per turn. The
    // command handling that makes plans sets and clears it; until it lands
    // nothing sets it.
    bool has_move_plan() const { return move_plan_; }
    void set_move_plan(bool on) { move_plan_ = on; }

private:
    system_t& system_;
    std::weak_ptr<unit::object_t> party_unit_;
    std::vector<std::weak_ptr<driver::node_t>> open_;
    bool move_plan_ = false;
};

}  // namespace vessik::battle
