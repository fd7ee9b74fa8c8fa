// The battle parameters: the tagged document "btParam" of per-id parameter
// tables (weights of deliverable units, rates, distances), read on first use,
// with the number and weighted-list queries the battle makes of a table.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "data/records/unit_record.h"
#include "data/rules/random_picks.h"
#include "vlib/doc_node.h"

namespace info {

using vessik::Xorshift::weighted_list_t;

// The parameter table of `id` (an object node), loading "btParam" on first
// use; an empty node for an unknown id or without the file.
const doc_node_t& param_by_id(std::int32_t id);
// Drops the loaded parameters (the reset); the next query loads them again.
void release_param_store();

// The key's number; for an array its first numeric element; else `fallback`.
double param_number(const doc_node_t& table, std::string_view key, double fallback);
// As param_number, but in an array the first numeric element at or after
// index(); an index past the end takes the last element when it is numeric.
double param_number_at(const doc_node_t& table, std::string_view key,
                       const std::function<std::uint32_t()>& index, double fallback);
// The weighted ids of the "deliverable" element chosen by `index`: each key
// is a weight, each value an id or an array of ids (with `share`, the weight
// is divided among them).
weighted_list_t<std::int32_t> deliverable_ids(const doc_node_t& table, std::uint32_t index,
                                              bool share);
// deliverable_ids without share, each id replaced by its "btUnit" record;
// ids without record leave the list and the sum.
weighted_list_t<unitinf_t> weighted_ids(const doc_node_t& table, std::uint32_t index);

}  // namespace info
