// A field-map model shown by an effect: the holder of its shared map, its
// bounding box and its alpha, faded as a whole or as a gradient along one
// axis of the box.
#pragma once

#include <cstdint>
#include <limits>

#include "graphics/field/field_map.h"
#include "platform/gpu/math.h"
#include "platform/gpu/unknown.h"
#include "vlib/easing.h"
#include "vlib/path_table.h"

struct SEffectFieldModel {
    std::int32_t gradientAxis = 1;  // 0 x, 1 y, 2 z
    gpu::Ref<CFieldMap> fieldMap;   // null until loaded
    gpu::Vector3 boundsMin, boundsMax;
    float alphaFrom = 1, alphaTo = 1;
    ease_curve_function_t alphaCurve = nullptr;
};

// Loads the model `name` of `category` into the holder (dropping its old
// map): a loaded map of that path is shared unless `loadAnew`; else a new map
// loads it with its extension text file when there is one. The bounds are
// measured over the model's meshes. False when the holder ends without a
// map.
bool CreateEffectFieldMap(SEffectFieldModel& holder, const char* name, path_category category,
                          bool loadAnew);

// Every mesh container's alpha becomes alpha x 255 (clamped to 0..255);
// nothing when both alphaFrom and alphaTo already equal it.
void SetModelAlpha(SEffectFieldModel& holder, float alpha);

// A linear fade along y from `from` at the box's bottom to `to` at its top:
// alpha = first alpha x clamp(from + (to - from) t, 0, 1), t the vertex's
// place in the box (0 for a flat box). Nothing when both are unchanged.
void SetModelAlphaGradient(SEffectFieldModel& holder, float from, float to);
