// Capturing: the capture skill's application and the capture after a kill.
// A captured enemy becomes the party's valet record; a new valet waits in
// the expedition's record to enter the battle, and the target leaves with
// its departure code.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "battle/actions/valet_entry.h"
#include "battle/acts/act_action.h"
#include "battle/damage/hit_tests.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_services.h"
#include "battle/resolver/action_classes.h"
#include "battle/resolver/action_streams.h"
#include "battle/system/driver_requests.h"
#include "battle/system/valet_unlocks.h"
#include "battle/units/object_names.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_object.h"
#include "battle/units/valet_unit.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/valet_records.h"
#include "data/rules/game_mode.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"
#include "dungeon/grid.h"

namespace vessik::battle::logic {
namespace {

constexpr std::uint32_t kPlayerSideBits = 0x00FF;
constexpr std::uint32_t kAllied = 0x0002;
constexpr std::uint32_t kBossRank = 0x0200;
constexpr std::uint8_t kObjectRecord = 0x02;  // byte 70 of the unit record
constexpr std::int32_t kHug = 0x24000007;
constexpr std::int32_t kDarkening = 0x24000028;
constexpr std::uint32_t kRestoreFormerLevel = 0x08;  // difficulty byte 192
constexpr std::int32_t kNoLevelCap = 0x7FFFFFFF;
constexpr wchar_t kUnlockColour[] = L"[ff80ff]";

constexpr std::int32_t kRefusedText = 90;
constexpr std::int32_t kRefusedOtherText = 91;
constexpr std::int32_t kFailedText = 93;
constexpr std::int32_t kUnavailableText = 251;
constexpr std::int32_t kWeakText = 250;
constexpr std::int32_t kJoinedText = 178;
constexpr std::int32_t kJoinedQuietText = 215;
constexpr std::int32_t kAlliedLeavesText = 233;
constexpr std::int32_t kNewSkillText = 235;
constexpr std::int32_t kAutoCapturedText = 237;

// Departure codes of the act target record.
constexpr std::int32_t kCapturedNew = 1;
constexpr std::int32_t kCapturedKnown = 2;
constexpr std::int32_t kAlliedLeaves = 3;
constexpr std::int32_t kAutoCaptured = 4;

// Captures are available once the game's mode has been set.
bool capture_mode_on() {
    return data::game_style().style_valid != 0;
}

template <int N>
void log_named(act::action_t& act, std::int32_t text, const unit::unit_t& unit) {
    data::text_builder_t builder = data::text_table().plain(text);
    act::text_t line = unit::append_colored_name(builder, unit).to_text();
    if (!line.empty()) push_show_log<N>(act, std::move(line));
}

// The level a new valet may reach: the active player's level, or no cap.
std::int32_t level_cap(system_t* system) {
    if (system == nullptr) return kNoLevelCap;
    return active_player(*system) ? data::pc_section().level : kNoLevelCap;
}

// The cell where a new valet waits to enter: the centre of the active
// player's cells, or of the target's without one. The battle also lists the
// valet with that cell for the driver's "capture" event.
void queue_new_valet(system_t* system, std::int32_t valet_id, const unit::unit_t& target) {
    const unit::unit_t* at = &target;
    std::shared_ptr<unit::player_unit_t> player;
    if (system != nullptr && (player = active_player(*system))) at = player.get();
    const unit::area_t& a = at->area();
    data::pending_valet_t entry;
    entry.valet_id = valet_id;
    entry.x = (a.x0 + a.x1 - 1) / 2;
    entry.z = (a.y0 + a.y1 - 1) / 2;
    entry.facing = at->direction();
    data::dungeon_instance().change().pending_valet =
        std::make_shared<const data::pending_valet_t>(entry);
    if (system != nullptr)
        driver_requests(*system).captures.emplace_back(valet_id,
                                                       stratum::grid_index({entry.x, entry.z}));
}

// A text 235 line for every skill the new table opened.
void log_new_unlocks(act::action_t& act, system_t* system, const std::vector<std::int32_t>& old) {
    if (system == nullptr) return;
    for (const std::int32_t id : valet_unlock_ids(*system)) {
        if (std::find(old.begin(), old.end(), id) != old.end()) continue;
        data::text_builder_t builder = data::text_table().plain(kNewSkillText);
        builder.set_text(1, act::text_t(::id_text(id), -1), kUnlockColour);
        push_show_log<8>(act, builder.to_text());
    }
}

std::vector<std::int32_t> unlocks_now(system_t* system) {
    return system != nullptr ? valet_unlock_ids(*system) : std::vector<std::int32_t>{};
}

// Ends the hug on the unit: the hug condition leaves the unit that holds it.
void settle_hug(unit::unit_t* unit) {
    if (unit != nullptr) unit->remove_condition(kHug);
}

void release_hugs(unit::unit_t& target) {
    if (auto holder = target.hugged_by())
        settle_hug(holder.get());
    else if (const auto& hug = target.own_hug())
        settle_hug(dynamic_cast<unit::unit_t*>(hug->holder.object.lock().get()));
}

// A lower valet level goes back to the level of its experience peak where
// the difficulty asks for it.
void restore_former_level(std::int32_t valet_id, data::valet_record_t& record) {
    if ((info::current_difficultyinf().flags() & kRestoreFormerLevel) == 0) return;
    const std::int32_t former = data::valet_level_for_exp(data::valet_best_exp(valet_id));
    if (record.level >= former) return;
    data::level_t level = data::level_of(record);
    level.set_level(std::min(former, data::max_valet_level()), data::max_valet_level(), 0);
    data::store_level(record, level);
    data::sections().dvalet.mark_changed();
}

}  // namespace

bool capture_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    if (unit.hp() < 1.0) return false;
    const capture_target_t gain = capture_target_of(unit);
    const std::int32_t code = hit_code(target, gain);
    const bool not_hit = subject.hit_result < 2;
    if (subject.hit_result == 0) subject.hit_result = 1;
    if (not_hit || code != 0) {
        switch (code) {
            case -4:
                log_named<4>(*act, kUnavailableText, unit);
                break;
            case -3:
                log_named<4>(*act, kRefusedOtherText, unit);
                break;
            case -2:
                log_named<4>(*act, kFailedText, unit);
                log_named<4>(*act, kWeakText, unit);
                break;
            case -1:
                log_named<4>(*act, kRefusedText, unit);
                break;
            default:
                log_named<4>(*act, kFailedText, unit);
                break;
        }
        return false;
    }
    const std::vector<std::int32_t> old_unlocks = unlocks_now(system);
    const auto [record, added] = data::valet_entry_for_battle(gain.id, level_cap(system));
    if (record == nullptr) {
        if (subject.hit_result == 0) subject.hit_result = 1;
        log_named<7>(*act, kRefusedText, unit);
        return false;
    }
    restore_former_level(gain.id, *record);
    release_hugs(unit);
    if (unit.remove_condition(kDarkening).erased && system != nullptr)
        clear_darkness_so(*system, *act);
    const bool allied = (unit.flags() & kAllied) != 0;
    if (added) {
        unit::raise_valet_roster_counter();
        queue_new_valet(system, gain.id, unit);
        log_new_unlocks(*act, system, old_unlocks);
    } else if (allied) {
        subject.screened = true;
    }
    subject.carry = allied ? kAlliedLeaves : added ? kCapturedNew : kCapturedKnown;
    unit.clear_conditions();
    if (added)
        log_named<7>(*act, quiet_floor() ? kJoinedQuietText : kJoinedText, unit);
    else if (allied)
        log_named<7>(*act, kAlliedLeavesText, unit);
    return true;
}

