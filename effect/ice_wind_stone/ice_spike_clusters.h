// Sheaves of ice spikes: nine crystal spikes shoot out of the ground around
// a point, leaning away from it, each with a pale glow at its foot, two
// glints and a cross flash somewhere up its length; the tower stacks five
// such sheaves into a column of ice. Fire and forget: nothing is kept.
#pragma once

// Nine spikes around `position` on a ring of `radius` (the centre, four at
// the radius, four at half of it diagonally). `size` sets thickness (4 x)
// and length (24 x); `lean` pushes each spike's axis away from the centre;
// `tilt` (radians) turns the lean directions about the vertical axis; a
// `windSize` above 0 adds wind swirls. Everything starts `delay` seconds
// later. Returns 0.8: the time after the delay at which the closing sounds
// play.
double SpawnIceSpikeCluster(const float* position, float size, float windSize, float tilt,
                            float lean, float radius, double delay);

// Five clusters stacked 4 units and 0.1 s apart, their leans turned by 45
// degrees, the lowest one thicker and leaning wider, with the tower's own
// larger wind swirls at every level.
void SpawnIceSpikeTower(const float* position, float size, double delay);
