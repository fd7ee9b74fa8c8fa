// The interface's builders of the after-image trail, the high scale, the
// reciprocation, the dynamic move and the unit wait.
#include <memory>

#include "interface/actions/blur.h"
#include "interface/actions/watched_actions.h"
#include "interface/actions/waypoint_moves.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {

// Builds command nodes for the interface's callers. Each builder passes its arguments on with the
// shared implement_ and returns the new node without queuing or starting it, so the caller decides
// where it runs.
driver::node_ptr interface_t::blur(std::uint32_t unit, std::weak_ptr<const void> watched) {
    return std::make_shared<blur_t>(*implement_, unit, std::move(watched));
}

// The watched object is passed on as a weak pointer, so this builder does not prolong its life.
driver::node_ptr interface_t::hiscale(std::uint32_t unit, std::weak_ptr<const void> watched,
                                      float reference_height, float peak) {
    return std::make_shared<hiscale_t>(*implement_, unit, std::move(watched), reference_height,
                                       peak);
}

// The three times are all plain doubles and go on in the order given; the compiler will not notice
// if a caller swaps them.
driver::node_ptr interface_t::recipro(std::uint32_t unit, stratum::point_t cell,
                                      stratum::float_point_t waypoint, double t1, double t2,
                                      double t3) {
    return std::make_shared<recipro_t>(*implement_, unit, cell, waypoint, t1, t2, t3);
}

// The moved unit comes first and the other second; both have the same type.
driver::node_ptr interface_t::dynamic(std::uint32_t unit, std::uint32_t other_unit,
                                      const std::string& locater, float height, double duration) {
    return std::make_shared<dynamic_t>(*implement_, unit, other_unit, locater, height, duration);
}

driver::node_ptr interface_t::unit_wait(std::uint32_t unit, std::weak_ptr<const void> watched) {
    return std::make_shared<unit_wait_t>(*implement_, unit, std::move(watched));
}

}  // namespace vessik::Interface
