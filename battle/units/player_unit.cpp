// The player's unit over the party records, and the party value accessors.
#include "battle/units/player_unit.h"

#include <algorithm>

#include "battle/system/system.h"
#include "data/items/equipment_bonus.h"
#include "data/records/passive_record.h"
#include "data/rules/config.h"
#include "data/rules/deviltry.h"
#include "data/rules/passive_queries.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::unit {
namespace {

// Keeps the player's values in the saved sections and lets the unit and the free accessors work on
// the same fields. Writers of the status record go through status_changed, while level changes are
// made on a copy and stored back whole. Sight, equipment range and marker bits are worked out on
// demand and cached in status fields, each with its own value for "not worked out yet". Conditions
// are decoded once and written back later, so their edits follow an order: ask for the mutable
// table, edit it, and let the next read or the destructor store it.
constexpr std::uint32_t kNoDeathBit = 0x04;  // difficulty flag byte
constexpr std::uint32_t kFormFlag = 0x0004;  // unit flags: passive 0x24000012 held
constexpr std::int32_t kFormPassive = 0x24000012;
constexpr std::int32_t kFormFlagPassive = 0x24000035;
constexpr std::int32_t kFlaggedMark = 0x2400001E;
constexpr std::uint32_t kMarkBattleFlag = 0x0400;  // battle flags word
constexpr std::size_t kMpMaxVariable = 14;
constexpr std::int32_t kTpBase = 3;  // btConfig
constexpr std::int32_t kTpCap = 4;   // btConfig
constexpr info::passive kBlindSight = 29;
constexpr info::passive kMarkerBits = 16;
constexpr info::passive kSightRadius = 65;
constexpr info::passive kStatBonus = 1;
constexpr info::passive kRangeByEquipment = 58;
constexpr info::passive kExtraRange = 86;
constexpr std::int32_t kWeaponKind = 7;  // master kind of the item that shows its figure
// The passive kind whose records carry the equipment set bonuses. The
// tables do not name it; the battle chooses this kind, and the sample
// btPassive rows of the set bonuses use it.
constexpr info::passive kEquipmentSetBonus = 88;

// The party's permanent TP bonus: the integer saved right after the
// maximum-HP bonus in the dungeon record (the vital action raises both).
std::int32_t dungeon_tp_bonus() {
    return data::dungeon_instance().get().value8;
}

// The party's permanent maximum-HP bonus: the one real value of the dungeon
// record.
double dungeon_hp_bonus() {
    return data::dungeon_instance().get().real;
}

data::cached_section_t<data::status_value_t>& status() {
    return data::status_instance();
}

// The record is marked before the reference is handed out, so the caller can assign straight
// through it. Plain reads use status() instead and leave the mark alone.
data::status_value_t& status_changed() {
    auto& record = status();
    record.mark_changed();
    return record.get();
}

// The limit comes first and the stored value second. With 8 stored, a limit of 5 gives 5 and a
// limit of 10 gives 8; with -2 stored, a limit of 10 gives 0. Only the stored value is raised to
// zero.
template <typename T>
T clamp_to_stored(T value, T stored) {
    if (value < stored) return value;
    return stored < T{} ? T{} : stored;
}

data::level_t level_record() {
    const auto& pc = data::pc_section();
    return {pc.level, pc.best_level, pc.experience};
}

// Callers edit the copy from level_record, so nothing they do reaches the pc section until this
// writes all three fields.
void store_level_record(const data::level_t& level) {
    data::sections().pc.mark_changed();
    auto& pc = data::pc_section();
    pc.level = level.level;
    pc.best_level = level.best;
    pc.experience = level.exp;
}

std::int32_t player_cap() {
    return data::level_cap(0);
}

}  // namespace

// An empty difficulty record means no rule, and hp_under_rule then passes HP through unchanged,
// even zero or less.
bool no_death_rule(const info::difficultyinf_t& difficulty) {
    return difficulty && (difficulty.flags() & kNoDeathBit) != 0;
}

double hp_under_rule(const info::difficultyinf_t& difficulty, double hp) {
    return no_death_rule(difficulty) && hp < 1.0 ? 1.0 : hp;
}

bool set_player_hp(double hp) {
    const system_t* system = current_system();
    // With no battle running there is no difficulty to ask, so the HP is stored as given.
    status_changed().hp = system ? hp_under_rule(system->difficulty, hp) : hp;
    return false;
}

