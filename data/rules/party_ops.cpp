// The party operations of the scripts over the save sections.
#include "data/rules/party_ops.h"

#include <cstdint>

#include <algorithm>
#include <cfloat>
#include <iterator>

#include "data/camp_switch.h"
#include "data/data_io.h"
#include "data/items/item_rules.h"
#include "data/items/item_selection.h"
#include "data/records/master_tables.h"
#include "data/records/table_queries.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::data {
namespace {

// Carries out the party calls of the scripts: membership and the active player, levels and
// experience, status and item resets, and the latest battle result. The state lives in the shared
// save sections, read through get() and written through change(). While a battle runs, switching
// and placing the player are handed to running_battle(). Level changes work on a copy: pc_level or
// level_of takes it, level_t adjusts it, and store_pc or store_level writes it back.
constexpr std::uint32_t kActivePlayerVar = 0;
constexpr std::uint32_t kCarriedMpVar = 14;
// A coordinate that names no cell; passed on unshifted.
constexpr std::int32_t kNoCoordinate = static_cast<std::int32_t>(0x80000000u);
// Result flag of a battle the party sacrificed itself in.
constexpr std::uint32_t kSacrificeFlag = 0x200;
// Item master byte 69 bit 0: the item is lost on defeat.
constexpr std::size_t kMasterLossByte = 69;
constexpr std::uint8_t kLostOnDefeat = 0x01;
// The unit record whose growth gives the player's maximum hit points.
constexpr std::int32_t kPlayerUnit = 10;

std::int32_t player_cap() {
    return level_cap(0, 100);
}

level_t pc_level() {
    const pc_record_t& pc = sections().pc.get();
    return {pc.level, pc.best_level, pc.experience};
}

void store_pc(const level_t& level) {
    pc_record_t& pc = sections().pc.change();
    pc.level = level.level;
    pc.best_level = level.best;
    pc.experience = level.exp;
}

// The experience becomes max(exp, 0) and the level follows it within `cap`.
level_t::change_t set_exp_of(level_t& level, std::int32_t exp, std::int32_t cap) {
    // Negative experience becomes 0 before the level is derived from it.
    level.exp = std::max(exp, 0);
    return level.set_level(level_for_exp(level.exp), cap, 0);
}

// The level set to `target` with the experience at the level's threshold.
void set_level_at_threshold(level_t& level, std::int32_t target, std::int32_t cap) {
    level.set_level(target, cap, 0);
    // Reads the threshold of the level that set_level left in the record, not of `target`, so the
    // two agree when the cap has cut the level.
    level.exp = info::levelinf_exp(level.level);
    level.fix_exp(0);
}

bool battle_running() {
    // The pointer is used without a null test, so running_battle() has to return an object even
    // when no battle exists.
    return running_battle()->exists();
}

bool result_pending() {
    // -1 marks a result still open; BTL_SetLatestResult stores it when given 0.
    return sections().result.get().result == -1;
}

// Steps through the party as a ring. With members 2, 5 and 9, forward from 9 gives 2 and backward
// from 2 gives 9. An active id outside the party starts at the first member going forward and at
// the last going backward.
std::int32_t step_active(bool forward) {
    const id_set_value_t& exist = sections().exist.get();
    if (exist.empty()) return 0;
    const std::int32_t active = BTL_GetActivePlayer();
    const auto it = exist.find(active);
    std::int32_t next = 0;
    if (forward)
        next = it == exist.end() || std::next(it) == exist.end() ? *exist.begin() : *std::next(it);
    else
        next = it == exist.end() || it == exist.begin() ? *exist.rbegin() : *std::prev(it);
    // A party of one steps onto itself, which counts as no switch and returns 0.
    if (next == active) return 0;
    return _BTL_SetActivePlayer(next) ? next : 0;
}

double player_max_hp(std::int32_t level) {
    const info::unitinf_t unit = info::find_unitinf(kPlayerUnit);
    // Without the unit record the maximum is 1, so callers still get a positive value to scale.
    if (!unit) return 1.0;
    return grow_stats(level, false, false, false, unit)[0];
}

}  // namespace

