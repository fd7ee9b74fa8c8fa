// The screen settle of a restored battle: one second of the actors' auras
// and the effects run at once, so that the effects a restore starts stand in
// their settled state when the first frame shows.
#pragma once

namespace vessik::battle {

class system_t;

// Pushes the aura warm-up onto the interface's command container; it runs
// when the container reaches it.
void settle_screen(system_t& system);

}  // namespace vessik::battle
