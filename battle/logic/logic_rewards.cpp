// Experience, youkon, stock and drops of a defeat.
#include "battle/logic/logic_rewards.h"

#include <algorithm>
#include <cmath>

#include "battle/logic/logic_config.h"
#include "battle/system/defeat_checks.h"
#include "battle/system/floor_records.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

// btPassive byte 44: the effect holds when its condition is absent.
constexpr std::uint8_t kInvertsCondition = 0x04;

// These masks are tested against the one word flags() returns, so 0x0200 and 0x0400 are bits 1 and
// 2 of its second byte.
constexpr std::uint32_t kPlayerBit = 0x01;  // flag byte 84
constexpr std::uint32_t kValetBit = 0x02;
constexpr std::uint32_t kBossBit = 0x0200;  // flag byte 85
constexpr std::uint32_t kRareBit = 0x0400;
constexpr std::uint32_t kNoExpFloor = 0x40;   // the difficulty's flag byte
constexpr std::uint32_t kExpRateSlot = 3;     // the difficulty's experience rate
constexpr std::uint8_t kNoYoukonRace = 0x04;  // btUnit byte 73
constexpr std::uint32_t kStockVar = 3;

// The first of the six level thresholds (the boss set for a boss) that is at
// least the floor's level; 0 when none is.
std::int32_t band_threshold(const info::difficultyinf_t& difficulty, std::int32_t floor_level,
                            bool boss) {
    for (std::uint32_t k = 0; k < 6; ++k) {
        const std::int16_t threshold =
            boss ? difficulty.boss_level_threshold(k) : difficulty.level_threshold(k);
        // A zero ends the list early. With thresholds 10, 20, 0, a floor of level 15 gets 20,
        // while a floor of level 25 stops at the zero and gets 0.
        if (threshold == 0) break;
        if (threshold >= floor_level) return threshold;
    }
    return 0;
}

// The first column of btLevel row `row`; 0.0 when the table has no such row.
double level_row_exp(std::int32_t row) {
    const auto rows = info::level_table().records();
    // Callers may pass -1, which defeat_exp does when the table is empty, so the sign is tested
    // before the cast to an unsigned index.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return 0.0;
    return rows[static_cast<std::size_t>(row)].defeat_exp();
}

// floor(amount x share), at least 1 for a positive product.
std::int32_t share_of(double amount, double share) {
    const double product = amount * share;
    // Written as a negated comparison so that a NaN product also gives 0. A product of 0.3 gives 1
    // and 18.5 gives 18.
    if (!(product > 0.0)) return 0;
    return std::max(1, static_cast<std::int32_t>(std::floor(product)));
}

// The companion on the floor with the companion id, or null.
unit::valet_unit_t* valet_on_floor(system_t& system, std::int32_t id) {
    for (const auto& [key, object] : system.units) {
        auto* valet = dynamic_cast<unit::valet_unit_t*>(object.get());
        if (valet != nullptr && valet->companion_id() == id) return valet;
    }
    return nullptr;
}

// An absent companion's share: at most its bonus plus the absent cap over
// its stored experience, while it is below the companion level cap.
void grant_absent_exp(std::int32_t id, std::int32_t share, std::int32_t absent_cap) {
    const data::valet_record_t* stored = data::find_valet(id);
    const std::int32_t cap = data::max_valet_level();
    // A companion without a stored record, or already at the level cap, gains nothing and its
    // record is not opened for change.
    if (stored == nullptr || stored->level >= cap) return;
    const auto& bonuses = data::sections().bexp.get();
    const auto bonus = bonuses.find(id);
    // The room is computed in 64 bits so the sum cannot overflow. With a bonus of 200, an absent
    // cap of 100 and 250 experience stored, the room is 50 and a share of 80 is cut to 50. When
    // the room is zero or negative the gain is still 1.
    const std::int64_t room =
        std::int64_t{bonus != bonuses.end() ? bonus->second : 0} + absent_cap - stored->experience;
    const auto gain =
        static_cast<std::int32_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(share, room)));
    data::valet_record_t& record = data::sections().dvalet.change()[id];
    // The level is worked on as a separate value, and store_level at the end writes the result
    // back into the record.
    data::level_t level = data::level_of(record);
    // The sum is formed in 64 bits and held at INT32_MAX, so a large total cannot wrap to a
    // negative one.
    level.exp = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{level.exp} + gain, INT32_MAX));
    const std::int32_t reached = data::level_for_exp(level.exp);
    level.set_level(reached, cap, 0);
    if (reached >= cap) level.fix_exp(0);
    data::store_level(record, level);
}

}  // namespace

