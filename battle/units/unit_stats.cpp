// A unit's derived numbers: HP against the computed maximum, the four stats
// from the base record and level, the basic attack and the attack profile.
#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"

namespace vessik::battle::unit {
namespace {

// Derives a unit's HP limits, stats and basic attack from its records, level and passives.
// computed_stats adds passive bonuses to the cached base stats, and the HP tests take its first
// value as the maximum; the basic attack is cached too and feeds the attack profile. The base
// stats check level and flags at each read, whereas the attack checks only one passive and
// otherwise relies on invalidate_caches.
constexpr std::int32_t kDangerShare = 26;   // btConfig: HP share below which a unit is in danger
constexpr std::int32_t kGeneralBase = 114;  // btConfig: the general accumulator's unit
constexpr info::passive kStatBonus = 1;
constexpr info::passive kExtraRange = 86;
constexpr info::passive kBasicAttack = 94;

double danger_share() {
    return ::battle_config().get_real(kDangerShare, 0.2);
}

}  // namespace

// Stored HP below 1 reads as 0, so 0.7 counts as none. Stored HP above the maximum is capped in
// the answer only.
double unit_t::current_hp() const {
    const double h = hp();
    return h >= 1.0 ? std::min(h, max_hp()) : 0.0;
}

double unit_t::max_hp() const {
    return computed_stats()[0];
}

double unit_t::clamp_to_hp(double x) const {
    const double h = hp();
    return h >= 1.0 ? std::min(x, h) : 0.0;
}

bool unit_t::is_in_danger() const {
    if (hp() < 1.0) return true;
    // The floor of 1 keeps the division defined. A share equal to the limit counts: with 0.2 and a
    // maximum of 100, a unit at 20 HP is in danger.
    const double m = std::max(1.0, max_hp());
    return danger_share() >= clamp_to_hp(m) / m;
}

unit_stats_t unit_t::computed_stats() const {
    const unit_stats_t& base = refresh_base_stats();
    const unit_stats_t bonus = passive_stat_bonus(base);
    unit_stats_t result;
    for (std::size_t i = 0; i < result.size(); ++i) result[i] = base[i] + bonus[i];
    adjust_stats(result, base);
    // The floor comes last, so neither a negative bonus nor adjust_stats can bring the maximum HP
    // below 1.
    result[0] = std::max(result[0], 1.0);
    return result;
}

// Returns a reference into the cache, whose values change at the first call after the level or
// flags change.
const unit_stats_t& unit_t::refresh_base_stats() const {
    const std::int32_t level_now = level();
    if (base_cache_ && base_cache_->level == level_now && base_cache_->flags == flags_)
        return base_cache_->stats;
    // The base record, not the current one: a form change keeps the stats.
    const info::unitinf_t& record = base_record();
    data::stats4_t base{};
    info::growinf_t growth;
    if (record) {
        for (std::uint32_t i = 0; i < 4; ++i) base[i] = record.base_stat(i);
        growth = info::growinf_by_id(record.grow_id());
    }
    const bool a = (flags_ & 0x0C) != 0;
    const bool b = (flags_ & 0x0400) != 0;
    const bool c = (flags_ & 0x0800) != 0;
    base_cache_ =
        base_cache_t{flags_, level_now,
                     data::compute_stats(level_now, a, b, c, base, growth ? &growth : nullptr)};
    return base_cache_->stats;
}

unit_stats_t unit_t::passive_stat_bonus(const unit_stats_t& base) const {
    unit_stats_t bonus{};
    if (!has_passive(kStatBonus)) return bonus;
    visit_passives(kStatBonus, [&](const info::passiveinf_t& record) {
        const std::int32_t index = record.param(0);
        // An index outside 0 to 3 would write past the array and is ignored. Shares are taken from
        // the base, so bonuses do not compound: on 200, a share of 0.1 plus 5 adds 25, and two
        // such records add 50.
        if (index >= 0 && index < 4)
            bonus[index] += record.amount(1) * base[index] + record.amount(0);
        return false;
    });
    return bonus;
}

const basic_attack_t& unit_t::basic_attack() const {
    const bool flag = has_passive(kBasicAttack);
    // The passive can come and go without invalidate_caches, so its presence is compared at each
    // call. A new skill level or record is not noticed here.
    if (flag != attack_cache_flag_) {
        attack_cache_.reset();
        attack_cache_flag_ = flag;
    }
    if (attack_cache_) return *attack_cache_;
    std::uint32_t skill = 0;
    if (flag) {
        for (const auto& [bytes, count] : collect_passives(kBasicAttack)) {
            skill = static_cast<std::uint32_t>(info::passiveinf_t(bytes).param(0));
            if (skill != 0) break;
        }
    }
    const std::int32_t master_id = current_record_ ? current_record_.id() : 0;
    const info::masterinf_t master =
        skill == 0 && master_id != 0 ? info::master_table().find(master_id) : info::masterinf_t();
    // Reached without a skill from the passive, also when its records all hold 0. An empty first
    // entry means that the list is not read at all.
    if (master && master.learn_skill(0) != 0) {
        const std::int32_t lambda = skill_level();
        for (std::uint32_t i = 0; i < info::masterinf_t::kLearnEntries; ++i) {
            // The upper level is exclusive: an entry from 5 to 10 serves level 9 but not 10. The
            // first match wins.
            if (master.learn_skill(i) != 0 && master.learn_from(i) <= lambda &&
                lambda < master.learn_to(i)) {
                skill = master.learn_skill(i);
                break;
            }
        }
    }
    basic_attack_t record{
        skill,
        skill != 0 ? info::skillinf_by_id(static_cast<std::int32_t>(skill)) : info::skillinf_t(),
        kRangeOfNoSkill};
    if (record.skill) record.range_id = static_cast<std::uint32_t>(record.skill.area_range_id());
    attack_cache_ = record;
    return *attack_cache_;
}

attack_profile_t unit_t::attack_profile_ex(std::uint32_t& second_range_id) const {
    attack_profile_t profile;
    profile.extra_ranges = collect_passives(kExtraRange);
    profile.last_flag = 1;
    const basic_attack_t& attack = basic_attack();
    // Tests the skill's record, not its id, so an id without a record counts as no attack.
    if (attack.skill) {
        second_range_id = static_cast<std::uint32_t>(attack.skill.target_range_id());
        profile.flag = (attack.skill.flag_byte(8) & 0x40) != 0 ? 1 : 0;
        profile.range_id = static_cast<std::uint32_t>(attack.skill.area_range_id());
    } else {
        second_range_id = 0;
        profile.flag = 1;
        profile.range_id = kRangeOfNoAttack;
    }
    return profile;
}

attack_profile_t unit_t::attack_profile() const {
    std::uint32_t second = 0;
    return attack_profile_ex(second);
}

// Takes the whole units out and leaves the rest with its sign: with a base of 10000, 23500 returns
// 2 and leaves 3500, and -23500 returns -2 and leaves -3500. A base of 0 or less returns 0 and
// changes nothing.
std::int32_t unit_t::take_whole_units() {
    const std::int64_t base = ::battle_config().get_int(kGeneralBase, 10000);
    const std::int64_t v = general_;
    const std::int64_t magnitude = v < 0 ? -v : v;
    if (base <= 0 || magnitude < base) return 0;
    const std::int64_t sign = v >= 0 ? 1 : -1;
    general_ = static_cast<std::int32_t>(magnitude % base * sign);
    return static_cast<std::int32_t>(magnitude / base * sign);
}

// The unit lets go of its appended conditions, but the shared table may still be picked up again
// unless append_conditions_reset has run.
void unit_t::invalidate_caches() {
    attack_cache_.reset();
    append_conditions_.reset();
}

bool unit_t::has_record_flag() const {
    return current_record_ && (current_record_.flags70() & 0x02) != 0;
}

// The flag is read from the current form, the exemption from the base record, so a form change
// affects only the first.
bool unit_t::has_record_flag_unexempt() const {
    return has_record_flag() && !(base_record() && (base_record().flags69() & 0x40) != 0);
}

bool unit_t::set_form(const info::unitinf_t& record, bool /*flag_a*/, bool form_flag,
                      std::int32_t /*extra*/) {
    if (record == current_record_ && form_flag == form_flag_) return false;
    current_record_ = record;
    form_flag_ = form_flag;
    // Needed after the record is replaced, because both the basic attack and the exemption from
    // appended conditions depend on it.
    invalidate_caches();
    return true;
}

double hp_scaled_chance(const hp_chance_record_t& record, std::int32_t id, std::int32_t attempt,
                        double hp, double max_hp) {
    const double t = ::battle_config().get_real(kDangerShare, 0.2);
    const double span = std::max(1.0 - t, std::numeric_limits<double>::min());
    const double ratio = std::clamp(hp / std::max(1.0, max_hp), 0.0, 1.0);
    const double low = record.low, high = record.high;
    double c = high;
    if (!data::dvalet_section().contains(id)) {
        // The chance climbs from low at the first attempt to high at the last: 0.2 to 0.8 over 4
        // attempts gives about 0.6 at the third. A single attempt takes high, which avoids
        // dividing by zero.
        const double u = record.n == 1 ? 1.0 : double(attempt - 1) / double(record.n - 1);
        c = low == high ? low : low + (high - low) * u;
        c = std::clamp(c, std::min(low, high), std::max(low, high));
    }
    if (ratio <= t) return c;
    const float full = record.full, edge = record.edge;
    // Above the danger share the chance is scaled by a factor running from edge at the limit to
    // full at full HP. With a limit of 0.2, edge 1 and full 0.5, a ratio of 0.6 gives about 0.75.
    float g = full == edge ? edge : static_cast<float>(edge + (ratio - t) / span * (full - edge));
    g = std::clamp(g, std::min(full, edge), std::max(full, edge));
    return g * c;
}

}  // namespace vessik::battle::unit
