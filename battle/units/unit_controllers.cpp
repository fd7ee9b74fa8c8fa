// The controllers' construction and rules: the trail push, the AI
// controller's seeding and reset, and the memory reversal.
#include "battle/units/unit_controllers.h"

#include <algorithm>
#include <vector>

#include "data/save/data_store.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

// Bit 1 of the player side flags: a companion.
constexpr std::uint32_t kValetFlag = 0x02;

// Takes the engine by value, so the caller's seed keeps its state and each step count starts from
// the same point.
engine64_t advanced(engine64_t engine, std::uint64_t steps) {
    return engine.discard(steps);
}

bool contains_sorted(const std::vector<std::int32_t>& sorted, std::int32_t value) {
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

// The copy gives contains_sorted the ascending order its binary search needs, while the list
// itself keeps its newest-first order.
std::vector<std::int32_t> sorted_copy(const std::deque<std::int32_t>& list) {
    std::vector<std::int32_t> copy(list.begin(), list.end());
    std::sort(copy.begin(), copy.end());
    return copy;
}

}  // namespace

void log_t::push_trail(std::deque<std::int32_t>& list, std::int32_t cell, std::size_t cap) {
    if (list.empty()) {
        list.push_front(cell);
        return;
    }
    if (cell == list.front() || cell == -1) return;
    if (list.front() == -1) list.pop_front();
    // Erasing before the push keeps a cell from standing in the list twice. With cap 3, pushing 7
    // onto 5, 7, 9 gives 7, 5, 9; pushing 2 then gives 2, 7, 5 and drops 9.
    std::erase(list, cell);
    list.push_front(cell);
    if (list.size() > cap) list.resize(cap);
}

ai_t::ai_t()
    : ai_engine(engine_of(kMissingEngineState)),
      second_engine(engine_of(kMissingEngineState)),
      third_engine(engine_of(kMissingEngineState)),
      fourth_engine(engine_of(kMissingEngineState)) {}

ai_t::ai_t(const engine64_t& unit_seed, std::uint32_t side_flags)
    : ai_engine(unit_seed),
      second_engine(advanced(unit_seed, 1)),
      third_engine(advanced(unit_seed, 2)),
      fourth_engine(advanced(unit_seed, 3)) {
    // Each mark starts one below its counter, so a new valet's marks differ from the current
    // counters from the start.
    if ((side_flags & kValetFlag) != 0) {
        const data::dung2_value_t& floor_state = data::dung2_instance();
        first_floor_mark = floor_state.change_counter1 - 1;
        second_floor_mark = floor_state.change_counter2 - 1;
    }
}

// The player_moved flag is not a per-round byte and stays set through this call. The base reset
// must be called by name, since this override replaces it and would otherwise leave `dirty` set.
void ai_t::reset() {
    extra_action = false;
    skill_used = false;
    moved = false;
    third_round = false;
    done = false;
    log_t::reset();
}

void ai_t::remember_user(std::uint32_t user, std::int32_t skill) {
    const recent_use_t entry{user, skill};
    // A repeated use moves to the front instead of filling a second place. At most one entry is
    // added per call, so a single pop_back keeps the limit.
    std::erase(recent_users, entry);
    recent_users.push_front(entry);
    if (recent_users.size() > kRecentUsers) recent_users.pop_back();
}

void ai_t::reverse_memory(const stratum::implement_t& floor, stratum::point_t position) {
    const auto width = static_cast<std::uint32_t>(floor.width());
    const auto height = static_cast<std::uint32_t>(floor.height());
    const std::vector<std::int32_t> old_trail = sorted_copy(trail);
    std::deque<std::int32_t> new_trail;
    for (std::int32_t dir = 0; dir < 8; ++dir) {
        const stratum::point_t step = stratum::dir_offset(dir);
        // Unsigned comparisons put negative coordinates outside too.
        const std::uint32_t x =
            static_cast<std::uint32_t>(position.x) + static_cast<std::uint32_t>(step.x);
        const std::uint32_t y =
            static_cast<std::uint32_t>(position.y) + static_cast<std::uint32_t>(step.y);
        // Cells are numbered row by row: in a grid 10 wide, (1,2) is cell 21. At x = 0 a step of
        // -1 wraps to 4294967295, which fails the width test and gives -1.
        const std::int32_t cell =
            x < width && y < height ? static_cast<std::int32_t>(x + width * y) : -1;
        // The -1 of an outside neighbour is looked up like any cell: an old trail holding a -1
        // suppresses them all, otherwise each one is added.
        if (!contains_sorted(old_trail, cell)) new_trail.push_back(cell);
    }

    const std::vector<std::int32_t> old_exits = sorted_copy(visited_exits);
    std::deque<std::int32_t> new_exits;
    // No cap is applied here, so the list can grow longer than the one push_trail keeps.
    for (std::int32_t room = 0; room < floor.room_count(); ++room)
        for (const stratum::grid_no exit : floor.room_cells(room))
            if (!contains_sorted(old_exits, exit)) new_exits.push_back(exit);

    trail = std::move(new_trail);
    visited_exits = std::move(new_exits);
    waypoint = -1;
}

}  // namespace vessik::battle::logic
