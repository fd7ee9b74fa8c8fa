// The actor table "btActor": loaded on first use, sorted by id, searched by
// binary search; and what an actor reads of its record beyond the plain
// fields (the model's path, the world width for effects).
#pragma once

#include <cstdint>
#include <string>

#include "data/records/actor_record.h"
#include "data/records/fld_typed_table.h"

namespace vessik::Interface {

using actor_table_t = fld_table_t<actorinf_t, actorinf_t::fld_less, fld_no_operate>;

actor_table_t& actor_table();

// The record of `id` (the first of equal ids), or a null view.
actorinf_t find_actorinf(std::int32_t id);

// The longest resource path a model takes, in characters.
inline constexpr std::size_t kModelPathLimit = 259;

// The resource path of an 'M' record's model: "ENEMY\<name>" (or "OBJ\<name>"
// when the folder sign is negative), cut at 259 characters. A path with
// ".." in it (a name that begins with ".." is resolved against the folder)
// has its parent steps resolved and its leading backslashes
// removed; a parent step never climbs above the resource root, and a path
// that resolves to nothing is the folder alone (no model).
std::string model_path(const actorinf_t& record);

// The world width an effect or aura takes over the actor: width in cells x
// 5 x the figure's width factor x the actor's scale ratio; 5.0 when the
// record's width is NaN.
float world_width(const actorinf_t& record, float figure_width, float scale_ratio);

// Releases the table; the next lookup loads it again.
void unload_actor_table();

}  // namespace vessik::Interface
