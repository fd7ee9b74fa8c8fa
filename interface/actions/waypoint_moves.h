// Moves of an actor through a point: the reciprocation, out to a waypoint,
// a pause there and on to a cell; and the dynamic move, which homes in on a
// point of another actor's figure on a parabola, following it as it moves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dungeon/grid.h"
#include "interface/actions/sustained_actor_command.h"
#include "platform/gpu/math.h"

namespace vessik::puppet {
class locater_t;
}

namespace vessik::Interface {

class recipro_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    // To the waypoint in `t1` seconds, held there `t2`, on to the cell in
    // `t3`; all on the floor.
    recipro_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell,
              stratum::float_point_t waypoint, double t1, double t2, double t3);
    void advance(const advance_info_t& info) override;

private:
    struct key_t {
        gpu::Vector3 position;
        double time;
    };

    key_t keys_[3];
    std::int32_t phase_ = 0;
    double elapsed_ = 0.0;
};

class dynamic_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    // Onto the frame `locater` of the other unit's figure (its place when the
    // figure has no such frame, the actor's own start when the other actor
    // is gone) over `duration` seconds, arcing `height` above the straight
    // line at half-way.
    dynamic_t(implement_t& implement, std::uint32_t unit, std::uint32_t other_unit,
              const std::string& locater, float height, double duration);
    ~dynamic_t() override;
    void advance(const advance_info_t& info) override;

private:
    void on_start(actor_t& actor) override;
    gpu::Vector3 end() const;
    // The parabola in s through the start height at 0, the end height at 1
    // and end height + `height` at 0.5.
    void fit_curve();
    float curve(float s) const { return (a_ * s + b_) * s + c_; }

    std::weak_ptr<actor_t> target_actor_;
    std::unique_ptr<puppet::locater_t> target_locater_;
    std::unique_ptr<puppet::locater_t> own_locater_;
    double elapsed_ = 0.0;
    double duration_;
    float height_;
    gpu::Vector3 start_{};
    gpu::Vector3 target_point_{};
    gpu::Vector3 offset_{};
    float a_ = 0.0f, b_ = 0.0f, c_ = 0.0f;
};

}  // namespace vessik::Interface
