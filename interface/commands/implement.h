// The implementation behind the battle's interface handle: the services the
// battle hands over, the two driver containers its commands run in, the
// drain waiters that run once the command container is empty, the actors by
// unit and the figures preloaded for them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/driver.h"
#include "core/node.h"
#include "interface/actors/actor_registry.h"
#include "interface/actors/preloaded_figures.h"

namespace vessik::core {
class scene_3d_t;
class script_requests_t;
}  // namespace vessik::core

namespace vessik::Interface {

// What the battle hands to its interface when it creates it.
struct services_t {
    // The scene core's advancer list: the containers, the waits and every
    // other sustained command advance in it. Required.
    advancer::container_t* advancers = nullptr;
    // The battle's scenario-event queue, which the event wait watches; none
    // counts as always empty.
    const core::script_requests_t* events = nullptr;
    // The battle's 3-D host, whose layer draws the actors' figures; none
    // makes figures of no scene.
    core::scene_3d_t* scene_3d = nullptr;
};

// Advancer order of the interface's nodes within a scene pass.
inline constexpr int kDriverAOrder = -2147483646;
inline constexpr int kDriverBOrder = -2147483645;
inline constexpr int kDrainWaiterOrder = -2147483644;

class implement_t {
public:
    explicit implement_t(const services_t& services);
    ~implement_t();
    implement_t(const implement_t&) = delete;
    implement_t& operator=(const implement_t&) = delete;

    advancer::container_t& advancers() { return *services_.advancers; }
    // Scenario events still queued; 0 without a queue.
    std::size_t events_waiting() const;

    driver::container_t& driver_a() { return driver_a_; }
    driver::container_t& driver_b() { return driver_b_; }

    // Runs `function` in the first advance pass that finds driver_a empty
    // (never inside this call). The returned waiter may be dropped: the
    // implement keeps it until it has run. An empty function is not called.
    std::shared_ptr<advancer::node_t> wait_drive(std::function<void()> function);

    // The actors by unit, with the residua of those gone.
    actor_registry_t& actors() { return actors_; }
    preloaded_figures_t& preloaded() { return preloaded_; }

private:
    class drain_waiter_t;

    services_t services_;
    driver::container_t driver_a_;
    driver::container_t driver_b_;
    std::vector<std::shared_ptr<drain_waiter_t>> drain_waiters_;
    // Destroyed before the containers, the preloaded figures first.
    actor_registry_t actors_;
    preloaded_figures_t preloaded_;
};

}  // namespace vessik::Interface
