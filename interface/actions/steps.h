// Moves of an actor over a few cells with hops: the step back (a hop
// backwards to a cell), the step (a lunge out to a point, a hold and a
// return) and move2 (to a cell with a hop or a smoke trail).
#pragma once

#include <cstdint>
#include <memory>

#include "dungeon/grid.h"
#include "interface/act_records.h"
#include "interface/actions/sustained_actor_command.h"
#include "interface/commands/interface.h"
#include "platform/gpu/math.h"

namespace vessik::Interface {

// The yaw of a grid direction 0 to 7 (0 faces (0, -1), 2 faces (1, 0));
// NaN for any other value.
float direction_yaw(std::int32_t direction);

class stepback_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    stepback_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell,
               std::int32_t direction, float hop, double duration);
    void advance(const advance_info_t& info) override;

private:
    gpu::Vector3 start_;  // NaN until the first advance
    gpu::Vector3 target_;
    float final_yaw_;
    float hop_;
    double duration_;
    double elapsed_ = 0.0;
};

class step_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    step_t(implement_t& implement, std::uint32_t unit, const step_args_t& args);
    void advance(const advance_info_t& info) override;

private:
    // A step that carries a warp holds the warp's executor while it runs.
    void on_start(actor_t& actor) override;
    void on_end(actor_t*) override { executor_.reset(); }

    std::shared_ptr<warp_t> warp_;
    std::shared_ptr<warp_t::executor_t> executor_;
    bool has_home_;
    stratum::point_t home_;
    std::int32_t home_direction_;
    gpu::Vector3 start_;  // NaN until the first advance
    gpu::Vector3 target_;
    gpu::Vector3 return_point_;
    double out_elapsed_ = 0.0;
    double out_duration_;
    double back_elapsed_ = 0.0;
    double back_duration_;
    double hold_;
    float height_out_;
    float height_back_;
};

class move2_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    move2_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell,
            std::int32_t direction, double duration, bool smoke, float hop);
    void advance(const advance_info_t& info) override;

private:
    gpu::Vector3 start_;  // NaN until the first advance
    gpu::Vector3 target_;
    double elapsed_ = 0.0;
    double duration_;
    float hop_;
    bool has_hop_;
    bool smoke_;
    // Starts full, so the trail's first puff comes in the first frame.
    double smoke_accumulated_;
    std::int32_t direction_;
};

}  // namespace vessik::Interface
