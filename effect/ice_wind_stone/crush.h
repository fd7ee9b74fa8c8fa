// The bursting rock: a block of rock ("crush_break", an animated shared
// model) rises out of the floor in 0.15 s, throws a shower of fragments,
// throws a second shower and plays its break animation at 0.95 s, fades out
// from 1.95 s and is gone at 2.45 s; an opening flash and three flame tubes
// come with it. And the grids of such rocks laid out around a point.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

class D3DObject;

namespace efEffect {

class CCrush final : public CEffect {
public:
    // Registered on layer 0 (it draws its mesh itself in draw pass 0).
    // `position` is the rock's foot; `scale` x sizes the particles and the
    // mesh's width, y its height and the rise. Spawns the flash and the
    // tubes at once; the mesh is the creator's to load (null until then).
    CCrush(const float* position, const float* scale);
    // Drops the mesh reference, then the held resources.
    ~CCrush() override;

    // True while the mesh is held: a rock without a mesh ends at its first
    // update, and one whose Draw released it ends at the next.
    bool Update(double dt) override;
    // Places, animates and renders the mesh and throws the showers; false
    // (the mesh released) once the rock has faded out.
    bool Draw() override;

    SEffectResources resources;
    double animationTime = 0;  // the break animation's position, from the second shower on
    double breakTime = 0.15;   // when the rock has risen and bursts
    std::array<float, 3> position;
    std::array<float, 3> scale;
    float spin;                  // radians about the vertical axis, drawn at construction
    float rise;                  // -2 x scale y: how far below its rest the rock starts
    std::uint8_t broken = 0;     // the first shower was thrown
    std::uint8_t animating = 0;  // the second shower was thrown
    std::int32_t soundSwitch = 1;
    D3DObject* mesh = nullptr;  // one reference of the shared model

private:
    void ThrowFragments(int count, bool ringOffset, float rise) const;
    void SetMeshAlpha(std::int32_t alpha) const;
};

// The rock every crushing spawner makes: a CCrush standing `size` below
// `foot` with the scale (2, 4, 2) x `size`, holding "crush_break" (null
// mesh, so ending at its first update, when that does not load).
CCrush* SpawnCrushRock(const float* foot, float size);

}  // namespace efEffect

// The rock grids around `position` (cells as in effect/hits/ball_bursts.h), each
// rock sized by its cell's distance from the centre:
// five rocks, each after a ball burst, with the cell length size / 10; the
// rocks start after `delay` seconds, the bursts row by row 0.02 s apart.
void SpawnCrushCross(const float* position, float size, double delay);
// Thirteen rocks, cell length size / 10, and the impact sounds.
void SpawnCrushDiamond(const float* position, float size);
// Twenty-five rocks, cell length size / 12, and the impact sounds.
void SpawnCrushField(const float* position, float size);
