// The valet operations of the scripts over the save sections.
#include "data/rules/valet_ops.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "data/records/master_tables.h"
#include "data/records/price_table.h"
#include "data/records/table_queries.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::data {
namespace {

// Carries out the script calls that read and change owned valets, the active set, youkon, youriki
// and the shortcut slots. Direct access to a save section reads through get() and writes through
// change(). Setting a level or experience goes through change_valet_level, which edits a copy of
// the level state, stores it and then notes the peak. Setting a youkon value and pricing it share
// youkon_target, so the price is worked out for the same clamped value that would be stored.
constexpr std::uint32_t kPoolVar = 4;
constexpr std::int32_t kYourikiEntry = 32767;
// One below the 32-bit maximum, so that BTL_GetTenderExp can ask for level + 1 without overflow.
constexpr std::int32_t kHighestLevel = 2147483646;
// btUnit byte 73 bit 2: a companion without youriki.
constexpr std::uint8_t kNoYouriki = 0x04;

// a + b computed wide and brought back into the 32-bit range: the setters
// clamp into 0 to a limit of at most INT_MAX, which a wrapped sum would miss.
std::int32_t saturated_sum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

// The owned valet's record, marked changed; null for id 0 or unknown.
valet_record_t* changed_valet(std::int32_t id) {
    // Looked up by reading first, so an unknown id returns before change() is called on the
    // section.
    if (find_valet(id) == nullptr) return nullptr;
    return id_map_find(sections().dvalet.change(), id);
}

// Applies `set` to the valet's level record; its change code, the peak
// noted after.
template <typename Set>
std::int32_t change_valet_level(std::int32_t id, Set&& set) {
    valet_record_t* record = changed_valet(id);
    if (record == nullptr) return 0;
    level_t level = level_of(*record);
    const level_t::change_t change = set(level);
    // The level state is a separate copy, so nothing reaches the record until this store; the peak
    // is noted after it to see the new level.
    store_level(*record, level);
    note_valet_peak(id);
    return change.change;
}

level_t::change_t set_exp(level_t& level, std::int64_t exp) {
    // Experience is written before the level because level_for_exp works from the clamped value.
    // The 64-bit parameter lets BTL_AddValetExp pass a sum beyond the 32-bit range, which ends at
    // 0 or the maximum here.
    level.exp = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(exp, 0, std::numeric_limits<std::int32_t>::max()));
    return level.set_level(level_for_exp(level.exp), max_valet_level(), 0);
}

// The clamped youkon value and the old one; nullopt for an unknown valet or
// an index outside 0 to 3.
std::optional<std::pair<std::int32_t, std::int32_t>> youkon_target(std::int32_t id,
                                                                   std::int32_t index,
                                                                   std::int32_t value) {
    const valet_record_t* record = find_valet(id);
    if (record == nullptr || index < 0 || index > 3) return std::nullopt;
    const std::int32_t limit = _BTL_GetValetYoukonLimit(id, index);
    // With a limit of 10, a value of 12 becomes 10, 7 stays 7 and -3 becomes 0.
    const std::int32_t target = limit < value ? limit : std::max(value, 0);
    return std::pair{target, record->youkon[static_cast<std::size_t>(index)]};
}

}  // namespace

bool _BTL_IsValetAlive(std::int32_t id) {
    // Hit points are fractional, so a valet left with 0.5 counts as dead.
    return id != 0 && valet_hp(id) >= 1.0;
}

bool BTL_IsValetExist(std::int32_t id) {
    return find_valet(id) != nullptr;
}

bool BTL_IsValetActive(std::int32_t id) {
    return id != 0 && sections().avalet.get().contains(id);
}

std::int32_t BTL_GetValetCount() {
    return static_cast<std::int32_t>(sections().dvalet.get().size());
}

std::int32_t BTL_GetValetLevel(std::int32_t id) {
    const valet_record_t* record = find_valet(id);
    return record ? record->level : 0;
}

std::int32_t BTL_GetValetExp(std::int32_t id) {
    const valet_record_t* record = find_valet(id);
    return record ? record->experience : 0;
}

std::int32_t BTL_GetValetMinLevel(std::int32_t id) {
    const info::unitinf_t unit = info::find_unitinf(id);
    // Only unit records of kind 1 are asked for a minimum level; others, and unknown ids, answer
    // 0.
    return unit && unit.kind() == 1 ? unit.valet_min_level() : 0;
}

