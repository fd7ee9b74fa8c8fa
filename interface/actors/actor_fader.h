// The fader of an actor: a queue of fade requests, each alive while its
// owner lives, that holds the actor's figure at an alpha or lets it return
// to full alpha, moving the figure's alpha factor at the pace the front
// request (or the fader's own setting) asks for. Made on the first request;
// once no request is left and the actor is back at full alpha, the fader
// lets its factor go and the actor drops it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <variant>

#include "core/node.h"

namespace vessik::Interface {

class actor_t;

// How a fade moves: a flag (true: at once), a duration in seconds (0 or
// less, or NaN: at once), or neither.
using fade_mode_t = std::variant<bool, double, std::monostate>;

struct fade_request_t {
    std::weak_ptr<const void> owner;
    // The queue keeps ascending priorities; the newest of equal ones first.
    std::int32_t priority = 0;
    // Holds the actor at `alpha` (true) or lets it return to full alpha.
    bool hold = false;
    // Clamped to [0, 1]; NaN counts as 0.
    double alpha = 1.0;
    fade_mode_t mode = false;
    // The fader's own mode while this request is in front, kept after it.
    fade_mode_t setting = false;
};

class actor_fader_t final : public advancer::node_t {
public:
    // Pushes an alpha factor of 1.0 onto the actor's figure.
    explicit actor_fader_t(actor_t& actor);

    void push(fade_request_t request);
    void advance(const advance_info_t& info) override { step(info.dt); }

    // The factor's value; 1.0 once it was let go.
    double alpha() const { return factor_ ? *factor_ : 1.0; }
    std::size_t requests() const { return queue_.size(); }
    // Whether the front live request holds the actor (expired requests at
    // the front are dropped first).
    bool holds();

private:
    void step(double dt);
    void drop_expired_front();
    bool at_once() const;
    double duration() const;

    actor_t& actor_;
    std::shared_ptr<double> factor_;
    std::deque<fade_request_t> queue_;
    fade_mode_t own_mode_ = false;
};

}  // namespace vessik::Interface