bool BTL_IsExistPlayer(std::int32_t id) {
    return sections().exist.get().contains(id);
}

bool BTL_EnterPlayer(std::int32_t id) {
    if (id == 0) return false;
    // The section is opened for change just when the member is new; entering twice still returns
    // true.
    if (!BTL_IsExistPlayer(id)) sections().exist.change().insert(id);
    return true;
}

bool BTL_LeavePlayer(std::int32_t id) {
    if (id == 0) return false;
    if (BTL_IsExistPlayer(id)) sections().exist.change().erase(id);
    return true;
}

std::int32_t BTL_GetActivePlayer() {
    return ivalue_at(kActivePlayerVar);
}

bool _BTL_SetActivePlayer(std::int32_t id) {
    if (id == 0) return false;
    // In a battle the battle decides on the switch, and the variable is not written here.
    if (battle_running()) return running_battle()->set_active_player(id);
    set_ivalue(kActivePlayerVar, id);
    // Without a battle the switch always succeeds; the camp's menus still
    // learn the new character.
    if (camp_switch().camp_running()) camp_switch().player_switched(id);
    return true;
}

std::int32_t BTL_NextActivePlayer() {
    return step_active(/*forward=*/true);
}

std::int32_t BTL_PrevActivePlayer() {
    return step_active(/*forward=*/false);
}

bool _BTL_SetPlayer(std::int32_t x, std::int32_t z, std::int32_t direction, bool flag) {
    // An active id that has left the party is replaced by the first member, or by 0 when nobody is
    // left. This happens even without a battle, where the call then returns false.
    if (!BTL_IsExistPlayer(BTL_GetActivePlayer())) {
        const id_set_value_t& exist = sections().exist.get();
        if (exist.empty()) {
            set_ivalue(kActivePlayerVar, 0);
            return false;
        }
        set_ivalue(kActivePlayerVar, *exist.begin());
    }
    if (!battle_running()) return false;
    // A coordinate too large to shift stays the largest one: off any grid
    // either way, and never an overflow.
    const auto shift = [](std::int32_t c) {
        // Tested first, since adding 2 would turn the marker into an ordinary coordinate.
        if (c == kNoCoordinate) return c;
        // Both axes move by two cells: 5 becomes 7 and -1 becomes 1. The limit is compared before
        // adding, because signed overflow is undefined.
        return c > INT32_MAX - 2 ? INT32_MAX : c + 2;
    };
    return running_battle()->place_player(shift(x), shift(z), direction, flag);
}

std::int32_t BTL_GetPlayerLevel() {
    return sections().pc.get().level;
}

std::int32_t BTL_GetPlayerBestLevel() {
    return sections().pc.get().best_level;
}

std::int32_t BTL_GetPlayerExp() {
    return sections().pc.get().experience;
}

std::int32_t BTL_SetPlayerLevel(std::int32_t level) {
    level_t record = pc_level();
    const level_t::change_t change = record.set_level(level, player_cap(), 0);
    // Compared with the stored values so that a call without effect does not write the section.
    if (record != pc_level()) store_pc(record);
    return change.change;
}

std::int32_t BTL_SetPlayerExp(std::int32_t exp) {
    level_t record = pc_level();
    const level_t::change_t change = set_exp_of(record, exp, player_cap());
    store_pc(record);
    return change.change;
}

bool BTL_IsPlayerAlive() {
    if (!sections().status) return false;
    // Hit points are fractional, and anything below 1, such as 0.5, counts as dead.
    return std::max(sections().status->get().hp, 0.0) >= 1.0;
}

void BTL_OnChangeMP(std::int32_t m) {
    if (m > 0 && sections().status) {
        cached_section_t<status_value_t>& status = *sections().status;
        // The carried amount is limited by what the status holds: with m 50, a variable of 30 and
        // a current value of 20, 20 are carried and 70 are stored. It is 64 bits wide so that the
        // sum cannot overflow before the cut to the 32-bit maximum.
        const std::int64_t carried =
            std::min(std::max(ivalue_at(kCarriedMpVar), 0), std::max(status.get().first, 0));
        status.change().first = static_cast<std::int32_t>(
            std::min<std::int64_t>(m + carried, std::numeric_limits<std::int32_t>::max()));
    }
    // Runs for zero and negative m too, where the stored value stays as it was.
    if (battle_running()) running_battle()->refresh_mp();
}

