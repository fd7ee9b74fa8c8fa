// The warp executor, its steps and the two scale animations.
#include "interface/actions/warp.h"

#include <cmath>
#include <utility>

#include "audio_input/sound_by_name.h"
#include "dungeon/grid.h"
#include "figure/figure.h"
#include "interface/actions/steps.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_record_flags.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"
#include "interface/commands/waits.h"

namespace vessik::Interface {
namespace {

// Moves an actor to another cell by shrinking a copy of its figure where it stood while the actor
// itself grows from nothing at the new place. Creating an executor makes the outward warp at once,
// and destroying it makes the way back when one is asked for. Both go through warp_step, which
// starts the two scale animations. The scene's suicide list owns those animations, so they can
// outlast the executor. The executor keeps only a weak link to the current growth, in order to cut
// it short if the next warp comes early.
constexpr double kWarpSeconds = 0.2;
// The lift at the target: less when the unit faces south, towards the
// camera.
constexpr float kTargetLift = 2.0f;
constexpr float kSouthLift = 0.5f;
constexpr std::int32_t kSouth = 4;
// How long the ghost of the return keeps its factor after a hidden actor's
// warp.
constexpr double kReturnHoldSeconds = 0.3;
constexpr std::int32_t kShowPriority = -2;
constexpr const char* kWarpSound = "sb036";

bool has_nan(const gpu::Vector3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

// from + (to - from) * elapsed / duration in double, the ratio 1 for a
// duration of 0 and `from` when the ends are equal.
float between(float from, float to, double elapsed, double duration) {
    if (from == to) return from;
    const double ratio = duration == 0.0 ? 1.0 : elapsed / duration;
    // Widening to double before the subtraction keeps the blend in double until the final
    // rounding.
    return static_cast<float>(from + (static_cast<double>(to) - from) * ratio);
}

// A list's change counter moves on, never to 0.
void bump(std::uint32_t& counter) {
    // After the largest 32-bit value the counter wraps to 0, and the second increment takes it to
    // 1.
    if (++counter == 0) ++counter;
}

// Copies the handles and not their values, so the ghost shares each factor with whoever holds it.
// Expired ones are skipped, and the counter moves only if something was added.
template <class T>
void append_live(std::unique_ptr<puppet::implement_t::factors_t<T>>& to,
                 const std::unique_ptr<puppet::implement_t::factors_t<T>>& from) {
    if (!from) return;
    if (!to) to = std::make_unique<puppet::implement_t::factors_t<T>>();
    const std::size_t before = to->values.size();
    for (const auto& value : from->values)
        if (!value.expired()) to->values.push_back(value);
    if (to->values.size() != before) bump(to->counter);
}

// Registers a self-removing animation with the scene's advancer list and
// the list that owns it until it removes itself.
template <class Node>
void run(implement_t& implement, const std::shared_ptr<Node>& node) {
    // The advancer list gets a weak entry, so it does not keep the node alive once the owning list
    // lets it go.
    ptr_container::push_weak(implement.advancers(), std::shared_ptr<advancer::node_t>(node));
    suicider::attach(implement.suicide_list(), node);
}

}  // namespace

// Shrinks the ghost to nothing, then lets it go.
class warp_t::executor_t::scale_down_t final : public suicider::node_t, public advancer::node_t {
public:
    // The ghost's own x and y scales are saved first, because each frame multiplies them afresh;
    // scaling the current values would compound from frame to frame. From 1 over 0.2 s, the factor
    // at 0.05 s is 0.75.
    scale_down_t(std::shared_ptr<puppet_t> ghost, float from, double duration)
        : ghost_(std::move(ghost)),
          from_(from),
          duration_(duration),
          factors_{ghost_->raw->scale_x, ghost_->raw->scale_y} {}