void set_player_mp(std::int32_t mp) {
    status_changed().first = mp;
}
void set_player_tp(std::int32_t tp) {
    status_changed().second = tp;
}
void set_player_dp(float dp) {
    status_changed().single = dp;
}
std::int32_t player_mp_stored() {
    return status().get().first;
}
std::int32_t player_tp_stored() {
    return status().get().second;
}
float player_dp_stored() {
    return status().get().single;
}
std::int32_t clamp_to_player_mp(std::int32_t value) {
    return clamp_to_stored(value, player_mp_stored());
}
std::int32_t clamp_to_player_tp(std::int32_t value) {
    return clamp_to_stored(value, player_tp_stored());
}
float clamp_to_player_dp(float value) {
    return clamp_to_stored(value, player_dp_stored());
}

std::int32_t player_mp() {
    return clamp_to_stored(player_mp_max(), player_mp_stored());
}
std::int32_t player_tp() {
    return clamp_to_stored(player_tp_max(), player_tp_stored());
}

std::int32_t player_mp_max() {
    const auto& values = data::ivalue_section();
    return values.size() > kMpMaxVariable ? values[kMpMaxVariable] : 0;
}

std::int32_t player_tp_max() {
    const std::int32_t a = ::battle_config().get_int(kTpCap, 1);
    const std::int32_t b = ::battle_config().get_int(kTpBase, 1) + dungeon_tp_bonus();
    // The cap takes the limit's place and the raised base the stored value's. With a cap of 10, a
    // base of 3 and a bonus of 4 give 7, while a bonus of 9 makes 12 and gives 10.
    return clamp_to_stored(a, b);
}

float player_dp_max() {
    return static_cast<float>(info::full_deviltry().max_rank);
}

player_maxima_t player_maxima(const unit_t& unit) {
    return {unit.max_hp(), player_mp_max(), player_tp_max(), player_dp_max()};
}

player_maxima_t player_values_within(const unit_t& unit, const player_maxima_t& maxima) {
    const double hp = unit.hp();
    // HP of 0.5 counts as 0.0 here, and 120 under a maximum of 100 becomes 100.
    return {hp >= 1.0 ? std::min(hp, maxima.max_hp) : 0.0, clamp_to_player_mp(maxima.mp),
            clamp_to_player_tp(maxima.tp), clamp_to_player_dp(maxima.dp)};
}

data::level_t::change_t set_player_level(std::int32_t level, std::int32_t reset) {
    data::level_t record = level_record();
    const auto change = record.set_level(level, player_cap(), reset);
    store_level_record(record);
    // The level is stored whatever the answer; only change 2 drops the item views. No unit is at
    // hand here, so unit caches are left alone, unlike in gain_exp.
    if (change.change == 2) data::invalidate_items();
    return change;
}

player_unit_t::player_unit_t(const unit_args_t& args) : unit_t(args) {
    const bool form_flag = has_passive_id(kFormFlagPassive);
    if (has_passive_id(kFormPassive)) {
        // Setting the flag first means set_form finds it already equal to flag_a and skips its own
        // cache drop.
        set_flags(flags() | kFormFlag);
        set_form(current_record(), true, form_flag, 0);
    } else {
        set_flags(flags() & ~kFormFlag);
        if (form_flag) set_form(current_record(), false, true, 0);
    }
    if (!controllers().pc) controllers().pc = std::make_shared<logic::pc_t>();
}

bool player_unit_t::set_form(const info::unitinf_t& record, bool flag_a, bool form_flag,
                             std::int32_t extra) {
    bool changed = false;
    if (flag_a != ((flags() & kFormFlag) != 0)) {
        set_flags(flag_a ? (flags() | kFormFlag) : (flags() & ~kFormFlag));
        drop_caches();
        changed = true;
    }
    // The base call stands left of the || so that it runs even when the flag has already changed;
    // swapped, short-circuiting would skip it.
    return unit_t::set_form(record, flag_a, form_flag, extra) || changed;
}

player_unit_t::~player_unit_t() {
    store_conditions();
}

double player_unit_t::hp() const {
    return status().get().hp;
}

// Neither raise_only nor max is looked at: a lower HP is stored as readily as a higher one, and a
// caller that wants a maximum applies it beforehand. A unit without its own system falls back to
// the running battle's difficulty.
bool player_unit_t::set_hp(double hp, bool /*raise_only*/, double /*max*/) {
    const system_t* owner = system() ? system() : current_system();
    status_changed().hp = owner ? hp_under_rule(owner->difficulty, hp) : hp;
    return false;
}

