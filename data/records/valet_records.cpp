// Valet records, youkon, youriki and the build-up of levels.
#include "data/records/valet_records.h"

#include <algorithm>
#include <limits>

#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::data {

namespace {

// Keeps the valets' levels, experience, youkon and youriki in cached save sections and applies the
// rules for raising them. valet_entry creates a record from its master and a build record; later
// calls find it by id, and writers fetch it through change() of the section. The highest
// experience is kept apart from the record, so a valet set to a lower level can be brought back to
// its peak, from which build_up_valet counts the levels it sells. Limits and prices come from the
// battle configuration, and money is a script variable that is tested before anything is bought.
constexpr std::uint32_t kMoneyVar = 3;
constexpr std::uint32_t kPoolVar = 4;
// As the start of a learning entry it says that the entry's end holds a youriki rank. The same
// number also serves below as a rank above every real one.
constexpr std::int32_t kYourikiEntry = 32767;

std::int32_t config_int(std::int32_t id, std::int32_t fallback) {
    return battle_config().get_int(id, fallback);
}

// A new best outranks a plain rise. From level 10 with best 12, going to 11 gives 1, going to 13
// with best 13 gives 2, and going to 9 gives -1.
std::int32_t change_code(std::int32_t old_level, std::int32_t old_best, std::int32_t level,
                         std::int32_t best) {
    if (best > old_best) return 2;
    if (level > old_level) return 1;
    if (level < old_level) return -1;
    return 0;
}

// The value of `id` in an id map, 0 when absent.
std::int32_t map_value(cached_section_t<id_value_map_value_t>& section, std::int32_t id) {
    // Absent and 0 mean the same in these maps, which is why set_map_value erases an entry instead
    // of storing 0.
    const std::int32_t* value = id_map_find(section.get(), id);
    return value ? *value : 0;
}
// Stores `value`, erasing the entry for 0; marks the section only on a
// change.
void set_map_value(cached_section_t<id_value_map_value_t>& section, std::int32_t id,
                   std::int32_t value) {
    if (map_value(section, id) == value) return;
    if (value == 0)
        section.change().erase(id);
    else
        section.change()[id] = value;
}

// Takes 64 bits so that callers can add an amount to a stored value without overflow before it is
// limited.
std::int32_t clamp_to_limit(std::int64_t value, std::int32_t limit) {
    // A negative limit is stored as it is.
    if (limit < 0) return limit;
    // std::clamp needs a lower bound that is not above the upper one, so a negative limit must
    // have been dealt with before this.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, limit));
}

std::int32_t money() {
    return ivalue_at(kMoneyVar);
}

}  // namespace

// The result is a copy: what set_level or fix_exp does to it reaches the record only through
// store_level.
level_t level_of(const valet_record_t& record) {
    return {record.level, record.best_level, record.experience};
}

void store_level(valet_record_t& record, const level_t& level) {
    record.level = level.level;
    record.best_level = level.best;
    record.experience = level.exp;
}

valet_record_t* find_valet(std::int32_t id) {
    // Id 0 stands for no valet and is refused before the section is searched.
    if (id == 0) return nullptr;
    return id_map_find(dvalet_section(), id);
}

std::pair<valet_record_t*, bool> valet_entry(std::int32_t id, std::int32_t start_level) {
    if (valet_record_t* record = find_valet(id)) return {record, false};
    if (id == 0) return {nullptr, false};
    const info::unitinf_t master = info::find_unitinf(id);
    if (!master) return {nullptr, false};
    valet_record_t fresh;
    // Takes bit 2 of the byte: 0x04 gives 1, 0x03 gives 0.
    fresh.flag = (master.flags68() >> 2) & 0x01;
    sections().dvalet.change()[id] = fresh;
    // The record has to be in the section by now, because this call looks it up by id and does
    // nothing when it is missing.
    apply_build_record(id);
    valet_record_t& record = sections().dvalet.change()[id];
    level_t level = level_of(record);
    level.set_level(master.valet_min_level(), max_valet_level(), 0);
    store_level(record, level);
    // A start below 1 counts as 1. The start can only lower the valet: with a master level of 20,
    // a start of 5 notes the experience of level 20 as the peak and then sets level 5, while a
    // start of 30 changes nothing.
    const std::int32_t start = std::max(start_level, 1);
    if (start < record.level) {
        // Entered below its master's level: the experience of that level
        // stays the valet's peak.
        note_valet_peak_of(id, record);
        level.set_level(start, max_valet_level(), 1);
        store_level(record, level);
    }
    return {&record, true};
}

