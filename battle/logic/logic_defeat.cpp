// Defeat processing and its two callback bundles.
#include "battle/logic/logic_defeat.h"

#include <algorithm>
#include <utility>

#include "battle/acts/act_orders.h"
#include "battle/logic/logic_config.h"
#include "battle/logic/logic_dp.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_services.h"
#include "battle/system/defeat_checks.h"
#include "battle/system/floor_records.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/rules/game_mode.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

// Works out what a unit's defeat leads to: experience, DP, drops, captures, conditions and the
// stored battle result. process_defeat applies the rules once and reports to a callback bundle,
// which turns each consequence into either orders of an act list or sub-orders of an action. The
// functions after the bundles pick one and do nothing for a unit without a system, while
// defeat_in_action runs a shorter sequence with conditions of its own. The rules also write
// directly to script variables, saved sections, the floor state and the system, so running them
// twice for one defeat repeats those effects.
constexpr std::uint32_t kPartyByte = 0x00FF;    // flag byte 84
constexpr std::uint32_t kHostileByte = 0xFF00;  // flag byte 85
constexpr std::uint32_t kPlayerBit = 0x0001;
constexpr std::uint32_t kSpecialPartyBits = 0x000C;
constexpr std::uint32_t kCapturableBit = 0x0100;
constexpr std::uint32_t kBossBit = 0x0200;
constexpr std::uint32_t kRareBit = 0x0400;
// Capturable: bit 0 or 2 of byte 85, or bits 2-3 of byte 84.
constexpr std::uint32_t kCapturableBits = kCapturableBit | kRareBit | kSpecialPartyBits;
// Special for the capture checks: a mutant (bit 2 of byte 85) or bits 2-3
// of byte 84.
constexpr std::uint32_t kSpecialBits = kRareBit | kSpecialPartyBits;

constexpr std::uint8_t kLootCandidate = 0x08;  // btUnit byte 0x45
constexpr std::uint8_t kNoKillRecord = 0x40;   // btUnit byte 0x45
constexpr std::uint8_t kLootObject = 0x02;     // btUnit byte 0x46
constexpr std::uint8_t kNoSecondDrop = 0x40;   // btUnit byte 0x49
constexpr std::uint32_t kNoDpSkill = 6;        // skill flag byte 0x52, bit 0

constexpr std::int32_t kLootMode = 4;
constexpr std::int32_t kCarriedMode = 5;
constexpr std::int32_t kLootKindWeighted = 6;
constexpr std::uint32_t kDefeatXVar = 19, kDefeatYVar = 20, kDefeatFacingVar = 21;
constexpr std::uint32_t kFloorFlagVar = 25;

constexpr std::int32_t kExpText = 20;
constexpr std::int32_t kEarnerExpText = 177;
constexpr double kInActionDropDelay = 0.25;
constexpr std::int32_t kInActionDpConfig = 51;
constexpr std::int32_t kYoukonText = 198;
constexpr std::int32_t kStockText = 219;

bool is_loot_object(const unit::unit_t& unit) {
    return (unit.base_record().flags70() & kLootObject) != 0;
}

