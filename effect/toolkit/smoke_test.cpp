// The placeholder smoke.
#include "effect/toolkit/smoke_test.h"

// Not complete: the smoke column and its puffs come with the held effects;
// until then the placeholder shows nothing and builds nothing.
void SpawnSmokeTest(const float*, float) {}
