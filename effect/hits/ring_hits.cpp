/*
 * Composes hits from shared spawners, varying colour, strength and number of rings. The single
 * blue and fire hits spell out flash, sparks and ring here, while the double and red ones take a
 * ready-made burst or flash and add rings to it. The combo hit works differently: it creates an
 * effect object, and a global flag has to be raised while that object is constructed.
 */
#include "effect/hits/ring_hits.h"

#include <array>
#include <utility>

#include "effect/engine/effect_list.h"
#include "effect/hits/combo_burst.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

// Shares its RGB with the flash of the single blue hit, at alpha 200 against the flash's 140.
constexpr std::uint32_t kBlueRing = 0xc85a5ae6;
constexpr std::uint32_t kFireRing = 0xdcc85032;

}  // namespace

void SpawnBlueRingHit(const float* position, float size, float angle) {
    SpawnImpactFlash(position, 0x8c5a5ae6, size, angle, kBlueRing, /*factor=*/1.0f,
                     /*rays=*/true, /*delay=*/0);
    // `size` is multiplied into the distance here, while the length factor goes in as a plain
    // 0.15.
    SpawnBallSparks(position, 0x8c6464c8, /*lengthFactor=*/0.15f, /*distanceFactor=*/0.8f * size,
                    /*count=*/4, /*life=*/0.6, /*delay=*/0);
    SpawnRingBurst(position, kBlueRing, size, /*count=*/1, /*factor=*/1.0f, /*delay=*/0);
}

void SpawnBlueDoubleRingHit(const float* position, float size, float angle) {
    SpawnBlueHitBurst(position, size, angle);
    SpawnRingBurst(position, kBlueRing, size, /*count=*/2, /*factor=*/1.0f, /*delay=*/0);
}

void SpawnFireRingHit(const float* position, float size, float angle) {
    SpawnImpactFlash(position, 0xa0c85032, size, angle, kFireRing, /*factor=*/1.2f,
                     /*rays=*/true, /*delay=*/0);
    SpawnBallSparks(position, 0x8cc86432, /*lengthFactor=*/0.15f, /*distanceFactor=*/1.1f * size,
                    /*count=*/8, /*life=*/0.6, /*delay=*/0);
    SpawnRingBurst(position, kFireRing, size, /*count=*/1, /*factor=*/1.0f, /*delay=*/0);
}

void SpawnFireDoubleRingHit(const float* position, float size, float angle) {
    SpawnFireHitBurst(position, size, angle, /*delay=*/0);
    SpawnRingBurst(position, kFireRing, size, /*count=*/2, /*factor=*/1.0f, /*delay=*/0);
}

// The ring has the RGB of `kFireRing`, with alpha 240 instead of 220.
void SpawnRedRingHit(const float* position, float size) {
    SpawnRedHitFlash(position, size);
    SpawnRingBurst(position, 0xf0c85032, size, /*count=*/1, /*factor=*/1.0f, /*delay=*/0);
}

void SpawnComboHit(const float* position, std::int32_t variant, float size) {
    // Colour A and colour B by variant 1 to 7 (7 repeats 2).
    static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 7> kPairs{{
        {0x64c85050, 0x78c83232},
        {0x646464c8, 0x783232c8},
        {0x5064fa14, 0x60145014},
        {0x64969632, 0x783c3c14},
        {0x78643296, 0x9028143c},
        {0x64c86432, 0x78502814},
        {0x646464c8, 0x783232c8},
    }};
    // The range is tested before the cast, so 0, 8 or a negative variant gives grey and not a wild
    // index; variant 3 reads entry 2. The `u` suffixes give both branches the same pair type.
    const auto [a, b] = variant >= 1 && variant <= 7 ? kPairs[std::size_t(variant - 1)]
                                                     : std::pair{0x46a0a0a0u, 0x54808080u};
    // The flag must be up while the constructor runs and down again before anything else is built,
    // or later effects would be made under it too.
    g_effectHold = 1;
    new efEffect::CCombo(position, size, a, b, /*soundOn=*/1, /*layer=*/5);
    g_effectHold = 0;
}
