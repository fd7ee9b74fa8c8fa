// The follow-ups and scheduled skills the turn logic runs for the driver.
#include "battle/logic/queued_uses.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "battle/logic/skill_queues.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/unit_turn.h"
#include "battle/resolver/use_context.h"
#include "battle/system/auto_save.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"

namespace vessik::battle::logic {
namespace {

// Byte 87 of the skill record: bit 1 marks a use that costs no turn.
constexpr std::uint32_t kFreeUseByte = 87 - 76;
constexpr std::uint8_t kFreeUse = 0x02;

// Moves the orders out of the source list, which callers pass as a temporary.
void append(act::act_list_t& to, act::act_list_t&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

act::act_list_t run_use(const std::shared_ptr<unit::unit_t>& user, use_context_t& use) {
    act::act_list_t acts;
    if (!user) return acts;
    // A use that carries an item takes the full turn below even when its skill has the free bit.
    if (use.skill && (use.skill.flag_byte(kFreeUseByte) & kFreeUse) != 0 && !use.item) {
        perform_skill_fresh(acts, user, use, nullptr, false);
        return acts;
    }
    if (system_t* system = user->system()) begin_fresh_action(*system);
    return unit_turn_with_skill(user, user->extra_turn_toggle(), use);
}

act::act_list_t run_follow_ups(system_t& system, const std::shared_ptr<unit::unit_t>& user) {
    act::act_list_t acts;
    follow_up_queue_t& queue = system.follow_up_queue;
    if (queue.empty() || !user) return acts;
    begin_fresh_action(system);
    // Read once before the loop, so that nothing the earlier entries do to the user changes the
    // toggle handed to the closing turn.
    const bool quick = user->extra_turn_toggle();
    bool save_pending = false;
    while (!queue.empty()) {
        // Copied and popped before its use runs, so the empty test below asks whether anything is
        // left after this entry. With three entries queued, the first two resolve at once and the
        // third becomes the turn. Entries queued meanwhile are worked off by the same loop.
        const follow_up_t entry = queue.front();
        queue.pop_front();
        if (entry.first) save_pending = true;
        use_context_t use(entry.skill, 0, 0, {}, false);
        if (queue.empty())
            append(acts, unit_turn_with_skill(user, quick, use));
        else
            perform_skill_fresh(acts, user, use, nullptr, false);
    }
    // Called once, after the queue is drained, however many entries asked for it.
    if (save_pending) auto_save(false);
    return acts;
}

bool run_scheduled_skill(system_t& system, act::act_list_t& acts) {
    scheduled_skills_t& heap = system.scheduled_skills;
    // The standard heap functions keep the greatest element in front, so the reversed comparison
    // brings the smallest priority there: of 3, 1 and 2, the 1 comes out first. Whatever pushes
    // onto this heap must use the same ordering. Entries of equal priority come out in no fixed
    // order.
    const auto by_priority = [](const std::unique_ptr<scheduled_skill_t>& a,
                                const std::unique_ptr<scheduled_skill_t>& b) {
        return a->priority > b->priority;
    };
    while (!heap.empty()) {
        // Puts the front entry at the back, where its unique pointer can be moved out.
        std::pop_heap(heap.begin(), heap.end(), by_priority);
        std::unique_ptr<scheduled_skill_t> entry = std::move(heap.back());
        heap.pop_back();
        if (!entry->skill) continue;
        const std::shared_ptr<unit::player_unit_t> player = active_player(system);
        if (!player) continue;
        use_context_t use(entry->skill, 0, 0, {}, false);
        use.param_a = entry->zero;
        use.param_b = entry->minus_one;
        append(acts, run_use(player, use));
        // Holds even when the use appended no orders. The remaining entries wait for later calls.
        return true;
    }
    return false;
}

}  // namespace vessik::battle::logic
