// The iceberg, the great ice spell: an animated iceberg model rises at the
// target while frost climbs its height, its top flares and sparkles, and
// after about five seconds it bursts into a fan of ice shards and sparks
// turned towards the camera. It owns the model and holds the effect camera
// track while it lives; everything else is particles and sub-effects that
// live on their own. Main thread only.
#pragma once

#include <array>

#include "effect/engine/effect_field_model.h"
#include "effect/engine/effect_list.h"
#include "platform/gpu/math.h"

namespace efEffect {

class CIceberg final : public CEffect {
public:
    // Layer 16, registered at once. Loads the effect model "ice04" (shared
    // with any loaded copy), scales it by `scale`, stands it on `position`,
    // starts its first animation set and poses it; takes one hold on the
    // effect camera track. `size` S scales the particles; the berg's top is
    // 70 scale.x wide and 60 scale.y high.
    CIceberg(const float* position, const float* scale, float size);
    // Drops the model and the hold, and fades the field back to full
    // brightness over one second.
    ~CIceberg() override;
    // False at once without the model, and from 6.8 s on.
    bool Update(double dt) override;

    // The turn that points the y axis at the effect camera: identity when
    // the camera looks straight down, a half turn about -x straight up.
    static gpu::Matrix FacingCamera();

    SEffectFieldModel mesh;
    std::array<float, 3> position;
    float size;
    float width;
    float height;

private:
    void Flare();
    void RisingFrost(double dt);
    void CrownFlash();
    void TopSparkle(double dt);
    void Burst();
    void RisingSpray(double dt);
};

}  // namespace efEffect
