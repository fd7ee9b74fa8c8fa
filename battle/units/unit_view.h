// The screen side of an object entering the floor: the record its actor is
// created from, the command that creates it, and the commands hung after it
// (the companion's cockpit, condition icons, aura, name plate and HP gauge,
// equipment pieces, fade and footer, and inside a presentation step the
// refresh of what the active player sees). Nothing is drawn here: the
// commands run later through the battle's screen interface.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/units/unit_object.h"
#include "core/driver.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/interface.h"

namespace vessik::battle {

class system_t;

// Where a view is built: while the battle is set up, inside a presentation
// step, or for a restored battle.
inline constexpr std::int32_t kSetupView = 0;
inline constexpr std::int32_t kRestoreView = 1;
inline constexpr std::int32_t kPresentationView = 2;

namespace logic {

struct figure_scales_t {
    float first = 1.0f;   // the shrink of condition 0x24000035
    float second = 1.0f;  // the size of a boss or a marked unit
    std::uint32_t model_id = 0;
};
// The unit's two scales and its model id (field 8 of the current record, or
// the record's id when that is 0x21FFFFFF). `shrunk` asks for the shrink
// factor: the smallest kind-159 real of 0x24000035's records, 0.5 without
// one or above 10.
figure_scales_t figure_scales(const unit::unit_t& unit, bool shrunk, bool skip_second);

}  // namespace logic

// The btActor record that shows a btUnit record: the record's model id, or
// its own id when it names no model.
std::int32_t actor_record_of(const info::unitinf_t& record);

std::shared_ptr<Interface::unit_actor_init_t> unit_actor_init(system_t& system,
                                                              const unit::unit_t& unit);
std::shared_ptr<Interface::unit_actor_init_t> lower_actor_init(system_t& system,
                                                               const unit::lower_t& object);

// Pushes the actor-creation command for the role and hangs the object's
// view after it; returns the creation command's node.
driver::node_ptr make_unit_actor(system_t& system, const unit::unit_t& unit, std::int32_t mode,
                                 Interface::role_t role);
// The same after `after` (null: where the role pushes); the view's
// commands start together once the creation has run.
driver::node_ptr make_unit_actor(system_t& system, const driver::node_ptr& after,
                                 const unit::unit_t& unit, std::int32_t mode,
                                 Interface::role_t role);
driver::node_ptr make_lower_actor(system_t& system, const unit::lower_t& object, std::int32_t mode,
                                  Interface::role_t role);
void append_unit_view(system_t& system, const driver::node_ptr& after, const unit::unit_t& unit,
                      std::int32_t mode);
void append_lower_view(system_t& system, const driver::node_ptr& after, const unit::lower_t& object,
                       std::int32_t mode);
// Only in a presentation step: hides what the active player no longer sees
// and refreshes the markers.
void append_view_refresh(system_t& system, const driver::node_ptr& after, std::int32_t mode);

// The actor of a new object: built as a set-up view into the set-up
// container while `setup_cell` lives, else as a presentation view after
// every pending presentation chain. Returns the creation command's node.
driver::node_ptr create_actor(system_t& system, const unit::object_t& object);

}  // namespace vessik::battle
