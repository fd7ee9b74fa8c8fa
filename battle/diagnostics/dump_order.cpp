// The dump orders of units and floor objects.
#include "battle/diagnostics/dump_order.h"

#include <limits>
#include <string>

#include "battle/units/player_unit.h"
#include "battle/units/valet_unit.h"

namespace vessik::battle::diagnostics {
namespace {

// Orders units and floor objects for the dump by comparing one key after another until two differ.
// Units go through a small key of number and flag, with the kind as the last test. Floor objects
// use three-way compares, whose non-zero answers end the chain and become "less" when negative. An
// object without a base record counts as kind 0.
std::int32_t kind_of(const unit::object_t& object) {
    return object.base_record() ? object.base_record().id() : 0;
}

// -1 less, 1 greater, 0 equal.
template <typename T>
int compare(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compare_items(const data::item_t& a, const data::item_t& b) {
    if (int c = compare(a.id, b.id)) return c;
    if (int c = compare(a.flags, b.flags)) return c;
    if (a.is_equipment() && b.is_equipment()) return compare(a.count_or_owner, b.count_or_owner);
    if (!a.is_equipment() && !b.is_equipment()) {
        if (int c = compare(a.count_or_owner, b.count_or_owner)) return c;
        return compare(a.extra_real(), b.extra_real());
    }
    return 0;
}

}  // namespace

unit_dump_key_t unit_dump_key(const unit::unit_t& unit) {
    if (dynamic_cast<const unit::player_unit_t*>(&unit) != nullptr) return {-1, false};
    if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&unit))
        return {static_cast<std::int32_t>(valet->order_key.number), valet->order_key.group};
    return {std::numeric_limits<std::int32_t>::max(), false};
}

bool unit_dump_less(const unit::unit_t& a, const unit::unit_t& b) {
    const unit_dump_key_t ka = unit_dump_key(a);
    const unit_dump_key_t kb = unit_dump_key(b);
    // The flag outweighs the number: a companion with {3, true} comes after a unit with the
    // largest int and no flag.
    if (ka.flag != kb.flag) return !ka.flag;
    if (ka.key != kb.key) return ka.key < kb.key;
    return kind_of(a) < kind_of(b);
}

bool object_dump_less(const unit::lower_t& a, const unit::lower_t& b) {
    if (int c = compare(kind_of(a), kind_of(b))) return c < 0;
    const auto* item_a = dynamic_cast<const unit::litem_t*>(&a);
    const auto* item_b = dynamic_cast<const unit::litem_t*>(&b);
    if (item_a != nullptr && item_b != nullptr) {
        if (int c = compare_items(item_a->item, item_b->item)) return c < 0;
    }
    if (int c = compare(a.display_name(), b.display_name())) return c < 0;
    // The id separates objects that are alike in everything compared before, so their order does
    // not depend on how they were stored.
    return a.id() < b.id();
}

}  // namespace vessik::battle::diagnostics
