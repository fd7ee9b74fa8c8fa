// The magic circle: two pairs of circles, bright over dark, grow and spin
// up at a point (two whole turns, almost all at the start), with a flash
// after 1.2 s. Keeps nothing. Main thread only.
#pragma once

void SpawnMagicCircle(const float* position, float scale);
