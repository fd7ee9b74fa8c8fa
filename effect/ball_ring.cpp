#include "effect/ball_ring.h"

// Not built yet: the motes belong to the healing and status-mark effects and
// are filled in here with them. Until then the status bursts that call this
// show without their ring of motes.
void SpawnBallRing(const float*, std::uint32_t, float, std::int32_t, double) {}
