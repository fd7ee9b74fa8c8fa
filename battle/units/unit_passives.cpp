// A unit's passive effects and conditions: the searches over its static
// table, its condition table and the floor's appended conditions, the
// changes of its condition table and the small views derived from them.
#include <algorithm>

#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/rules/unit_passives.h"

namespace vessik::battle::unit {
namespace {

// Answers which effects a unit is under and changes the timed ones. has_passive looks in three
// places: the static table, the unit's condition table and the conditions an anacoustic floor
// appends, which units share through a weak pointer. Changes go to the condition table alone, with
// insert_effect settling duplicates, and additions and copies record the kinds held beforehand so
// that a caller can compare. Speed states, marks and factors are worked out afresh from these
// lookups at each call.
constexpr info::passive kSpeedA = 27;
constexpr info::passive kSpeedB = 28;
constexpr info::passive kMarks = 32;
constexpr info::passive kEffectMarks = 95;
constexpr info::passive kActorFactors = 119;
// The condition counted down by tick_countdown_condition.
constexpr std::int32_t kCountdownCondition = 0x24000015;
// The condition whose effects an anacoustic floor appends to every unit.
constexpr std::int32_t kAnacousticCondition = 0x2400002F;
// A unit under this condition answers only events 16, 17 and 22.
constexpr std::int32_t kTriggerBlockingCondition = 0x24000005;
// Byte 70 of a master record: the unit ignores the floor's appended conditions.
constexpr std::uint8_t kIgnoresAppended = 0x02;

// The weak pointer does not keep the shared table alive: once the last unit holding it lets go,
// the next append_conditions call builds a new one.
std::weak_ptr<const data::append_conditions_t>& append_cache() {
    static std::weak_ptr<const data::append_conditions_t> cache;
    return cache;
}

// The deleter does nothing because the table is a static object that must not be freed. The
// pointer is not null, so append_conditions takes it as an answer already found.
const std::shared_ptr<const data::append_conditions_t>& empty_append_conditions() {
    static const data::append_conditions_t empty;
    static const std::shared_ptr<const data::append_conditions_t> shared(
        &empty, [](const data::append_conditions_t*) {});
    return shared;
}

// Inserts the entry; when the table then holds more than one entry of its
// kind from the same source, only the longest-lasting one of them stays.
void insert_effect(data::timed_passives_t& table, const data::timed_passive_t& entry) {
    const info::passive kind = entry.record.kind();
    table.emplace(kind, entry);
    auto [first, last] = table.equal_range(kind);
    if (std::next(first) == last) return;
    const data::timed_passive_t* chosen = nullptr;
    for (auto at = first; at != last; ++at) {
        // Entries of the same kind from other conditions stay beside this one. Between equal
        // durations the first one met is kept, and with 3 and 5 remaining the 5 stays.
        if (at->second.condition != entry.condition) continue;
        if (chosen == nullptr || at->second.remaining > chosen->remaining) chosen = &at->second;
    }
    // This has to be a copy, since chosen points into the table and the loop below erases that
    // entry too. It cannot be null here: the entry just inserted matches its own condition.
    const data::timed_passive_t kept = *chosen;
    for (auto at = first; at != last;)
        at = at->second.condition == entry.condition ? table.erase(at) : std::next(at);
    table.emplace(kind, kept);
}

passive_change_t clear_all(data::timed_passives_t& table) {
    passive_change_t change;
    if (table.empty()) return change;
    change.kinds_before = data::sorted_keys(table);
    change.erased = true;
    table.clear();
    return change;
}

}  // namespace

// This drops only the shared pointer. A unit that already holds a table keeps it until its
// invalidate_caches runs, so a change of the floor's flag reaches such a unit only after both.
void append_conditions_reset() {
    append_cache().reset();
}

// The last lookup may build and store the appended table even though the method is const. It needs
// no null test because append_conditions sets its pointer on each path.
bool unit_t::has_passive(info::passive kind) const {
    const auto* s = static_passives();
    if (s != nullptr && s->contains(kind)) return true;
    const auto* k = conditions();
    if (k != nullptr && k->contains(kind)) return true;
    return append_conditions()->contains(kind);
}

// Records are counted by their raw bytes, so two identical ones give a single key with the count
// 2.
data::unordered_multimap_ex::sums_t unit_t::collect_passives(info::passive kind) const {
    data::unordered_multimap_ex::sums_t sums;
    visit_passives(kind, [&](const info::passiveinf_t& record) {
        ++sums[record.bytes()];
        return false;
    });
    return sums;
}

// The table is keyed by kind, not by record id, so this walks all of it. Static and appended
// effects are not searched.
bool unit_t::has_passive_id(std::int32_t id) const {
    const auto* k = conditions();
    return k != nullptr && std::any_of(k->begin(), k->end(), [&](const auto& entry) {
               return entry.second.record && entry.second.record.id() == id;
           });
}

// Events 16 and 17 skip the HP test but are still stopped by the blocking condition. Event 22
// needs at least 1 HP and ignores the condition. Other events must pass both tests.
bool unit_t::accepts_trigger(std::int32_t event_type) const {
    if (event_type != 16 && event_type != 17) {
        if (hp() < 1.0) return false;
        if (event_type == 22) return true;
    }
    const auto* k = conditions();
    return k == nullptr || std::none_of(k->begin(), k->end(), [](const auto& entry) {
               return entry.second.id == kTriggerBlockingCondition;
           });
}

std::vector<info::passive> unit_t::passive_kinds() const {
    const auto* k = conditions();
    return k != nullptr ? data::sorted_keys(*k) : std::vector<info::passive>{};
}

std::shared_ptr<const data::append_conditions_t> unit_t::append_conditions() const {
    if (append_conditions_) return append_conditions_;
    // This test comes before the shared cache, or an exempt unit would pick up the floor's table.
    // It reads the current record, which is why a form change must drop the stored pointer.
    if (current_record_ && (current_record_.flags70() & kIgnoresAppended) != 0) {
        append_conditions_ = empty_append_conditions();
    } else if (auto cached = append_cache().lock()) {
        append_conditions_ = std::move(cached);
    } else {
        // An empty table is stored and shared as well when the floor is not anacoustic or there is
        // no system, so the question is not asked again at each lookup.
        auto built = std::make_shared<data::append_conditions_t>();
        const system_t* owner = system();
        if (owner != nullptr && owner->floor_state.anacoustic) {
            for (const info::passiveinf_t record :
                 info::passive_table().equal_range(kAnacousticCondition))
                built->emplace(record.kind(), record);
        }
        append_conditions_ = built;
        append_cache() = append_conditions_;
    }
    return append_conditions_;
}

// A kSpeedA record with a first parameter below 1 cancels the state; one of 1 or more does not.
// For example, kSpeedB with 0 alone gives -1, with 2 alone gives 1, and either gives 0 beside
// kSpeedA with 0.
std::int32_t unit_t::speed_state() const {
    if (!has_passive(kSpeedB)) return 0;
    const auto below_one = [](const info::passiveinf_t& record) { return record.param(0) < 1; };
    if (has_passive(kSpeedA) && visit_passives(kSpeedA, below_one)) return 0;
    return visit_passives(kSpeedB, below_one) ? -1 : 1;
}

// Mirrors speed_state with the kinds exchanged and the signs reversed: kSpeedA with 0 alone gives
// 1. When both kinds have a record below 1, both methods answer 0.
std::int32_t unit_t::alt_speed_state() const {
    if (!has_passive(kSpeedA)) return 0;
    const auto below_one = [](const info::passiveinf_t& record) { return record.param(0) < 1; };
    if (has_passive(kSpeedB) && visit_passives(kSpeedB, below_one)) return 0;
    return visit_passives(kSpeedA, below_one) ? 1 : -1;
}

// Appends to what the caller's list already holds. Zero parameters are left out and duplicates are
// kept.
void unit_t::collect_marks(std::vector<std::int32_t>& marks) const {
    if (!has_passive(kMarks)) return;
    visit_passives(kMarks, [&](const info::passiveinf_t& record) {
        for (std::uint32_t i = 0; i < 2; ++i)
            if (record.param(i) != 0) marks.push_back(record.param(i));
        return false;
    });
}

std::vector<std::int32_t> unit_t::condition_marks() const {
    std::vector<std::int32_t> marks;
    collect_marks(marks);
    // Sorting must come first, as std::unique drops only neighbouring duplicates.
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    return marks;
}

std::pair<float, float> unit_t::actor_factors() const {
    if (!has_passive(kActorFactors)) return {1.0f, 1.0f};
    // The maximum starts from 0, not from the neutral 1, so that a lone factor of 0.5 survives.
    // Each side is taken separately: (0.5, 2) and (1.5, 1) give (1.5, 2).
    std::pair<float, float> factors{0.0f, 0.0f};
    visit_passives(kActorFactors, [&](const info::passiveinf_t& record) {
        factors.first = std::max(factors.first, record.amount(0));
        factors.second = std::max(factors.second, record.amount(1));
        return false;
    });
    return factors;
}

std::vector<effect_mark_t> unit_t::effect_marks() const {
    std::vector<effect_mark_t> marks;
    if (!has_passive(kEffectMarks)) return marks;
    // Plain copies: a lambda cannot capture structured bindings in every
    // compiler the tree is built with.
    const std::pair<float, float> factors = actor_factors();
    const float f1 = factors.first, f2 = factors.second;
    visit_passives(kEffectMarks, [&](const info::passiveinf_t& record) {
        if (record.param(0) != 0)
            marks.push_back({static_cast<std::uint32_t>(record.param(0)), f1, f2});
        return false;
    });
    return marks;
}

// An empty condition, a missing table or a condition without records leaves everything as it was.
// Otherwise exists is set even if nothing is prolonged: adding 3 over an entry with 5 remaining
// keeps the 5.
added_passive_t unit_t::add_passive(const info::conditioninf_t& condition, std::int32_t duration) {
    added_passive_t added;
    data::timed_passives_t* table = conditions_mutable();
    if (!condition || table == nullptr) return added;
    const auto records = info::passive_table().equal_range(condition.id());
    if (records.begin() == records.end()) return added;
    added.exists = true;
    // Must be read before the inserts, or the new kinds would already be among them.
    added.kinds_before = data::sorted_keys(*table);
    for (const info::passiveinf_t record : records)
        insert_effect(*table, {record.id(), record.level(), record, condition, double(duration)});
    return added;
}

passive_change_t unit_t::remove_condition(std::int32_t id) {
    data::timed_passives_t* table = conditions_mutable();
    return table != nullptr ? data::erase_passives_of_record(*table, id) : passive_change_t{};
}

passive_change_t unit_t::remove_flagged_conditions() {
    data::timed_passives_t* table = conditions_mutable();
    return table != nullptr ? data::erase_flagged_passives(*table) : passive_change_t{};
}

passive_change_t unit_t::tick_countdown_condition() {
    data::timed_passives_t* table = conditions_mutable();
    return table != nullptr ? data::tick_passives_of_record(*table, kCountdownCondition)
                            : passive_change_t{};
}

passive_change_t unit_t::clear_conditions() {
    data::timed_passives_t* table = conditions_mutable();
    return table != nullptr ? clear_all(*table) : passive_change_t{};
}

// An entry is taken when its condition has flag 0x20 or 0x40 and the matching argument allows it.
// Copies keep their remaining time, and insert_effect then decides between them and the unit's own
// entries.
copied_conditions_t unit_t::copy_conditions_from(const unit_t& other, bool allow_20,
                                                 bool allow_40) {
    copied_conditions_t copied;
    data::timed_passives_t* table = conditions_mutable();
    const data::timed_passives_t* source = other.conditions();
    if (table == nullptr || source == nullptr) return copied;
    // Entries are gathered first because other may be this very unit, and inserting while walking
    // the same table could upset the walk.
    std::vector<data::timed_passive_t> taken;
    for (const auto& [kind, entry] : *source) {
        if (!entry.condition || !entry.record) continue;
        const std::uint8_t flags = entry.condition.flags();
        if ((allow_20 && (flags & 0x20) != 0) || (allow_40 && (flags & 0x40) != 0))
            taken.push_back(entry);
    }
    if (taken.empty()) return copied;
    copied.kinds_before = data::sorted_keys(*table);
    for (const auto& entry : taken) {
        insert_effect(*table, entry);
        copied.condition_ids.push_back(entry.condition.id());
    }
    // A condition with several effects was listed once for each of them, so repeated ids are
    // removed.
    std::sort(copied.condition_ids.begin(), copied.condition_ids.end());
    copied.condition_ids.erase(
        std::unique(copied.condition_ids.begin(), copied.condition_ids.end()),
        copied.condition_ids.end());
    copied.changed = true;
    return copied;
}

// Replaces the whole table without looking at flags, and the unit's own entries are lost. Nothing
// is reported, so a caller that needs the earlier kinds must read passive_kinds beforehand.
void unit_t::assign_conditions_from(const unit_t& other) {
    data::timed_passives_t* table = conditions_mutable();
    const data::timed_passives_t* source = other.conditions();
    if (table == nullptr || source == nullptr || table == source) return;
    *table = *source;
}

}  // namespace vessik::battle::unit
