// The flashes and bursts sword hits share: three impact flashes along a
// slash facing the camera, the smoke spiral that winds about them, the
// skill column with its smoke, and the thunder sword's lightning storm.
// Each is fire-and-forget: it registers what it makes and keeps nothing.
// Main thread only.
#pragma once

#include <cstdint>

// Three impact flashes along a slash of clock angle `angle` (radians) in the
// vertical plane that faces the scene camera: the largest first at the near
// end, the others 0.025 s and 0.05 s later. Returns 0.025, the delay callers
// give the sparks they add.
double SpawnTripleImpactFlash(const float* position, std::uint32_t coreColour, float size,
                              float angle, std::uint32_t haloColour);

// A four-armed smoke spiral facing the effect camera about the triple flash,
// with its sparks and sounds; cos(angle) below 0 turns it one way, any other
// angle the other.
void SpawnSpiralSlash(const float* position, float size, float angle);

// A skill hit column with two smoke rings thrown about its foot.
void SpawnSkillHitSmoke(const float* position, float size);

// A spinning attack in blue inside a thunder ball, with thirty lightning
// runs flung out over its first 0.8 s, and the skill's sounds.
void SpawnThunderSwordSkill(const float* position, float size);
