// The side and back step strategies: their data, the once-per-round
// observation with its chance, and the choice of the target.
#include "battle/ai/step_strategies.h"

#include <algorithm>
#include <cmath>

#include "battle/ai/target_relations.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/listener_walk.h"
#include "battle/units/unit_object.h"
#include "data/records/passive_record.h"
#include "data/rules/keyed_engines.h"
#include "data/rules/random_picks.h"
#include "data/save/script_vars.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

// The integer variables the strategy engines are seeded from.
constexpr std::uint32_t kSeedVarA = 10;
constexpr std::uint32_t kSeedVarB = 8;
constexpr std::uint32_t kSeedVarC = 11;
constexpr std::uint32_t kSeedVarD = 9;
// The engine's state when both seed words come out 0.
constexpr std::uint64_t kDefaultStrategyState = 0x0139408DCBBF7A44ull;
// The strategies' engines share this first key member.
constexpr std::int32_t kStrategyKey = -1;
// The low eight flag bits; any one of them set puts a unit on a party side.
constexpr std::uint32_t kPlayerSideMask = 0xFF;

// The room of the area's top-left cell; -1 without a floor or outside a
// room.
std::int32_t area_room(const unit::unit_t& unit) {
    const system_t* system = unit.system();
    const stratum::implement_t* layout = system ? system->floor_holder().layout() : nullptr;
    if (layout == nullptr) return -1;
    return layout->room_of(stratum::grid_index({unit.area().x0, unit.area().y0}));
}

bool touching(const unit::unit_t& a, const unit::unit_t& b) {
    return rects_adjacent(area_rect(a), area_rect(b));
}

// The first unit of the map that can fight for the party: a party side,
// alive, not meddling, and a basic attack with a skill.
const unit::unit_t* first_able_party_unit(const system_t& system) {
    // The order of system.units decides which unit counts as first, not the distance to anyone.
    for (const auto& [id, object] : system.units) {
        const auto* v = dynamic_cast<const unit::unit_t*>(object.get());
        // An hp below 1.0, such as 0.5, already counts as not alive here.
        if (v != nullptr && (v->flags() & kPlayerSideMask) != 0 && v->hp() >= 1.0 &&
            !is_meddling(*v) && v->basic_attack().range_id != unit::kRangeOfNoSkill)
            return v;
    }
    return nullptr;
}

// Gives null when no shared pointer owns the unit; observe then treats the choice as one without a
// target.
std::shared_ptr<unit::unit_t> shared_unit(unit::unit_t& unit) {
    return std::static_pointer_cast<unit::unit_t>(unit.weak_from_this().lock());
}

}  // namespace

bs_step_t::data_t::data_t(const unit::unit_t& unit, std::int32_t kind) {
    // Returning false keeps the visit going, so that every rate is compared. Rates of 0.2 and 0.35
    // give 0.35, not their sum, and a negative rate leaves 0.0.
    unit.visit_passives(kind, [&](const info::passiveinf_t& record) {
        const double rate = record.amount_a();
        if (rate > probability) probability = rate;
        return false;
    });
}

void bs_step_t::data_t::observe(std::int32_t parameter, unit::unit_t& unit, unit::unit_t* leader) {
    system_t* system = unit.system();
    const std::uint32_t round = system != nullptr ? system->turn.second_counter : 0;
    // The stamp starts at 0xFFFFFFFF, so new data is observed even in round 0. Without a system
    // the round reads as 0 each time, which allows one observation only.
    if (round_stamp == round) return;
    fresh = false;
    round_stamp = round;
    // Dropped before the condition and the chance are tried, so that a round which chooses nothing
    // does not keep the unit of an earlier one.
    pending.reset();
    if (!condition(unit, leader)) return;
    Xorshift::xorshift_t<64>& engine = strategy_engine(parameter);
    // A copy by value, while `engine` refers to the shared one: assigning the copy back below
    // undoes the draw for every user of that engine.
    const Xorshift::xorshift_t<64> before = engine;
    // A failed chance returns without restoring the engine, so what it drew stays spent.
    if (!Xorshift::chance(engine, probability)) return;
    std::shared_ptr<unit::unit_t> target = find_target(unit, leader);
    if (!target) {
        // A choice without a target costs no draw.
        engine = before;
        return;
    }
    pending = target;
    fresh = true;
}

