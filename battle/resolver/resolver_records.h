// The small records the skill resolver keeps while it resolves a use, and
// their builders: the follow-up record of a unit pair, the hit record, the
// copies of target records and act views, and the entries of an item-drop
// list. Each builder hands its record over at once. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_unit.h"
#include "battle/resolver/logic_target_record.h"
#include "core/basic_string.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class object_t;
class unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// A follow-up the resolver keeps about two units (or one unit twice).
struct follow_up_t {
    std::weak_ptr<unit::unit_t> first;
    std::weak_ptr<unit::unit_t> second;
    std::int32_t state = 0;  // 0 when made
    std::int32_t value = 0;
    std::int32_t kind = 0;
};

// About `first` and `second`, with value and kind 0.
std::unique_ptr<follow_up_t> make_follow_up(unit::unit_t& first, unit::unit_t& second);
std::unique_ptr<follow_up_t> make_follow_up(unit::unit_t& first, unit::unit_t& second,
                                            std::int32_t value, std::int32_t kind);
// About one unit, which both references name.
std::unique_ptr<follow_up_t> make_follow_up(unit::unit_t& unit, std::int32_t value,
                                            std::int32_t kind);
std::unique_ptr<follow_up_t> make_follow_up(const std::shared_ptr<unit::unit_t>& unit,
                                            std::int32_t value, std::int32_t kind);

// A hit the resolver records: every field as its builder was given it.
struct hit_record_t {
    std::int32_t value_a = 0;
    std::int32_t value_b = 0;
    stratum::point_t point_a;
    stratum::point_t point_b;
    stratum::point_t point_c;
    std::shared_ptr<void> held;  // shared with the caller
    std::int32_t value_c = 0;
    std::int32_t value_d = 0;
    std::int64_t wide = 0;
    std::uint8_t flag = 0;
};

std::unique_ptr<hit_record_t> make_hit_record(std::int32_t value_a, std::int32_t value_b,
                                              stratum::point_t point_a, stratum::point_t point_b,
                                              stratum::point_t point_c,
                                              const std::shared_ptr<void>& held,
                                              std::int32_t value_c, std::int32_t value_d,
                                              std::int64_t wide, std::uint8_t flag);
// The same with `point_b` in the third place too.
std::unique_ptr<hit_record_t> make_hit_record(std::int32_t value_a, std::int32_t value_b,
                                              stratum::point_t point_a, stratum::point_t point_b,
                                              const std::shared_ptr<void>& held,
                                              std::int32_t value_c, std::int32_t value_d,
                                              std::int64_t wide, std::uint8_t flag);

// Owned copies of target records: the unit and the kept references are
// shared, the owned parts copied.
using target_record_list_t = std::vector<std::unique_ptr<target_record_t>>;
std::unique_ptr<target_record_t> clone_target_record(const target_record_t& record);
// Appends a copy of each record of `records` to `out`, in order (an empty
// slot stays empty).
void clone_target_records(const target_record_list_t& records, target_record_list_t& out);

// An owned copy of an act view, member by member.
std::unique_ptr<act::pre_unit_t> clone_pre_unit(const act::pre_unit_t& view);

// One entry of an item-drop list: the item, the floor object that shows
// it, two places, a value and the line about it (shared).
struct drop_entry_t {
    std::int32_t item_id = 0;
    std::weak_ptr<unit::object_t> object;
    stratum::point_t place_a;  // moved in
    stratum::point_t place_b;  // copied
    std::int32_t value = 0;
    basic_string_t<char> line;
};
using drop_list_t = std::vector<drop_entry_t>;

// Builds an entry in place at the end of `list` and returns it (valid
// until the list grows again).
drop_entry_t& emplace_drop_entry(drop_list_t& list, std::int32_t item_id,
                                 const std::shared_ptr<unit::object_t>& object,
                                 stratum::point_t&& place_a, const stratum::point_t& place_b,
                                 std::int32_t value, const basic_string_t<char>& line);

}  // namespace vessik::battle::logic
