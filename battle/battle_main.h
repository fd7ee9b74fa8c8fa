// battle::main_t, the battle driver: created by the floor opening for the
// party's unit, it lives in the scene's containers and keeps the scene
// going while it lives.
//
// This driver has no turns yet: it holds the floor on screen with the party
// unit and reports itself idle. The turn loop, the key bindings and the
// hand-back to the script come with the driver's own work.
#pragma once

#include <memory>

#include "battle/unit_object.h"
#include "core/node.h"

namespace vessik::battle {

class system_t;

class main_t final : public advancer::node_t {
public:
    main_t(system_t& system, std::shared_ptr<unit::object_t> party_unit);
    void advance(const advance_info_t& info) override;
    // Waiting for input, no turn in progress.
    bool idle() const { return true; }

private:
    system_t& system_;
    std::weak_ptr<unit::object_t> party_unit_;
};

}  // namespace vessik::battle
