// The skills that a use hands on to the turn logic: follow-ups that run
// right after the party's turn in the order they were queued, and
// scheduled skills that wait in a min-heap by priority. The battle system
// holds one of each (battle/system/system.h).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "data/records/skill_record.h"

namespace vessik::battle {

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

// Appends `entry` and moves it up while its priority is below its
// parent's, so that the smallest priority stays at the front and an equal
// priority stays below the one queued before it.
void schedule_skill(scheduled_skills_t& heap, std::unique_ptr<scheduled_skill_t> entry);

}  // namespace vessik::battle