// A loot object's drop: with btConfig real 161 by the expedition's loot
// engine (s1), one loot candidate of the floor's drop list by weight.
void drop_loot(system_t& system, unit::unit_t& defeated, defeat_callbacks_i& callbacks) {
    data::dungeon_t& dungeon = data::dungeon_instance().change();
    auto& engine = dungeon.stream(1);
    const logic_config_t& config = logic_config();
    // The chance is rolled before any list is built. process_defeat has just reset
    // system.loot_list, so a failed roll leaves it null.
    if (!Xorshift::chance(engine, config.loot_chance)) return;
    std::vector<weighted_value_t<std::int32_t>> kept;
    double total = 0.0;
    const auto list = info::drop_list_for(system.difficulty.id(), system.floor_desc.level);
    for (const auto& entry : list.entries) {
        const info::unitinf_t record = info::find_unitinf(static_cast<std::int32_t>(entry.value));
        if (!record || (record.flags69() & kLootCandidate) == 0) continue;
        double weight = entry.weight;
        // The kind factor has to be applied before the weight is added to the total, because the
        // pick uses that sum. An entry of weight 2.0 and kind 6 counts as 6.0 when
        // loot_kind6_weight is 3.
        if (record.kind() == kLootKindWeighted) weight *= config.loot_kind6_weight;
        kept.push_back({weight, record.id()});
        total += weight;
    }
    // Shuffles from the back, swapping the last open slot with a slot at or before it. With i = 4
    // and a draw of 0.6, j is 2 and kept[3] trades places with kept[2]. The min keeps j inside the
    // open range should the product round up to i. These draws come from the same engine as the
    // pick below, so their number and order affect what is picked.
    for (std::size_t i = kept.size(); i > 1; --i) {
        const auto j =
            static_cast<std::size_t>(Xorshift::canonical(engine) * static_cast<double>(i));
        std::swap(kept[i - 1], kept[std::min(j, i - 1)]);
    }
    // The list is stored in its shuffled order with adjusted weights and before the pick, so it
    // stays on the system even when nothing is picked.
    system.loot_list = std::make_unique<system_t::loot_list_t>();
    for (const auto& entry : kept)
        system.loot_list->entries.emplace_back(entry.weight, entry.value);
    system.loot_list->total = total;
    const std::int32_t* picked = weighted_pick_total(engine, kept, total);
    if (picked == nullptr) return;
    const info::unitinf_t record = info::find_unitinf(*picked);
    drop_item(system, defeated, data::item_t::make(record.bytes(), 0), kLootMode, callbacks);
}

void drop_carried(system_t& system, unit::unit_t& defeated, defeat_callbacks_i& callbacks) {
    // Callers may pass any unit: one that is not an enemy has nothing to drop here. Entries with
    // id 0 are skipped.
    auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&defeated);
    if (enemy == nullptr) return;
    for (const data::item_t& item : enemy->take_carried())
        if (item.id != 0) drop_item(system, defeated, item, kCarriedMode, callbacks);
}

// A rare unit's item: the difficulty's rare chance for the dungeon's rank,
// drawn with the battle's item engine from the configured rare table.
void drop_rare(system_t& system, unit::unit_t& defeated, defeat_callbacks_i& callbacks) {
    const info::floorinf_t& floor = system.floor_desc.record;
    // A floor without a record is ranked by serial 0. Both the chance and the pick use
    // system.ritem, so a rare drop leaves the expedition's stream used by drop_loot alone.
    const auto rank = static_cast<std::uint32_t>(dungeon_rank_of(floor ? floor.serial() : 0u));
    if (!Xorshift::chance(system.ritem, system.difficulty.rare_chance(rank))) return;
    const info::unitinf_t record =
        info::find_unitinf(data::config_weighted_pick(system.ritem, true));
    if (!record) return;
    drop_item(system, defeated, data::item_t::make(record.bytes(), 0), kLootMode, callbacks);
}

// Passive kind 125 of the fallen unit: each record names a race (param 0) and
// a condition (param 1) that every unit of the race on the floor receives.
void apply_death_passives(system_t& system, unit::unit_t& defeated, defeat_callbacks_i& callbacks) {
    // The pairs are copied out first, so conditions are applied only after the visit of the
    // passives has ended.
    std::vector<std::pair<std::int32_t, std::int32_t>> passives;
    defeated.visit_passives(kDeathPassive, [&](const auto& record) {
        const info::passiveinf_t view(record);
        passives.emplace_back(view.param(0), view.param(1));
        return false;
    });
    for (const auto& [race, condition] : passives) {
        // Targets are gathered before any condition is applied, so system.units is not being
        // walked while units change, and the shared pointers keep each target alive through its
        // callback. A record of race 12 and condition 5 gives condition 5 to every other unit
        // whose id is 12; the fallen unit is left out even if its own id matches.
        std::vector<std::shared_ptr<unit::unit_t>> targets;
        for (const auto& [id, object] : system.units)
            if (auto unit = std::dynamic_pointer_cast<unit::unit_t>(object))
                if (unit.get() != &defeated && unit->base_record().id() == race)
                    targets.push_back(std::move(unit));
        for (const auto& target : targets) {
            condition_lists_t lists = apply_condition(*target, condition);
            // A target whose lists did not change is not reported. The lists are moved into the
            // report, so they must not be read after it.
            if (!lists.changed()) continue;
            callbacks.conditions_changed({&defeated,
                                          target.get(),
                                          {info::conditioninf_by_id(condition)},
                                          std::move(lists.before),
                                          std::move(lists.after)});
        }
    }
}

