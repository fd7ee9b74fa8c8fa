// The spear thrusts the dispatcher starts around the silent thrust hit: a
// red thrust with its sounds (optionally late), a blue one framed by screen
// rings and a spark-ball burst, one behind a lightning strike, and the
// spark-ball burst itself, which other hits share. Fire-and-forget; main
// thread only.
#pragma once

#include <array>
#include <cstdint>

// A red thrust hit of half `size` along `direction` (unnormalised) and its
// two sounds, all starting `delay` seconds late.
void SpawnThrustHit3(const float* position, float size, double delay,
                     std::array<float, 3> direction);
// The red thrust along the bearing `angle` (radians): (sin, 0, cos).
void SpawnThrustHit3AtAngle(const float* position, float size, float angle);
// The blue thrust with screen rings across `direction`, a white spark-ball
// burst and four sounds.
void SpawnThrustHit3Blue(const float* position, float size, std::array<float, 3> direction);
void SpawnThrustHit3BlueAtAngle(const float* position, float size, float angle);
// A lightning strike along the bearing, then the blue thrust.
void SpawnLightningThrust(const float* position, float size, float angle);
// 24 spark streaks thrown out around `position`, each up to 0.2 s late.
// `colour` 0 makes them white; otherwise only its RGB counts, and each
// streak draws its own alpha (160 to 239).
void SpawnSparkBallBurstEx(const float* position, std::uint32_t colour, float size);
