// The start of a floor once the scripts have set it up: the first call for a
// battle releases the system's start token, points the camera at the active
// player, marks again the units a restored battle had marked (their settled
// markers outlast the view that follows), opens a new message-log group and
// runs the player's first view scan, whose presentation is played to its end
// within the call, so the first frame of the floor shows its result. Every
// call marks the system as started.
#pragma once

namespace vessik::battle {

class system_t;

// The longest the opening view is run: rounds of kOpeningRound seconds.
inline constexpr int kOpeningRounds = 240;
inline constexpr double kOpeningRound = 0.5;

void start_floor(system_t& system);

}  // namespace vessik::battle