std::shared_ptr<unit::unit_t> bs_step_t::data_t::find_target(unit::unit_t& unit,
                                                             unit::unit_t* leader) {
    if (leader != nullptr) {
        // The leader goes first. An answer of -1 moves on to the party walk, where the leader may
        // be tested again if it is among the listeners.
        const std::int32_t r = test(unit, *leader);
        if (r == 1) return shared_unit(*leader);
        if (r == 0) return nullptr;
    }
    system_t* system = leader != nullptr ? leader->system() : unit.system();
    if (system == nullptr) return nullptr;
    // The highest 32-bit value as the bound lets in every order number below it.
    return find_party_target(*system, unit, *this, 0xFFFFFFFFu);
}

std::shared_ptr<unit::unit_t> find_party_target(system_t& system, unit::unit_t& unit,
                                                bs_step_t::data_t& data, std::uint32_t best) {
    // Steps from key to key, as the listener walk does, so that a test may
    // change the map without leaving the walk on a stale node.
    std::shared_ptr<unit::unit_t> candidate;
    walk_guard_t guard(system.listeners);
    auto& entries = system.listeners.entries;
    for (auto at = entries.begin(); at != entries.end();) {
        // Copied because the test may remove the node; upper_bound then still finds the next key
        // from the value alone.
        const listener_key_t key = at->first;
        auto member = std::dynamic_pointer_cast<unit::unit_t>(at->second.lock());
        // Members that cannot lower `best` are not tested at all. With numbers 5, 3 and 4 all
        // answering 1, 5 is taken, 3 replaces it and 4 is skipped.
        if (member && key.number < best) {
            const std::int32_t r = data.test(unit, *member);
            // Ends the walk but keeps a candidate that was found before it.
            if (r == 0) break;
            if (r == 1) {
                candidate = std::move(member);
                best = key.number;
            }
        }
        at = entries.upper_bound(key);
    }
    return candidate;
}

bs_step_t::~bs_step_t() = default;

void bs_step_t::refresh(unit::unit_t& unit) {
    dirty_ = false;
    // New data starts with no pending unit and an unused round stamp, so the strategy can observe
    // again within the same round.
    if (unit.has_passive(kind_)) data_ = make_data(unit, kind_);
}

void bs_step_t::age() {
    if (!data_) return;
    // A chosen unit survives the first call and is dropped by the second, unless observe replaces
    // it in between.
    if (data_->fresh)
        data_->fresh = false;
    else
        data_->pending.reset();
}

bool side_step_t::data_t::condition(unit::unit_t& unit, unit::unit_t* leader) {
    if (leader == nullptr) return false;
    const std::int32_t room = area_room(unit);
    // Two units in corridors both give -1, so equality alone would put them in one room.
    return room != -1 && room == area_room(*leader);
}

std::int32_t side_step_t::data_t::test(unit::unit_t& unit, unit::unit_t& other) {
    // Never 0, so a walk with this test runs to its end and yields the touching member with the
    // smallest number.
    return touching(unit, other) ? 1 : -1;
}

std::unique_ptr<bs_step_t::data_t> side_step_t::make_data(const unit::unit_t& unit,
                                                          std::int32_t kind) const {
    return std::make_unique<data_t>(unit, kind);
}