// DP needs a hostile unit that is neither a loot object nor barred by the no-kill-record bit. A
// killer outside the party rules it out, but a null killer does not. A null or empty skill counts
// as one without the no-DP flag.
bool gives_dp(const unit::unit_t* killer, const unit::unit_t& defeated,
              const info::skillinf_t* skill) {
    if (skill != nullptr && *skill && (skill->flag_byte(kNoDpSkill) & 0x01) != 0) return false;
    if ((defeated.flags() & kHostileByte) == 0) return false;
    if (killer != nullptr && (killer->flags() & kPartyByte) == 0) return false;
    const info::unitinf_t& record = defeated.base_record();
    return (record.flags69() & kNoKillRecord) == 0 && (record.flags70() & kLootObject) == 0;
}

// A summoned or captured unit's defeat takes no capture step.
bool capture_suppressed(const unit::unit_t& unit) {
    // A unit without an AI controller counts as not summoned, so its capture step stays open.
    const auto& ai = unit.controllers().ai;
    return ai != nullptr && ai->summoned;
}

// The capture step of a capturable unit: the word it yields (its kotodama,
// by the unit's record id and whether it is special), else its youkon
// (drawn from the expedition's youkon stream) and the amount the floor
// gives for it. A word goes into the floor state's word list with the
// cell, a youkon into its youkon queue as that cell once per unit of the
// amount (the queue's drain counts a cell's repeats), the cell being the
// centre of the active player's area, else of the unit's. The youkon
// check's second rate is never asked for here: the defeat has no case
// that selects it.
void capture_step(system_t& system, const unit::unit_t& defeated) {
    const bool special = (defeated.flags() & kSpecialBits) != 0;
    const auto player = active_player(system);
    const unit::area_t& area = player ? player->area() : defeated.area();
    // The midpoint uses integer division, so an area from x 4 to 7 gives column 5.
    const stratum::grid_no cell =
        stratum::grid_index({(area.x0 + area.x1) / 2, (area.y0 + area.y1) / 2});
    data::dung2_value_t& floor_state = data::dung2_instance();
    // A word ends the step: the youkon check runs only when no positive word came back, so one
    // defeat yields one or the other.
    if (const std::int32_t word = kotodama_check(system, defeated.base_record().id(), special);
        word > 0) {
        floor_state.pairs.emplace_back(word, cell);
        return;
    }
    // Kind 0 means no youkon. An amount of zero or less queues nothing, and an amount of 3 queues
    // the same cell three times.
    const std::int32_t kind = youkon_check(system, special, false);
    if (kind == 0) return;
    for (std::int32_t k = youkon_amount(system, kind); k > 0; --k)
        floor_state.queue.push_back(cell);
}

}  // namespace

