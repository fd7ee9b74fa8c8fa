// The saved forms of the player's and the AI controller: one array of
// tagged values each, under the unit's "pc" and "ai" keys. The order, the
// kinds and the fall-backs of every element are part of saved games.
//
// Readers take the elements in order, one per saved value, passing over an
// element that cannot be used: a missing or mistyped element leaves its field
// at the initial value. Cells are written as unsigned 32-bit values, so -1
// is 0xFFFFFFFF and reads back as -1.
#include <cmath>
#include <optional>

#include "battle/units/unit_controllers.h"
#include "core/elapsed_clock.h"
#include "vlib/doc_format.h"
#include "vlib/doc_reader.h"

namespace vessik::battle::logic {
namespace {

// The first value of both arrays.
constexpr std::int32_t kRecordVersion = 1;

// Steps of the load-time stirring: each engine is advanced t mod its
// number of steps, t the elapsed clock in tenths of seconds.
constexpr std::uint64_t kAiStir = 13;
constexpr std::uint64_t kSecondStir = 19;
constexpr std::uint64_t kThirdStir = 23;
constexpr std::uint64_t kFourthStir = 29;
constexpr std::uint64_t kConditionStir = 11;

void put_cell(data::packer_t& array, std::int32_t cell) {
    array.put_uint32(static_cast<std::uint32_t>(cell));
}

void put_cells(data::packer_t& array, const std::deque<std::int32_t>& cells) {
    data::packer_t list(array);
    for (const std::int32_t cell : cells) put_cell(list, cell);
}

void put_optional_engine(data::packer_t& array, const engine64_t* engine) {
    if (engine != nullptr)
        array.put_uint64(engine->value());
    else
        array.put_nil();
}

// The array's elements in order; past the end every element is missing.
class elements_t {
public:
    explicit elements_t(const doc_node_t& array) : array_(array) {}

    doc_node_t next() { return array_.at(index_++); }

    // A boolean element only; anything else leaves the field.
    void read(bool& field) {
        const doc_node_t element = next();
        const std::uint8_t* tag = element.cursor().value;
        if (!element.is_leaf() || tag == nullptr) return;
        const unsigned type = doc::tag_type(*tag);
        if (type == doc::kTypeFalse || type == doc::kTypeTrue) field = type == doc::kTypeTrue;
    }
    void read(std::int32_t& field) {
        if (const auto value = doc_get_int(next())) field = *value;
    }
    void read(std::uint32_t& field) {
        if (const auto value = doc_get_uint(next())) field = *value;
    }
    // A cell saved as an unsigned value.
    void read_cell(std::int32_t& field) {
        if (const auto value = doc_get_uint(next())) field = static_cast<std::int32_t>(*value);
    }
    // An engine takes the missing state for a missing, unreadable or zero
    // element: a state of 0 would never leave 0.
    void read(engine64_t& engine) { engine = engine_from(next()); }
    // An optional engine is restored only from a usable non-zero element;
    // otherwise it stays as it is.
    std::optional<engine64_t> read_optional() {
        const auto value = doc_get_uint64(next());
        if (!value || *value == 0) return std::nullopt;
        return engine_of(*value);
    }
    // A list is read only from an array; a member that gives no integer
    // reads -1. The saved order is kept.
    void read_cells(std::deque<std::int32_t>& cells) {
        const doc_node_t list = next();
        if (!list.is_array()) return;
        for (std::size_t k = 0; k < list.size(); ++k)
            cells.push_back(static_cast<std::int32_t>(doc_get_uint(list.at(k)).value_or(~0u)));
    }