std::pair<valet_record_t*, bool> valet_entry_for_battle(std::int32_t id, std::int32_t start_level) {
    const auto entry = valet_entry(id, start_level);
    // Removes the id's cvalet entry for known and new valets alike, including one that the build
    // record has just written. The search comes first so that the section is not opened for change
    // without need.
    if (entry.first && id_map_find(sections().cvalet.get(), id))
        sections().cvalet.change().erase(id);
    return entry;
}

const std::array<std::int32_t, 4>& valet_record_or_empty(std::int32_t id) {
    // Lives for the whole program, so the returned reference is valid without a record too. Only
    // the four youkon values are given, not the record.
    static const std::array<std::int32_t, 4> kZeros{};
    const valet_record_t* record = find_valet(id);
    return record ? record->youkon : kZeros;
}

void set_valet_active(std::int32_t id, bool active) {
    const bool present = sections().avalet.get().contains(id);
    // Nothing to do means no call of change(), so an unchanged section is not marked.
    if (present == active) return;
    if (active)
        sections().avalet.change().insert(id);
    else
        sections().avalet.change().erase(id);
}

bool valet_exists(std::int32_t id) {
    return find_valet(id) != nullptr;
}

std::int32_t valet_level(std::int32_t id) {
    const valet_record_t* record = find_valet(id);
    return record ? record->level : 0;
}

std::int32_t valet_best_exp(std::int32_t id) {
    return map_value(sections().bexp, id);
}

valet_level_info_t valet_level_info(std::int32_t id) {
    return {map_value(sections().cvalet, id), valet_level(id)};
}

std::int32_t max_valet_level() {
    // Entry 7 decides; without it entry 8 does, and without both the limit is 99.
    return config_int(7, config_int(8, 99));
}

std::int32_t valet_level_for_exp(std::int32_t exp) {
    return std::min(level_for_exp(exp), max_valet_level());
}

std::int32_t BTL_GetRemainExp(std::int32_t id) {
    const valet_record_t* record = find_valet(id);
    if (record == nullptr || record->level >= max_valet_level()) return 0;
    const std::int32_t next = info::levelinf_exp(record->level + 1);
    // The largest integer is taken as "no such level", so nothing remains to be gained. Otherwise
    // a next level at 1200 with 1000 in hand leaves 200; experience already past the threshold
    // gives 0.
    if (next == std::numeric_limits<std::int32_t>::max()) return 0;
    return std::max<std::int32_t>(0, next - record->experience);
}

level_t::change_t set_level_pair(valet_record_t& record, std::int32_t level, std::int32_t best,
                                 std::int32_t exp) {
    // Read before the record is overwritten, since the result compares old with new. The three new
    // values are stored as given, so the caller must make them fit each other.
    const std::int32_t old_level = record.level;
    const std::int32_t old_best = record.best_level;
    record.level = level;
    record.best_level = best;
    record.experience = exp;
    return {change_code(old_level, old_best, level, best), old_best, best};
}

std::int32_t valet_level_from_best(std::int32_t id, const valet_record_t& record) {
    // A valet now at level 5 whose peak experience is worth level 20 counts as 20.
    return std::max(record.level, valet_level_for_exp(valet_best_exp(id)));
}

void note_valet_peak_of(std::int32_t id, const valet_record_t& record) {
    // The peak only rises here, and an experience of 0 never creates an entry.
    if (record.experience == 0 || record.experience <= valet_best_exp(id)) return;
    sections().bexp.change()[id] = record.experience;
}

void note_valet_peak(std::int32_t id) {
    if (const valet_record_t* record = find_valet(id)) note_valet_peak_of(id, *record);
}

void restore_valet_to_best(std::int32_t id) {
    valet_record_t* record = id_map_find(sections().dvalet.change(), id);
    if (record == nullptr) return;
    // Overwrites the current experience even when the noted peak is lower or absent, so
    // note_valet_peak has to run before this if progress is to be kept.
    record->experience = valet_best_exp(id);
    record->level = valet_level_for_exp(record->experience);
    record->best_level = std::max(record->best_level, record->level);
}