// The order matters: the peaks are recorded first because step 3 sets the experience to 0 and step
// 4 reads the peaks back.
bool _BTL_ResetStatus(bool reset_levels) {
    data_sections_t& s = sections();
    // 1. The peaks reached so far; temporary valets leave.
    if (const std::int32_t exp = BTL_GetPlayerExp(); exp >= 1)
        s.bexp.change()[0] = std::max(s.bexp.get()[0], exp);
    valet_map_t& valets = s.dvalet.change();
    for (auto it = valets.begin(); it != valets.end();) {
        if (it->second.flag != 0) {
            // erase returns the next entry, so the loop must not advance again. Leaving before the
            // peak is taken, a temporary valet's current experience is not recorded.
            it = valets.erase(it);
            continue;
        }
        // A valet under id 0 is passed over, as its peak would land in the player's entry.
        if (it->first != 0 && it->second.experience >= 1) {
            std::int32_t& peak = s.bexp.change()[it->first];
            peak = std::max(peak, it->second.experience);
        }
        ++it;
    }
    // 2. A fresh status.
    s.status.reset();
    invalidate_items();
    level_t player = pc_level();
    if (reset_levels) {
        // 3. Everyone back to level 1.
        player = {1, std::max(player.best, 1), 0};
        for (auto& [id, valet] : valets) store_level(valet, {1, std::max(valet.best_level, 1), 0});
    } else {
        // 4. Everyone back to the peak.
        const id_value_map_value_t& peaks = s.bexp.get();
        // Looks the id up without inserting it, and an id without a recorded peak counts as 0.
        const auto peak_of = [&](std::int32_t id) {
            const auto it = peaks.find(id);
            return it != peaks.end() ? it->second : 0;
        };
        // With 1200 experience and a peak of 3000 the player returns to 3000 and to the level that
        // belongs to it.
        set_exp_of(player, std::max(player.exp, peak_of(0)), player_cap());
        for (auto& [id, valet] : valets) {
            if (id == 0) continue;
            level_t level = level_of(valet);
            set_exp_of(level, std::max(level.exp, peak_of(id)), player_cap());
            store_level(valet, level);
        }
    }
    store_pc(player);
    // 5.
    s.avalet.change().clear();
    return true;
}

bool BTL_ResetItem() {
    const id_set_value_t& exist = sections().exist.get();
    for (item_t& item : sections().items.change().items) {
        if (item.id != 0) item.flags = (item.flags & ~kItemUnidentified) | kItemIdentified;
        // For equipment count_or_owner names the owner, for other items it is a count. This test
        // therefore has to stand before the owner is cleared below.
        if (!item.is_equipment()) continue;
        item.flags &= ~kItemSealed;
        // Equipment of a character no longer in the party becomes free; 0 means no owner.
        if (item.count_or_owner != 0 && !exist.contains(item.count_or_owner))
            item.count_or_owner = 0;
    }
    if (sections().dungeon) sections().dungeon->change().identify.get().clear();
    invalidate_items();
    return true;
}

void _BTL_TestStatus(std::int32_t level, double hp_share, std::int32_t mp, float single,
                     std::int32_t second, std::int32_t valet_level, double valet_hp_share) {
    level_t player = pc_level();
    set_level_at_threshold(player, level, player_cap());
    store_pc(player);
    status_value_t& status = status_instance().change();
    // Uses the level left after the cap. The share has no upper limit here: with a maximum of 200,
    // 0.5 gives 100, 1.5 gives 300 and 0 gives 1.
    status.hp = std::max(1.0, hp_share * player_max_hp(player.level));
    status.first = mp;
    status.single = single;
    status.second = second;
    for (auto& [id, valet] : sections().dvalet.change()) {
        level_t record = level_of(valet);
        set_level_at_threshold(record, valet_level, max_valet_level());
        store_level(valet, record);
        const info::unitinf_t unit = info::find_unitinf(id);
        const double max_hp =
            unit ? grow_stats(record.level, false, false, false, unit)[0] : DBL_MAX;
        // A share of 1 or more passes DBL_MAX instead of a computed value. Below that, 0.5 of 240
        // gives 120, and the result is at least 1.
        set_valet_hp(id, valet_hp_share < 1.0 ? std::max(1.0, valet_hp_share * max_hp) : DBL_MAX);
    }
}

