// The gathering fire and the blue fire-bomb storm: fire rings that close in
// on a point while arms of smoke spiral up around it, then a fire bomb and
// a fire storm bursting there. Fire and forget: nothing is kept.
#pragma once

// "ef063", "ef064" and "ef704", a blue fire bomb and a blue fire storm of
// size 1.6 at `position`, all at once.
void SpawnBlueMolotovStorm(const float* position);

// Five rings 0.1 s apart closing on `position`, three smoke arms from 0.3 s,
// and at 0.6 s a red fire bomb of 3.5 x size / 8 and a fire storm of
// size / 5 with their sounds.
void SpawnGatheringFire(const float* position, float size);