level_t::change_t add_valet_exp(valet_record_t& record, std::int32_t delta) {
    // Added in 64 bits and then limited: 100 with a delta of -150 gives 0, and a sum past 32 bits
    // stops at the largest value.
    const std::int64_t sum = std::int64_t{record.experience} + delta;
    const auto exp = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::int32_t>::max()));
    const std::int32_t level = valet_level_for_exp(exp);
    // The level may fall with the experience, but the best level does not. The peak is not noted
    // here; that is left to the caller.
    return set_level_pair(record, level, std::max(record.best_level, level), exp);
}

void clamp_valet_exp(valet_record_t& record, std::int32_t reset) {
    level_t level = level_of(record);
    level.fix_exp(reset);
    store_level(record, level);
}

std::int32_t valet_youkon(std::int32_t id, std::int32_t index) {
    const valet_record_t* record = find_valet(id);
    if (record == nullptr) return 0;
    if (index >= 0 && index <= 3) return record->youkon[index];
    // Index 4 is the sum of 1 to 3, without index 0: {5, 10, 20, 3} gives 33.
    if (index == 4) return record->youkon[1] + record->youkon[2] + record->youkon[3];
    return 0;
}

std::int32_t _BTL_GetValetYoukonLimit(std::int32_t id, std::int32_t index) {
    const valet_record_t* record = find_valet(id);
    if (record == nullptr || index < 0 || index > 4) return 0;
    const std::int32_t total = config_int(186, 50);
    if (index == 4) return total;
    // For indexes 1 to 3 this is what the other two leave of the total. With a total of 50 and
    // values of 10, 20 and 3, index 1 may reach 50 - 33 + 10 = 27.
    return total - valet_youkon(id, 4) + record->youkon[index];
}

std::int32_t add_valet_youkon(std::int32_t id, std::int32_t index, std::int32_t amount) {
    valet_record_t* record = find_valet(id);
    if (record == nullptr || index < 0 || index > 3 || amount == 0) return 0;
    const std::int32_t old = record->youkon[index];
    const std::int32_t value =
        clamp_to_limit(std::int64_t{old} + amount, _BTL_GetValetYoukonLimit(id, index));
    // The result is the change really made: 10 plus 30 under a limit of 27 stores 27 and returns
    // 17. A negative amount takes points away, down to 0.
    if (value != old) id_map_find(sections().dvalet.change(), id)->youkon[index] = value;
    return value - old;
}

std::int32_t BTL_ComputeAddYoukonCost(std::int32_t id, std::int32_t index, std::int32_t amount) {
    const valet_record_t* record = find_valet(id);
    if (record == nullptr || index < 0 || index > 3 || amount == 0) return 0;
    const std::int32_t old = record->youkon[index];
    // The same limit as in add_valet_youkon but without storing, so only points that fit are
    // charged: 17 points at a price of 100 cost 1700. It must be asked before the points are
    // added, because it measures from the current value.
    const std::int32_t gain =
        clamp_to_limit(std::int64_t{old} + amount, _BTL_GetValetYoukonLimit(id, index)) - old;
    if (gain <= 0) return 0;
    return std::max<std::int32_t>(0, gain * config_int(187, 0));
}

std::int32_t set_pool(std::int32_t value) {
    // Kept at 0 or above so that the clamp below has a valid range. With a cap of 999, going from
    // 990 to 1005 stores 999 and returns 9.
    const std::int32_t cap = std::max(0, config_int(185, 999));
    const std::int32_t old = ivalue_at(kPoolVar);
    const std::int32_t clamped = std::clamp(value, 0, cap);
    set_ivalue(kPoolVar, clamped);
    return clamped - old;
}

std::int32_t youriki_limit() {
    const std::int32_t ranks = config_int(196, 0);
    std::int32_t limit = 0;
    // Each rank has two configuration entries: 195 + 2r is the youriki it requires and 196 + 2r
    // its price, so rank 1 uses 197 and 198. The highest requirement is the most a valet can hold.
    for (std::int32_t r = 1; r <= ranks; ++r) limit = std::max(limit, config_int(195 + 2 * r, 0));
    return limit;
}

std::int32_t valet_youriki(std::int32_t id) {
    return id == 0 ? 0 : map_value(sections().vyriki, id);
}

std::int32_t set_valet_youriki(std::int32_t id, std::int32_t value) {
    if (id == 0) return 0;
    const std::int32_t old = valet_youriki(id);
    const std::int32_t clamped = clamp_to_limit(value, youriki_limit());
    set_map_value(sections().vyriki, id, clamped);
    return clamped - old;
}

std::int32_t youriki_rank_config(std::int32_t rank) {
    if (rank < 1 || rank > config_int(196, 0)) return 0;
    return config_int(195 + 2 * rank, 0);
}

