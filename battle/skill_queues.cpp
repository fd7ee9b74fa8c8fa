// The battle systems' skill queues and the scheduled skills' heap
// insertion.
#include "battle/skill_queues.h"

#include <map>
#include <utility>

namespace vessik::battle {
namespace {

// Kept beside the systems rather than in them: the queues live exactly as
// long as their system, which releases them when it goes.
std::map<const system_t*, skill_queues_t>& queues_by_system() {
    static std::map<const system_t*, skill_queues_t> queues;
    return queues;
}

}  // namespace

skill_queues_t& skill_queues(const system_t& system) {
    return queues_by_system()[&system];
}

void release_skill_queues(const system_t& system) {
    queues_by_system().erase(&system);
}

void schedule_skill(scheduled_skills_t& heap, std::unique_ptr<scheduled_skill_t> entry) {
    heap.push_back(std::move(entry));
    std::size_t at = heap.size() - 1;
    while (at > 0) {
        const std::size_t parent = (at - 1) / 2;
        if (heap[at]->priority >= heap[parent]->priority) break;
        std::swap(heap[at], heap[parent]);
        at = parent;
    }
}

}  // namespace vessik::battle