std::int32_t BTL_GetTenderExp(std::int32_t id) {
    const valet_record_t* record = find_valet(id);
    // A valet that is not owned is treated as level 1, so the answer is then the span from level 1
    // to 2.
    const std::int32_t level = std::clamp(record ? record->level : 1, 1, kHighestLevel);
    const std::int32_t low = info::levelinf_exp(level);
    const std::int32_t high = info::levelinf_exp(level + 1);
    constexpr std::int32_t kBeyond = std::numeric_limits<std::int32_t>::max();
    // The 32-bit maximum from levelinf_exp is taken as no usable threshold, and the answer is 0.
    // Otherwise it is the whole span between two levels, not what the valet still lacks:
    // thresholds of 100 and 250 give 150 whatever its experience.
    if (low == kBeyond || high == kBeyond) return 0;
    return std::max(high - low, 0);
}

bool BTL_SetValetActive(std::int32_t id, bool active) {
    // The active set cannot be changed while a battle exists, not even to drop a valet that is no
    // longer owned.
    if (running_battle()->exists()) return false;
    if (find_valet(id) == nullptr) {
        // A valet the party no longer owns cannot stay in the active set.
        if (id != 0) set_valet_active(id, false);
        return false;
    }
    set_valet_active(id, active);
    return true;
}

std::int32_t BTL_SetValetLevel(std::int32_t id, std::int32_t level) {
    return change_valet_level(
        id, [&](level_t& record) { return record.set_level(level, max_valet_level(), 0); });
}

std::int32_t BTL_SetValetExp(std::int32_t id, std::int32_t exp) {
    return change_valet_level(id, [&](level_t& record) { return set_exp(record, exp); });
}

std::int32_t BTL_AddValetExp(std::int32_t id, std::int32_t delta) {
    return change_valet_level(
        id, [&](level_t& record) { return set_exp(record, std::int64_t{record.exp} + delta); });
}

std::int32_t BTL_BuildUpValet(std::int32_t id, std::int32_t n) {
    const buildup_result_t result = build_up_valet(id, n, buildup_price_table());
    // The build-up does not pass through change_valet_level, so the peak has to be noted here.
    note_valet_peak(id);
    return result.change;
}

std::pair<std::int32_t, bool> BTL_AddValet(std::int32_t id) {
    if (id == 0) return {0, false};
    // The flag tells a new entry from an old one: an owned valet answers {id, false}, a failed
    // entry {0, false}.
    if (find_valet(id) != nullptr) return {id, false};
    // Entered at its master's level.
    const bool made = valet_entry(id, std::numeric_limits<std::int32_t>::max()).first != nullptr;
    return made ? std::pair{id, true} : std::pair{0, false};
}

bool BTL_EraseValet(std::int32_t id) {
    if (id == 0) return false;
    data_sections_t& s = sections();
    // Each section is checked by reading before change() is called, so sections without the valet
    // are left alone. The status section may be absent and is tested first. The answer is true for
    // any id but 0, even when nothing was erased.
    if (s.avalet.get().contains(id)) s.avalet.change().erase(id);
    if (s.status && s.status->get().valets.contains(id)) s.status->change().valets.erase(id);
    if (s.dvalet.get().contains(id)) s.dvalet.change().erase(id);
    return true;
}

void BTL_ResetActiveValets() {
    sections().avalet.change().clear();
}

std::int32_t BTL_GetYoukon() {
    return ivalue_at(kPoolVar);
}

std::int32_t BTL_GetYoukonLimit() {
    return std::max(0, battle_config().get_int(185, 999));
}

std::int32_t BTL_SetYoukon(std::int32_t value) {
    return set_pool(value);
}

