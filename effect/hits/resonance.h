// Three short battle effects struck at a point: the resonance (seven
// coloured floor rings with widening tubes, 0.09 s apart, the colours walking
// through a fixed table), the gold spark hit (flat waves, flashes, hit and
// bolt sparks) and the white flash (three quick white double flashes).
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

// Built by the dispatcher, which fills the fields; the first update should
// come at dt = 0, the waves then go out every 0.09 s and the effect ends in
// the update that sends the seventh.
class CResonance final : public CEffect {
public:
    static constexpr std::int32_t kWaves = 7;

    // Layer 16, update group 1, draw mask 1, registered at once (mode 5).
    CResonance(const float* position, float size);
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    std::int32_t step = 0;  // waves sent so far

private:
    void SendWave();
};

}  // namespace efEffect

// The wave colour of `step` (ARGB), wrapping after the seventh.
std::uint32_t ResonanceColour(std::int32_t step);

// A gold electric hit whose flashes come `delay` + 0.1 s after the call.
void SpawnSparkHit(const float* position, float size, double delay);
// Three white double flashes of size `size` at `position`.
void SpawnWhiteFlash(const float* position, float size);

namespace effect_rows {

CEffect* WhiteFlashRow(const EffectRequest& request);  // one white flash at the scale
// The resonance with two white pulses 0.08 s apart and its six sounds.
CEffect* ResonanceRow(const EffectRequest& request);
CEffect* SparkHitRow(const EffectRequest& request);  // struck twice, 0.15 s apart

}  // namespace effect_rows