std::int32_t valet_youriki_rank_limit(std::int32_t id) {
    const info::masterinf_t master = info::master_table().find(id);
    if (!master) return 0;
    std::int32_t highest = 0;
    for (std::uint32_t k = 0; k < 10; ++k) {
        if (master.learn_skill(k) == 0) continue;
        // An entry of the special kind counts with the rank it names, any other skill with a
        // number above all ranks. Special entries for ranks 2 and 4 thus give 4, and one ordinary
        // skill lifts the result to the configured number of ranks.
        const std::int32_t rank =
            master.learn_from(k) == kYourikiEntry ? master.learn_to(k) : kYourikiEntry;
        highest = std::max(highest, rank);
    }
    return std::min(highest, config_int(196, 0));
}

std::int32_t valet_youriki_rank(std::int32_t id) {
    return id == 0 ? 0 : map_value(sections().ryriki, id);
}

std::int32_t set_valet_youriki_rank(std::int32_t id, std::int32_t rank) {
    if (id == 0) return 0;
    const std::int32_t old = valet_youriki_rank(id);
    // Limited by the valet's own master, so an id without a master can only be given rank 0, which
    // erases its entry.
    const std::int32_t clamped = clamp_to_limit(rank, valet_youriki_rank_limit(id));
    set_map_value(sections().ryriki, id, clamped);
    return clamped - old;
}

youriki_info_t valet_youriki_info(std::int32_t id, std::int32_t current, std::int32_t target) {
    youriki_info_t info;
    info.target = std::clamp(target, 0, std::max(0, valet_youriki_rank_limit(id)));
    // 1 means the wanted rank itself, -1 that the limits moved it, 0 that nothing would change.
    // From rank 3 with a limit of 5, asking for 4 gives 1 and asking for 8 gives rank 5 with -1.
    if (current != info.target) info.change = info.target == target ? 1 : -1;
    std::int64_t cost = 0;
    // Every rank on the way is paid for: going from 1 to 3 adds entries 200 and 202. A lower
    // target runs no step and costs nothing.
    for (std::int32_t r = current + 1; r <= info.target; ++r) cost += config_int(196 + 2 * r, 0);
    info.cost = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(cost, 0, std::numeric_limits<std::int32_t>::max()));
    info.required = config_int(195 + 2 * info.target, 0);
    // Set last, so that lack of money or youriki overrides both other codes; target, cost and
    // requirement stay filled in for display or messages.
    if (money() < info.cost || valet_youriki(id) < info.required) info.change = 0;
    return info;
}

youriki_info_t valet_youriki_after(std::int32_t id, std::int32_t n) {
    const std::int32_t current = valet_youriki_rank(id);
    // Widened: the target is clamped into the allowed ranks anyway.
    const auto target = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{current} + n, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    return valet_youriki_info(id, current, target);
}

bool raise_valet_youriki(std::int32_t id, std::int32_t n) {
    if (id == 0 || n <= 0) return false;
    const youriki_info_t info = valet_youriki_after(id, n);
    // A code of -1 passes, so a request beyond the limit is carried out as far as the limit goes:
    // from rank 3 with a limit of 5, n = 4 leads to 5 and pays for ranks 4 and 5. A code other
    // than 0 also means that the money suffices.
    if (info.change == 0) return false;
    set_valet_youriki_rank(id, info.target);
    set_ivalue(kMoneyVar, money() - info.cost);
    return true;
}

