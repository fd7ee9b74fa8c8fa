// The sound fade-out list: sounds handed over still playing (an alarm whose
// sign went off) are lowered by a tenth of their loudness every 100 ms on a
// window-less timer and released once silent or stopped. It outlives the
// scenes; the timer runs only while the list holds sounds. Main thread only:
// the timer is dispatched by the message loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio_input/held_sound.h"

namespace vessik::Interface {

// Takes the sounds into a new group of the list and starts the timer when
// none runs; while the program quits (or after the list is gone) they are
// released at once instead. `sounds` is empty afterwards.
void fade_out_sounds(std::vector<held_sound_t>& sounds);

// One step of the list (the timer's body): every sound 0.1 quieter, the
// stopped and the silenced ones released, the timer killed once empty.
void fade_out_step();

// The groups the list holds and its timer's id (0: none runs).
std::size_t fade_out_group_count();
std::uintptr_t fade_out_timer();

// Releases every group and kills the timer.
void reset_fade_out_for_testing();

}  // namespace vessik::Interface
