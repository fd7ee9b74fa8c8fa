// The hit tests of the curse, appraisal, capture and unequip actions.
#include "battle/damage/hit_tests.h"

#include <algorithm>
#include <cmath>

#include "battle/actions/capture_chance.h"
#include "battle/resolver/action_streams.h"
#include "battle/units/unit_object.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/rules/game_style.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

constexpr info::passive kCurseGuard = 107;
constexpr std::uint32_t kPartyMember = 0x0001;
constexpr std::uint32_t kCompanion = 0x0002;
// This mask covers the party member and companion bits above as well as the rest of the low byte.
constexpr std::uint32_t kPlayerSideBits = 0x00FF;
// Enemy side bits 1 (a boss) and 2: never captured.
constexpr std::uint32_t kUncapturable = 0x0600;
constexpr std::uint8_t kObjectRecord = 0x02;  // byte 70 of the unit record
constexpr std::int32_t kCaptureThreshold = 26;
constexpr std::int32_t kSlotKinds = 3;

bool down_or_object(const unit::unit_t& unit) {
    const info::unitinf_t& record = unit.current_record();
    return unit.hp() < 1.0 || (record && (record.flags70() & kObjectRecord) != 0);
}

gameid::UNIT_ID unit_key(const participant_t& target) {
    return static_cast<gameid::UNIT_ID>(target.unit->id());
}

// The kept code for the target's unit, or `decide`'s, which is kept.
template <typename Decide>
std::int32_t kept(has_is_hit_t& hits, const participant_t& target, Decide&& decide) {
    // `decide` runs at most once per unit id for one action object. Its rolls and counters have
    // lasting effects, so a second question must find the stored code and not run it again.
    const gameid::UNIT_ID key = unit_key(target);
    if (const auto found = hits.unit_answers.find(key); found != hits.unit_answers.end())
        return found->second;
    const std::int32_t code = decide();
    hits.unit_answers[key] = code;
    return code;
}

data::item_list_t party_items() {
    return data::item_list_t(data::sections().items);
}

bool party_has_sealed_worn_piece() {
    const data::item_list_t items = party_items();
    return std::any_of(items.items().begin(), items.items().end(), [](const data::item_t& item) {
        // Both bits have to be set, and the owner field must not be 0: a sealed piece that nobody
        // wears does not count.
        return (item.flags & (data::kItemEquipment | data::kItemSealed)) ==
                   (data::kItemEquipment | data::kItemSealed) &&
               item.count_or_owner != 0;
    });
}

bool party_has_unidentified_item() {
    const data::item_list_t items = party_items();
    return std::any_of(items.items().begin(), items.items().end(),
                       [](const data::item_t& item) { return item.is_unidentified(); });
}

bool wears_removable_piece(const unit::unit_t& unit, std::int32_t slot_mask) {
    data::item_list_t items = party_items();
    // Worn pieces are looked up by the id of the base record, not of the current record that
    // down_or_object() reads.
    const std::int32_t owner = unit.base_record().id();
    for (std::int32_t slot = 0; slot < kSlotKinds; ++slot) {
        // Bit k selects slot kind k: a mask of 5 looks at kinds 0 and 2, and a mask of 0 finds
        // nothing.
        if ((slot_mask & (1 << slot)) == 0) continue;
        const auto found = items.find_equipped(owner, slot);
        // Only the answer 0 lets a piece come off. Any other code moves the search to the next
        // selected slot.
        if (found != items.end() && items.can_unequip(&*found) == 0) return true;
    }
    return false;
}

}  // namespace

std::int32_t roll_hit(float chance, std::int32_t selector) {
    if (std::isnan(chance)) return 0;
    return Xorshift::chance(hit_stream(selector), chance) ? 0 : 1;
}

