// Two blows from above: CWixleStrike drops a loaded model from 25 units
// above the target, squashes it on impact with dust and shock rings and
// fades it away; SpawnTubeStrike is a burst of bright tubes, flashes, shock
// rings and smoke at the target, made at once.
#pragma once

#include <array>

#include "effect/engine/effect_field_model.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CWixleStrike final : public CEffect {
public:
    // Layer 16, registered at once (mode 5). Loads its own copy of the mesh
    // "effect\obj033" (so that its fade never shows on another strike) and
    // collapses it to a point `dropHeight` above `position` until the first
    // update; a model that does not load ends the strike at that update.
    CWixleStrike(const float* position, float size, float modelScale, float turn);
    ~CWixleStrike() override;
    // Falls for `fall` seconds, squashes and springs back over 70 % of
    // `squash`, fades over `fade`; false at the end or without a model.
    bool Update(double dt) override;

    SEffectFieldModel model;
    double fall = 0.5;
    double squash = 0.5;
    double fade = 0.5;
    float modelScale;
    float size;
    std::array<float, 3> position;
    float dropHeight = 25;
    float turn;           // radians about the vertical
    float turnSpeed = 0;  // added over the fall

private:
    void Impact();
};

}  // namespace efEffect

// The tube burst at `position` of size `size`; keeps nothing.
void SpawnTubeStrike(const float* position, float size);
