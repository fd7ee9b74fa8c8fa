// The interface's builders of actor movements and its queries about an
// actor by unit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "figure/figure.h"
#include "interface/actions/horizontal_moves.h"
#include "interface/actions/steps.h"
#include "interface/actions/vertical_moves.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_motion.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {
namespace {

// The least speed and duration the builders pass on.
constexpr double kLeastSpeed = std::numeric_limits<double>::epsilon();

}  // namespace

// Like the other movement builders here, this only makes the node and pushes it on no driver; the
// caller does that. Cell and duration are passed on unchanged.
driver::node_ptr interface_t::fly(std::uint32_t unit, stratum::point_t cell, double duration) {
    return std::make_shared<fly_t>(*implement_, unit, cell, duration);
}

driver::node_ptr interface_t::run(std::uint32_t unit, stratum::point_t cell,
                                  double seconds_per_cell) {
    return std::make_shared<run_t>(*implement_, unit, cell, seconds_per_cell);
}

driver::node_ptr interface_t::launch(std::uint32_t unit, double speed) {
    // A speed of zero or less is raised to the smallest step above 1.0, about 2.2e-16, so the
    // movement gets a positive value. subside and drop do the same.
    return std::make_shared<launch_t>(*implement_, unit, std::max(speed, kLeastSpeed));
}

driver::node_ptr interface_t::toss(std::uint32_t unit, float height, double duration,
                                   double fraction) {
    return std::make_shared<toss_t>(*implement_, unit, height, duration, fraction);
}

// Only the duration is raised to the least value; direction and hop go through as given.
driver::node_ptr interface_t::stepback(std::uint32_t unit, stratum::point_t cell,
                                       std::int32_t direction, float hop, double duration) {
    return std::make_shared<stepback_t>(*implement_, unit, cell, direction, hop,
                                        std::max(duration, kLeastSpeed));
}

driver::node_ptr interface_t::subside(std::uint32_t unit, double speed) {
    return std::make_shared<subside_t>(*implement_, unit, std::max(speed, kLeastSpeed));
}

driver::node_ptr interface_t::drop(std::uint32_t unit, double speed) {
    return std::make_shared<drop_t>(*implement_, unit, std::max(speed, kLeastSpeed));
}

driver::node_ptr interface_t::step(std::uint32_t unit, const step_args_t& args) {
    return std::make_shared<step_t>(*implement_, unit, args);
}

driver::node_ptr interface_t::move2(std::uint32_t unit, stratum::point_t cell,
                                    std::int32_t direction, double duration, bool smoke,
                                    float hop) {
    return std::make_shared<move2_t>(*implement_, unit, cell, direction, duration, smoke, hop);
}

driver::node_ptr interface_t::set_actor_height(std::uint32_t unit, float height) {
    // The actor is looked up when the node runs, not when it is built, so a unit that has no actor
    // by then is passed over.
    return callback([&actors = implement_->actors(), unit, height] {
        // NaN means that the height is to stay as it is.
        if (std::isnan(height)) return;
        if (const std::shared_ptr<actor_t> actor = actors.find_actor(unit)) {
            // Changes a copy of the base position, so x and z keep what earlier movements gave
            // them.
            gpu::Vector3 position = actor->base_position();
            position.y = height;
            actor->set_position(position);
        }
    });
}

double interface_t::motion_length(std::uint32_t unit, const std::string& motion) const {
    const std::shared_ptr<actor_t> actor = implement_->actors().find_actor(unit);
    // Answers at once instead of building a node. Without an actor, a figure or a motion name the
    // length is 0, so callers need no check of their own.
    if (!actor || actor->figure() == nullptr || motion.empty()) return 0.0;
    return actor->figure()->anime_length(motion);
}

// Turns the code into a motion name and asks the overload above; a code whose name is empty
// therefore gives 0.
double interface_t::motion_length(std::uint32_t unit, std::uint32_t motion_code) const {
    return motion_length(unit, actor_motion(motion_code).name);
}

std::pair<float, float> interface_t::actor_extent(std::uint32_t unit, float extra) const {
    const std::shared_ptr<actor_t> actor = implement_->actors().find_actor(unit);
    // For an absent actor the extra is left out too, so the result is a plain zero pair. Otherwise
    // it is added to the height alone: 1.5 high with 0.5 extra gives 2.
    if (!actor) return {0.0f, 0.0f};
    return {actor->width(), actor->height() + extra};
}

}  // namespace vessik::Interface