std::int32_t curse_t::hit_code(participant_t& target) {
    const unit::unit_t& unit = *target.unit;
    // The rejections stand outside kept(), so they are tested again at each question. A target
    // whose hit was already stored still answers 1 once its HP is below 1.
    if (down_or_object(unit)) return 1;
    if (effect.param(0) != 0 && unit.has_passive(kCurseGuard)) return 1;
    const float p = effect.weight(0);
    if (!std::isnan(p) && !party_has_sealed_worn_piece()) return 1;
    return kept(*this, target, [&] { return roll_hit(p, target.rank_index); });
}

std::int32_t appraise_t::hit_code(participant_t& target) {
    if (down_or_object(*target.unit)) return 1;
    const float p = effect.weight(0);
    // A pointless appraisal is turned down before kept(), so it neither rolls nor stores a code,
    // and a later question looks at the items afresh.
    if (!std::isnan(p) && !party_has_unidentified_item()) return 1;
    return kept(*this, target, [&] { return roll_hit(p, target.rank_index); });
}

capture_target_t capture_target_of(const unit::unit_t& unit) {
    const info::unitinf_t& current = unit.current_record();
    if (current && (current.flags70() & kObjectRecord) != 0) return {};
    // The capture record stays empty here, so hit_code() refuses a player-side unit with -1 unless
    // the companion bit is set.
    if ((unit.flags() & kPlayerSideBits) != 0) return {current.id(), {}, current};
    const info::captureinf_t record = info::captureinf_by_key(unit.base_record().id());
    if (!record) return {};
    // If no unit record is found for the valet, `gained` is empty and hit_code() refuses the
    // capture.
    return {record.valet_id(), record, info::find_unitinf(record.valet_id())};
}

std::int32_t capture_t::hit_code(participant_t& target, const capture_target_t& gain) {
    const unit::unit_t& unit = *target.unit;
    const std::uint32_t flags = unit.flags();
    // This test comes first, so a unit with both the party member and the companion bit is
    // refused.
    if ((flags & kPartyMember) != 0) return -1;
    const bool companion = (flags & kCompanion) != 0;
    // A companion skips these refusals and is captured below without an attempt being counted or a
    // chance rolled. Its empty capture record is therefore never read.
    if (!companion) {
        if (user != nullptr && user->unit != nullptr && user->unit->id() == unit.id()) return -1;
        if (data::game_style().style_valid == 0) return -4;
        if ((flags & kUncapturable) != 0) return -1;
        if (!gain.record || !gain.gained) return -1;
    }
    // Going through kept() also means that asking several times within one action counts one
    // attempt per target unit, not one per question.
    return kept(*this, target, [&]() -> std::int32_t {
        if (companion) return 0;
        // Counted before the roll and kept when the capture succeeds.
        const std::int32_t attempts = ++data::sections().cvalet.change()[gain.id];
        // `attempts` already includes this try. With a limit of 3, two earlier attempts make this
        // one the third, and it captures without a roll. A limit of 1 or less captures at the
        // first try.
        if (attempts >= gain.record.attempt_limit()) return 0;
        const double p = capture_chance(::battle_config().get_real(kCaptureThreshold, 0.2),
                                        gain.record, attempts, unit.hp(), unit.max_hp());
        auto& stream = action_stream(kCaptureStream);
        // A chance of 1 or more captures and one of 0 or less misses, both without drawing.
        // Otherwise the draw must lie below p: at p = 0.3 a draw of 0.25 captures and one of 0.3
        // misses.
        if (p >= 1.0 || (p > 0.0 && p > Xorshift::canonical(stream))) return 0;
        return unit.is_in_danger() ? 1 : -2;
    });
}

std::int32_t unequip_t::hit_code(participant_t& target) {
    const unit::unit_t& unit = *target.unit;
    // Only the party member bit counts here, so a companion without it is rejected.
    if ((unit.flags() & kPartyMember) == 0) return 1;
    if (!wears_removable_piece(unit, effect.param(0))) return 1;
    return kept(*this, target, [&] { return roll_hit(effect.weight(0), target.rank_index); });
}

}  // namespace vessik::battle::logic
