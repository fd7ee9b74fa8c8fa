// The skills that a use hands on to the turn logic: follow-ups that run
// right after the party's turn in the order they were queued, and
// scheduled skills that wait in a min-heap by priority. Each battle system
// has its own pair, made on first use and dropped with the system; they
// are not saved (the driver works them off before it takes the next input,
// battle/queued_uses.h). Game thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "data/skill_record.h"

namespace vessik::battle {

class system_t;

struct follow_up_t {
    info::skillinf_t skill;
    bool first = false;  // the queue was empty when this one came
};
using follow_up_queue_t = std::deque<follow_up_t>;

struct scheduled_skill_t {
    info::skillinf_t skill;
    std::int32_t zero = 0;        // unnamed, always 0 when queued
    std::int32_t minus_one = -1;  // unnamed, always -1 when queued
    std::int32_t priority = 0;    // the smallest runs first
    bool flag = false;
};
using scheduled_skills_t = std::vector<std::unique_ptr<scheduled_skill_t>>;

struct skill_queues_t {
    follow_up_queue_t follow_up_queue;
    scheduled_skills_t scheduled_skills;
};

// The queues of `system`.
skill_queues_t& skill_queues(const system_t& system);
// Drops `system`'s queues; the battle system's destructor calls it.
void release_skill_queues(const system_t& system);

// Appends `entry` and moves it up while its priority is below its
// parent's, so that the smallest priority stays at the front and an equal
// priority stays below the one queued before it.
void schedule_skill(scheduled_skills_t& heap, std::unique_ptr<scheduled_skill_t> entry);

}  // namespace vessik::battle
