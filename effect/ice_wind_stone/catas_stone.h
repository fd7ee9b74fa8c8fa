// One rock of a meteor spell: a field model loaded by name that falls (or
// rises) with growing speed while it turns about the vertical axis, and is
// gone at the end of its life. It keeps no particles and plays no sound.
#pragma once

#include <array>

#include "effect/engine/effect_field_model.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CCatasStone : public CEffect {
public:
    // Registered on layer 16. Loads the mesh `name` and stands it, unscaled
    // and unturned, on `start`; a model that does not load ends the stone at
    // its first update. `fall` is the height change over the whole life
    // (negative falls), `spin` the yaw turned over it.
    CCatasStone(const char* name, const float* scale, const float* start, float fall, float spin,
                double life);
    ~CCatasStone() override;
    bool Update(double dt) override;

    SEffectFieldModel model;
    double life;
    std::array<float, 3> start;
    std::array<float, 3> current;
    std::array<float, 3> scale;
    float fall;
    float startYaw;
    float yaw;
    float spin;
};

}  // namespace efEffect