bool auto_capture_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    const std::uint32_t flags = unit.flags();
    if (unit.hp() >= 1.0) return false;
    const info::unitinf_t& current = unit.current_record();
    if (current && (current.flags70() & kObjectRecord) != 0) return false;
    if ((flags & kPlayerSideBits) != 0 || (flags & kBossRank) != 0) return false;
    if (user == nullptr || user->unit == nullptr || (user->unit->flags() & kPlayerSideBits) == 0)
        return false;
    if (quiet_floor() || !capture_mode_on()) return false;
    const info::captureinf_t record = info::captureinf_by_key(unit.base_record().id());
    if (!record || data::valet_exists(record.valet_id())) return false;

    // A kill by ordinary hits that dealt at least the unit's full HP (the
    // participant's copy of its maximum) goes by the attack mark; any other
    // kill rolls.
    const bool plain_kill =
        subject.hit_result < 3 && std::trunc(target.damage_taken) >= std::trunc(target.hp_ceiling);
    const bool success = plain_kill ? attacked != 0 : [&] {
        const double p = record.auto_chance();
        if (std::isnan(p) || p <= 0.0) return false;
        auto& stream = action_stream(kCaptureStream);
        return p >= 1.0 || p > Xorshift::canonical(stream);
    }();
    if (!success) return false;

    const std::vector<std::int32_t> old_unlocks = unlocks_now(system);
    const auto [valet, added] = data::valet_entry_for_battle(record.valet_id(), level_cap(system));
    if (valet == nullptr) return false;
    if (added) queue_new_valet(system, record.valet_id(), unit);
    unit::raise_valet_roster_counter();
    log_new_unlocks(*act, system, old_unlocks);
    unit.clear_conditions();
    subject.carry = kAutoCaptured;
    log_named<7>(*act, kAutoCapturedText, unit);
    return true;
}

}  // namespace vessik::battle::logic
