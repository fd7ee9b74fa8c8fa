// The interface's implementation: containers in the scene's advancer list and
// the drain waiters.
#include "interface/commands/implement.h"

#include <algorithm>
#include <utility>

#include "core/scene_core.h"
#include "core/script_requests.h"
#include "interface/commands/scoped_light.h"

namespace vessik::Interface {

// Runs its function once driver_a is empty, then leaves the implement's keep
// list; it advances after both containers in the same pass.
class implement_t::drain_waiter_t final : public advancer::node_t {
public:
    drain_waiter_t(implement_t& owner, std::function<void()> function)
        : owner_(owner), function_(std::move(function)) {
        priority = kDrainWaiterOrder;
    }

    void advance(const advance_info_t&) override {
        if (!owner_.driver_a().empty()) return;
        if (auto function = std::exchange(function_, {})) function();
        auto& waiters = owner_.drain_waiters_;
        const auto found = std::find_if(waiters.begin(), waiters.end(), [this](const auto& waiter) {
            return waiter.get() == this;
        });
        // The advancer walk holds this node for the rest of the call.
        if (found != waiters.end()) waiters.erase(found);
    }

private:
    implement_t& owner_;
    std::function<void()> function_;
};

implement_t::implement_t(const services_t& services)
    : services_(services),
      cockpit_(std::make_shared<cockpit_t>(*this)),
      actors_(services.scene_3d, services.advancers, services.floor),
      preloaded_(services.scene_3d),
      camera_follow_(std::make_shared<camera_follow_t>(actors_, services.scene_3d)) {
    actors_.set_host(this);
    driver_a_.detail()->priority = kDriverAOrder;
    driver_b_.detail()->priority = kDriverBOrder;
    ptr_container::push_weak(advancers(), driver_a_.detail());
    ptr_container::push_weak(advancers(), driver_b_.detail());
    ptr_container::push_weak(advancers(), camera_follow_);
}

implement_t::~implement_t() {
    suicider::teardown(own_suicide_list_);
}

suicider::list_t& implement_t::suicide_list() {
    return services_.core != nullptr ? services_.core->suicide_list() : own_suicide_list_;
}

void implement_t::erase_actor(std::uint32_t unit) {
    if (unit == 0) return;
    actors_.erase_actor(unit);
    cockpit_->remove_valet_cockpit(unit, /*immediate=*/false);
}

std::size_t implement_t::events_waiting() const {
    return services_.events != nullptr ? services_.events->waiting() : 0;
}

std::shared_ptr<advancer::node_t> implement_t::wait_drive(std::function<void()> function) {
    auto waiter = std::make_shared<drain_waiter_t>(*this, std::move(function));
    drain_waiters_.push_back(waiter);
    return ptr_container::push_weak(advancers(), std::shared_ptr<advancer::node_t>(waiter));
}

void implement_t::light(const std::shared_ptr<const void>& owner, const gpu::Light& light,
                        double fade_in, double fade_out) {
    if (services_.scene_3d == nullptr) return;
    auto made =
        std::make_shared<scoped_light_t>(*services_.scene_3d, owner, light, fade_in, fade_out);
    if (!made->has_slot()) return;
    // Lights that faded out leave the keep list when the next one comes.
    std::erase_if(lights_, [](const auto& kept) { return !kept->has_slot(); });
    lights_.push_back(made);
    ptr_container::push_weak(advancers(), std::shared_ptr<advancer::node_t>(std::move(made)));
}

}  // namespace vessik::Interface
