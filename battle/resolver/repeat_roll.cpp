// The repeat roll of an effect (see the header).
#include "battle/resolver/repeat_roll.h"

#include <algorithm>
#include <vector>

#include "battle/logic/logic_random.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// Draws a repetition count in two stages from one copied engine: a chance test first, then, for n
// above 1, a weighted pick among 1, 2 and 3 that is capped at n.
constexpr std::int32_t kRepeatChance = 226;
// The weights of one, two and three repetitions.
constexpr std::int32_t kRepeatWeights = 227;

}  // namespace

std::uint32_t roll_repeat_count(std::uint32_t n) {
    if (n == 0) return 0;
    auto& stored = data::dungeon_instance().change().stream(kRepeatStream);
    // The copy must be taken before next(), so that it starts from the state the stream had on
    // entry.
    Xorshift::xorshift_t<32> engine = stored;
    stored.next();
    config_t& config = ::battle_config();
    if (!Xorshift::chance(engine, config.get_real(kRepeatChance, 0.0))) return 0;
    if (n == 1) return 1;
    std::vector<weighted_value_t<std::uint32_t>> list;
    double total = 0.0;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        const double weight =
            config.get_real(kRepeatWeights + static_cast<std::int32_t>(k) - 1, 0.0);
        if (weight == 0.0) continue;
        list.push_back({weight, k});
        total += weight;
    }
    if (list.empty()) return 1;
    // The cap follows the pick, so for n = 2 a drawn 3 becomes 2 and its weight counts toward 2.
    return std::min(n, *weighted_pick_total(engine, list, total));
}

}  // namespace vessik::battle::logic