    void advance(const advance_info_t& info) override {
        // A node without an owner has already been removed, or was never attached, and must not
        // act.
        if (!info.advancing || owner() == nullptr) return;
        elapsed_ += info.dt;
        if (duration_ > elapsed_) {
            const float v = between(from_, 0.0f, elapsed_, duration_);
            ghost_->raw->scale_x = v * factors_[0];
            ghost_->raw->scale_y = v * factors_[1];
            return;
        }
        // Removal may destroy this node and with it its hold on the ghost, so nothing may touch
        // the members after this call.
        node_suicide(this);
    }

private:
    std::shared_ptr<puppet_t> ghost_;
    double elapsed_ = 0.0;
    float from_;
    double duration_;
    float factors_[2];
};

// Grows the actor from nothing through a scale multiplier of its own; the
// multiplier goes when the growth ends or is cut short.
class warp_t::executor_t::scale_up_t final : public suicider::node_t,
                                             public suicider::has_on_suicide,
                                             public advancer::node_t {
public:
    // The multiplier starts at 0, so the actor has no size until the first growing frame.
    scale_up_t(actor_t& actor, double duration)
        : actor_(actor.weak_from_this()),
          duration_(duration),
          multiplier_(actor.push_scale(0.0f)) {}

    float current() const { return current_; }

    void advance(const advance_info_t& info) override {
        if (!info.advancing || owner() == nullptr) return;
        elapsed_ += info.dt;
        if (!(duration_ > elapsed_)) {
            current_ = 1.0f;
            node_suicide(this);
            return;
        }
        const float v = between(0.0f, 1.0f, elapsed_, duration_);
        // Skips the rescale when the value has not moved, as in a frame with no time step.
        if (v == current_) return;
        current_ = v;
        *multiplier_ = v;
        if (const std::shared_ptr<actor_t> actor = actor_.lock()) actor->apply_scale();
    }

    void on_suicide(bool) override {
        // The multiplier must go before apply_scale(), so that the scale is worked out without it.
        // This is what brings the actor to full size, since the last frame does not write 1 to the
        // multiplier.
        multiplier_.reset();
        if (const std::shared_ptr<actor_t> actor = actor_.lock()) actor->apply_scale();
    }

private:
    std::weak_ptr<actor_t> actor_;
    double elapsed_ = 0.0;
    double duration_;
    float current_ = 0.0f;
    std::shared_ptr<float> multiplier_;
};

gpu::Vector3 warp_cell_point(std::int32_t x, std::int32_t y) {
    return stratum::grid_cell_to_world({x, y});
}

std::shared_ptr<warp_t::executor_t> warp_t::get_executor(implement_t& implement, actor_t& actor) {
    // A step for another unit, or a warp without a description, gets no executor.
    if (actor.unit() != unit || !description) return nullptr;
    // Holders of the same warp share one executor: the outward warp happens once, and the return
    // waits until the last holder lets go.
    if (std::shared_ptr<executor_t> live = executor.lock()) return live;
    auto made = std::make_shared<executor_t>(implement, actor, description, returns != 0);
    executor = made;
    return made;
}

// The executor stores a plain pointer to the implement and uses it again in its destructor, so the
// implement must outlive it.
warp_t::executor_t::executor_t(implement_t& implement, actor_t& actor,
                               std::shared_ptr<warp_description_t> description, bool returns)
    : implement(&implement),
      actor(actor.weak_from_this()),
      description(std::move(description)),
      returns(returns) {
    // Read through the member: the parameter of the same name was moved from above and is now
    // empty.
    const warp_description_t& d = *this->description;
    const float lift = d.target_direction == kSouth ? kSouthLift : kTargetLift;
    const std::shared_ptr<puppet_t> ghost =
        warp_step(actor, warp_cell_point(d.target_x, d.target_y), d.target_direction, lift);
    if (!ghost || !actor.is_hidden()) return;
    // Shown at the target for the whole warp; the ghost where it stood stays
    // invisible.
    hold = ghost->raw->push_factor(0.0);
    actor.fade(std::weak_ptr<void>(hold), true, true, kShowPriority);
}

warp_t::executor_t::~executor_t() {
    const std::shared_ptr<actor_t> live = actor.lock();
    // The way back needs a living actor; if it is gone, only the token is released.
    if (returns && live) {
        const warp_description_t& d = *description;
        const std::shared_ptr<puppet_t> ghost =
            warp_step(*live, warp_cell_point(d.source_x, d.source_y), d.source_direction, 0.0f);
        // hold is set only if the actor was hidden at the outward warp, so a visible actor's
        // return skips this wait.
        if (ghost && hold) {
            const driver::node_ptr wait = implement->driver_b().push(
                std::make_shared<wait_time_t>(*implement, kReturnHoldSeconds, /*wide=*/true));
            // The callback owns the factor handle, which keeps the factor in place until the wait
            // ends and the callback drops it.
            wait->push(std::make_shared<callback_t>(
                *implement, [factor = ghost->raw->push_factor(1.0)]() mutable { factor.reset(); }));
        }
    }
    // The show request's token first: the fader falls back to the requests
    // that remain.
    hold.reset();
}

std::shared_ptr<puppet_t> warp_t::executor_t::warp_step(actor_t& actor, const gpu::Vector3& point,
                                                        std::int32_t direction, float height) {
    float from = 1.0f;
    // A warp that comes before the last growth ended takes over its size. current() is read before
    // the removal, which drops the multiplier: cut at 0.1 s of 0.2 s, the new ghost starts at 0.5
    // of the actor's scale.
    if (const std::shared_ptr<scale_up_t> running = phase.lock()) {
        from = running->current();
        node_suicide(running.get());
    }

    loaded_figure_t loaded = load_figure(actor.scene(), actor.record(), actor.unit_flag(),
                                         /*scale=*/1.0f, /*alpha=*/1.0f, /*figure_option=*/false);
    std::shared_ptr<puppet_t> ghost = std::move(loaded.figure);
    // Without a ghost the actor still moves and grows; there is just nothing shrinking behind it.
    // The pose must be copied here, before set_position() below moves the original.
    if (ghost && actor.figure() != nullptr) {
        puppet::implement_t& copy = *ghost->raw;
        const puppet::implement_t& original = *actor.figure()->raw;
        copy.base = original.base;
        copy.offset = original.offset;
        if (copy.holder && original.holder) copy.holder->yaw = original.holder->yaw;
        copy.tilt = original.tilt;
        append_live(copy.color_factors, original.color_factors);
        append_live(copy.brightness_factors, original.brightness_factors);
        copy.place_extra = original.place_extra;
        copy.set_base_height(original.ground_level());
        // Sharing the actor's alpha handle lets the ghost follow the actor's fade while it
        // shrinks.
        if (const std::shared_ptr<double>& alpha = actor.alpha_factor_handle()) {
            if (!copy.opacity_factors)
                copy.opacity_factors = std::make_unique<puppet::implement_t::factors_t<double>>();
            copy.opacity_factors->values.push_back(alpha);
            bump(copy.opacity_factors->counter);
        }
        copy.refresh(0.0);
        run(*implement,
            std::make_shared<scale_down_t>(ghost, from * actor.current_scale(), kWarpSeconds));
    }

    // Made after the ghost has read current_scale(), since its constructor pushes a scale of 0 on
    // the actor.
    auto growth = std::make_shared<scale_up_t>(actor, kWarpSeconds);
    run(*implement, growth);
    phase = growth;

    // A point with a NaN coordinate leaves the actor where it is, and a direction outside 0 to 7
    // leaves its facing alone; the growth and the sound still run.
    if (!has_nan(point)) actor.set_position(point);
    const float yaw = direction_yaw(direction);
    if (!std::isnan(yaw)) actor.face(yaw, /*refresh=*/false);
    if (puppet_t* figure = actor.figure())
        figure->raw->set_base_height(height + actor.record().base_height());
    PlaySoundByName(kWarpSound, 1.0f);
    return ghost;
}

}  // namespace vessik::Interface