back_step_t::data_t::data_t(const unit::unit_t& unit, std::int32_t kind)
    : bs_step_t::data_t(unit, kind) {
    // The base constructor has already visited the same passives for the rate; this second visit
    // collects the conditions.
    unit.visit_passives(kind, [&](const info::passiveinf_t& record) {
        // A zero is left out, so an effect can add its rate without excluding anyone.
        if (record.param(0) != 0) excluded_conditions.push_back(record.param(0));
        return false;
    });
    // std::unique removes only equal neighbours, hence the sort first: {7, 3, 7} becomes {3, 7}.
    std::sort(excluded_conditions.begin(), excluded_conditions.end());
    excluded_conditions.erase(std::unique(excluded_conditions.begin(), excluded_conditions.end()),
                              excluded_conditions.end());
}

bool back_step_t::data_t::condition(unit::unit_t& unit, unit::unit_t* /*leader*/) {
    first_check = true;
    return !unit.has_passive_id(kStayCondition);
}

std::int32_t back_step_t::data_t::test(unit::unit_t& unit, unit::unit_t& other) {
    // Comes before the first-party check, so a distant candidate does not use that check up.
    if (!touching(unit, other)) return -1;
    system_t* system = unit.system();
    if (system == nullptr) return -1;
    if (first_check) {
        first_check = false;
        const unit::unit_t* first = first_able_party_unit(*system);
        // The check runs on the first touching candidate, when no earlier one can have answered 1,
        // so this 0 leaves the search without a target.
        if (first != nullptr && touching(*first, unit)) return 0;
    }
    for (const std::int32_t id : excluded_conditions)
        if (other.has_passive_id(id)) return -1;
    const std::int32_t toward = dir_toward(stratum::grid_rect_center(area_rect(unit)),
                                           stratum::grid_rect_center(area_rect(other)));
    if (toward < 0) return -1;
    // Adding 4 turns the direction toward the other unit into the one away from it.
    const stratum::point_t offset = stratum::dir_offset(stratum::dir_add(toward, 4));
    // The area's top-left cell moved by one step; can_place also gets the unit's size, as the
    // whole area has to fit there.
    const stratum::point_t cell{unit.area().x0 + offset.x, unit.area().y0 + offset.y};
    return can_place(*system, cell, unit.current_record().id(), unit.size(),
                     unit.current_record().kind(), /*keep_exits=*/true, /*ignore_id=*/0)
               ? 1
               : -1;
}

std::unique_ptr<bs_step_t::data_t> back_step_t::make_data(const unit::unit_t& unit,
                                                          std::int32_t kind) const {
    return std::make_unique<data_t>(unit, kind);
}

std::uint64_t strategy_engine_seed(std::int32_t parameter) {
    const auto word = [parameter](std::uint32_t first, std::uint32_t second) {
        // The parameter enters both words, so the two strategies start from different states. If
        // the variables hold 5 and 3, parameter 0 gives NOT 6 = 0xFFFFFFF9 and parameter 1 gives
        // NOT 7 = 0xFFFFFFF8.
        return ~(static_cast<std::uint32_t>(data::ivalue_at(first)) ^
                 static_cast<std::uint32_t>(data::ivalue_at(second)) ^
                 static_cast<std::uint32_t>(parameter));
    };
    const std::uint32_t high = word(kSeedVarA, kSeedVarB);
    const std::uint32_t low = word(kSeedVarC, kSeedVarD);
    // A xorshift generator whose state is all zero yields zeros forever, so that state must not be
    // used.
    if (high == 0 && low == 0) return kDefaultStrategyState;
    return std::uint64_t{high} << 32 | low;
}

Xorshift::xorshift_t<64>& strategy_engine(std::int32_t parameter) {
    const data::engine_key_t key{kStrategyKey, parameter};
    auto& engines = data::keyed_engines();
    // An engine that exists keeps its state: later changes to the seed variables do not reach it.
    if (const auto found = engines.find(key); found != engines.end()) return found->second;
    const std::uint64_t state = strategy_engine_seed(parameter);
    Xorshift::xorshift_t<64> engine;
    engine.low = static_cast<std::uint32_t>(state);
    engine.high = static_cast<std::uint32_t>(state >> 32);
    return data::keyed_engines_emplace(key, engine).first->second;
}

}  // namespace vessik::battle::logic
