// The battle record: the whole state of a battle in progress as one tagged
// document, which the game data's save stores under "battle". Every key,
// kind, order and default is part of saved games; the record carries no
// version, so readers apply fixed defaults to whatever is absent or of
// another kind (battle/system/battle_restore.h reads it back).
#pragma once

#include "battle/system/floor_records.h"
#include "data/save/save_packer.h"
#include "vlib/doc_node.h"

namespace vessik::battle {

class system_t;

// Writes the root keys of the record into the open object scope, from
// "turn" to "lowers". Needs a floor layout for "radar"; without one the
// key holds empty bytes. Always true.
bool write_record(system_t& system, data::packer_t& root);

// The "stratum" object: "type", "ver", "name", then "rank" (type 1) or
// "x" and "z" (type 2).
void write_stratum_source(const stratum_source_t& source, data::packer_t& object_scope);
stratum_source_t read_stratum_source(const doc_node_t& object);

}  // namespace vessik::battle
