// Moves of an actor's height: the launch straight up, the falls (subside to
// the floor, drop through it) and the toss arc. X and Z stay the actor's.
#pragma once

#include <memory>

#include "interface/actions/sustained_actor_command.h"

namespace vessik::Interface {

// From height 0 to 60 in 0.155 s / speed, linearly.
class launch_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    launch_t(implement_t& implement, std::uint32_t unit, double speed);
    void advance(const advance_info_t& info) override;

private:
    double elapsed_ = 0.0;
    double speed_;
};

// A fall under gravity in fixed steps of 1/120 s of time scaled by `speed`;
// each step drops the height by the whole velocity.
class fall_t : public sustained_actor_command_t, public advancer::node_t {
public:
    fall_t(implement_t& implement, std::uint32_t unit, bool attach_to_figure, float floor,
           double speed)
        : sustained_actor_command_t(implement, unit, attach_to_figure),
          floor_(floor),
          speed_(speed) {}
    void advance(const advance_info_t& info) override;

protected:
    // Called after each placement with the height just set.
    virtual void on_height(actor_t&, float) {}

private:
    float floor_;
    double velocity_ = 0.0;
    double accumulated_ = 0.0;
    double speed_;
};

// Falls to the floor (height 0).
class subside_t final : public fall_t {
public:
    subside_t(implement_t& implement, std::uint32_t unit, double speed);
};

// Falls through the floor to -52.5; from the first frame at or below 0 the
// figure's level request of 0 keeps it cut off at the floor.
class drop_t final : public fall_t {
public:
    drop_t(implement_t& implement, std::uint32_t unit, double speed);

private:
    void on_height(actor_t& actor, float height) override;
    void on_end(actor_t* actor) override;

    std::shared_ptr<float> level_handle_;
};

// The arc 4·h·s·(1 - s) with s = fraction × time / duration: a fraction of 1
// comes back to 0, one of 0.5 ends at the top.
class toss_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    toss_t(implement_t& implement, std::uint32_t unit, float height, double duration,
           double fraction);
    void advance(const advance_info_t& info) override;

private:
    double elapsed_ = 0.0;
    double duration_;
    double fraction_;
    double height_;
};

}  // namespace vessik::Interface
