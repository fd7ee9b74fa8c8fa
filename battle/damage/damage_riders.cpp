// The riders of a dealt hit.
#include "battle/damage/damage_riders.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_unit.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/attack_reading.h"
#include "battle/damage/condition_actions.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/effect_list.h"
#include "battle/resolver/use_context.h"
#include "battle/resolver/value_changes.h"
#include "battle/units/npc_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "core/rounding.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/rules/random_picks.h"
#include "data/rules/timed_passives.h"

namespace vessik::battle::logic {
namespace {

// Applies the follow-up effects of one dealt hit: a counter by the victim, conditions broken on
// the victim or on the unit hugging it, TP drained from the victim, HP returned to the user, and
// requests to transform, split or call in units. Each entry point takes the same dealt_hit_t,
// checks its own gates and returns early, then walks the passive entries it finds. Counters,
// breaks and drains change units at once; the last three leave their result on the victim
// participant as a request. Where chance decides, the rolls come from streams fetched by
// action_stream, so the number and order of rolls matter.
constexpr std::int32_t kHpKind = 23;
constexpr std::int32_t kTpKind = 25;
constexpr info::passive kHpDrain = 19;
constexpr info::passive kReinforcements = 48;
constexpr info::passive kSplit = 49;
constexpr info::passive kTpDrain = 53;
constexpr info::passive kConditionBreak = 55;
constexpr info::passive kHugBreak = 73;
constexpr info::passive kTransformation = 81;
constexpr info::passive kTpDrainGuard = 142;
constexpr std::int32_t kDormantCondition = 0x24000002;
constexpr std::int32_t kTpDrainText = 11;
// Reaction numbers pushed onto a record's voices, and only for records that pass reacts().
constexpr std::uint32_t kReactionTpEmpty = 34;
constexpr std::uint32_t kReactionTpLow = 33;
constexpr std::uint32_t kReactionFell = 16;
constexpr info::passive kCounter = 46;
// The counter skill's rows that deal damage and that add conditions.
constexpr std::int32_t kAttackRow = 2;
constexpr std::int32_t kConditionRow = 4;
constexpr std::int32_t kCounterText = 168;

// Tolerates an action without a use context, which then counts as having no stat source.
bool uses_stat_source(const attack_t& action) {
    return action.use != nullptr && action.use->stat_source != nullptr;
}

// The info test must come first, because a record may carry no unit info to read flags from.
bool reacts(const act::unit_t& record) {
    return record.info && (record.info.flags70() & 0x20) != 0;
}

// Turns the lookup's false-testing record into an empty optional, so callers can skip ids that
// name no unit.
std::optional<info::unitinf_t> unit_record(std::int32_t id) {
    const info::unitinf_t record = info::find_unitinf(id);
    return record ? std::optional<info::unitinf_t>(record) : std::nullopt;
}

// A unit without a condition table yields an empty list, the same as one whose table holds
// nothing.
condition_ids_t condition_ids(const unit::unit_t& unit) {
    const data::timed_passives_t* table = unit.conditions();
    return table != nullptr ? data::entry_ids(*table) : condition_ids_t{};
}

// Takes the conditions off the unit and settles the change in the act.
void settle_away(attack_t& action, unit::unit_t& unit, const std::vector<std::int32_t>& ids) {
    // Taken before the loop, because the emitter is given the lists from both sides of the
    // removal. Read after it, the two would match and show no change.
    const condition_ids_t before = condition_ids(unit);
    for (const std::int32_t id : ids) unit.remove_condition(id);
    // Without an act the conditions still come off; only the record of the change is skipped.
    if (action.act != nullptr)
        emit_condition_change_so(*action.act, unit, before, condition_ids(unit), {}, 0, -4);
}

// The chances of one condition's break entries, each with its count.
using break_chances_t = std::vector<std::pair<double, std::uint32_t>>;

// Each entry is tried count times and the first success ends the whole roll. Entries {30, 2} and
// {50, 1} therefore make at most three tries, and a success on the first leaves the other two
// undrawn, so the order of entries affects how far the stream moves.
bool roll_any(const break_chances_t& chances, Xorshift::xorshift_t<32>& stream) {
    for (const auto& [chance, count] : chances)
        for (std::uint32_t k = 0; k < count; ++k)
            if (Xorshift::chance(stream, chance)) return true;
    return false;
}

// Units with no rank flags roll on one stream and all others on the second, so rolls for one group
// do not move the other's stream.
Xorshift::xorshift_t<32>& break_stream(const unit::unit_t& unit) {
    return action_stream(rank_flags(unit) == 0 ? kFirstBreakStream : kSecondBreakStream);
}

// Whether a skill's presentation number (its integer at offset 8) names a
// singly: neither 0 nor a motion id.
bool names_singly(std::int32_t number) {
    return number != 0 && (number < 0x23000000 || number > 0x23FFFFFF);
}

// The announce line of a counter: text `text_id` naming `unit`, with a
// shared flag, set, that the caller keeps.
std::shared_ptr<bool> push_announce(act::action_t& act, std::int32_t text_id,
                                    const unit::unit_t& unit) {
    // The payload and the returned pointer share one bool, so clearing it later through the
    // returned pointer also changes what the already pushed line holds.
    data::text_builder_t builder = data::text_table().plain(text_id);
    unit::append_colored_name(builder, unit);
    auto* line = push_show_log<4>(act, builder.to_text());
    auto flag = std::make_shared<bool>(true);
    line->payload = flag;
    return flag;
}

// One damage row of a counter skill dealt by the victim to the user.
void counter_damage(const dealt_hit_t& hit, const info::skillinf_t& row,
                    const info::skillinf_t& counter, const info::passiveinf_t& entry) {
    attack_t& action = hit.action;
    participant_t& user = *action.user;
    unit::unit_t& victim = *hit.victim.unit;
    double damage = 0.0;
    bool tag = false;
    passive_source_t source(&victim);
    // Read anew for each row, so a counter with several damage rows takes each one off what the
    // previous row left.
    const double before = user.current_hp();
    attack_t::compute_damage(damage, tag, before, false, hit.victim, source, user, row, {}, nullptr,
                             nullptr, nullptr, nullptr, nullptr, false);
    action.set_value(user, kHpKind, before - damage);
    act::user_t& record = action.act->user;
    record_hp_on(record, user, before, before - damage, -damage);
    // Only NPC users have the victim's flags merged into struck_by, and only when the row did
    // damage. Merging with OR keeps the marks of earlier strikers.
    if (damage > 0.0 && unit::is_npc(*user.unit))
        unit_ai_get(*user.unit).struck_by |= victim.flags();
    const std::uint8_t* flags = entry.bytes();
    // Byte 29 of the passive entry asks for the beaten user to be held: shared_from_this adds an
    // owner, so the unit object lives at least as long as keep_a does. The unit must already be
    // owned by a shared_ptr. HP is read again here, after set_value.
    if (flags[29] != 0 && user.current_hp() < 1.0) user.keep_a = user.unit->shared_from_this();
    // Byte 28 of the passive entry turns on the log line, which also needs an HP change on the
    // record.
    if (flags[28] != 0 && record.hp_change) {
        const std::int32_t v = shown_hp_change(record);
        const std::int32_t presentation = win::ReadLeI32(counter.bytes() + 8);
        // The line naming the counter skill needs a singly number, a non-empty text for the skill
        // and a change that is not a gain. Anything else falls back to the plain HP line, where
        // zero is worded as a loss.
        if (names_singly(presentation) && !data::text_table().get(1, counter.id()).empty() &&
            v <= 0) {
            data::text_builder_t builder = data::text_table().plain(kCounterText);
            unit::append_colored_name(builder, *user.unit);
            builder.set_number(magnitude(v));
            builder.set_skill(counter.id());
            push_show_log<4>(*action.act, builder.to_text());
        } else {
            push_show_log<4>(*action.act, hp_change_line(*user.unit, v, /*zero_is_loss=*/true));
        }
    }
    if (damage > 0.0 && reacts(record) && user.current_hp() < 1.0)
        record.voices.push_back(kReactionFell);
}

// The two announce lines of one counter with the flags the presentation
// reads. It is also the pending log callback of the counter's condition
// rows: a no-effect report while both lines stand lets go of the first
// line and announces the victim again, that line's flag standing in for
// the second from then on.
class counter_announce_t final : public act::pending_log_i {
public:
    counter_announce_t(act::action_t& act, std::int32_t text_id, const unit::unit_t& victim)
        : act_(act), text_id_(text_id), victim_(victim) {}
    void no_effect_reported() override {
        // Both flags must still be set. After one report first is null, so a second report for the
        // same counter returns here and announces nothing more.
        if (!first || !second || !*first || !*second) return;
        first.reset();
        // The replaced flag stays with the line pushed earlier; later writes through second reach
        // only the new line.
        second = push_announce(act_, text_id_, victim_);
        reported = true;
    }

