// The upkeep once the floor objects of a move were handled: the driver's
// turn stamp catches up with the logic's counters and the player's turn
// passes (its conditions, TP and regeneration).
#pragma once

namespace vessik::battle {

class main_t;

// Least body: writes the stamp and plays the player's turn-pass orders. The
// passed turn of a player whose turn counter ran ahead, the ageing of the
// interface's timed records and the passes of a blocked or slowed player
// are not made yet.
void end_of_move(main_t& driver);

}  // namespace vessik::battle
