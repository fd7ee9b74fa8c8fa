// A bouncing music note, and the light-blue swirl burst of twisting tubes,
// flying sparks and wind swirls, whose tube and burst other effects use too.
// None of them keeps an object of its own.
#pragma once

#include <cstdint>

class CEffectModel;

// One note of the 4 x 4 sheet "musical01": `index` 0..15 picks the cell
// (index mod 4, index div 4). It bounces up or down by up to `size` and
// back twice and pulses four times over its 0.8 s.
void SpawnMusicNote(const float* position, std::int32_t index, float size);

// One twisting tube of "effect01" that rises to (xzScale, yScale, xzScale)
// and sinks back over `life`, starting `delay` seconds late; culled except
// on layer 2. Null when it cannot be allocated; a tube whose mesh cannot be
// built is returned bare (no texture, channels or delay) and shows nothing.
CEffectModel* SpawnSwirlTube(const float* position, std::uint32_t colour, float xzScale,
                             float yScale, float topRadius, std::int32_t layer, double life,
                             double delay);

// Four tubes, twelve sparks and six wind swirls, all `delay` seconds late.
void SpawnSwirlBurst(const float* position, float size, double delay);
// The burst at once, with its sound "ef105".
void SpawnSwirlBurstAndSound(const float* position, float size);