double defeat_exp(system_t& system, const unit::unit_t& enemy) {
    if ((system.difficulty.flags() & kNoExpFloor) != 0) return 0.0;
    const info::unitinf_t& record = enemy.base_record();
    double base = record ? record.exp() : 0.0;
    if (std::isnan(base)) base = 0.0;
    const std::int32_t halvings = record ? record.exp_halvings() : 0;
    // n is how far the enemy's level lies above the band's threshold. When band_threshold finds
    // none and returns 0, n is the enemy's whole level.
    const std::int32_t n =
        enemy.level() -
        band_threshold(system.difficulty, system.floor_desc.level, (enemy.flags() & kBossBit) != 0);
    double value;
    if (n <= 1) {
        value = std::fabs(base) + 1.0;
    } else {
        const auto rows = static_cast<std::int32_t>(info::level_table().records().size());
        // For level 12 against threshold 10, n is 2; with base 50 this is 2 * 50 * 0.04 + 50 = 54
        // plus the amount of level row 2, rounded up. A row past the table's end is replaced by
        // the last one.
        value = std::ceil(n * base * 0.04 + base + level_row_exp(std::min(n, rows - 1)));
    }
    // Each halving divides by two, so 3 halvings divide the value by 8.
    if (halvings > 0) value /= std::ldexp(1.0, halvings);
    if (base < 0.0) value = -value;
    // The value is made whole and at least 1 before the rank multipliers, so on a ranked floor the
    // result can carry a fraction. The shares are rounded later, in grant_defeat_exp.
    value = std::floor(std::max(value, 1.0));
    const info::floorinf_t& floor = system.floor_desc.record;
    const std::int32_t rank = dungeon_rank_of(floor ? floor.serial() : 0u);
    if (rank == 1 || rank == 2) value *= logic_config().ranked_exp_low;
    if (rank == 3) value *= logic_config().ranked_exp_high;
    return value;
}

void grant_unit_exp(unit::unit_t& receiver, const unit::unit_t& earner, std::int32_t amount,
                    reward_callbacks_i& callbacks, bool& first) {
    if (amount <= 0) return;
    // The gain is reported before the cap is tested, so a receiver already at its level cap still
    // gets the line although its experience stays as it is.
    callbacks.exp_gained(receiver, earner, amount);
    // Read before gain_exp changes the level, because the level report needs the old value.
    const std::int32_t before = receiver.level();
    const std::int32_t cap = receiver.level_cap();
    if (before >= cap) return;
    const level_result_t change = receiver.gain_exp(amount);
    if (change.change == 0) return;
    // The level is read again after the gain: only a receiver that has just reached its cap has
    // its experience normalised, and this happens before the level report.
    if (receiver.level() >= cap) receiver.normalise_exp(0);
    callbacks.level_changed(receiver, earner, change, before, first);
    first = false;
}

void grant_defeat_exp(system_t& system, const unit::unit_t& defeated, const unit::unit_t* earner,
                      double value, reward_callbacks_i& callbacks) {
    const double amount = system.difficulty.multiplier(kExpRateSlot) * value;
    // A floor rate of 0, a value of 0 and a NaN all end here, before any share is raised to its
    // minimum of 1.
    if (!(amount > 0.0)) return;
    const logic_config_t& config = logic_config();
    const std::uint32_t earner_flags = earner != nullptr ? earner->flags() : 0;
    std::int32_t player_share, valet_share, absent_cap;
    // For an ordinary enemy the earner's side uses share 0, while the other side uses share 1
    // (player) or 2 (companions). If the player earned it, the player takes share 0 and present
    // companions share 2. A null earner has no flags, so shares 1 and 2 apply. A boss or rare
    // enemy gives everyone the full amount, cut to a whole number.
    if ((defeated.flags() & (kBossBit | kRareBit)) == 0) {
        player_share = share_of(amount, config.exp_share[(earner_flags & kPlayerBit) ? 0 : 1]);
        valet_share = share_of(amount, config.exp_share[(earner_flags & kValetBit) ? 0 : 2]);
        absent_cap = share_of(amount, config.exp_share[3]);
    } else {
        player_share = valet_share = absent_cap = std::max(1, static_cast<std::int32_t>(amount));
    }
    const auto player = active_player(system);
    // The callbacks take a reference, so without an earner the defeated unit stands in as the
    // source.
    const unit::unit_t& source = earner != nullptr ? *earner : defeated;
    // One flag serves the player and all companions, so only the first level report of this defeat
    // carries it as true.
    bool first = true;
    if (player && player->hp() >= 1.0)
        grant_unit_exp(*player, source, player_share, callbacks, first);
    // The ids are collected first because grant_absent_exp opens the same section for change,
    // which must not happen in the middle of a walk over it.
    std::vector<std::int32_t> ids;
    for (const auto& [id, record] : data::dvalet_section())
        if (record.flag == 0) ids.push_back(id);
    for (const std::int32_t id : ids) {
        if (unit::valet_unit_t* valet = valet_on_floor(system, id)) {
            grant_unit_exp(*valet, source, valet_share, callbacks, first);
        } else {
            grant_absent_exp(id, valet_share, absent_cap);
        }
    }
}

