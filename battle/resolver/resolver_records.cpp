// The skill resolver's small records and their builders (see the header).
#include "battle/resolver/resolver_records.h"

#include <utility>

#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

// Builds the resolver's small records and hands each to its caller as a unique_ptr, or as an entry
// at the end of a list the caller owns. The shorter overloads that take unit references forward to
// the four-argument one, which turns the references into weak ones; the shared_ptr overload fills
// its record directly. Follow-ups and drop entries refer to their objects weakly and so do not
// keep them alive, while a hit record shares ownership of its held object.
std::unique_ptr<follow_up_t> make_follow_up(unit::unit_t& first, unit::unit_t& second) {
    return make_follow_up(first, second, 0, 0);
}

std::unique_ptr<follow_up_t> make_follow_up(unit::unit_t& first, unit::unit_t& second,
                                            std::int32_t value, std::int32_t kind) {
    auto record = std::make_unique<follow_up_t>();
    // The reference is turned back into a shared pointer through the unit's own weak
    // self-reference. A unit that no shared_ptr owns locks to null, and the record then holds an
    // empty reference.
    record->first = std::static_pointer_cast<unit::unit_t>(first.weak_from_this().lock());
    record->second = std::static_pointer_cast<unit::unit_t>(second.weak_from_this().lock());
    record->value = value;
    record->kind = kind;
    return record;
}

std::unique_ptr<follow_up_t> make_follow_up(unit::unit_t& unit, std::int32_t value,
                                            std::int32_t kind) {
    return make_follow_up(unit, unit, value, kind);
}

// The pointer is stored without being dereferenced, so a null unit gives a record with two empty
// references.
std::unique_ptr<follow_up_t> make_follow_up(const std::shared_ptr<unit::unit_t>& unit,
                                            std::int32_t value, std::int32_t kind) {
    auto record = std::make_unique<follow_up_t>();
    record->first = unit;
    record->second = unit;
    record->value = value;
    record->kind = kind;
    return record;
}

std::unique_ptr<hit_record_t> make_hit_record(std::int32_t value_a, std::int32_t value_b,
                                              stratum::point_t point_a, stratum::point_t point_b,
                                              stratum::point_t point_c,
                                              const std::shared_ptr<void>& held,
                                              std::int32_t value_c, std::int32_t value_d,
                                              std::int64_t wide, std::uint8_t flag) {
    auto record = std::make_unique<hit_record_t>();
    record->value_a = value_a;
    record->value_b = value_b;
    record->point_a = point_a;
    record->point_b = point_b;
    record->point_c = point_c;
    record->held = held;
    record->value_c = value_c;
    record->value_d = value_d;
    record->wide = wide;
    record->flag = flag;
    return record;
}

std::unique_ptr<hit_record_t> make_hit_record(std::int32_t value_a, std::int32_t value_b,
                                              stratum::point_t point_a, stratum::point_t point_b,
                                              const std::shared_ptr<void>& held,
                                              std::int32_t value_c, std::int32_t value_d,
                                              std::int64_t wide, std::uint8_t flag) {
    // point_b is passed twice on purpose, filling both the second and the third point.
    return make_hit_record(value_a, value_b, point_a, point_b, point_b, held, value_c, value_d,
                           wide, flag);
}

std::unique_ptr<target_record_t> clone_target_record(const target_record_t& record) {
    return std::make_unique<target_record_t>(record);
}

void clone_target_records(const target_record_list_t& records, target_record_list_t& out) {
    // Room is reserved for old and new entries together: 3 in out and 2 in records reserve 5, so
    // the loop does not reallocate.
    out.reserve(out.size() + records.size());
    // Empty slots are copied as null rather than skipped, so record i lands at the old size of out
    // plus i.
    for (const auto& record : records)
        out.push_back(record ? clone_target_record(*record) : nullptr);
}

std::unique_ptr<act::pre_unit_t> clone_pre_unit(const act::pre_unit_t& view) {
    return std::make_unique<act::pre_unit_t>(view);
}

drop_entry_t& emplace_drop_entry(drop_list_t& list, std::int32_t item_id,
                                 const std::shared_ptr<unit::object_t>& object,
                                 stratum::point_t&& place_a, const stratum::point_t& place_b,
                                 std::int32_t value, const basic_string_t<char>& line) {
    // The braces fill the entry by position, so their order must follow the member order of
    // drop_entry_t.
    return list.emplace_back(
        drop_entry_t{item_id, object, std::move(place_a), place_b, value, line});
}

}  // namespace vessik::battle::logic
