// Blossom and maple-leaf bursts built from the falling petals (CSakura) and
// the knife cuts: a red knife flurry, a cherry-blossom blow, a flurry of
// cuts that each scatter blossoms, the maple-leaf hit (declared with the
// shot impacts, whose arrows end in it) and the stacked maple showers.
// Fire and forget: nothing is kept.
#pragma once

#include "effect/thunder_shots/shot_impacts.h"

// Twenty-four red knife cuts 0.03 s apart with arc sparks.
void SpawnRedKnifeFlurry(const float* position);
// Flashes, a spinning blow and eight stacked falls of blossoms.
void SpawnSakuraBlow(const float* position);
// Twenty-four cuts 0.03 s apart around the point, each a flash, sparks, a
// knife slash and a burst of blossoms; the colours cycle every four cuts
// (pink, violet, red, white).
void SpawnSakuraKnifeFlurry(const float* position);
// Four maple showers at the point, white and red on layers 3 and 5, that
// wait `delay` seconds and fall to `size` below it.
void SpawnMapleBurst(const float* position, float size, double delay);
// A gathering fire of size 6, five maple bursts 1.2 units and 0.15 s apart
// from 0.6 s, and a hundred leaves, one every 0.005 s, that swirl in and up
// to 12 units above the point, alternately white and red.
void SpawnMapleStorm(const float* position);
