// The hit of a heavy thrust that shatters stone: fragments flying on along
// the thrust and bursting sideways, rings opening across it, a white
// spark-ball burst and a red thrust hit. A plain spawner that keeps
// nothing. Main thread only.
#pragma once

// `angle` is the thrust's bearing about the vertical axis in radians: it
// travels along (sin angle, 0, cos angle).
void SpawnStoneThrustHit(const float* position, float size, float angle);
