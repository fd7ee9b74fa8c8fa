// Battle status marks: when a unit's condition changes, smoke falls onto it
// for 0.7 s, then bubbles rise around it until 1.2 s (CBatStatus); the
// creators combine the mark with a smoke emitter and rings of motes in the
// colours of the conditions.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CBatStatus final : public CEffect {
public:
    // Seconds of falling smoke, and the mark's whole life.
    static constexpr double kSmokeEnd = 0.7;
    static constexpr double kLife = 1.2;

    // Layer 16, registered at once; plays "ef072" and "ef098". Bubbles lie
    // on `bubbleLayer` (2 or 5).
    CBatStatus(const float* position, std::uint32_t smokeColour, std::uint32_t bubbleColour,
               std::int32_t bubbleLayer);
    bool Update(double dt) override;

    SEffectResources textures;  // "smoke_00"
    std::array<float, 3> position;
    std::uint32_t smokeColour;
    std::uint32_t bubbleColour;
    std::int32_t bubbleLayer;

private:
    void FallingSmoke();
    void RisingBubble();
};

}  // namespace efEffect

// A smoke emitter `height` above the point (only when the height is above
// 0), then a CBatStatus.
void SpawnStatusMark(const float* position, std::uint32_t smokeColour, float height, float size,
                     std::uint32_t bubbleColour, std::int32_t bubbleLayer);
// Three rings of motes 0.3 s apart, then SpawnStatusMark.
void SpawnStatusBurst(const float* position, std::uint32_t smokeColour, float height, float size,
                      std::uint32_t bubbleColour, std::int32_t bubbleLayer);
void SpawnDarkStatus(const float* position, float size);
void SpawnOliveStatus(const float* position, float size);
// Every condition's mark at once over black and white rings of motes.
void SpawnAllStatus(const float* position, float size);
