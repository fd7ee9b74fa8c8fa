// The turn-end HP changes of a unit: their collection per cause and their
// application with the unit's death (see the header).
#include "battle/logic/hp_change.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include "battle/acts/act_factories.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_services.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/system.h"
#include "battle/units/last_sources.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "core/rounding.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"

namespace vessik::battle::logic {
namespace {

// Passive kinds of the collection.
constexpr info::passive kAbsoluteHp = 22;
constexpr info::passive kShareOfMaxHp = 23;
constexpr info::passive kDamageFactor = 44;
constexpr info::passive kHoldDrain = 74;
constexpr info::passive kNoRegeneration = 76;
constexpr info::passive kRegenerationHurts = 124;

// Cause keys besides the condition ids.
constexpr std::int32_t kRegenerationKey = 0x24000001;
constexpr std::int32_t kSecondHealKey = 0x24000004;
constexpr std::int32_t kDrainKey = 0x24000007;
constexpr std::int32_t kReflectedKey = -2;
constexpr std::int32_t kFloorKey = -3;
constexpr std::int32_t kStopKeyA = -4;
constexpr std::int32_t kStopKeyB = -5;

// Texts of the lines.
constexpr std::int32_t kReflectedText = 160;
constexpr std::int32_t kOtherHealText = 16;
constexpr std::int32_t kRegenerationText = 159;
constexpr std::int32_t kSecondHealText = 133;
constexpr std::int32_t kOtherDamageText = 14;
constexpr std::int32_t kRegenerationDamageText = 15;
constexpr std::int32_t kDrainText = 151;
constexpr std::int32_t kStopTextA = 161;
constexpr std::int32_t kStopTextB = 279;

// Cause codes of the damage lines.
constexpr std::int32_t kReflectedCause = 5;
constexpr std::int32_t kOtherCause = 3;
constexpr std::int32_t kRegenerationCause = 1;
constexpr std::int32_t kKnownHugCause = 0;

// Floor attribute bits: party units keep 1 HP through turn-end changes;
// party units lose at most 1 per cause.
constexpr std::uint32_t kFloorKeepsAlive = 0x04;
constexpr std::uint32_t kFloorCapsLoss = 0x10;

// Death lines: of a party unit, of an object-like unit, of any other.
constexpr std::int32_t kPartyDeathText = 105;
constexpr std::int32_t kObjectDeathText = 141;
constexpr std::int32_t kDeathText = 106;
// The enemy-side bit of a boss.
constexpr std::uint32_t kBossBit = 0x02;
// Info bytes: 69 bit 6 dies without a line; 70 bit 1 the object flag, bit
// 5 speaks its last words.
constexpr std::uint8_t kSilentDeath = 0x40;
constexpr std::uint8_t kObjectFlag = 0x02;
constexpr std::uint8_t kLastWords = 0x20;
// The voice kind of a unit's last words.
constexpr std::int32_t kLastWordsVoice = 16;

// Seconds between the floating numbers; the least lead of a reflected line
// and the least extra delay of a regeneration-damage line.
constexpr double kNumberGap = 0.25;
constexpr double kReflectedLead = 0.5;
constexpr double kRegenerationExtra = 0.05;

using cause_map_t = std::map<std::int32_t, double>;

// The flag word packs the party bits into its low byte and the enemy bits into the next one: flags
// 0x0200 give no party bits and enemy bits 0x02.
std::uint32_t party_flags(const unit::unit_t& unit) {
    return unit.flags() & 0xFFu;
}
std::uint32_t enemy_flags(const unit::unit_t& unit) {
    return (unit.flags() >> 8) & 0xFFu;
}

std::uint32_t floor_attributes(const unit::unit_t& unit) {
    // A unit without a system reads no floor attributes, so neither of the two party floor rules
    // can apply to it.
    const system_t* system = unit.system();
    return system != nullptr ? battle::floor_attributes(system->difficulty) : 0;
}

// The two tiers of a unit's passive floats: t by its enemy flags (bit 1: 2,
// any other: 1, none: 0); t2 is 2 for enemy bit 2 or party bits 2-3, else t.
struct tiers_t {
    std::uint32_t t = 0;
    std::uint32_t t2 = 0;
};
tiers_t tiers_of(const unit::unit_t& unit) {
    const std::uint32_t enemy = enemy_flags(unit);
    tiers_t tiers;
    tiers.t = (enemy & 0x02u) != 0 ? 2 : enemy != 0 ? 1 : 0;
    // The second tier can lie above the first: enemy bits 0x04 give t 1 but t2 2, while enemy bits
    // 0x02 give 2 for both.
    tiers.t2 = (enemy & 0x04u) != 0 || (party_flags(unit) & 0x0Cu) != 0 ? 2 : tiers.t;
    return tiers;
}

// Adds a cause's amount: the floor key keeps the extreme, every other key
// the sum.
void add_amount(cause_map_t& heal, cause_map_t& damage, std::int32_t key, double amount) {
    // A zero would leave an entry that defeats the empty tests in collect_hp_changes, and a NaN
    // would spread through every later sum.
    if (amount == 0.0 || std::isnan(amount)) return;
    // Gains and losses of one key go to separate maps, so they never cancel here and can each get
    // their own line.
    cause_map_t& map = amount > 0.0 ? heal : damage;
    const auto [at, inserted] = map.try_emplace(key, amount);
    if (inserted) return;
    // Two floor losses of 10 and 25 leave 25, while two losses of the same size under a
    // condition's key leave 35.
    if (key != kFloorKey)
        at->second += amount;
    else
        at->second = amount > 0.0 ? std::max(at->second, amount) : std::min(at->second, amount);
}

// The kind-22 or kind-23 effects that count: those of the floor key while
// the unit stands on a floor effect, and those of a condition the unit has.
void add_passive_amounts(const unit::unit_t& unit, info::passive kind, bool on_floor,
                         const std::vector<std::int32_t>& condition_ids, cause_map_t& heal,
                         cause_map_t& damage) {
    const tiers_t tiers = tiers_of(unit);
    for (const auto& [bytes, count] : unit.collect_passives(kind)) {
        const info::passiveinf_t record(bytes);
        const std::int32_t key = record.id();
        // The binary search needs the condition ids in ascending order; in an unsorted list it
        // could miss a condition the unit has.
        const bool counts = (key == kFloorKey && on_floor) ||
                            std::binary_search(condition_ids.begin(), condition_ids.end(), key);
        if (!counts) continue;
        // The first tier decides the sign. A loss keeps that value, and only a gain is read again
        // at the second tier, so the two tiers differ for healing alone.
        double factor = record.amount(tiers.t);
        if (factor > 0.0f) factor = record.amount(tiers.t2);
        add_amount(heal, damage, key, static_cast<double>(count) * factor);
    }
}

// What the unit drains from the unit it holds, by the actions' drain.
void add_hold_drain(unit::unit_t& unit, cause_map_t& damage) {
    const std::shared_ptr<unit::unit_t> held = unit.hug_target();
    if (!held) return;
    for (const auto& [bytes, count] : unit.collect_passives(kHoldDrain)) {
        const info::passiveinf_t record(bytes);
        // The count is used twice, as the last argument here and as the multiplier of the result:
        // a count of 3 with a returned damage of 12 books a loss of 36.
        const std::optional<double> taken = skill_resolver().apply_hold_drain(
            *held, record.target_id(), static_cast<std::int32_t>(count));
        // A missing key starts at 0.0, so the subtraction turns the positive damage into the
        // negative amount that the damage map holds.
        if (taken) damage[kDrainKey] -= static_cast<double>(count) * *taken;
    }
}

// Removes the entry it returns, so that a later sum_of covers only the causes nobody took. An
// absent key gives 0.0, which both line emitters ignore.
double take(cause_map_t& map, std::int32_t key) {
    const auto at = map.find(key);
    if (at == map.end()) return 0.0;
    const double amount = at->second;
    map.erase(at);
    return amount;
}

double sum_of(const cause_map_t& map) {
    double sum = 0.0;
    for (const auto& [key, amount] : map) sum += amount;
    return sum;
}

// The text with the unit's coloured name and the number, without trailing
// blanks.
act::text_t unit_number_text(std::int32_t text_id, const unit::unit_t& unit, std::int32_t number) {
    data::text_builder_t builder = data::text_table().plain(text_id);
    unit::append_colored_name(builder, unit);
    builder.set_number(number);
    const act::text_t text = builder.to_text();
    std::int32_t length = text.length();
    // Only spaces and tabs at the end are cut, and a text made of nothing else shrinks to length 0
    // without reading before its start.
    while (length > 0 && (text.c_str()[length - 1] == ' ' || text.c_str()[length - 1] == '\t'))
        --length;
    return length == text.length() ? text : act::text_t(text.c_str(), length);
}

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    // The sum is formed in 64 bits because overflow of a signed 32-bit addition is undefined; the
    // clamp then brings it back into range.
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Keeps the total and the list in step. The list holds every amount as given, while the total may
// stop at the 32-bit limits.
void record_amount(hp_change_t& record, std::int32_t n) {
    record.total = saturating_add(record.total, n);
    record.amounts.push_back(n);
}

void push_mirror(hp_line_context_t& context) {
    auto mirror = std::make_shared<act::mirror_t>();
    mirror->chain_by_unit = true;
    mirror->wait_for_actors = false;
    // Lists every id on the unit map at this moment; a unit without a system leaves the list
    // empty.
    if (const system_t* system = context.unit.system())
        for (const auto& [id, object] : system->units) mirror->units.push_back(id);
    mirror->target = context.unit.id();
    const act::rect_t rect = act::rect_of(context.unit);
    mirror->volume = {context.unit.id(), rect.x0, rect.y0, rect.x1, rect.y1};
    context.acts.push_back(std::move(mirror));
}

// The death of a unit whose HP fell below 1.0: off the unit map, its line,
// its last words and its death animation.
void emit_death(act::act_list_t& acts, unit::unit_t& unit, const hp_change_t& record,
                const unit::unit_t* partner) {
    // Holds the unit while it leaves the map, which may own it alone.
    const std::shared_ptr<unit::object_t> keep = unit.shared_from_this();
    if (system_t* system = unit.system()) {
        // The counter moves only when an entry really went, so a unit that is already off the map
        // leaves it unchanged.
        if (system->units.erase(unit.id()) != 0) ++system->unit_map_changes;
    }
    const info::unitinf_t& info = unit.current_record();
    // A unit without a current record reads both bytes as 0: it gets a death line, counts as no
    // object and speaks no last words.
    const std::uint8_t byte69 = info ? info.flags69() : 0;
    const std::uint8_t byte70 = info ? info.flags70() : 0;
    if ((byte69 & kSilentDeath) == 0) {
        // The party test comes first, so a party unit with the object flag still gets the party
        // line.
        const std::int32_t text = party_flags(unit) != 0        ? kPartyDeathText
                                  : (byte70 & kObjectFlag) != 0 ? kObjectDeathText
                                                                : kDeathText;
        data::text_builder_t builder = data::text_table().plain(text);
        acts.push_back(
            make_unit_log_act(unit, partner, unit::append_colored_name(builder, unit).to_text()));
    }
    if ((byte70 & kLastWords) != 0) {
        auto words = make_unit_pair_order<act::speak_t>(unit, partner);
        // The speaker, its kind and the voice kind: the presentation picks
        // the voice of that kind.
        words->speech = std::make_shared<act::speech_list_t>(act::speech_list_t{
            {unit.id(), static_cast<std::uint32_t>(unit.base_record().id()), kLastWordsVoice}});
        acts.push_back(std::move(words));
    }
    auto anime = make_unit_pair_order<act::dead_anime_t>(unit, partner, /*single_waits=*/false);
    anime->target = unit.id();
    // Only the lead delay counts here. After a reflected loss the animation waits 0.5 s, while the
    // extra delay of a regeneration loss shifts nothing but the floating numbers.
    anime->delay = record.lead_delay;
    acts.push_back(std::move(anime));
    // Called last, so whatever it appends to the list follows the death line, the last words and
    // the animation.
    if ((enemy_flags(unit) & kBossBit) != 0) skill_resolver().boss_defeated(acts, unit, partner);
}

}  // namespace

void emit_heal_line(hp_line_context_t& context, std::int32_t text_id, double amount) {
    // Written as a negated comparison so that a NaN is turned away together with zero and negative
    // amounts.
    if (!(amount > 0.0)) return;
    // 2.5 rounds to 2 and 3.5 to 4; 0.3 rounds to 0 and is lifted to 1, so a heal that got this
    // far is never recorded as nothing.
    const std::int32_t n = std::max(1, truncate_to_int32(round_half_even_double(amount)));
    record_amount(context.record, n);
    if (text_id == 0) return;
    context.acts.push_back(make_unit_log_act(context.unit, context.partner,
                                             unit_number_text(text_id, context.unit, n)));
}

void emit_damage_line(hp_line_context_t& context, std::int32_t text_id, std::int32_t cause,
                      const std::array<std::int32_t, 2>& detail, double amount) {
    if (!(amount < 0.0)) return;
    // The text id, not the cause code, selects the side effects, since the reflected line and both
    // stop lines share one cause. What is appended here stands before the log line in the list.
    switch (text_id) {
        case kReflectedText:
            push_mirror(context);
            // Taking the maximum instead of adding keeps the lead at 0.5 s however many such lines
            // one record receives.
            context.record.lead_delay = std::max(context.record.lead_delay, kReflectedLead);
            break;
        case kRegenerationDamageText:
            context.record.extra_delay = std::max(context.record.extra_delay, kRegenerationExtra);
            break;
        case kDrainText:
            context.acts.push_back(
                make_se_speak(context.unit, context.partner, act::text_t("sc016", -1), {}));
            break;
        case kStopTextA:
        case kStopTextB:
            // No screen projection reaches the turn logic yet: the sound
            // plays whether or not the unit is in view.
            context.acts.push_back(
                make_se_speak(context.unit, context.partner, act::text_t("sb024", -1), {}));
            break;
        default:
            break;
    }
    // Later damage lines leave this alone, so the order of the calls in collect_hp_changes decides
    // which cause the record reports.
    if (context.record.first_damage_cause == -1) {
        context.record.first_damage_cause = cause;
        context.record.first_damage_detail = detail;
    }
    // The mirror of the heal rule: -2.5 becomes -2, and -0.3 rounds to 0 and is pushed to -1.
    const std::int32_t n = std::min(-1, truncate_to_int32(round_half_even_double(amount)));
    record_amount(context.record, n);
    // The line shows the loss as a positive number. The smallest 32-bit value has no positive
    // counterpart, so it is shown as the largest one instead of being negated.
    context.acts.push_back(
        make_unit_log_act(context.unit, context.partner,
                          unit_number_text(text_id, context.unit,
                                           n == std::numeric_limits<std::int32_t>::min()
                                               ? std::numeric_limits<std::int32_t>::max()
                                               : -n)));
}

// Gathers amounts per cause into a heal and a damage map, adjusts them by the unit's passives and
// the floor rules, then empties the maps into lines in a fixed order. Only the record and the act
// list change; the HP stays as it is until apply_hp_change receives the same record.
void collect_hp_changes(unit::unit_t& unit, act::act_list_t& acts, const unit::unit_t* partner,
                        hp_change_t& record, std::int32_t /*code*/, std::uint32_t flags,
                        bool skip) {
    if (skip) return;
    cause_map_t heal;
    cause_map_t damage;
    if ((flags & kHpFromPassives) != 0) {
        const bool on_floor = unit_log_get(unit).floor_under >= 1;
        const data::timed_passives_t* own = unit.conditions();
        // With neither a floor effect under the unit nor a timed condition on it, this whole block
        // is passed over, the hold drain included.
        if (on_floor || (own != nullptr && !own->empty())) {
            const std::vector<std::int32_t> ids = condition_ids(unit);
            // The shares must come first, because the loops below multiply everything collected so
            // far by the maximum HP. With a maximum of 200, a share of -0.05 becomes -10, and an
            // absolute -3 of the same condition then makes -13; added earlier, the -3 would be
            // scaled too.
            add_passive_amounts(unit, kShareOfMaxHp, on_floor, ids, heal, damage);
            if (!heal.empty() || !damage.empty()) {
                // The maximum is read once and kept in the record, so that apply_hp_change works
                // with the value the shares were scaled by.
                if (std::isnan(record.max_hp)) record.max_hp = unit.max_hp();
                for (auto& [key, amount] : heal) amount *= record.max_hp;
                for (auto& [key, amount] : damage) amount *= record.max_hp;
            }
            add_passive_amounts(unit, kAbsoluteHp, on_floor, ids, heal, damage);
            add_hold_drain(unit, damage);
            if (unit.has_passive(kRegenerationHurts)) {
                const auto regeneration = heal.find(kRegenerationKey);
                if (regeneration != heal.end()) {
                    // The heal joins any loss already booked under regeneration: a heal of 8
                    // beside a loss of 2 ends as a loss of 10. This case is tested first, so it
                    // wins when the unit has both passives.
                    damage[kRegenerationKey] -= regeneration->second;
                    heal.erase(regeneration);
                }
            } else if (unit.has_passive(kNoRegeneration)) {
                // Only the heal is dropped; a loss booked under the same key stays.
                heal.erase(kRegenerationKey);
            }
        }
    }
    if (heal.empty() && damage.empty()) return;

    // The cap works on each cause separately: losses of 30 and 0.4 become 1 and 0.4, still 1.4
    // together. The factors below then scale the capped values.
    if ((floor_attributes(unit) & kFloorCapsLoss) != 0 && party_flags(unit) != 0)
        for (auto& [key, amount] : damage) amount = std::max(amount, -1.0);
    if (unit.has_passive(kDamageFactor)) {
        for (const auto& [bytes, count] : unit.collect_passives(kDamageFactor)) {
            const info::passiveinf_t factor_record(bytes);
            const auto at = damage.find(factor_record.id());
            if (at == damage.end()) continue;
            // Two stacks of 0.25 make a factor of 0.5, which halves the loss of the cause with the
            // record's id. Several records for one cause multiply in turn.
            const double factor = static_cast<double>(count) * factor_record.amount_a();
            at->second *= factor;
            // A negative factor turns the loss into healing: -8 times -0.5 moves 4 into the heal
            // map. With the damage entry gone, further factor records for that cause find nothing
            // and are skipped.
            if (factor < 0.0) {
                // This has to precede the erase, which invalidates the iterator that both the key
                // and the amount are read from.
                heal[at->first] += at->second;
                damage.erase(at);
            }
        }
    }

    // The causes with a line of their own are taken out first; summed earlier, they would be
    // counted twice, once in their own line and once among the others.
    const double heal_regeneration = take(heal, kRegenerationKey);
    const double heal_second = take(heal, kSecondHealKey);
    const double heal_floor = take(heal, kFloorKey);
    const double heal_others = sum_of(heal);
    const double damage_regeneration = take(damage, kRegenerationKey);
    const double damage_drain = take(damage, kDrainKey);
    const double damage_reflected = take(damage, kReflectedKey);
    const double damage_stop_a = take(damage, kStopKeyA);
    const double damage_stop_b = take(damage, kStopKeyB);
    // The floor key is not taken from this map, so a floor loss is part of the sum and appears
    // under the general damage text, whereas floor healing is kept apart and gets no line.
    const double damage_others = sum_of(damage);

    // The regeneration and drain lines name the last source of their
    // condition; a drain takes regeneration's cause while no hug source is
    // recorded, else cause 0.
    const std::array<std::int32_t, 2> no_detail{};
    const last_source_t condition_source = last_condition_source();
    const last_source_t hug_source = last_hug_source();
    const std::int32_t drain_cause = hug_source[0] == 0 ? kRegenerationCause : kKnownHugCause;
    hp_line_context_t context{acts, unit, partner, record};
    // The order of these calls fixes the order of the log lines and of the floating numbers. A
    // reflected loss comes first and so becomes the record's first damage cause whenever there is
    // one.
    emit_damage_line(context, kReflectedText, kReflectedCause, no_detail, damage_reflected);
    emit_heal_line(context, kOtherHealText, heal_others);
    emit_heal_line(context, kRegenerationText, heal_regeneration);
    emit_heal_line(context, kSecondHealText, heal_second);
    emit_heal_line(context, 0, heal_floor);
    emit_damage_line(context, kOtherDamageText, kOtherCause, no_detail, damage_others);
    emit_damage_line(context, kRegenerationDamageText, kRegenerationCause, condition_source,
                     damage_regeneration);
    emit_damage_line(context, kDrainText, drain_cause, hug_source, damage_drain);
    emit_damage_line(context, kStopTextA, kReflectedCause, no_detail, damage_stop_a);
    emit_damage_line(context, kStopTextB, kReflectedCause, no_detail, damage_stop_b);
}

std::int32_t accumulate_drain(unit::unit_t& unit, double a, double b) {
    const double factor = ::battle_config().get_real(106, 0.05);
    // With a factor of 0.05, a of 2 and b of 1.5 this gives -150: positive inputs push the
    // accumulator down.
    const std::int32_t n = truncate_to_int32(factor * a * -1000.0 * b);
    std::int32_t accumulator = unit.general();
    // An accumulator of 40 meeting -150 restarts from 0 and ends at -150, not -110. An n of 0
    // leaves it untouched.
    if ((n < 0 && accumulator > 0) || (n > 0 && accumulator < 0)) accumulator = 0;
    unit.set_general(saturating_add(accumulator, n));
    return n;
}

// Settles a record that collect_hp_changes has filled: the HP is written first, then come the HP
// change, the floating numbers and, if needed, the death.
bool apply_hp_change(act::act_list_t& acts, unit::unit_t& unit, hp_change_t& record,
                     const unit::unit_t* partner) {
    // Still unset when no share of the maximum was collected.
    if (std::isnan(record.max_hp)) record.max_hp = unit.max_hp();
    const double base = unit.clamp_to_hp(record.max_hp);
    double hp = base + record.total;
    if ((floor_attributes(unit) & kFloorKeepsAlive) != 0 && party_flags(unit) != 0 && hp < 1.0) {
        hp = 1.0;
        // The total is rewritten to match the HP actually left: from 10 HP a total of -30 would
        // give -20, so the HP becomes 1 and the total -9. The single amounts stay, so the floating
        // numbers still show the full losses.
        record.total = saturating_add(1, -truncate_to_int32(base));
    }
    // A heal of 5 and a loss of 5 cancel to 0: the HP is not written and no change is shown, yet
    // both numbers still float up below.
    if (record.total != 0) {
        // Must come before the shown change is built, which reads the new HP back from the unit.
        unit.set_hp_direct(hp, false);
        act::hp_change_t shown{base, unit.hp(), record.max_hp, double(record.total), false};
        auto change = make_change_hp(unit, partner, shown);
        change->footer_arg = unit.is_in_danger() ? 1 : 0;
        change->pop_rect = act::rect_of(unit);
        change->party_gauge = (party_flags(unit) & 0x01u) != 0;
        change->valet_panel = (party_flags(unit) & 0x02u) != 0;
        acts.push_back(std::move(change));
    }
    // Both delays add up: a reflected and a regeneration loss together start the first number at
    // 0.55 s and the next at 0.80 s.
    double delay = record.extra_delay + record.lead_delay;
    for (const std::int32_t amount : record.amounts) {
        act::hp_change_t shown{};
        shown.hp_max = record.max_hp;
        shown.amount = amount;
        auto number = make_pop_hp(unit, partner, shown, delay);
        number->pop_rect = act::rect_of(unit);
        number->zero_as_loss = amount < 1;
        acts.push_back(std::move(number));
        delay += kNumberGap;
    }
    // Tested on the unit itself and not on the total, so a unit that was below 1 HP beforehand
    // also dies here, even with an empty record.
    if (unit.hp() >= 1.0) return false;
    emit_death(acts, unit, record, partner);
    return true;
}

}  // namespace vessik::battle::logic
