// Companions over the party's valet records and their status entries.
#include "battle/units/valet_unit.h"

#include <algorithm>
#include <limits>

#include "battle/system/system.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"

namespace vessik::battle::unit {
namespace {

// Shares its bit with the last term of kDefaultPassiveFlags, so holding the form passive also lets
// the default passive into the static table.
constexpr std::uint32_t kFormFlag = 0x0008;  // unit flags: passive 0x24000012 held
constexpr std::int32_t kFormPassive = 0x24000012;
constexpr std::int32_t kFormFlagPassive = 0x24000035;
constexpr std::uint32_t kDefaultPassiveFlags = 0x0400 | 0x0004 | 0x0008;
constexpr info::passive kBlindSight = 29;
constexpr std::int32_t kValetSight = 95;  // btConfig
// Written in place of a computed maximum, so hp() gives back the largest finite double until
// another value is stored.
constexpr double kFullHp = std::numeric_limits<double>::max();
// A stored 0.0 would read as "never hurt" to the save's consumers; the
// smallest normal double is dead and distinct.
constexpr double kZeroHp = std::numeric_limits<double>::min();

std::uint32_t g_roster_counter = 0;

// Null stands both for a missing status section and for an id without an entry; neither is created
// here, unlike in entry_changed.
data::cached_section_t<data::valet_status_t>* find_entry(std::int32_t id) {
    if (!data::sections().status) return nullptr;
    auto& valets = data::sections().status->get().valets;
    const auto found = valets.find(id);
    return found == valets.end() ? nullptr : &found->second;
}

// The companion's entry, made when missing; the record and the entry are
// marked changed.
data::valet_status_t& entry_changed(std::int32_t id) {
    auto& status = data::status_instance();
    data::valet_status_t& entry = status.change().valets[id].change();
    entry.id = id;
    return entry;
}

// A function-local static, so conditions() can hand out its address without tying it to any one
// unit.
const data::timed_passives_t& no_conditions() {
    static const data::timed_passives_t empty;
    return empty;
}

}  // namespace

std::uint32_t valet_roster_counter() {
    return g_roster_counter;
}

void raise_valet_roster_counter() {
    ++g_roster_counter;
}

valet_unit_t::valet_unit_t(const unit_args_t& args, const valet_extension_t& extension)
    : ordered_unit_t(args),
      entry_value_(extension.entry_value),
      record_flag_(args.record && (args.record.flags73() & 0x04) != 0) {
    order_key = extension.order_key;
    raise_valet_roster_counter();
    const std::int32_t id = companion_id();
    // The lookup has to come before entry_changed, which makes the entry and would leave new and
    // returning companions looking alike.
    if (find_entry(id) != nullptr) {
        data::valet_status_t& entry = entry_changed(id);
        // A returning companion is placed with at least 1 HP: a stored 0.4 or kZeroHp becomes 1.0,
        // while 250 stays 250.
        entry.hp = std::max(1.0, std::max(entry.hp, 0.0));
    } else {
        data::valet_status_t& entry = entry_changed(id);
        if (data::valet_record_t* record = data::find_valet(id)) data::clamp_valet_exp(*record, 0);
        entry.hp = kFullHp;
    }
    // active_ starts false, so construction takes this branch; release() tests the same field to
    // record the death state once.
    if (!active_) {
        active_ = true;
        data::set_valet_active(id, true);
    }
    const bool form_flag = has_passive_id(kFormFlagPassive);
    if (has_passive_id(kFormPassive)) {
        set_flags(flags() | kFormFlag);
        set_form(current_record(), true, form_flag, 0);
    } else {
        set_flags(flags() & ~kFormFlag);
        // With neither passive held, set_form is not called and the unit keeps the form its base
        // construction gave it.
        if (form_flag) set_form(current_record(), false, true, 0);
    }
    start_visibility();
}

bool valet_unit_t::set_form(const info::unitinf_t& record, bool flag_a, bool form_flag,
                            std::int32_t extra) {
    bool changed = false;
    // Bit 3 is one of the inputs of the cached static passives, so a change of it drops the caches
    // before the base class applies the form.
    if (flag_a != ((flags() & kFormFlag) != 0)) {
        set_flags(flag_a ? (flags() | kFormFlag) : (flags() & ~kFormFlag));
        invalidate_caches();
        changed = true;
    }
    // The base call stands first because || stops early: with `changed` in front, a flag change
    // would skip the form change itself.
    return ordered_unit_t::set_form(record, flag_a, form_flag, extra) || changed;
}

// The work is done here, while this class's overrides and cached conditions still exist; a base
// destructor could no longer reach them.
valet_unit_t::~valet_unit_t() {
    release();
    store_conditions();
    raise_valet_roster_counter();
}

double valet_unit_t::hp() const {
    // release() refills the stored HP of a dead companion, so without this test the unit that just
    // died would read as alive again.
    if (left_dead_) return 0.0;
    auto* entry = find_entry(companion_id());
    return entry != nullptr ? std::max(entry->get().hp, 0.0) : 0.0;
}

bool valet_unit_t::set_hp_value(double hp) {
    const bool alive_before = this->hp() >= 1.0;
    data::valet_status_t& entry = entry_changed(companion_id());
    entry.hp = hp == 0.0 ? kZeroHp : hp;
    const system_t* owner = system() ? system() : current_system();
    // Runs after the zero substitution, so under the rule 0.0, first stored as kZeroHp, ends as
    // 1.0, as does 0.3.
    if (owner && no_death_rule(owner->difficulty) && std::max(entry.hp, 0.0) < 1.0) entry.hp = 1.0;
    // Only crossing 1 HP counts: 12 to 5 leaves the counter alone, 12 to 0 raises it.
    if ((this->hp() >= 1.0) != alive_before) raise_valet_roster_counter();
    return false;
}

std::int32_t valet_unit_t::level() const {
    return stored_status().level;
}

std::int32_t valet_unit_t::skill_level() const {
    return stored_status().best;
}

std::int32_t valet_unit_t::base_record_value() const {
    return data::valet_youriki_rank(companion_id());
}

std::int32_t valet_unit_t::level_cap() const {
    return data::max_valet_level();
}

// Rebuilt from the record at each call, so level() and skill_level() follow set_level and gain_exp
// without a cache to drop.
data::level_t valet_unit_t::stored_status() const {
    const data::valet_record_t* record = data::find_valet(companion_id());
    return record != nullptr ? data::level_of(*record) : data::level_t{};
}

data::level_t::change_t valet_unit_t::set_level(std::int32_t level) {
    const std::int32_t id = companion_id();
    // Tested before change(), so an unknown companion gives an empty result and the section is not
    // marked changed.
    if (id == 0 || data::find_valet(id) == nullptr) return {};
    data::valet_record_t& changed = data::sections().dvalet.change()[id];
    data::level_t record = data::level_of(changed);
    // The last argument is 1 only for a real drop: from level 12, a request for 9 passes 1, while
    // 12 or 15 passes 0.
    const auto change =
        record.set_level(level, data::max_valet_level(), level < record.level ? 1 : 0);
    // `record` is a separate copy, so the new level reaches the save only through this call.
    data::store_level(changed, record);
    if (change.change == 2) invalidate_caches();
    return change;
}

void valet_unit_t::normalise_exp(std::int32_t reset) {
    const std::int32_t id = companion_id();
    if (id == 0 || data::find_valet(id) == nullptr) return;
    data::clamp_valet_exp(data::sections().dvalet.change()[id], reset);
}

data::level_t::change_t valet_unit_t::gain_exp(std::int32_t amount) {
    data::valet_record_t* record = data::find_valet(companion_id());
    if (amount == 0 || record == nullptr) return {};
    data::valet_record_t& changed = data::sections().dvalet.change()[companion_id()];
    data::level_t level = data::level_of(changed);
    // Summed in 64 bits because the total can pass the 32-bit range: 2147483600 plus 100 is held
    // at 2147483647, and a loss larger than the total stops at 0.
    const std::int64_t exp = std::int64_t{level.exp} + amount;
    level.exp = static_cast<std::int32_t>(std::clamp<std::int64_t>(exp, 0, INT32_MAX));
    // The level is worked out again from the new total, so gains and losses take the same path.
    const auto change = level.set_level(data::level_for_exp(level.exp), data::max_valet_level(), 0);
    data::store_level(changed, level);
    if (change.change == 2) invalidate_caches();
    if (amount > 0) data::note_valet_peak_of(companion_id(), changed);
    return change;
}

sight_t valet_unit_t::sight_radius() const {
    if (has_passive(kBlindSight)) return {0, true};
    // 0 means not read yet. Blindness is tested ahead of the cache, so it takes effect without
    // dropping the stored radius.
    if (sight_cache_ == 0) sight_cache_ = ::battle_config().get_int(kValetSight, 2);
    return {sight_cache_, false};
}

// The flag test is made only when the table is built; a later change of those flags shows after
// invalidate_caches, which set_form calls for bit 3.
const data::unordered_multimap_ex* valet_unit_t::static_passives() const {
    // The records that hang on a condition id are left out: which ids the
    // companion's best level and youriki rank select is not known yet.
    if (!own_passives_)
        data::passives_of(own_passives_, current_record(), {},
                          (flags() & kDefaultPassiveFlags) != 0);
    return own_passives_.get();
}

const data::timed_passives_t* valet_unit_t::conditions() const {
    // Pending edits are written back first, which clears the dirty mark; fetch a fresh pointer
    // from conditions_mutable for each later edit, or it is not written back.
    store_conditions();
    auto* entry = find_entry(companion_id());
    if (entry == nullptr) return &no_conditions();
    if (!conditions_) conditions_ = data::timed_passives_of(entry->get().conditions);
    return &*conditions_;
}

data::timed_passives_t* valet_unit_t::conditions_mutable() {
    // Making the entry first ensures that conditions() fills conditions_, which the last line
    // dereferences. The dirty mark is set after that call because its store step would clear it.
    entry_changed(companion_id());
    conditions();
    conditions_dirty_ = true;
    return &*conditions_;
}

void valet_unit_t::store_conditions() const {
    if (!conditions_dirty_ || !conditions_) return;
    conditions_dirty_ = false;
    entry_changed(companion_id()).conditions = data::condition_list_of(*conditions_);
}

// conditions_ is left alone, since it may hold edits that have not yet reached the entry.
void valet_unit_t::invalidate_caches() {
    own_passives_.reset();
    sight_cache_ = 0;
    unit_t::invalidate_caches();
}

void valet_unit_t::release() {
    if (active_) {
        active_ = false;
        // Taken before the refill at the end, which would hide the death; a second release, such
        // as the destructor's after attach_to_actor, skips it.
        left_dead_ = hp() < 1.0;
    }
    remove_condition(kFormPassive);
    store_conditions();
    const std::int32_t id = companion_id();
    if (hp() < 1.0 && id != 0) data::set_valet_active(id, false);
    // Reads the stored value, because hp() answers 0 once left_dead_ is set. A survivor with 40 HP
    // keeps 40; a dead one is stored at full.
    if (data::valet_hp(id) < 1.0) data::set_valet_hp(id, kFullHp);
}

void valet_unit_t::attach_to_actor() {
    release();
    clear_conditions();
    ordered_unit_t::attach_to_actor();
}

}  // namespace vessik::battle::unit
