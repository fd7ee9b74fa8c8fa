// Rows of the effect numbers that start area and weak healings, falling
// petals and leaves, and poison and curse clouds; several ranges of effect
// numbers use them.
#pragma once

#include "effect/healing/area_healing.h"
#include "effect/spells/poison_cloud.h"
#include "effect/spells/sakura.h"
#include "effect/table/effect_rows.h"

namespace effect_rows {

// A spawner of (position, scale).
template <void (*spawn)(const float*, float)>
CEffect* PointScaleRow(const EffectRequest& r) {
    spawn(r.position.data(), r.scale);
    return nullptr;
}

// A healing spawner of (position, scale as the radius, value as the height).
template <void (*spawn)(const float*, float, float)>
CEffect* HealingColumnRow(const EffectRequest& r) {
    spawn(r.position.data(), r.scale, ValueOf(r));
    return nullptr;
}

// A petal kind: duration the value, start delay the height field.
template <void (*spawn)(const float*, float, double, double)>
CEffect* PetalFallRow(const EffectRequest& r) {
    spawn(r.position.data(), r.scale, ValueOf(r), r.height);
    return nullptr;
}

// A violet cloud with "ef072" and "ef098".
CEffect* VioletPoisonRow(const EffectRequest& r);
// A green cloud three times the scale, then blue drains to the second point.
CEffect* PoisonDrainRow(const EffectRequest& r);
// The curse spiral of radius 4 x scale, one turn in 0.9 s, with the dark
// status sounds as it closes.
CEffect* CurseSpiralRow(const EffectRequest& r);
// The curse spiral of radius 6 x scale, two turns in 1.3 s, and the rings
// that flash as it closes.
CEffect* GreatCurseSpiralRow(const EffectRequest& r);
// A black cloud under a violet one, with the dark status sounds.
CEffect* DarkVioletPoisonRow(const EffectRequest& r);
// A weak blue healing and a burst of leaves 0.2 s later.
CEffect* HealingLeafRow(const EffectRequest& r);

}  // namespace effect_rows
