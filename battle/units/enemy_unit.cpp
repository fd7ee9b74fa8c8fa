// The enemy unit: construction with the held-item roll, levels, HP,
// weakness and the takeable stock over its own status record.
#include "battle/units/enemy_unit.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "battle/units/held_items.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "data/rules/unit_passives.h"

namespace vessik::battle::unit {
namespace {

constexpr std::int32_t kDangerShareLow = 28;   // btConfig: threshold at level 1
constexpr std::int32_t kDangerShareHigh = 29;  // btConfig: threshold at level 100
constexpr std::int32_t kHeldItemChance = 126;  // btConfig: chance of a held item
constexpr std::int32_t kSight = 95;            // btConfig: sight radius
constexpr double kMeansMaximum = 99999.0;
constexpr info::passive kBlindSight = 29;
constexpr std::int32_t kMarkingCondition = 0x24000019;
constexpr std::uint32_t kStatOptionFlags = 0x0C;
// 0x0400 | 0x0C = 0x040C, that is bits 10, 3 and 2.
constexpr std::uint32_t kDefaultPassiveFlags = kMutantFlag | kStatOptionFlags;

bool is_object_unit(const info::unitinf_t& record) {
    return (record.flags70() & 0x02) != 0;
}
bool is_one_hp_object(const info::unitinf_t& record) {
    return (record.flags69() & 0x40) != 0;
}

std::int32_t positive_or_zero(std::int32_t value) {
    return std::max(value, 0);
}

}  // namespace

enemy_unit_t::enemy_unit_t(const unit_args_t& args, const enemy_creation_t& creation,
                           engine64_t& item_engine)
    : npc_unit_t(args) {
    if (creation.fresh) {
        reseed();
        enemy_status_t& status = changed();
        decoded_ = true;
        status.reward_level = creation.level;
        status.level = data::level_t::make(creation.level, kEnemyLevelCap);
        // The call is qualified because the enemy's own max_hp() takes the stored HP into account,
        // which is still DBL_MAX here; an ordinary enemy would start with that as its HP.
        status.hp = unit_t::max_hp();
        roll_held_item(item_engine);
    } else {
        bytes_ = creation.status_bytes;
        // Must be set before the first access to the record: status() decodes the bytes only when
        // they are marked valid, and would otherwise settle on the defaults.
        bytes_valid_ = true;
        // changed() decodes the bytes and then marks them stale, so a restored enemy is encoded
        // afresh at the next save even if nothing else happens to it.
        changed().level.fix_exp(0);
        const std::int32_t race = status().race_override;
        if (race != 0) {
            const info::unitinf_t record = info::find_unitinf(race);
            // An id the unit table does not have leaves the enemy in the record it was made with.
            if (record) set_form(record, false, false, 0);
        }
    }
    start_visibility();
}

bool enemy_unit_t::is_present() const {
    return ((flags() & kOrdinaryEnemyFlag) != 0 || area().x0 >= 0) && !controller_flag();
}

bool enemy_unit_t::set_form(const info::unitinf_t& record, bool flag_a, bool form_flag,
                            std::int32_t extra) {
    // The base class changes the form first, so current_record() below is already the new one.
    bool changed_any = npc_unit_t::set_form(record, flag_a, form_flag, extra);
    if (flag_a != ((flags() & kMutantFlag) != 0)) {
        set_flags(flag_a ? (flags() | kMutantFlag) : (flags() & ~kMutantFlag));
        // static_passives() takes the mutant flag into account, so a list built before the flag
        // changed would be stale.
        invalidate_caches();
        changed_any = true;
    }
    // Returning before changed() keeps the saved bytes valid when nothing moved.
    if (!changed_any) return false;
    const bool base = current_record().id() == base_record().id();
    // 0 is what the constructor reads as no form to restore.
    changed().race_override = base ? 0 : current_record().id();
    return true;
}

bool enemy_unit_t::has_record_flag() const {
    return has_passive_id(kMarkingCondition) || npc_unit_t::has_record_flag();
}

bool enemy_unit_t::has_marked_condition() const {
    return has_passive_id(kMarkingCondition) || npc_unit_t::has_marked_condition();
}

bool enemy_unit_t::has_record_flag_unexempt() const {
    return has_passive_id(kMarkingCondition) || npc_unit_t::has_record_flag_unexempt();
}

const data::unordered_multimap_ex* enemy_unit_t::static_passives() const {
    // The records that hang on a condition id are left out: which ids the
    // unit's best level selects is not known yet.
    if (!own_passives_)
        data::passives_of(own_passives_, current_record(), {},
                          (flags() & kDefaultPassiveFlags) != 0);
    // The unit keeps the list, and invalidate_caches() lets go of it, so a caller must not hold
    // this pointer across a change of form, flag or level.
    return own_passives_.get();
}

void enemy_unit_t::roll_held_item(engine64_t& engine) {
    if (!base_record() || !current_record()) return;
    // All the refusals come before the first draw, so an enemy that cannot hold an item takes
    // nothing from the engine and does not shift the rolls of later enemies.
    if ((flags() & (kBossFlag | kMutantFlag | kStatOptionFlags)) != 0) return;
    if (!holds_items(base_record(), current_record())) return;
    const double p = ::battle_config().get_real(kHeldItemChance, 0.0);
    if (!Xorshift::chance(engine, p)) return;
    // A second draw picks the item. An id that is 0 or has no unit record comes back as the zero
    // item and is not carried.
    const data::item_t item = enemy_item_of(data::config_weighted_pick(engine, false));
    // Writes status_ directly, which is sound only because the constructor has already called
    // changed(): the record is decoded and the bytes are marked stale.
    if (item.id != 0) status_.carried.push_back(item);
}

const enemy_status_t& enemy_unit_t::status() const {
    if (!decoded_) {
        // Starts from the defaults, since read_status overwrites only the values it finds.
        status_ = enemy_status_t{};
        if (bytes_valid_) read_status(bytes_, status_);
        decoded_ = true;
    }
    return status_;
}

enemy_status_t& enemy_unit_t::changed() {
    // Decoding has to come before the bytes are marked stale. The other way round, status() would
    // skip them and the saved values would be lost to the defaults.
    status();
    bytes_valid_ = false;
    return status_;
}

data::level_t::change_t enemy_unit_t::set_level(std::int32_t level) {
    // Asking for the level already held returns before changed(), so the saved bytes stay valid.
    if (level == status().level.level) return {};
    enemy_status_t& status = changed();
    const std::int32_t old = status.level.level;
    const auto change = status.level.set_level(level, kEnemyLevelCap, level < old ? 1 : 0);
    // Uses the level really reached, not the one asked for. Going from 10 to 15 with a reward
    // level of 12 gives 17.
    status.reward_level += status.level.level - old;
    if (change.change == 2) invalidate_caches();
    return change;
}

double enemy_unit_t::max_hp() const {
    const double computed = unit_t::max_hp();
    if (is_object_unit(current_record()))
        return is_one_hp_object(current_record()) ? 1.0 : computed;
    // With a computed maximum of 50 and an HP of 80 the maximum is 80; once the HP falls to 60 it
    // is 60, and it never goes below 50.
    return std::max(computed, status().hp);
}

double enemy_unit_t::max_hp_shown() const {
    // Leaves out an HP above the computed maximum: an enemy with 80 HP over a computed 50 is shown
    // with 50.
    return is_one_hp_object(current_record()) ? 1.0 : unit_t::max_hp();
}

bool enemy_unit_t::set_hp_direct(double value, bool raise_only) {
    return set_hp(value, raise_only, max_hp());
}

bool enemy_unit_t::set_hp(double value, bool raise_only, double max) {
    // Comes first so that the comparisons below see the real maximum and not the stand-for-full
    // value.
    if (value >= kMeansMaximum) value = max;
    enemy_status_t& status = changed();
    // With HP 30 and a maximum of 50, raising to 80 stores 50 and answers false; without
    // `raise_only` 80 is stored and the answer is true. `raise_only` does not stop a lowering: a
    // value of 20 is stored as it is.
    if (raise_only && value > status.hp && !is_one_hp_object(current_record())) {
        status.hp = std::min(max, value);
        return false;
    }
    status.hp = value;
    return value > max;
}

bool enemy_unit_t::is_in_danger() const {
    if ((flags() & kBossFlag) != 0) return unit_t::is_in_danger();
    const double hp = status().hp;
    if (hp < 1.0) return true;
    // The floor of 1.0 keeps the division below from meeting a zero maximum.
    const double m = std::max(1.0, max_hp());
    const double ratio = std::min(hp, m) / m;
    const double a = ::battle_config().get_real(kDangerShareHigh, 0.4);
    const double b = ::battle_config().get_real(kDangerShareLow, 0.1);
    // Level 1 gives 0 and level 100 gives 1. With the defaults 0.1 and 0.4, level 50 gives t =
    // 0.495 and a threshold of about 0.248. Levels above 100 push t past 1, and the clamp holds
    // the threshold at 0.4.
    const double t = (level() - 1) / 99.0;
    const double threshold =
        std::clamp(a == b ? b : b + (a - b) * t, std::min(a, b), std::max(a, b));
    return ratio <= threshold;
}

sight_t enemy_unit_t::sight_radius() const {
    if (has_passive(kBlindSight)) return {0, true};
    // 0 stands for not read yet. Blindness is asked on every call and never stored, so it takes
    // effect at once.
    if (sight_cache_ == 0) sight_cache_ = ::battle_config().get_int(kSight, 2);
    return {sight_cache_, false};
}

std::int32_t enemy_unit_t::stock(std::int32_t full) const {
    const enemy_status_t& status = this->status();
    // An unset stock means nothing has been taken yet and reads as the full amount; a negative
    // stored value reads as 0.
    return status.stock_set ? positive_or_zero(status.stock) : full;
}

std::int32_t enemy_unit_t::add_stock(std::int32_t amount) {
    const enemy_status_t& status = this->status();
    // An unset stock counts as 0 here, not as full as in stock(): adding 5 to an untouched enemy
    // stores 5.
    const std::int32_t current = status.stock_set ? positive_or_zero(status.stock) : 0;
    std::int32_t next = current;
    // The room left is compared before adding, so the sum cannot overflow and stops at the largest
    // value. A negative amount changes nothing and answers 0.
    if (amount >= 0)
        next = current > std::numeric_limits<std::int32_t>::max() - amount
                   ? std::numeric_limits<std::int32_t>::max()
                   : current + amount;
    if (next > current) {
        enemy_status_t& changing = changed();
        changing.stock = next;
        changing.stock_set = true;
    }
    return next - current;
}

std::int32_t enemy_unit_t::take_stock(std::int32_t full, std::int32_t amount) {
    const enemy_status_t& status = this->status();
    const std::int32_t current = status.stock_set ? positive_or_zero(status.stock) : full;
    // With full 5 and an unset stock, taking 3 leaves 2 and answers 3; taking 3 again leaves 0 and
    // answers 2. One call takes at most `full`, and a negative amount counts as 0.
    const std::int32_t remaining = std::max(0, current - std::min(positive_or_zero(amount), full));
    if (remaining < current) {
        enemy_status_t& changing = changed();
        changing.stock = remaining;
        changing.stock_set = true;
    }
    return current - remaining;
}

void enemy_unit_t::carry(const data::item_t& item) {
    if (item.id == 0) return;
    enemy_status_t& status = changed();
    // The newest item goes to the front, so visit_carried meets it first.
    status.carried.push_front(item);
    // For equipment this field is the owner, which is cleared on being carried; a stack keeps its
    // count.
    if (status.carried.front().is_equipment()) status.carried.front().count_or_owner = 0;
}

std::deque<data::item_t> enemy_unit_t::take_carried() {
    // Hands the items over and leaves the deque empty. The record counts as changed even when
    // nothing was carried.
    return std::exchange(changed().carried, {});
}

data::timed_passives_t* enemy_unit_t::conditions_mutable() {
    // The bytes are marked stale when the pointer is handed out, not when it is written through.
    // Writing through a pointer kept past a saved_status() call would leave the bytes out of date,
    // so fetch it anew for each change.
    return &changed().passives;
}

void enemy_unit_t::invalidate_caches() {
    own_passives_.reset();
    sight_cache_ = 0;
    npc_unit_t::invalidate_caches();
}

const std::vector<std::uint8_t>& enemy_unit_t::saved_status() {
    if (!bytes_valid_) {
        // The reference handed out shows new content after the next encoding, so a caller that
        // needs a lasting copy must take one.
        bytes_ = write_status(status());
        bytes_valid_ = true;
    }
    return bytes_;
}

}  // namespace vessik::battle::unit
