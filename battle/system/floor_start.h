// The battle's steps at the start of a floor and its MP display: the items
// of the party that change as floors pass, the markers a dungeon reveals at
// once, and the MP gauge. Each does nothing without a battle's active
// player where it needs one. Main thread only.
#pragma once

namespace vessik::battle {

class system_t;

// The battle flags bit that keeps the party's items as they are at floor
// start.
inline constexpr unsigned kKeepItemsAtFloorStart = 0x0400;

// The item changes of kind-110 passives (the active player's own, its
// conditions' and the floor's): an item of the passive's source id turns
// into its target by chance (growth / 100, drawn from ritem), with a log
// line and, once per call, the sound "ef098"; then every such item grows by
// the passive's step, at least to 1.0 and at most to its cap. A passive
// record names the source item in its first parameter, the target in its
// second, the step in its first real and the cap in its second. True when
// an item changed.
bool change_items_at_floor_start(system_t& system);

// By the dungeon record's reveal flags: bit 0 reveals the floor map; bits
// 2, 3 and 1 mark the traps, the items and the enemies in view.
void show_start_markers(system_t& system);
// Shows the active player's MP (clamped to 0 and its maximum) after every
// pending chain.
void show_mp(system_t& system);

// The id of the active player's current btUnit record; 0 without a battle
// or an active player.
int active_player_record_id();

}  // namespace vessik::battle
