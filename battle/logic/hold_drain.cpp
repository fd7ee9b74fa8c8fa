// The attack row a holder's drain applies (see hold_drain.h).
#include "battle/logic/hold_drain.h"

#include <memory>

#include "battle/damage/attack_action.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kAttackKind = 2;

}  // namespace

std::optional<double> hold_drain_amount(unit::unit_t& held, std::int32_t effect_id,
                                        std::int32_t level) {
    const std::shared_ptr<unit::unit_t> holder = held.hugged_by();
    if (!holder) return std::nullopt;
    // The hold must agree from both ends: a holder whose own hug target is another unit yields
    // none, as does a held unit below 1 HP. This pointer also supplies the shared handle that the
    // target record is built from.
    const std::shared_ptr<unit::unit_t> self = holder->hug_target();
    if (self.get() != &held || held.hp() < 1.0) return std::nullopt;
    // Rows are tried in table order and the first fit wins, not the highest rank: with attack rows
    // of rank 1 then 3, level 5 still takes rank 1.
    for (const info::skillinf_t row : info::skill_table().equal_range(effect_id)) {
        if (row.effect_kind() != kAttackKind || row.rank() > level) continue;
        target_record_t attacker(holder);
        target_record_t target(self);
        passive_source_t source(holder.get());
        double damage = 0.0;
        bool tag = false;
        attack_t::compute_damage(damage, tag, target.current_hp(), /*boosted=*/false, attacker,
                                 source, target, row, {}, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, /*reflecting=*/false);
        return damage;
    }
    return std::nullopt;
}

}  // namespace vessik::battle::logic
