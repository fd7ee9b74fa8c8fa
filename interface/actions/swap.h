// The swing of a character switch: the leaving unit's figure swings a half
// circle from its cell towards the point 0.4 cells up the grid while fading
// out, the arriving unit's figure swings in from there while fading in. The
// actor's own place never changes; only its figure moves.
#pragma once

#include <cstdint>
#include <memory>

#include "dungeon/grid.h"
#include "interface/commands/command_nodes.h"

namespace vessik::Interface {

class actor_t;

class swap_t final : public sustained_command_t, public advancer::node_t {
public:
    // Waits while `waited` lives, then swings over `duration` seconds
    // (at least the smallest normal double).
    swap_t(implement_t& implement, std::uint32_t unit, bool fade_in, stratum::float_point_t point,
           std::weak_ptr<const void> waited, double duration);
    void advance(const advance_info_t& info) override;

private:
    // Places the figure at `at` (cell units) on its own height.
    void place_figure(stratum::float_point_t at);

    std::weak_ptr<const void> waited_;
    std::uint32_t unit_;
    std::weak_ptr<actor_t> actor_;
    float radius_;
    stratum::float_point_t point_;
    stratum::float_point_t centre_;
    double elapsed_ = 0.0;
    double duration_;
    double fade_from_;
    double fade_to_;
    std::shared_ptr<double> fade_handle_;  // kept until the command is released
    float angle_from_;
    float angle_to_;
    bool first_frame_ = true;
};

}  // namespace vessik::Interface
