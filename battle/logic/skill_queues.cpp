// The scheduled skills' heap insertion.
#include "battle/logic/skill_queues.h"

#include <utility>

namespace vessik::battle {

void schedule_skill(scheduled_skills_t& heap, std::unique_ptr<scheduled_skill_t> entry) {
    heap.push_back(std::move(entry));
    std::size_t at = heap.size() - 1;
    while (at > 0) {
        // Entry 4 has its parent at (4 - 1) / 2 = 1; entry 0 has none, and the loop's test keeps 0
        // - 1 from wrapping.
        const std::size_t parent = (at - 1) / 2;
        if (heap[at]->priority >= heap[parent]->priority) break;
        std::swap(heap[at], heap[parent]);
        at = parent;
    }
}

}  // namespace vessik::battle
