// The tempest, a great wind spell: an animated tornado model that fades in
// from the top down, hurls lightning around its foot and lifts stones out of
// the ground while the field darkens, then fades out from the foot up. It
// owns the model and holds the effect camera track while it lives. Main
// thread only.
#pragma once

#include <array>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_field_model.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CTempest final : public CEffect {
public:
    // Layer 16, registered at once. Loads the effect model "eftest_tornad"
    // (shared with any loaded copy) and takes one hold on the effect camera
    // track. With the model: invisible, scaled by `size` and stood on
    // `position`, its first animation set started, its radius and height
    // measured from its box, and the sound "ef077b".
    CTempest(const float* position, float size);
    // Lets go of the camera track, fades the field back to full brightness
    // over one second and drops the model.
    ~CTempest() override;
    // Nothing for the first 0.8 s; false at once without the model and from
    // 7 s on.
    bool Update(double dt) override;

    SEffectFieldModel mesh;
    std::array<float, 3> position;
    float size;
    float radius = 0;  // half the box's floor diagonal, scaled
    float height = 0;  // the box's height, scaled

private:
    void FadeMesh(double tau);
    void Lightning();
    void RaiseStone();
};

}  // namespace efEffect

namespace effect_rows {

CEffect* TempestRow(const EffectRequest& request);  // at 0.6 of the scale

}  // namespace effect_rows
