// Ring columns: ten level rings stacked into a column that builds upwards,
// motes rising through such a column, and the aura of five thin columns
// about a wide central one that rises around a character. Plain spawners
// that keep nothing. Main thread only.
#pragma once

// Ten rings of `texture` (a bare effect texture name), half size `size`,
// spanning `height` upwards from `position` (the top ring at 0.9 x height),
// each 0.06 s after the one below it and turning 0.4 rad over its life.
void SpawnRingColumn(const float* position, const char* texture, float size, float height);
// One tall mote rising from a fifth of `height` through the disc of
// `radius` about `position`, after `delay` seconds.
void SpawnColumnMote(const float* position, float radius, float height, float moteSize,
                     double delay);
// Five thin columns on a circle of 0.6 x `size` about a wide central one,
// filled with thirty motes, with their sounds.
void SpawnRingColumnCircle(const float* position, float size);