std::vector<std::int32_t> valet_buildup_info(std::int32_t id, bool limited,
                                             const std::vector<std::int32_t>& per_level) {
    std::vector<std::int32_t> costs;
    const valet_record_t* record = find_valet(id);
    if (record == nullptr || per_level.empty()) return costs;
    const std::int32_t from = valet_level_from_best(id, *record);
    // The price list is indexed by the level reached, so its last index limits the levels as well
    // as the configuration does.
    const std::int32_t top =
        std::min<std::int32_t>(max_valet_level(), static_cast<std::int32_t>(per_level.size()) - 1);
    costs.push_back(0);
    std::int64_t total = 0;
    // Element k of the result is the price of k levels together. From level 10 with prices of 100
    // for level 11 and 150 for level 12 it is {0, 100, 250}; with 200 in money and limited set, it
    // ends after 100.
    for (std::int32_t level = from + 1; level <= top; ++level) {
        total += per_level[static_cast<std::size_t>(level)];
        const auto capped = static_cast<std::int32_t>(
            std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
        if (limited && capped > money()) break;
        costs.push_back(capped);
    }
    return costs;
}

buildup_result_t build_up_valet(std::int32_t id, std::int32_t n,
                                const std::vector<std::int32_t>& per_level) {
    if (id == 0 || n <= 0 || find_valet(id) == nullptr) return {};
    // Asked without the money limit; the price is compared with the money below. All refusals come
    // before the first write, so a refused call leaves the valet and the money as they were.
    const std::vector<std::int32_t> costs = valet_buildup_info(id, false, per_level);
    // The list holds one element more than there are levels to buy, so n must be below its size.
    if (static_cast<std::size_t>(n) >= costs.size()) return {};
    const std::int32_t cost = costs[static_cast<std::size_t>(n)];
    if (cost > money()) return {};

    // The peak is noted first, so that a valet whose experience is above a
    // stale peak keeps its progress.
    note_valet_peak(id);
    restore_valet_to_best(id);
    valet_record_t& record = *id_map_find(sections().dvalet.change(), id);
    // Both are read after the restoring, so the gain is measured from the peak and not from a
    // lowered level.
    const std::int32_t old_level = record.level;
    const std::int32_t old_best = record.best_level;
    // The progress made inside the current level: 1050 with a threshold of 1000 gives 50, which is
    // added again on top of the new level.
    const std::int32_t surplus =
        std::max<std::int32_t>(0, record.experience - info::levelinf_exp(old_level));
    const std::int32_t limit = max_valet_level();
    const std::int32_t target = old_level + n;
    level_t level = level_of(record);
    level.set_level(target, limit, 0);
    store_level(record, level);
    if (surplus > 0) {
        add_valet_exp(record, surplus);
        // The carried experience may be enough for a further level; the valet is then set back to
        // the level that was paid for.
        if (record.level > target) {
            level = level_of(record);
            level.set_level(target, limit, 0);
            store_level(record, level);
        }
    }
    // Runs only when this purchase is what brings the valet to the highest level.
    if (old_level < limit && record.level >= limit) clamp_valet_exp(record, 1);
    set_ivalue(kMoneyVar, money() - cost);
    // The new level is compared with the best from before the purchase, so 2 means a level not
    // reached until now and 1 a rise below or up to that best.
    const std::int32_t change = record.level > old_best    ? 2
                                : record.level > old_level ? 1
                                : record.level < old_level ? -1
                                                           : 0;
    // The purchase has moved the experience, so the peak is noted a second time; otherwise a later
    // restoring would fall back to the level before it.
    note_valet_peak_of(id, record);
    return {change, old_best, record.best_level, true};
}

double valet_hp(std::int32_t id) {
    // The largest double stands for "nothing stored", both without a status section and without an
    // entry for the valet. Reading uses find, so it adds no entry.
    if (!sections().status) return std::numeric_limits<double>::max();
    auto& valets = sections().status->get().valets;
    const auto found = valets.find(id);
    return found == valets.end() ? std::numeric_limits<double>::max() : found->second.get().hp;
}

void set_valet_hp(std::int32_t id, double hp) {
    cached_section_t<status_value_t>& status = status_instance();
    // The index operator creates a missing entry, which is why the id is written along with the
    // value.
    valet_status_t& entry = status.change().valets[id].change();
    entry.id = id;
    entry.hp = hp;
}

void apply_build_record(std::int32_t id) {
    const build_record_t* build = id_map_find(build_section(), id);
    valet_record_t* record = find_valet(id);
    if (build == nullptr || record == nullptr) return;
    valet_record_t& changed = *id_map_find(sections().dvalet.change(), id);
    // Handled in order, with each limit computed from the record as it then stands, so earlier
    // indexes take precedence. On a fresh record with a total of 50, fields of 30, 30 and 5 become
    // 30, 20 and 0.
    for (std::int32_t index = 1; index <= 3; ++index) {
        changed.youkon[index] = 0;
        changed.youkon[index] =
            clamp_to_limit(build->fields[index - 1], _BTL_GetValetYoukonLimit(id, index));
    }
    // These three are stored as the build record gives them, without the limits that the youriki
    // setters apply; a 0 erases the entry.
    set_map_value(sections().cvalet, id, build->fields[4]);
    set_map_value(sections().ryriki, id, build->fields[5]);
    set_map_value(sections().vyriki, id, build->fields[6]);
}

}  // namespace vessik::data