void _BTL_TestStatus2(std::int32_t level, double hp_share, std::int32_t mp, std::int32_t single,
                      std::int32_t second) {
    level_t player = pc_level();
    set_level_at_threshold(player, level, player_cap());
    store_pc(player);
    // The maximum the item and status views show; without an open one the
    // share fills to the top.
    io_t* io = data_io();
    const double max_hp = io != nullptr ? io->hp().maximum : DBL_MAX;
    status_value_t& status = status_instance().change();
    // Half a point is added before the floor of 1 applies: 0.5 of 101 gives 50.5 + 0.5 = 51.
    status.hp = hp_share < 1.0 ? std::max(1.0, hp_share * max_hp + 0.5) : DBL_MAX;
    status.first = mp;
    status.single = static_cast<float>(single);
    status.second = second;
}

std::int32_t BTL_GetLatestResult() {
    // 0 tells the script that the battle still runs. An open result without a battle comes back as
    // -1.
    if (result_pending() && battle_running()) return 0;
    return sections().result.get().result;
}

std::int32_t BTL_GetLatestValue() {
    if (result_pending() && battle_running()) return 0;
    return sections().result.get().value;
}

std::int32_t BTL_GetLatestFlags() {
    if (result_pending() && battle_running()) return 0;
    return static_cast<std::int32_t>(sections().result.get().flags);
}

bool BTL_SetLatestResult(std::int32_t result) {
    // 0 is what the getter answers during a battle, so it is not stored; setting 0 opens the
    // result again.
    sections().result.change().result = result == 0 ? -1 : result;
    return true;
}

bool BTL_SetLatestValue(std::int32_t value) {
    sections().result.change().value = value;
    return true;
}

bool BTL_SetLatestFlags(std::int32_t flags) {
    sections().result.change().flags = static_cast<std::uint32_t>(flags);
    return true;
}

bool BTL_IsBossAlive() {
    // While the result is open the battle itself is asked, and without one the answer is false.
    // Afterwards the stored flag answers.
    if (result_pending()) return battle_running() && running_battle()->boss_alive();
    return sections().result.get().flag != 0;
}

bool BTL_IsSacrifice() {
    return (sections().result.get().flags & kSacrificeFlag) != 0;
}

void DAT_LostItem(bool all) {
    // After a sacrifice the items stay, and the item selection is not cleared either.
    if (BTL_IsSacrifice()) return;
    const auto lost = [all](const item_t& item) {
        // The null test has to come before the byte is read; an item without master data is kept.
        if (item.master == nullptr || (item.master[kMasterLossByte] & kLostOnDefeat) == 0)
            return false;
        // Without `all`, equipment that has an owner is spared, while unowned equipment and other
        // marked items go.
        return all || !(item.is_equipment() && item.count_or_owner != 0);
    };
    std::vector<item_t>& items = sections().items.get().items;
    // Looks before erasing, so the section is changed and the items invalidated just when
    // something is lost.
    if (std::any_of(items.begin(), items.end(), lost)) {
        std::erase_if(sections().items.change().items, lost);
        invalidate_items();
    }
    // Cleared even when no item was lost.
    item_selection().clear();
}

void BTL_OnInitializedFloor() {
    running_battle_i* battle = running_battle();
    if (!battle->floor_ready()) return;
    // Stored before the floor starts, so that whatever start_floor sets off finds the new value in
    // place.
    store_floor_value(battle->floor_value());
    battle->start_floor();
}

}  // namespace vessik::data