    static engine64_t engine_from(const doc_node_t& element) {
        const std::uint64_t value = doc_get_uint64(element).value_or(0);
        return engine_of(value != 0 ? value : kMissingEngineState);
    }

private:
    const doc_node_t& array_;
    std::size_t index_ = 0;
};

// The version element; a non-integer reads 0.
bool current_version(elements_t& elements) {
    return doc_get_int(elements.next()).value_or(0) == kRecordVersion;
}

}  // namespace

pc_t::pc_t(const doc_node_t& saved) {
    elements_t in(saved);
    if (!current_version(in)) return;
    in.read(dirty);
    in.read(turn_toggle);
    in.read(extra_turn_toggle);
    in.read_cells(trail);
    in.read(turn_end_mark);
    in.read_cell(exit_cell);
    if (const auto engine = in.read_optional())
        range_engine = std::make_shared<engine64_t>(*engine);
    in.read(trail_reset_turn);
    in.read_cell(trail_restart_turn);
    // The floor-under state that follows is written but not read back: a
    // loaded player decides it anew.
}

void pc_t::save(data::packer_t& array) const {
    array.put_int32(kRecordVersion);
    array.put_bool(dirty);
    array.put_int32(turn_toggle);
    array.put_bool(extra_turn_toggle);
    put_cells(array, trail);
    array.put_bool(turn_end_mark);
    put_cell(array, exit_cell);
    put_optional_engine(array, range_engine.get());
    array.put_int32(trail_reset_turn);
    put_cell(array, trail_restart_turn);
    array.put_int32(floor_under);
}

ai_t::ai_t(const doc_node_t& saved) : ai_t() {
    elements_t in(saved);
    if (!current_version(in)) return;
    in.read(dirty);
    in.read(turn_toggle);
    in.read(skill_used);
    in.read(moved);
    in.read_cell(waypoint);
    in.read(ai_engine);
    in.read(second_engine);
    in.read_cells(visited_exits);
    in.read_cells(trail);
    in.read(third_engine);
    if (const auto engine = in.read_optional())
        condition_engine = std::make_unique<engine64_t>(*engine);
    in.read(done);
    in.read(third_round);
    in.read(turn_end_mark);
    in.read(last_used_skill);
    in.read(patrol_count);
    in.read(engaged_count);
    in.read(alert_count);
    in.read(wander_count);
    in.read(player_moved);
    in.read(hit_count);
    in.read(withdraw_count);
    in.read(stolen_item);
    in.read(extra_action);
    in.read(floor_under);
    if (const doc_node_t item = in.next(); item.is_array()) {
        held_item = std::make_unique<held_item_t>();
        held_item->engine = elements_t::engine_from(item.at(0));
        held_item->id = doc_get_int(item.at(1)).value_or(0);
    }
    in.read(nap_countdown);
    in.read(summoned);
    in.read(combine_count);
    in.read(combine_turn);
    if (const auto engine = in.read_optional())
        range_engine = std::make_shared<engine64_t>(*engine);
    in.read(fourth_engine);
    in.read(first_floor_mark);
    in.read(hidden);
    in.read(last_near_turn);
    in.read_cells(target_cells);
    in.read(second_floor_mark);
    in.read(trail_reset_turn);
    in.read_cell(trail_restart_turn);
    in.read_cell(anchor_cell);
    in.read(trap_draw_count);
    in.read(summon_draw_count);
    in.read(tracking_used_skills);
    if (const doc_node_t skills = in.next(); skills.is_array()) {
        for (std::size_t k = 0; k < skills.size(); ++k)
            used_skills.insert(doc_get_int(skills.at(k)).value_or(-1));
    }
    in.read(struck_by);
    in.read(back_step_turn);
    in.read(remembered_turn);
    in.read(remembered_target);

    // A loaded unit does not replay the draws it would have made before the
    // save: its engines move on by the clock.
    const auto t = static_cast<std::uint64_t>(std::floor(elapsed_clock() * 10.0));
    ai_engine.discard(t % kAiStir);
    second_engine.discard(t % kSecondStir);
    third_engine.discard(t % kThirdStir);
    fourth_engine.discard(t % kFourthStir);
    if (condition_engine) condition_engine->discard(t % kConditionStir);
}

void ai_t::save(data::packer_t& array) const {
    array.put_int32(kRecordVersion);
    array.put_bool(dirty);
    array.put_int32(turn_toggle);
    array.put_bool(skill_used);
    array.put_bool(moved);
    put_cell(array, waypoint);
    array.put_uint64(ai_engine.value());
    array.put_uint64(second_engine.value());
    put_cells(array, visited_exits);
    put_cells(array, trail);
    array.put_uint64(third_engine.value());
    put_optional_engine(array, condition_engine.get());
    array.put_bool(done);
    array.put_bool(third_round);
    array.put_bool(turn_end_mark);
    array.put_int32(last_used_skill);
    array.put_int32(patrol_count);
    array.put_int32(engaged_count);
    array.put_int32(alert_count);
    array.put_int32(wander_count);
    array.put_bool(player_moved);
    array.put_int32(hit_count);
    array.put_int32(withdraw_count);
    array.put_bool(stolen_item);
    array.put_bool(extra_action);
    array.put_int32(floor_under);
    if (held_item) {
        data::packer_t item(array);
        item.put_uint64(held_item->engine.value());
        item.put_int32(held_item->id);
    } else {
        array.put_nil();
    }
    array.put_int32(nap_countdown);
    array.put_bool(summoned);
    array.put_int32(combine_count);
    array.put_uint32(combine_turn);
    put_optional_engine(array, range_engine.get());
    array.put_uint64(fourth_engine.value());
    array.put_int32(first_floor_mark);
    array.put_bool(hidden);
    array.put_uint32(last_near_turn);
    if (!target_cells.empty())
        put_cells(array, target_cells);
    else
        array.put_nil();
    array.put_int32(second_floor_mark);
    array.put_int32(trail_reset_turn);
    put_cell(array, trail_restart_turn);
    put_cell(array, anchor_cell);
    array.put_uint32(trap_draw_count);
    array.put_uint32(summon_draw_count);
    array.put_bool(tracking_used_skills);
    if (tracking_used_skills && !used_skills.empty()) {
        data::packer_t skills(array);
        for (const std::int32_t id : used_skills) skills.put_int32(id);
    } else {
        array.put_nil();
    }
    array.put_uint32(struck_by);
    array.put_uint32(back_step_turn);
    array.put_uint32(remembered_turn);
    array.put_int32(remembered_target);
}

}  // namespace vessik::battle::logic
