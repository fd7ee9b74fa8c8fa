// Waits: sustained commands that hold the chain they sit in until a time has
// passed, watched objects have expired, or the battle's scenario events have
// played. They count the frame record's scaled dt, so fast-forward shortens
// them.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "interface/commands/command_nodes.h"

namespace vessik::Interface {

class interface_t;

// Counts its seconds down; finishes on the advance where no time is left (a
// wait of 0 or NaN on its first advance). A wide wait counts while the game
// advances, a menu on top or not; a narrow one only while the battle plays.
class wait_time_t final : public sustained_command_t, public advancer::node_t {
public:
    wait_time_t(implement_t& implement, double seconds, bool wide)
        : sustained_command_t(implement), remaining_(seconds), wide_(wide) {}
    void advance(const advance_info_t& info) override;

private:
    double remaining_;
    bool wide_;
};

// Finishes on the first advancing pass that finds the watched object expired.
class wait_watch_t : public sustained_command_t, public advancer::node_t {
public:
    wait_watch_t(implement_t& implement, std::weak_ptr<const void> watched)
        : sustained_command_t(implement), watched_(std::move(watched)) {}
    void advance(const advance_info_t& info) override;

private:
    std::weak_ptr<const void> watched_;
};

// A watch wait that, while pending, holds every actor's next command: the
// actor predicates match it whatever unit they look for.
class odd_t final : public wait_watch_t {
public:
    using wait_watch_t::wait_watch_t;
};

// Finishes once every watched object has expired, in whatever order.
class waits_watch_t final : public sustained_command_t, public advancer::node_t {
public:
    waits_watch_t(implement_t& implement, std::vector<std::weak_ptr<const void>> watched)
        : sustained_command_t(implement), watched_(std::move(watched)) {}
    void advance(const advance_info_t& info) override;

private:
    std::vector<std::weak_ptr<const void>> watched_;
};

// Finishes on a pass where the battle plays and its scenario-event queue is
// empty.
class wait_adv_t final : public sustained_command_t, public advancer::node_t {
public:
    using sustained_command_t::sustained_command_t;
    void advance(const advance_info_t& info) override;
};

// One lane of sub-order timing: the waits by delay that hang off the lane's
// head, so that sub-orders asking for the same delay share one wait.
struct timing_lane_t {
    std::map<double, driver::node_ptr> waits;
    interface_t* ui = nullptr;
    driver::node_ptr head;
};

// The lane's wait of exactly `delay` seconds after its head, made and pushed
// after the head on the first request.
driver::node_ptr suborder_timing_wait(timing_lane_t& lane, double delay);
// Moves both lanes' heads on by `delay` (second lane first) and forgets their
// waits: later delays count from the new heads.
void suborder_timing_step(timing_lane_t& first, timing_lane_t& second, double delay,
                          interface_t& ui);

}  // namespace vessik::Interface
