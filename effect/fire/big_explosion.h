// The big explosion of bombs and spells: on its first update six coloured
// domes of scrolling fire, a flat shock ring, three rising bands and an
// optional ground wave bloom at its centre, and for 0.75 s it adds pairs of
// wind swirls; its colours come from one of five palettes. Beside it the
// small explosions and fire blasts that the dispatcher starts directly.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

struct EffectRequest;

// The five colours (ARGB) of an explosion palette.
struct SExplosionPalette {
    std::uint32_t swirl;  // the dark wind swirls
    std::uint32_t ring;   // the shock ring and the ground wave
    std::uint32_t fire;   // the main fire: a dome, the bands, the light swirls
    std::uint32_t dome1;
    std::uint32_t dome2;
};

// Palettes 1, 4, 5 and 7 have their own colours; every other number (0, 2,
// 3, 6, 8, negative ones) takes the green default.
const SExplosionPalette& ExplosionPalette(std::int32_t palette);

namespace efEffect {

class CExplosion : public CEffect {
public:
    // Layer 16, registered at once. `size` scales everything; with
    // `withSounds` the first update plays the explosion's three sounds; a
    // `waveAlpha` above 0 (up to 1) adds the ground wave at that strength.
    CExplosion(const float* position, float size, std::uint8_t withSounds, float waveAlpha,
               std::int32_t palette);

    // The first update builds the picture; every update adds a pair of wind
    // swirls per 0.1 s boundary its time crossed. False from the first
    // update at or after 0.75 s.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    std::uint8_t withSounds;
    float waveAlpha;
    std::int32_t palette;
    std::uint8_t started = 0;

private:
    void Build(const SExplosionPalette& colours);
};

}  // namespace efEffect

// The orange explosion of a request (its position and scale): a ground pop,
// two glows and a CExplosion of palette 1 with sounds and a full wave.
void SpawnOrangeExplosion(const EffectRequest& request);
// Twenty sparks flying out from `position` for about half a second; their
// own size does not follow `size`, only how far they fly.
void SpawnFireSparkBurst(const float* position, float size);
// A fire blast: an impact flash, ball sparks, two puffs, a spark burst, fire
// puffs and three sounds.
void SpawnFireBlast(const float* position, float size);
// The same with sparks fanning out along the ground and a fourth sound.
void SpawnFireBlastArcs(const float* position, float size);
// Twenty puffs of smoke thrown sideways from `position`, each of life
// `life`, starting `phase` - 0.4 s into their course (a delay when below 0).
void SpawnFireSmokeThrow(const float* position, float size, double life, double phase);