bool player_unit_t::set_hp_direct(double hp, bool raise_only) {
    return set_hp(hp, raise_only, 0.0);
}

std::int32_t player_unit_t::level() const {
    return data::pc_section().level;
}

std::int32_t player_unit_t::skill_level() const {
    return data::pc_section().best_level;
}

std::int32_t player_unit_t::level_cap() const {
    return player_cap();
}

data::level_t::change_t player_unit_t::gain_exp(std::int32_t amount) {
    if (amount == 0) return {};
    data::level_t record = level_record();
    // The sum is made in 64 bits so that it cannot overflow before the clamp: 2147483600 plus 100
    // is stored as 2147483647, and a loss larger than the total leaves 0.
    const std::int64_t exp = std::int64_t{record.exp} + amount;
    record.exp = static_cast<std::int32_t>(std::clamp<std::int64_t>(exp, 0, INT32_MAX));
    const auto change = record.set_level(data::level_for_exp(record.exp), player_cap(), 0);
    store_level_record(record);
    if (change.change == 2) drop_caches();
    return change;
}

void player_unit_t::normalise_exp(std::int32_t reset) {
    data::level_t record = level_record();
    record.fix_exp(reset);
    store_level_record(record);
}

sight_t player_unit_t::sight_radius() const {
    // Tested ahead of the cache, so this passive takes effect even when a radius is already
    // stored.
    if (has_passive(kBlindSight)) return {0, true};
    auto& record = status().get();
    // Zero means not worked out yet; the radius starts at 2 and only grows, so a result is never
    // mistaken for that. While the field is nonzero, changes to the floor's sight or the passives
    // do not show here.
    if (record.item_count != 0) return {record.item_count, false};
    std::int32_t radius = 2;
    // The sight a detection gave the floor.
    if (system() != nullptr) radius = std::max(radius, system()->floor_state.sight);
    const auto* statics = static_passives();
    if (statics) {
        // The widest source wins and nothing is added up: a floor sight of 3 with passives of 4
        // and 5 gives 5.
        for (const auto& [record, count] :
             data::passive_totals(kSightRadius, *statics, conditions()))
            radius = std::max(radius, info::passiveinf_t(record).param(0));
    }
    status_changed().item_count = radius;
    return {radius, false};
}

std::uint32_t player_unit_t::display_figure_id() const {
    const auto owner = static_cast<std::int32_t>(current_record().id());
    for (const data::item_t& item : data::sections().items.get().items) {
        // The owner is compared only for equipment, since the field's name lets it hold a count
        // for other items. The first worn item of the right kind in list order decides.
        if (!item.is_equipment() || item.count_or_owner != owner || item.master == nullptr)
            continue;
        const info::unitinf_t master(item.master);
        if (master.kind() == kWeaponKind) return master.figure_id();
    }
    return figure_id();
}

std::uint32_t player_unit_t::equipment_range() const {
    const std::int32_t cached = status().get().item_value;
    if (cached != 0) return static_cast<std::uint32_t>(cached);
    std::uint32_t id = kNoEquipmentRange;
    if (has_passive(kRangeByEquipment)) {
        const auto owner = static_cast<std::int32_t>(base_record().id());
        const auto worn = data::collect_equipment_bonuses(owner, data::sections().items.get().items,
                                                          nullptr, false, kRangeByEquipment);
        for (const auto& [bytes, count] : collect_passives(kRangeByEquipment)) {
            const info::passiveinf_t record(bytes);
            // The first record whose three leading parameters match the worn ids supplies the
            // range from its fourth; later matches are not looked at.
            if (data::match_signed_triple({record.param(0), record.param(1), record.param(2)},
                                          worn.ids)) {
                id = static_cast<std::uint32_t>(record.param(3));
                break;
            }
        }
    }
    // A miss is stored too, as kNoEquipmentRange, so the worn items are not searched again on the
    // next call.
    status_changed().item_value = static_cast<std::int32_t>(id);
    return id;
}

attack_profile_t player_unit_t::attack_profile_ex(std::uint32_t& second_range_id) const {
    const std::uint32_t id = equipment_range();
    if (id == kNoEquipmentRange) return unit_t::attack_profile_ex(second_range_id);
    second_range_id = kEquipmentSecondRange;
    attack_profile_t profile;
    profile.flag = 0;
    profile.range_id = id;
    profile.extra_ranges = collect_passives(kExtraRange);
    profile.last_flag = 0;
    return profile;
}

