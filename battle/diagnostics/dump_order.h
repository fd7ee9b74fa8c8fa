// The orders in which the battle state dump lists its units and floor
// objects: the player first, then the companions by their order, then every
// other unit by kind; floor objects by kind, items by what they are, then by
// name and id.
#pragma once

#include <cstdint>

namespace vessik::battle::unit {
class unit_t;
class lower_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::diagnostics {

struct unit_dump_key_t {
    std::int32_t key = 0;
    bool flag = false;
};

// {-1, false} for the player; a companion's order number and group; the
// largest int for every other unit.
unit_dump_key_t unit_dump_key(const unit::unit_t& unit);
// Equal keys and flags: by kind (the base record's id); equal flags: by
// key; else the unit without the flag first.
bool unit_dump_less(const unit::unit_t& a, const unit::unit_t& b);
// By kind; two items of one kind by item id, flags, count (equipment) or
// extra word and real (others), then by name and object id.
bool object_dump_less(const unit::lower_t& a, const unit::lower_t& b);

}  // namespace vessik::battle::diagnostics