std::int32_t BTL_AddYoukon(std::int32_t amount) {
    if (amount == 0) return 0;
    // Summed in 64 bits: a large amount on a large pool would otherwise wrap to a negative value,
    // and set_pool would receive that instead of the maximum.
    const std::int64_t sum = std::int64_t{BTL_GetYoukon()} + amount;
    return set_pool(static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
}

std::int32_t BTL_SetValetYoukon(std::int32_t id, std::int32_t index, std::int32_t value) {
    const auto target = youkon_target(id, index, value);
    if (!target) return 0;
    const auto [now, old] = *target;
    // The pointer needs no test, since youkon_target has already found this valet. An unchanged
    // value skips the call, so the record is not marked changed for nothing.
    if (now != old) changed_valet(id)->youkon[static_cast<std::size_t>(index)] = now;
    return now - old;
}

std::int32_t BTL_ComputeSetYoukonCost(std::int32_t id, std::int32_t index, std::int32_t value) {
    const auto target = youkon_target(id, index, value);
    // Only a raise costs anything; lowering or keeping the value is free. From 3 to 5 at a
    // configured price of 100 the cost is 2 x 100 = 200. Nothing is stored or paid here.
    if (!target || target->first <= target->second) return 0;
    return std::max(0, (target->first - target->second) * battle_config().get_int(187, 0));
}

std::int32_t BTL_GetValetYouriki(std::int32_t id) {
    return valet_youriki(id);
}

std::int32_t BTL_GetValetYourikiRank(std::int32_t id) {
    return valet_youriki_rank(id);
}

std::int32_t BTL_AddValetYouriki(std::int32_t id, std::int32_t amount) {
    if (id == 0 || amount == 0) return 0;
    // Adding is a read followed by the clamping setter, whose result is passed on; the saturated
    // sum keeps a large amount from turning into its opposite.
    return set_valet_youriki(id, saturated_sum(valet_youriki(id), amount));
}

std::int32_t BTL_AddValetYourikiRank(std::int32_t id, std::int32_t n) {
    if (id == 0 || n == 0) return 0;
    return set_valet_youriki_rank(id, saturated_sum(valet_youriki_rank(id), n));
}

bool _BTL_IsActiveYouriki(std::int32_t id) {
    // Id 0 answers true without a lookup, whereas a nonzero id without a unit record answers
    // false.
    if (id == 0) return true;
    const info::unitinf_t unit = info::find_unitinf(id);
    return unit && (unit.bytes()[73] & kNoYouriki) == 0;
}

bool BTL_CheckYouriki() {
    const std::int32_t limit = max_valet_level();
    for (const auto& [id, record] : sections().dvalet.get())
        if (id != 0 && record.level >= limit) return true;
    return false;
}

std::int32_t BTL_GetValetYourikiRankSkill(std::int32_t id, std::int32_t rank) {
    if (id == 0 || rank < 1 || rank > 15) return 0;
    const info::masterinf_t master = info::master_table().find(id);
    if (!master) return 0;
    // A learn entry counts as a youriki one when its learn_from is 32767; its learn_to then holds
    // the rank to compare. Entries with skill 0 are passed over and the first match wins.
    for (std::uint32_t k = 0; k < info::masterinf_t::kLearnEntries; ++k)
        if (master.learn_skill(k) != 0 && master.learn_from(k) == kYourikiEntry &&
            master.learn_to(k) == rank)
            return static_cast<std::int32_t>(master.learn_skill(k));
    return 0;
}

bool _BTL_SetShortcut(std::int32_t mode, std::int32_t slot, std::int32_t id, std::int32_t value) {
    // The cast folds both bounds into one test: slot -1 becomes 4294967295 and is refused along
    // with 10 and above. The mode is only checked and does not choose where the entry is stored.
    if ((mode != 0 && mode != 10) || static_cast<std::uint32_t>(slot) > 9) return false;
    const auto key = static_cast<std::uint32_t>(id);
    const std::uint32_t kind = key >> 24;
    shortcut_entry_t entry;
    if (key == 0) {
        entry = {0, 0};
    } else if (key >= 0x02000000u && key <= 0x08FFFFFFu) {
        const info::unitinf_t unit = info::find_unitinf(id);
        if (!unit) return false;
        entry = {static_cast<std::uint32_t>(unit.id()), 0};
    } else if (kind == 0) {
        entry = {key, 0};
    } else if (kind == 0x10 || kind == 0x12 || kind == 0x14) {
        entry = {key, static_cast<std::uint32_t>(value)};
    } else {
        return false;
    }
    // Reached only with an accepted entry, so a refused id leaves the slot as it was. Id 0 arrives
    // here as {0, 0} and empties the slot.
    sections().shortcut.change()[static_cast<std::size_t>(slot)] = entry;
    return true;
}

}  // namespace vessik::data
