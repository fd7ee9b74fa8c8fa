// Reading the defeat and DP logic's configuration once.
#include "battle/logic/logic_config.h"

#include <memory>

#include "data/rules/config.h"

namespace vessik::battle::logic {
namespace {

// Gathers the battle settings used by the defeat and DP logic into one cached record. The first
// logic_config call reads them, later calls return the same record, and release_logic_config
// empties the cache so that the next call reads again. A reference kept across the release
// dangles.
std::unique_ptr<logic_config_t> g_config;

logic_config_t read_config() {
    config_t& config = ::battle_config();
    logic_config_t values;
    values.dp_drain = config.get_real(70, values.dp_drain);
    // Slots 0 to 3 take ids 21 to 24, so slot 2 comes from id 23.
    for (std::size_t k = 0; k < values.exp_share.size(); ++k)
        values.exp_share[k] = config.get_real(21 + static_cast<std::int32_t>(k), 0.5);
    values.in_action_exp = config.get_real(25, values.in_action_exp);
    values.ranked_exp_low = config.get_real(164, values.ranked_exp_low);
    values.ranked_exp_high = config.get_real(165, values.ranked_exp_high);
    values.loot_chance = config.get_real(161, values.loot_chance);
    values.loot_kind6_weight = config.get_int(162, values.loot_kind6_weight);
    values.youkon_rolls = config.get_int(195, values.youkon_rolls);
    values.stock_ceiling = config.get_int(9, values.stock_ceiling);
    return values;
}

}  // namespace

const logic_config_t& logic_config() {
    if (!g_config) g_config = std::make_unique<logic_config_t>(read_config());
    return *g_config;
}

void release_logic_config() {
    g_config.reset();
}

}  // namespace vessik::battle::logic