bool player_unit_t::special_attack_flag() const {
    const std::int32_t cached = status().get().item_value;
    // With the range cache filled, the answer is whether a range by equipment was found; only an
    // empty cache costs a whole attack profile.
    if (cached != 0) return static_cast<std::uint32_t>(cached) != kNoEquipmentRange;
    return attack_profile().flag == 0;
}

std::int32_t player_unit_t::marker_bits() const {
    auto& record = status().get();
    // Here the empty mark is -1, because 0 is a proper result for a unit without such passives.
    if (record.item_index != -1) return record.item_index;
    std::int32_t bits = 0;
    if (const auto* statics = static_passives()) {
        for (const auto& [record, count] :
             data::passive_totals(kMarkerBits, *statics, conditions()))
            bits |= info::passiveinf_t(record).param(0);
    }
    status_changed().item_index = bits;
    return bits;
}

unit_stats_t player_unit_t::passive_stat_bonus(const unit_stats_t& base) const {
    unit_stats_t bonus =
        has_passive(kStatBonus) ? unit_t::passive_stat_bonus(base) : unit_stats_t{};
    // Added whether or not a kind-1 passive is held.
    bonus[0] += dungeon_hp_bonus();
    return bonus;
}

unit_stats_t player_unit_t::equipment_bonus(const unit_stats_t& base) const {
    const std::int32_t stamp = data::item_change_counter();
    // The cached bonus holds only for the same item change counter and the same base stats, so a
    // change of either one forces a new computation.
    if (equipment_bonus_cache_ &&
        (equipment_bonus_cache_->stamp != stamp || equipment_bonus_cache_->base != base))
        equipment_bonus_cache_.reset();
    if (!equipment_bonus_cache_) {
        const auto& items = data::sections().items.get().items;
        const auto owner = static_cast<std::int32_t>(current_record().id());
        const data::stats4_t bonus =
            data::equipment_bonus(base[1], owner, items, nullptr, false, kEquipmentSetBonus);
        equipment_bonus_cache_ = std::make_unique<bonus_cache_t>(
            bonus_cache_t{stamp, base, {bonus[0], bonus[1], bonus[2], bonus[3]}});
    }
    return equipment_bonus_cache_->bonus;
}

void player_unit_t::adjust_stats(unit_stats_t& result, const unit_stats_t& base) const {
    // The bonus is worked out from the base, not from the running result, so it does not grow with
    // what was already added there.
    const unit_stats_t bonus = equipment_bonus(base);
    for (std::size_t i = 0; i < result.size(); ++i) result[i] += bonus[i];
}

const data::unordered_multimap_ex* player_unit_t::static_passives() const {
    return &data::passive_registry();
}

const data::timed_passives_t* player_unit_t::conditions() const {
    // Pending edits are written back before the table is handed out again. The decoded table
    // itself is kept, so the list is decoded once per unit.
    store_conditions();
    if (!conditions_) conditions_ = data::timed_passives_of(status().get().conditions);
    return &*conditions_;
}

data::timed_passives_t* player_unit_t::conditions_mutable() {
    conditions();
    // Set after the call to conditions(), which would otherwise clear it while storing earlier
    // edits. Ask for the table anew before each round of edits: once a later read has cleared this
    // flag, changes through an old pointer are not written back.
    conditions_dirty_ = true;
    status().mark_changed();
    return &*conditions_;
}

void player_unit_t::store_conditions() const {
    if (!conditions_dirty_ || !conditions_) return;
    conditions_dirty_ = false;
    status_changed().conditions = data::condition_list_of(*conditions_);
}

void player_unit_t::collect_marks(std::vector<std::int32_t>& marks) const {
    unit_t::collect_marks(marks);
    const system_t* owner = system();
    if (owner && (owner->floor_state.words[0] & kMarkBattleFlag) != 0)
        marks.push_back(kFlaggedMark);
}

void player_unit_t::invalidate_caches() {
    equipment_bonus_cache_.reset();
    // This also ends the range kept in the status record, so the next attack matches the worn
    // items afresh.
    data::invalidate_items();
    unit_t::invalidate_caches();
}

void player_unit_t::drop_caches() {
    // The qualified name bypasses virtual dispatch, so this class's version runs even if a derived
    // class overrides it.
    player_unit_t::invalidate_caches();
}

}  // namespace vessik::battle::unit