// The cause decides how much runs. The removal cause skips experience, DP, drops and captures but
// still writes the position variables and applies the death passives. Of the other causes, only
// those below 3 give experience, youkon and stock, while DP, drops and captures do not depend on
// that limit.
void process_defeat(system_t& system, unit::unit_t* killer, unit::unit_t& defeated,
                    const info::skillinf_t* skill, std::int32_t cause,
                    defeat_callbacks_i& callbacks) {
    // The passive is read before attach_to_actor and reported after it, so the answer describes
    // the unit as it was on entry.
    const bool kept_dark = defeated.has_passive(kDarkKeeperPassive);
    defeated.attach_to_actor();
    if (kept_dark) callbacks.darkness_lifted();
    const info::unitinf_t& record = defeated.base_record();
    const std::uint32_t flags = defeated.flags();
    const bool boss = (flags & kBossBit) != 0;

    // A loot object takes this branch alone, so it gives no kill record, experience, DP, carried
    // items or death passives. The old loot list is cleared even for a removal, so that no earlier
    // object's list remains.
    if (is_loot_object(defeated)) {
        system.loot_list.reset();
        if (cause != kRemovalCause && (record.flags69() & kNoKillRecord) == 0)
            drop_loot(system, defeated, callbacks);
        return;
    }
    if (boss || floor_type(system.floor_desc.word) == kRescueFloor) {
        const unit::area_t& area = defeated.area();
        // Stores the centre moved back by 2 on each axis. For an area from x 10 to 14 the centre
        // is 12 and the stored value 10, which equals x0 for an area five cells wide.
        data::set_ivalue(kDefeatXVar, (area.x0 + area.x1) / 2 - 2);
        data::set_ivalue(kDefeatYVar, (area.y0 + area.y1) / 2 - 2);
        data::set_ivalue(kDefeatFacingVar, defeated.direction());
    }
    if (cause != kRemovalCause) {
        // A boss neither sets unit_fell nor enters the kill section here, though the rewards below
        // still apply to it.
        if (!boss) {
            system.unit_fell = true;
            data::sections().kill.change().insert(record.id());
        }
        if (cause < 3) {
            double value = defeat_exp(system, defeated);
            if (value > 0.0) {
                // The multiplier starts at 1.0 and passes through the active player's passives,
                // then the registry's, before it scales the value. Experience is granted with a
                // null killer too; only the youkon grant needs a killer from the party.
                double multiplier = 1.0;
                if (const auto player = active_player(system))
                    add_passive_values(multiplier, *player, kExpBonusPassive);
                add_registry_passives(system, multiplier);
                grant_defeat_exp(system, defeated, killer, value * multiplier, callbacks);
            }
            if (killer != nullptr && (killer->flags() & kPartyByte) != 0)
                grant_youkon(system, defeated, *killer, callbacks);
            take_enemy_stock(defeated, callbacks);
        }
        if (gives_dp(killer, defeated, skill)) {
            // Picks the configuration id of the DP reward. A rare unit or one with special party
            // bits uses 49 and skips the group test. Any other unit uses 50 when it is the last of
            // its group and 48 otherwise, so flags 0x0400 give 49 and flags 0x0100 give 48 or 50.
            std::int32_t id = 49;
            if ((flags & kRareBit) == 0 && (flags & kSpecialPartyBits) == 0)
                id = last_of_group(system, system.counted_groups, defeated) ? 50 : 48;
            if (const std::int32_t gain = reward_for_config(system, id); gain != 0)
                callbacks.dp_changed(gain);
        }
        // This drop stands before the capture test, so a summoned unit still drops what it
        // carries.
        drop_carried(system, defeated, callbacks);
        if (!capture_suppressed(defeated)) {
            if ((flags & kCapturableBits) != 0) capture_step(system, defeated);
            // This bit closes off both the further pass over the carried items and the rare item,
            // but not the capture step above.
            if ((record.flags73() & kNoSecondDrop) == 0) {
                drop_carried(system, defeated, callbacks);
                if ((flags & kRareBit) != 0) drop_rare(system, defeated, callbacks);
            }
        }
    }
    // Runs for the removal cause as well, after all rewards and drops, so its condition changes
    // are reported last.
    apply_death_passives(system, defeated, callbacks);
}

namespace {

act::text_t unit_number_line(std::int32_t text, const unit::unit_t& unit, std::int32_t number) {
    data::text_builder_t builder = data::text_table().plain(text);
    return unit::append_colored_name(builder, unit).set_number(number).to_text();
}

act::text_t youkon_line(std::int32_t companion, std::int32_t number) {
    return data::text_table()
        .plain(kYoukonText)
        .set_unit_by_kind(companion)
        .set_number(number)
        .to_text();
}

// The order flavour: every consequence becomes an order of the turn's list.
class order_callbacks_t final : public defeat_callbacks_i {
public:
    // The bundle keeps references and a raw source pointer, so the list, the system and the source
    // must outlive it. The functions below build it on the stack for a single call.
    order_callbacks_t(system_t& system, act::act_list_t& list, const unit::unit_t* source,
                      bool instant)
        : system_(system), list_(list), source_(source), instant_(instant) {}

