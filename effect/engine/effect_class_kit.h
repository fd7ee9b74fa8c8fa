// What the battle effect classes share: the emission clock that turns a
// frame into a count of due emissions, the texture list that keeps an
// effect's pictures loaded while it lives, and the base of the effects
// whose holder moves them by handing a new point.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"
#include "platform/gpu/math.h"

// Emissions due in an update that brought the effect's time to `time` over
// `dt`: trunc(time / interval) - trunc((time - dt) / interval). An interval
// of 0 (or below) emits nothing.
std::int64_t EmissionTicks(double time, double dt, double interval);

// Loads each named effect texture into `list` (one counted reference each,
// released with the list); a picture that does not load is skipped.
void LoadTextureList(SEffectResources& list, std::initializer_list<const char*> names);

// The rotation that turns the up axis (0, 1, 0) onto `direction`: about up
// x direction by asin of that cross product's length, or pi minus that when
// the two point apart. Along the vertical it turns about -x, by 0 upwards
// and by pi downwards.
gpu::Matrix TurnUpOnto(const gpu::Vector3& direction);

class CBillboard;

// Draws a particle that an effect owns instead of a manager, as the
// effects that carry their own picture do: lighting off, the world (and the
// application object's copy) at identity, the particle's own draw, then
// the lighting and the world given back. Nothing is drawn for null.
void DrawOwnedParticle(CBillboard* particle);

namespace efEffect {

// An effect whose first own field is its position: SetPosition copies the
// point there. Layer, groups and registration are the subclass's choice.
class CPointEffect : public CEffect {
public:
    CPointEffect(const float* point, std::int32_t layer, std::int32_t updateMask,
                 std::int32_t drawMask, double startTime, std::int32_t mode);
    void SetPosition(const float* point) override;

    std::array<float, 3> position;
};

}  // namespace efEffect