    std::shared_ptr<bool> first;
    std::shared_ptr<bool> second;
    bool reported = false;

private:
    // Held by reference, so the act and the victim must outlive this object. Here it lives for one
    // pass of the counter loop.
    act::action_t& act_;
    std::int32_t text_id_;
    const unit::unit_t& victim_;
};

// The condition rows of a counter skill, each through a condition action
// of its own whose user is the victim and whose target is the attack's
// user; whether any added a condition.
bool counter_conditions(const dealt_hit_t& hit, const info::skillinf_t& counter,
                        counter_announce_t& announce) {
    attack_t& action = hit.action;
    participant_t& user = *action.user;
    act::action_t& act = *action.act;
    // The previous callback is kept and put back after the rows. The announcer is a local of the
    // caller, so leaving it installed would leave the act with a dangling pointer.
    act::pending_log_i* const outer = act.pending_log;
    act.pending_log = &announce;
    bool added = false;
    for (const info::skillinf_t& row : effect_list(counter)) {
        if (row.effect_kind() != kConditionRow) continue;
        use_context_t use(counter, 0, 0, {}, false);
        condition_t condition(&act, &hit.victim, action.identified_items, &use, row, {});
        act::subject_t& record = act_record_of(act, *user.unit);
        // The compound assignment always evaluates its right side, so later rows are still tried
        // once one has added a condition.
        added |= condition.add_condition(record, record.hit_result, user, true);
    }
    act.pending_log = outer;
    return added;
}

}  // namespace

void counter_attack(const dealt_hit_t& hit) {
    attack_t& action = hit.action;
    const info::skillinf_t& effect = action.effect;
    participant_t& user = *action.user;
    unit::unit_t& victim = *hit.victim.unit;
    // A counter needs an act to write into, since everything below dereferences it. Hits made
    // through a skill or with a stat source are not countered.
    if (action.act == nullptr || !effect_bit(effect, 32, 0) || effect_bit(effect, 33, 1) ||
        action.skill || uses_stat_source(action) || !victim.has_passive(kCounter))
        return;
    // An NPC user whose down_counter is 1 or more is not countered.
    if (unit::is_npc(*user.unit) && unit_ai_get(*user.unit).down_counter >= 1) return;
    for (const auto& [bytes, count] : victim.collect_passives(kCounter)) {
        const info::passiveinf_t entry(bytes);
        const std::int32_t race = entry.param(1);
        // Race 0 in the entry matches any user; otherwise the user's race must be equal.
        if (race != 0 && race != unit_race(*user.unit)) continue;
        // With byte 30 clear the counter needs a hit that did damage; with it set, a hit of zero
        // damage is countered too.
        if (bytes[30] == 0 && hit.damage <= 0.0) continue;
        const info::skillinf_t counter = info::skillinf_by_id(entry.param(0));
        if (!counter) continue;
        counter_announce_t announce(*action.act, entry.param(2), victim);
        // Text id 0 means no announcement. Both flags then stay null, which is why each later use
        // tests the pointer first.
        if (entry.param(2) != 0) {
            announce.first = push_announce(*action.act, entry.param(2), *user.unit);
            announce.second = push_announce(*action.act, entry.param(2), victim);
        }
        bool damaged = false;
        for (const info::skillinf_t& row : effect_list(counter)) {
            if (row.effect_kind() != kAttackRow) continue;
            counter_damage(hit, row, counter, entry);
            damaged = true;
        }
        // Runs before any flag is cleared, because no_effect_reported acts only while both are
        // set. Clearing first for the damage beforehand would silence that callback.
        const bool added = counter_conditions(hit, counter, announce);
        if (damaged && announce.first) *announce.first = false;
        if (added) {
            // After a no-effect report first is null, so an added condition clears second, the
            // fresh victim line. Without a report it clears first, which damage may already have
            // done.
            if (announce.reported && (!announce.first || *announce.first)) {
                if (announce.second) *announce.second = false;
            } else if (announce.first) {
                *announce.first = false;
            }
        }
        // Counters made only of condition rows stop here and queue no singly.
        if (!damaged) continue;
        const std::int32_t presentation = win::ReadLeI32(counter.bytes() + 8);
        if (names_singly(presentation)) {
            auto singly = std::make_unique<act::singly_so>();
            singly->singly_id = presentation;
            const act::rect_t rect = act::rect_of(*user.unit);
            singly->from = {user.unit->id(), rect.x0, rect.y0, rect.x1, rect.y1};
            // Start and end are both the user's rectangle, so the singly plays in place on the
            // unit that was countered.
            singly->to = singly->from;
            action.act->suborders.push_back(std::move(singly));
        }
    }
}

void break_conditions(const dealt_hit_t& hit) {
    unit::unit_t& victim = *hit.victim.unit;
    const data::timed_passives_t* own = victim.conditions();
    // This also ends the hug part below: a victim without conditions never gives its holder a
    // roll.
    if (own == nullptr || own->empty()) return;
    const bool spare_dormant = effect_bit(hit.action.effect, 34, 4);
    // Entries are grouped by the condition they break. The map keeps ids ascending, so the rolls
    // run in id order whatever order the passives were collected in.
    std::map<std::int32_t, break_chances_t> groups;
    for (const auto& [bytes, count] : victim.collect_passives(kConditionBreak)) {
        const info::passiveinf_t record(bytes);
        if (spare_dormant && record.param(0) == kDormantCondition) continue;
        groups[record.param(0)].emplace_back(rank_value(record, hit.victim.rank_index), count);
    }
    std::vector<std::int32_t> broken;
    // Presence is tested before rolling, so conditions the victim lacks use no draws. Ids are
    // gathered first and removed together afterwards, so one break cannot affect the test for the
    // next.
    for (const auto& [id, chances] : groups)
        if (victim.has_passive_id(id) && roll_any(chances, break_stream(victim)))
            broken.push_back(id);
    // A fallback without a roll: this condition goes only when nothing else broke.
    if (broken.empty() && victim.has_passive_id(kNapCancelCondition))
        broken.push_back(kNapCancelCondition);
    if (!broken.empty()) {
        settle_away(hit.action, victim, broken);
        hit.victim.conditions_changed = 1;
    }

    const std::shared_ptr<unit::unit_t> holder = victim.hugged_by();
    if (!holder) return;
    // Equal chances pool their counts, in the order they first come.
    break_chances_t chances;
    // Here the holder's own passives and rank level set the chances, not the victim's. Entries of
    // 25 once, 50 once and 25 twice become {25, 3} and {50, 1}, so all the 25s are tried before
    // the 50.
    for (const auto& [bytes, count] : holder->collect_passives(kHugBreak)) {
        const double chance = rank_value(info::passiveinf_t(bytes), rank_level(*holder));
        const auto same = std::find_if(chances.begin(), chances.end(),
                                       [&](const auto& entry) { return entry.first == chance; });
        if (same != chances.end())
            same->second += count;
        else
            chances.emplace_back(chance, count);
    }
    if (roll_any(chances, break_stream(*holder))) settle_away(hit.action, *holder, {kHugCondition});
}

void drain_tp(const dealt_hit_t& hit) {
    attack_t& action = hit.action;
    unit::unit_t& victim = *hit.victim.unit;
    if (!is_class_one(action.effect, *hit.attacker.unit) || uses_stat_source(action) ||
        hit.damage <= 0.0 || action.user->unit == &victim || !hit.source.has(kTpDrain) ||
        victim.has_passive(kTpDrainGuard) || !is_player_unit(victim))
        return;
    std::int32_t drained = 0;
    Xorshift::xorshift_t<32>& stream = action_stream(kDrainStream);
    for (const auto& [bytes, count] : hit.source.collect(kTpDrain)) {
        const info::passiveinf_t record(bytes);
        // Each copy rolls by itself. An entry with param(0) of 3 and a count of 2 drains 0, 3 or
        // 6.
        for (std::uint32_t k = 0; k < count; ++k)
            if (Xorshift::chance(stream, record.amount(0))) drained += record.param(0);
    }
    if (drained <= 0) return;
    const auto old_tp = static_cast<std::int32_t>(action.value_of(hit.victim, kTpKind));
    const std::int32_t new_tp = old_tp - drained;
    action.set_value(hit.victim, kTpKind, new_tp);
    // The change is recorded only if the hit's record really is a subject; for another record type
    // the cast gives null and this step is skipped.
    if (auto* subject = dynamic_cast<act::subject_t*>(&hit.record))
        record_value_change(*subject, hit.victim, kTpKind, old_tp, new_tp, -drained, false);
    if (action.act == nullptr) return;
    push_show_log<4>(*action.act, unit_number_line(kTpDrainText, victim, drained));
    if (!reacts(hit.record)) return;
    // A voice is added only when the drain crosses a mark. From 25 to 18 crosses 20 and from 14 to
    // 9 crosses 10, both low; from 14 to 0 is empty; from 18 to 15 crosses nothing and stays
    // silent.
    if (new_tp <= 0 && 0 < old_tp)
        hit.record.voices.push_back(kReactionTpEmpty);
    else if ((0 < new_tp && new_tp <= 10 && 10 < old_tp) ||
             (10 < new_tp && new_tp <= 20 && 20 < old_tp))
        hit.record.voices.push_back(kReactionTpLow);
}

void drain_hp(const dealt_hit_t& hit) {
    attack_t& action = hit.action;
    participant_t& user = *action.user;
    const unit::unit_t& victim = *hit.victim.unit;
    if (!is_class_one(action.effect, *hit.attacker.unit) || uses_stat_source(action) ||
        user.current_hp() < 1.0 || (unit_byte(victim, 70) & 0x02) != 0 || hit.damage <= 0.0 ||
        &hit.victim == &user || !hit.source.has(kHpDrain))
        return;
    Xorshift::xorshift_t<32>& stream = action_stream(kDrainStream);
    // Steps the stream once when this effect bit is clear, which shifts every roll below. drain_tp
    // draws from the same stream, so the order of the two calls matters as well.
    if (!effect_bit(action.effect, 84, 7)) stream.discard(1);
    // Victims with this rank flag use index 2 in place of their own.
    const std::int32_t rank = (rank_flags(victim) & 0x04u) != 0 ? 2 : hit.victim.rank_index;
    double sum = 0.0;
    for (const auto& [bytes, count] : hit.source.collect(kHpDrain)) {
        const info::passiveinf_t record(bytes);
        // Entries with a non-zero param(0) count only for hits that carry the tag.
        if (record.param(0) != 0 && !hit.tag) continue;
        double x = rank_value(record, rank);
        // For a boosted hit param(2) scales the chance as a percentage: 50 turns a chance of 30
        // into 15.
        if (hit.boosted) x = record.param(2) * x / 100.0;
        // The shares of all successful entries add up before rounding. With 250 damage, a param(1)
        // of 15 gives 37.5. Unlike in drain_tp, an entry rolls once whatever its count.
        if (Xorshift::chance(stream, x)) sum += record.param(1) * hit.damage / 100.0;
    }
    if (sum <= 0.0) return;
    // Rounded down but never below 1, so 37.5 heals 37 and 0.4 heals 1.
    const double heal = std::max(1.0, std::floor(sum));
    const double before = user.current_hp();
    action.set_value(user, kHpKind, before + heal);
    if (action.act == nullptr) return;
    record_hp_on(action.act->user, user, before, before + heal, heal);
    push_show_log<4>(*action.act, hp_change_line(*user.unit, truncate_to_int32(heal),
                                                 /*zero_is_loss=*/false));
}

void request_transformation(const dealt_hit_t& hit) {
    participant_t& victim = hit.victim;
    const double hp = victim.current_hp();
    if (hit.damage <= 0.0 || hp < 1.0 || !victim.unit->has_passive(kTransformation)) return;
    const double q = hp / victim.hp_ceiling;
    for (const auto& [bytes, count] : victim.unit->collect_passives(kTransformation)) {
        const info::passiveinf_t record(bytes);
        // The threshold is a fraction of the HP ceiling and is inclusive: at 0.5, a victim with 50
        // of 100 HP left qualifies. The first qualifying entry whose unit exists wins.
        if (record.amount(0) < q) continue;
        if (auto target = unit_record(record.param(0))) {
            victim.transform_target = *target;
            return;
        }
    }
}

void request_split(const dealt_hit_t& hit) {
    participant_t& victim = hit.victim;
    const unit::unit_t& unit = *victim.unit;
    const info::skillinf_t& effect = hit.action.effect;
    const double hp = victim.current_hp();
    if (hit.damage <= 0.0 ||
        !(effect_bit(effect, 32, 0) || effect_bit(effect, 84, 7) || effect_bit(effect, 80, 6)) ||
        hp < 1.0 || !unit.has_passive(kSplit) || (rank_flags(unit) & 0x04u) != 0 ||
        (side_flags(unit) & 0x0Cu) != 0)
        return;
    const double q = std::max(0.0, hp / victim.hp_ceiling);
    for (const auto& [bytes, count] : unit.collect_passives(kSplit)) {
        const info::passiveinf_t record(bytes);
        const double at = record.amount(0);
        // Strict, unlike the transformation test: at 0.5 a victim with exactly half its HP does
        // not split. It also guarantees that at is above zero for the division below.
        if (!(at > q)) continue;
        const auto target = unit_record(record.param(0));
        if (!target) continue;
        if (!victim.split_records)
            victim.split_records = std::make_unique<participant_t::split_request_t>();
        // The same unit is entered twice, one record for each half of the split.
        victim.split_records->records.push_back(*target);
        victim.split_records->records.push_back(*target);
        // How far the remaining HP reaches towards the threshold: 30 of 100 HP with a threshold of
        // 0.5 gives 0.3 / 0.5 = 0.6. It stays below 1 because q is less than at.
        victim.split_records->ratio = q / at;
        victim.split_records->cause = record;
        return;
    }
}

void call_reinforcements(const dealt_hit_t& hit) {
    participant_t& victim = hit.victim;
    unit::unit_t& unit = *victim.unit;
    if (hit.damage <= 0.0 || (side_flags(*hit.action.user->unit) & 0x01u) == 0 ||
        victim.current_hp() < 1.0 || !unit.has_passive(kReinforcements) || !unit::is_npc(unit))
        return;
    // A reference into the unit's AI state, so the reset below clears the stored count. Nothing
    // here raises it.
    std::int32_t& hits = unit_ai_get(unit).hit_count;
    const double f = hits;
    for (const auto& [bytes, count] : unit.collect_passives(kReinforcements)) {
        const info::passiveinf_t record(bytes);
        const double from = record.param(3);
        if (f < from) continue;
        const double low = record.amount(1);
        const double high = record.amount(2);
        const double span = record.amount(0) - from;
        // The chance runs in a straight line from low at param(3) hits to high at amount(0) hits.
        // From 2 to 6 hits with 20 to 60, the 4th hit gives 20 + 40 * 2 / 4 = 40. A zero span uses
        // high and avoids dividing by zero.
        const double chance =
            low == high ? low : low + (high - low) * (span == 0.0 ? 1.0 : (f - from) / span);
        if (!Xorshift::chance(action_stream(kReinforcementStream), chance)) continue;
        std::vector<info::unitinf_t> called;
        for (std::uint32_t k = 0; k < 3; ++k)
            if (auto target = unit_record(record.param(k))) called.push_back(*target);
        // If none of the three ids names a unit, the next entry gets its turn and the hit count
        // stands, though the roll has been spent.
        if (called.empty()) continue;
        if (!victim.spawn_records)
            victim.spawn_records = std::make_unique<std::vector<info::unitinf_t>>();
        // Appended, so units already requested for this victim are kept.
        victim.spawn_records->insert(victim.spawn_records->end(), called.begin(), called.end());
        // Only a successful call restarts the count; after failed rolls it stays for the next hit.
        hits = 0;
        return;
    }
}

}  // namespace vessik::battle::logic
