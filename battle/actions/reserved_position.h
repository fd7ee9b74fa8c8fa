// The guard that stands a boss on the cell its reservation holds (a kind-3
// reservation of the floor-state record naming the boss) for the time of
// one decision, and puts it back on its own cell when released.
#pragma once

#include <cstdint>
#include <memory>

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Movable only. An empty guard does nothing; releasing a full one (reset
// or destruction) moves the unit's area back to the saved top-left cell
// while the unit still lives. A second release does nothing.
class reserved_position_guard_t {
public:
    reserved_position_guard_t() = default;
    reserved_position_guard_t(const std::shared_ptr<unit::unit_t>& unit, std::int32_t x,
                              std::int32_t y);
    reserved_position_guard_t(reserved_position_guard_t&& other) noexcept;
    reserved_position_guard_t& operator=(reserved_position_guard_t&& other) noexcept;
    reserved_position_guard_t(const reserved_position_guard_t&) = delete;
    reserved_position_guard_t& operator=(const reserved_position_guard_t&) = delete;
    ~reserved_position_guard_t();

    void reset();
    bool empty() const { return !held_; }

private:
    std::weak_ptr<unit::unit_t> unit_;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    bool held_ = false;
};

// For a boss with a kind-3 reservation naming it (the first such entry),
// moves its area (size kept) so that its top-left cell is the reserved
// cell and answers the guard that moves it back; otherwise an empty guard.
reserved_position_guard_t reserved_position_guard(const std::shared_ptr<unit::unit_t>& unit);

}  // namespace vessik::battle::logic