    void exp_gained(const unit::unit_t& receiver, const unit::unit_t&,
                    std::int32_t amount) override {
        if (amount != 0) line(receiver, unit_number_line(kExpText, receiver, amount));
    }
    void youkon_gained(std::int32_t companion, const unit::unit_t& holder,
                       std::int32_t amount) override {
        if (amount != 0) line(holder, youkon_line(companion, amount));
    }
    void stock_gained(const unit::unit_t& unit, std::int32_t amount) override {
        if (amount != 0) line(unit, unit_number_line(kStockText, unit, amount));
    }
    void level_changed(const unit::unit_t& unit, const unit::unit_t& other,
                       const level_result_t& result, std::int32_t level_before,
                       bool first) override {
        on_level_result(list_, source_, unit, other, result, level_before, first);
    }
    // The drop is shown by the floor item's pop-up order at its cell.
    void item_dropped(const unit::unit_t& unit, const added_item_t& item) override {
        auto pop = std::make_shared<act::pop_item_t>();
        pop->unit = unit.id();
        pop->kind = item.record ? item.record.id() : 0;
        pop->cell = {item.object->cell().x, item.object->cell().y};
        list_.push_back(std::move(pop));
    }
    void dp_changed(std::int32_t gain) override {
        // Without an active player no DP order is added, since the order is made for that unit.
        // The sub-order bundle needs no player and emits the change regardless.
        if (const auto player = active_player(system_))
            emit_dp_change(*player, list_, gain, source_);
    }
    void conditions_changed(const condition_report_t& report) override {
        condition_orders(list_, report);
    }
    void darkness_lifted() override { clear_darkness(system_, 0, list_, instant_); }

private:
    void line(const unit::unit_t& unit, const act::text_t& text) {
        list_.push_back(make_unit_log_act(unit, source_, text));
    }

    system_t& system_;
    act::act_list_t& list_;
    const unit::unit_t* source_;
    bool instant_;
};

// The sub-order flavour: every consequence becomes a sub-order of the action.
// The resolver's own variant (`in_action`) words the player's experience
// line by the earner and shows drops a moment later.
class suborder_callbacks_t final : public defeat_callbacks_i {
public:
    suborder_callbacks_t(system_t& system, act::action_t& action, const stratum::point_t* cell,
                         bool in_action = false)
        : system_(system), action_(action), cell_(cell), in_action_(in_action) {}

    void exp_gained(const unit::unit_t& receiver, const unit::unit_t& earner,
                    std::int32_t amount) override {
        if (amount == 0) return;
        // In this variant the player's line uses text 177 with the earner's name, so a gain of 30
        // earned by a companion names the companion. Other receivers keep text 20 with their own
        // name.
        if (in_action_ && (receiver.flags() & kPlayerBit) != 0)
            push_show_log<8>(action_, unit_number_line(kEarnerExpText, earner, amount));
        else
            push_show_log<8>(action_, unit_number_line(kExpText, receiver, amount));
    }
    void youkon_gained(std::int32_t companion, const unit::unit_t&, std::int32_t amount) override {
        if (amount != 0) push_show_log<8>(action_, youkon_line(companion, amount));
    }
    void stock_gained(const unit::unit_t& unit, std::int32_t amount) override {
        if (amount != 0) push_show_log<8>(action_, unit_number_line(kStockText, unit, amount));
    }
    void level_changed(const unit::unit_t& unit, const unit::unit_t& other,
                       const level_result_t& result, std::int32_t level_before,
                       bool first) override {
        on_level_result_so(action_, cell_, unit, other, result, level_before, first);
    }
    void item_dropped(const unit::unit_t&, const added_item_t& item) override {
        drop_item_actor(system_, item.node, *item.object, nullptr,
                        in_action_ ? kInActionDropDelay : 0.0);
    }
    void dp_changed(std::int32_t gain) override { emit_dp_change_so(action_, gain); }
    void conditions_changed(const condition_report_t& report) override {
        condition_suborders(action_, report);
    }
    void darkness_lifted() override { clear_darkness_so(system_, action_); }

private:
    system_t& system_;
    act::action_t& action_;
    const stratum::point_t* cell_;
    bool in_action_;
};

// The act that takes `unit` off the field: built for the unit (it waits
// for the unit's actor) or for no unit.
std::shared_ptr<act::dead_to_hide_t> hide_act(const unit::unit_t& unit, std::int32_t reason,
                                              bool for_unit) {
    auto hide = std::make_shared<act::dead_to_hide_t>();
    if (for_unit) {
        hide->unit = unit.id();
        hide->wait_for_actors = true;
    } else {
        hide->wait_for_actors = false;
    }
    // The target is set in both forms; only the unit field and the wait differ. A hide act for no
    // unit therefore still tells which unit to take off the field.
    hide->target = unit.id();
    hide->kind = unit.base_record().id();
    hide->rect = act::rect_of(unit);
    hide->no_event = (unit.flags() & kPartyByte) != 0;
    hide->event_result = (unit.flags() & kRareBit) != 0;
    hide->quick = false;
    hide->reason = reason;
    return hide;
}

}  // namespace

