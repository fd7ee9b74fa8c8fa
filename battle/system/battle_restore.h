// Restoring a saved battle: the held bytes of the game data's "battle"
// record (battle/system/battle_record.h) rebuilt into a new battle system. Objects
// take new ids and saved references are translated from the old ones;
// damaged or missing values fall back to their defaults, and the screen is
// rebuilt so that the battle can simply run again. Main thread only.
#pragma once

#include "vlib/doc_node.h"

namespace vessik::battle {

class system_t;

// True while a loaded game holds battle bytes.
bool BTL_HasRestore();
// Takes the held bytes (they are gone afterwards in every case) and
// rebuilds the battle from them. False without bytes; false, with the new
// battle released, when the bytes are no document whose root is an object
// or the record names no floor layout that can be rebuilt.
bool BTL_RestoreData();

// Rebuilds the battle system from a decoded record. False only when no
// floor layout results (the caller releases the battle).
bool restore_record(system_t& system, const doc_node_t& root);

}  // namespace vessik::battle