namespace {

// Adds up the configured number of rolls for one companion and reports them once: rolls of 3,
// nothing and 5 give a single gain of 8. A negative amount counts as 0.
void roll_youkon(system_t& system, std::int32_t companion, bool boss, const unit::unit_t& holder,
                 reward_callbacks_i& callbacks) {
    std::int32_t sum = 0;
    for (std::int32_t k = 0; k < logic_config().youkon_rolls; ++k) {
        const std::int32_t kind = youkon_check(system, boss, false);
        if (kind == 0) continue;
        sum += std::max(0, youkon_amount(system, kind));
    }
    if (sum <= 0) return;
    // The report goes out before the stored total is raised, so a callback that reads the total
    // still sees the old one.
    callbacks.youkon_gained(companion, holder, sum);
    data::set_valet_youriki(companion, data::valet_youriki(companion) + sum);
}

}  // namespace

void grant_youkon(system_t& system, const unit::unit_t& defeated, const unit::unit_t& holder,
                  reward_callbacks_i& callbacks) {
    const bool boss = (defeated.flags() & kBossBit) != 0;
    // An ordinary defeat needs an entry in the avalet section; a boss defeat goes on without one.
    if (!boss && data::sections().avalet.get().empty()) return;
    std::vector<std::int32_t> companions;
    if (boss) {
        for (const auto& [id, record] : data::dvalet_section()) {
            const info::unitinf_t race = info::find_unitinf(id);
            // A companion whose race record is not found still takes part; only a record with the
            // bit set excludes it.
            if (!race || (race.flags73() & kNoYoukonRace) == 0) companions.push_back(id);
        }
    } else {
        for (const auto& [key, object] : system.units)
            if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(object.get()))
                companions.push_back(valet->companion_id());
    }
    for (const std::int32_t id : companions) roll_youkon(system, id, boss, holder, callbacks);
}

void take_enemy_stock(unit::unit_t& unit, reward_callbacks_i& callbacks) {
    auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&unit);
    if (enemy == nullptr || !enemy->status().stock_set) return;
    const std::int32_t stock = enemy->stock(0);
    if (stock <= 0) return;
    // The stock leaves the enemy before the ceiling is applied, so it is gone even when the
    // variable has no room for it.
    enemy->take_stock(stock, stock);
    // A negative variable counts as 0, for the new total as well as for the reported gain.
    const std::int32_t current = std::max(0, data::ivalue_at(kStockVar));
    // With 990 held, 30 taken and a ceiling of 999, the variable becomes 999 and the report says
    // 9. A variable already at or above the ceiling is left alone and nothing is reported.
    const std::int32_t next = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{current} + stock, logic_config().stock_ceiling));
    if (next - current <= 0) return;
    data::set_ivalue(kStockVar, next);
    callbacks.stock_gained(unit, next - current);
}

void drop_item(system_t& system, const unit::unit_t& unit, const data::item_t& item,
               std::int32_t mode, reward_callbacks_i& callbacks) {
    const unit::area_t& area = unit.area();
    placement_t placement;
    placement.kind = 6;
    placement.system = &system;
    const found_cell_t found =
        find_free_neighbour_cell({area.x0, area.y0}, unit.direction(), placement, 0, nullptr);
    // The search starts from the unit's x0, y0 cell, and the item is placed on that same cell when
    // no free neighbour is found.
    const unit::cell_t cell =
        found.found ? unit::cell_t{found.cell.x, found.cell.y} : unit::cell_t{area.x0, area.y0};
    const info::unitinf_t record = info::find_unitinf(item.id);
    const added_item_t added = add_item(system, record, cell, mode, item, nullptr);
    // The report depends on add_item having produced an object; otherwise the drop ends silently.
    if (added.object) callbacks.item_dropped(unit, added);
}

double passive_sum(const unit::unit_t& unit, std::int32_t kind) {
    const data::timed_passives_t* own = unit.conditions();
    // A unit without a condition table holds no condition, so its inverting effects count and its
    // other conditional effects do not.
    const auto owned = [own](std::int32_t id) {
        return own != nullptr && std::any_of(own->begin(), own->end(), [id](const auto& entry) {
                   return entry.second.id == id;
               });
    };
    double sum = 0.0;
    unit.visit_passives(kind, [&](const auto& record) {
        const info::passiveinf_t effect(record);
        const std::int32_t condition = effect.condition_id();
        const bool inverted = (effect.flags() & kInvertsCondition) != 0;
        // Presence must differ from the inverting flag: held and plain counts, absent and
        // inverting counts, and the two other pairs add nothing. Condition 0 counts whatever the
        // flag says.
        if (condition == 0 || owned(condition) != inverted) sum += effect.amount_a();
        return false;
    });
    return sum;
}

}  // namespace vessik::battle::logic
