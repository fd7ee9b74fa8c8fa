// The placeholder smoke that effect numbers without a row build.
#pragma once

// A smoke column at `position` (three floats) at `scale`, registered in the
// effect list.
void SpawnSmokeTest(const float* position, float scale);