void defeat_orders(act::act_list_t& list, unit::unit_t* killer, unit::unit_t& defeated,
                   std::int32_t cause, const unit::unit_t* source, std::int32_t reason,
                   bool instant) {
    system_t* system = defeated.system();
    if (system == nullptr) return;
    order_callbacks_t callbacks(*system, list, source, instant);
    // The consequences are queued before the hide act, so they precede it in the list. The null
    // skill means that the no-DP skill flag cannot withhold DP on this path.
    process_defeat(*system, killer, defeated, nullptr, cause, callbacks);
    list.push_back(hide_act(defeated, reason, instant || cause == kRemovalCause));
}

void defeat_suborders(act::action_t& action, unit::unit_t* killer, unit::unit_t& defeated,
                      const info::skillinf_t* skill, std::int32_t cause,
                      const stratum::point_t* cell) {
    system_t* system = defeated.system();
    if (system == nullptr) return;
    suborder_callbacks_t callbacks(*system, action, cell);
    // Only the consequences are added here; unlike defeat_orders, this path appends no hide act.
    process_defeat(*system, killer, defeated, skill, cause, callbacks);
}

void drop_carried_suborders(act::action_t& action, unit::unit_t& unit) {
    system_t* system = unit.system();
    if (system == nullptr) return;
    suborder_callbacks_t callbacks(*system, action, nullptr);
    drop_carried(*system, unit, callbacks);
}

void drop_carried_orders(act::act_list_t& list, unit::unit_t& unit) {
    system_t* system = unit.system();
    if (system == nullptr) return;
    order_callbacks_t callbacks(*system, list, nullptr, false);
    drop_carried(*system, unit, callbacks);
}

void defeat_in_action(act::action_t& action, unit::unit_t* killer, unit::unit_t& defeated,
                      std::int32_t cause) {
    system_t* system = defeated.system();
    if (system == nullptr || is_loot_object(defeated)) return;
    suborder_callbacks_t callbacks(*system, action, nullptr, /*in_action=*/true);
    // Set for a boss too, unlike in process_defeat, and no kill is recorded on this path.
    system->unit_fell = true;
    // Here experience is for causes above 1, while process_defeat gives it for causes below 3. The
    // only factor is in_action_exp, without the passive bonuses: a value of 10 with a factor of
    // 0.5 grants 5.
    if (cause > 1) {
        if (const double value = defeat_exp(*system, defeated); value > 0.0)
            grant_defeat_exp(*system, defeated, killer, value * logic_config().in_action_exp,
                             callbacks);
        // DP here skips gives_dp: it needs a hostile unit and a non-empty avalet section, and uses
        // configuration id 51 whatever the unit's rarity or group.
        if ((defeated.flags() & kHostileByte) != 0 && !data::sections().avalet.get().empty())
            if (const std::int32_t gain = reward_for_config(*system, kInActionDpConfig); gain != 0)
                emit_dp_change_so(action, gain);
    }
    // On this path the capture step also depends on a party killer, whereas process_defeat takes
    // it whoever the killer was. The carried items below drop in either case.
    if (killer != nullptr && (killer->flags() & kPartyByte) != 0) {
        if (!capture_suppressed(defeated) && (defeated.flags() & kCapturableBits) != 0)
            capture_step(*system, defeated);
        grant_youkon(*system, defeated, *killer, callbacks);
        take_enemy_stock(defeated, callbacks);
    }
    drop_carried(*system, defeated, callbacks);
}

