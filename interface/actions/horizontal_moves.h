// Glides of an actor over the floor to a cell: the fly at constant speed and
// the run with the "RUN" motion. A glide that ends mid-frame hands its
// overshoot to the actor's next glide, which takes up to 1/30 s of it at once
// and asks the scene for one more pass, so cell-by-cell moves run on without
// a stall frame between cells.
#pragma once

#include <memory>

#include "dungeon/grid.h"
#include "interface/actions/sustained_actor_command.h"
#include "platform/gpu/math.h"

namespace vessik::Interface {

class horizontal_move_t : public sustained_actor_command_t, public advancer::node_t {
public:
    // A negative `duration` is seconds per cell, turned into the duration by
    // the distance when the move starts.
    horizontal_move_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell,
                      double duration, double exponent);
    void advance(const advance_info_t& info) override;

protected:
    void on_start(actor_t& actor) override;
    void on_end(actor_t* actor) override;
    double duration() const { return duration_; }

private:
    void step(actor_t& actor, double dt);

    std::shared_ptr<int> token_;
    stratum::point_t target_cell_;
    gpu::Vector3 start_;
    gpu::Vector3 target_;
    double elapsed_ = 0.0;
    double boost_at_;
    double duration_;
    double exponent_;
};

class fly_t final : public horizontal_move_t {
public:
    fly_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell, double duration);
};

class run_t final : public horizontal_move_t {
public:
    run_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell,
          double seconds_per_cell);

private:
    void on_start(actor_t& actor) override;
    void on_end(actor_t* actor) override;

    std::shared_ptr<void> motion_handle_;
};

}  // namespace vessik::Interface
