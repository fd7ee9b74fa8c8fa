// Questions about one item that the lists, the battle and the camp all ask.
#pragma once

#include <cstdint>

namespace vessik::data {

struct item_t;

// The kind in an item's master record; 0 for an item without one.
std::int32_t master_kind(const item_t& item);

// Whether an item is a sealed equipment piece that someone wears: it cannot
// be moved, sold or taken off.
bool is_sealed_and_worn(const item_t& item);

}  // namespace vessik::data
