// The implementation behind the battle's interface handle: the services the
// battle hands over, the two driver containers its commands run in, the
// drain waiters that run once the command container is empty, the HUD
// cockpit, the actors by unit with the set of those whose markers are
// settled, the figures preloaded for them, the camera following and the
// scoped lights.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/driver.h"
#include "core/node.h"
#include "core/suicider.h"
#include "interface/actors/actor_host.h"
#include "interface/actors/actor_registry.h"
#include "interface/actors/preloaded_figures.h"
#include "interface/commands/camera_follow.h"
#include "interface/commands/camera_targets.h"
#include "interface/commands/marked_set.h"
#include "interface/commands/services.h"
#include "interface/hud/cockpit.h"
#include "platform/gpu/types.h"

namespace vessik::Interface {

// Advancer order of the interface's nodes within a scene pass.
inline constexpr int kDriverAOrder = -2147483646;
inline constexpr int kDriverBOrder = -2147483645;
inline constexpr int kDrainWaiterOrder = -2147483644;

class scoped_light_t;

class implement_t final : public actor_host_i {
public:
    explicit implement_t(const services_t& services);
    ~implement_t();
    implement_t(const implement_t&) = delete;
    implement_t& operator=(const implement_t&) = delete;

    advancer::container_t& advancers() { return *services_.advancers; }
    // The scene core; null when the battle handed none over.
    core::core_t* core() const override { return services_.core; }
    // The battle's 3-D host; null when the battle handed none over.
    core::scene_3d_t* scene_3d() const { return services_.scene_3d; }
    // Scenario events still queued; 0 without a queue.
    std::size_t events_waiting() const;
    // The battle's scenario-event queue; null when the battle handed none.
    core::script_requests_t* events() const { return services_.events; }

    driver::container_t& driver_a() { return driver_a_; }
    driver::container_t& driver_b() { return driver_b_; }

    // Runs `function` in the first advance pass that finds driver_a empty
    // (never inside this call). The returned waiter may be dropped: the
    // implement keeps it until it has run. An empty function is not called.
    std::shared_ptr<advancer::node_t> wait_drive(std::function<void()> function);

    // The battle's floor holder; null when the battle handed none.
    const stratum::layout_holder_t* floor() const { return services_.floor; }

    cockpit_t& cockpit() { return *cockpit_; }

    // The list that owns self-removing nodes until they remove themselves:
    // the scene core's, or the implement's own when the battle handed no
    // core (torn down with the implement).
    suicider::list_t& suicide_list();

    // The actors by unit, with the residua of those gone.
    actor_registry_t& actors() { return actors_; }
    // Hides the unit's actor for good and drops it from the map and the
    // lookup cache (the cache entries go even when the map has none); the
    // actor lives on while commands hold it. Nothing for unit 0.
    void erase_actor(std::uint32_t unit);
    preloaded_figures_t& preloaded() { return preloaded_; }

    // The units whose markers are settled.
    marked_set_t& marked() { return marked_; }
    // The floor-highlight request: its bits show markers by type, bit 5
    // opens the kind-2 footers.
    std::uint32_t highlight = 0;
    const std::uint32_t* highlight_word() const override { return &highlight; }
    void settle_marker(std::uint32_t unit) override { marked_.add(unit); }
    void unsettle_marker(std::uint32_t unit) override { marked_.erase(unit); }
    scene_light_t scene_light() const override { return cockpit_->scene_light(); }
    // The lowest highlight bit last applied to the floor's open map.
    std::uint8_t highlight_shown = 0;
    // Refreshes the marker of every actor, in unit order; then, when the
    // lowest highlight bit differs from the one last applied, the floor's
    // map is revealed (bit or `flag` set) or its revealed marks taken off.
    void refresh_markers(bool& flag);
    // The battle save's "marker" entry of the marked set: packed once per
    // change, the same bytes written every time.
    void save_marked(doc_writer& object_scope) { marked_.save(object_scope); }
    // The ids a battle record saved under "marker" (none without the key),
    // handed over to the battle's restore; the marked set is left empty.
    std::set<std::uint32_t> take_marked(const doc_node_t& record) { return marked_.take(record); }

    // Camera following of a unit's actor (0, or a unit without one, stops
    // it); the step runs last in every pass of the scene.
    void follow(std::uint32_t unit) { camera_follow_->follow(unit); }
    void stop_follow() { camera_follow_->stop(); }
    bool is_following() const { return camera_follow_->is_following(); }
    void follow_step() { camera_follow_->follow_step(); }
    const camera_follow_t& camera_follow() const { return *camera_follow_; }
    // The look target and the parameter overrides of the camera commands
    // (interface/commands/scene_kind_nodes.h).
    camera_targets_t camera_targets;

    // Lights the scene with `light` in its first free slot for as long as
    // `owner` lives, fading in over `fade_in` seconds from black and out over
    // `fade_out` once the owner is gone. Nothing when all eight slots are in
    // use or the battle handed no 3-D host.
    void light(const std::shared_ptr<const void>& owner, const gpu::Light& light, double fade_in,
               double fade_out);

private:
    class drain_waiter_t;

    services_t services_;
    driver::container_t driver_a_;
    driver::container_t driver_b_;
    std::vector<std::shared_ptr<drain_waiter_t>> drain_waiters_;
    std::shared_ptr<cockpit_t> cockpit_;
    marked_set_t marked_;
    // Destroyed before the containers, the preloaded figures first.
    actor_registry_t actors_;
    preloaded_figures_t preloaded_;
    std::shared_ptr<camera_follow_t> camera_follow_;
    std::vector<std::shared_ptr<scoped_light_t>> lights_;
    suicider::list_t own_suicide_list_;
};

}  // namespace vessik::Interface