void emit_vanish(act::act_list_t& list, unit::unit_t& unit, std::int32_t reason) {
    // The passive is read first because remember_leaving_valet may call attach_to_actor. The
    // darkness is cleared after the hide act is queued, so its orders follow the unit's removal.
    const bool kept_dark = unit.has_passive(kDarkKeeperPassive);
    if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit)) remember_leaving_valet(*valet);
    list.push_back(hide_act(unit, reason, /*for_unit=*/true));
    if (kept_dark && unit.system() != nullptr)
        clear_darkness(*unit.system(), 0, list, /*instant=*/true);
}

void remember_leaving_valet(unit::valet_unit_t& companion) {
    // Only a companion with this passive is remembered. The dungeon has a single slot for it, so a
    // later companion replaces an earlier one. The slot is filled before attach_to_actor, and its
    // z takes the area's y0.
    if (!companion.has_passive(kDpBoundPassive)) return;
    const data::level_t status = companion.stored_status();
    data::dungeon_level_t left;
    left.x = companion.area().x0;
    left.z = companion.area().y0;
    left.facing = companion.direction();
    left.level = status.level;
    left.best_level = status.best;
    left.experience = status.exp;
    left.id = companion.base_record().id();
    left.entry_value = companion.entry_value();
    data::dungeon_instance().change().level = left;
    companion.attach_to_actor();
}

void record_player_defeat(system_t& system, const unit::unit_t* killer, const unit::unit_t& player,
                          std::int32_t cause, const info::unitinf_t* killer_kind) {
    data::result_record_t& result = data::sections().result.get();
    // A result other than -1 is already settled, so the first recorded outcome stays and later
    // calls change nothing.
    if (result.result != -1) return;
    data::result_record_t record = result;
    record.result = 3;
    record.flag = 0;
    for (const auto& [id, object] : system.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        // The flag becomes 1 when at least one boss on the floor still has 1.0 hp or more; a boss
        // at 0.5 counts as fallen.
        if (unit != nullptr && (unit->flags() & kBossBit) != 0 && unit->hp() >= 1.0)
            record.flag = 1;
    }
    std::uint32_t first = 0, second = 0;
    // The floor flag the battle mirrors into integer variable 25.
    if (data::ivalue_at(kFloorFlagVar) != 0) second |= 0x02;
    std::int32_t race = 0;
    if (killer != nullptr) {
        race = killer->base_record().id();
        if (killer == &player) first |= 0x40;
        // Packs the killer's two low party bits into bits 0 and 1, and the three low bits of byte
        // 85 into bits 2 to 4. Killer flags 0x0503 give 0x03 and 0x14, together 0x17.
        first |= killer->flags() & 0x03;
        first |= ((killer->flags() >> 8) & 0x07) << 2;
    } else if (killer_kind != nullptr && *killer_kind) {
        race = killer_kind->id();
    }
    // These three ids are stored as race 0 with bit 0x40 set. This must come before the switch,
    // because causes 1, 4 and 5 clear that bit again: race 20 with cause 1 ends with 0x20, not
    // 0x60.
    if (race == 10 || race == 20 || race == 30) {
        race = 0;
        first |= 0x40;
    }
    switch (cause) {
        case 1:
            first = (first | 0x20) & ~0x40u;
            break;
        case 3:
            first |= 0x40;
            break;
        case 4:
            first = (first | 0x80) & ~0x40u;
            break;
        case 5:
            second |= 0x01;
            first &= ~0x40u;
            break;
        default:
            break;
    }
    record.value = race;
    // The shift binds before the or, so second fills the high byte: first 0x20 and second 0x02
    // give 0x0220.
    record.flags = first | second << 8;
    data::sections().result.change() = record;
}

}  // namespace vessik::battle::logic
