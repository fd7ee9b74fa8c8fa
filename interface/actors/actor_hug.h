// A hug: one actor (the hugger) clings to another (the hugged). The hugger's
// figure hops over to a hold point beside the hugged actor, taken from the
// hugged record's hold geometry and its figure's size, faces back at it and
// tilts; on release it hops back to its own place. The hugger's actor keeps
// its own position all the while: only its figure moves. The hugger owns its
// hug; the hugged actor may go first, and the hug then holds on to where it
// last stood.
#pragma once

#include <memory>

#include "core/node.h"
#include "platform/gpu/math.h"

namespace vessik {
class puppet_t;
}

namespace vessik::Interface {

class actor_t;

class actor_hug_t final : public advancer::node_t, public render::node_t {
public:
    // Phases: approach, hold, return, done.
    enum class phase_t { approach, hold, back, done };

    // A hug at once skips the approach: the first render places the hugger
    // at the hold point.
    actor_hug_t(const std::shared_ptr<actor_t>& hugged, actor_t& hugger, bool at_once);

    // Ends the hug: at once (the hugger's figure is left where it is), or by
    // the hop back to the hugger's own place.
    void release(bool immediate);

    // Whether `actor` is the hugged one (and still lives).
    bool hugs(const actor_t& actor) const { return hugged_.lock().get() == &actor; }
    phase_t phase() const { return phase_; }
    // The hugger's current position while it hugs.
    const std::shared_ptr<gpu::Vector3>& pin() const { return pin_; }

    void advance(const advance_info_t& info) override;
    // Places the hugger's figure once a frame, before the layers draw.
    void prepare(const render::view_record_t* view) override;
    void render(const render::layer_record_t&) override {}
    // Where the hugger holds on, from the hugged actor's last snapshot.
    gpu::Vector3 hold_point() const;

private:
    struct snapshot_t {
        gpu::Vector3 base{};
        gpu::Vector3 offset{};
        float sx = 1.0f, sy = 1.0f;
        float facing = 0.0f;
    };
    void take_snapshot();
    void place(const gpu::Vector3& position, float tilt, bool turn);
    void finish();

    std::weak_ptr<actor_t> hugged_;
    actor_t& hugger_;
    std::weak_ptr<puppet_t> figure_;
    std::shared_ptr<void> hug_request_;
    phase_t phase_ = phase_t::approach;
    double elapsed_;
    gpu::Vector3 start_{};
    // The hugged record's hold geometry: distances and heights at shape
    // factor 1 and 2, and the tilt in degrees.
    float distance_, height_, distance2_, height2_, tilt_;
    std::shared_ptr<gpu::Vector3> pin_;
    snapshot_t snapshot_;
    // The pace of the approach and the return, and the hugger's second hug
    // setting.
    double approach_seconds_;
    double return_seconds_;
    float lean_;
};

}  // namespace vessik::Interface
