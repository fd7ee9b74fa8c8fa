// The screen settle of a restored battle: one second of presentation run at
// once, so that the effects a restore starts stand in their settled state
// when the first frame shows. It advances the screen interface's live nodes
// and every effect by 1/30 s thirty times, with the effect advance mask
// 0xFFFFFFFD for the duration. The start-up registers the body (the
// effect engine sits above the battle).
#pragma once

#include "core/seam.h"

namespace vessik::battle {

class system_t;

class screen_settle_i {
public:
    virtual ~screen_settle_i() = default;
    // `steps` advances of `dt` seconds each.
    virtual void settle(double dt, int steps) = 0;
};

void set_screen_settle(screen_settle_i* settle);
screen_settle_i& screen_settle();
const core::seam_base_t& screen_settle_seam();

// Pushes the settle onto the interface's command container; it runs when
// the container reaches it.
void settle_screen(system_t& system);

}  // namespace vessik::battle
