#include "effect/hits/streak_skill.h"

#include <algorithm>
#include <limits>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/thrust_spawners.h"
#include "effect/spells/dark_magic.h"
#include "effect/thunder_shots/shot_impacts.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kGlowLayer = 5;

// The colours the yellow switch chooses between.
struct StreakScheme {
    std::uint32_t glitterFlash;
    std::uint32_t glitterShell;
    std::uint32_t lines;
    std::uint32_t rings;
};
constexpr StreakScheme kOrange{0xc8c86432, 0xc8c85032, 0x78c85032, 0x64c85032};
constexpr StreakScheme kYellow{0xc8969632, 0xc8969632, 0x78969632, 0x64969632};

const StreakScheme& Scheme(bool yellow) {
    return yellow ? kYellow : kOrange;
}

// The orange frame of the burst: three purple puffs, arc sparks, an impact
// flash, ball sparks, red arc sparks and a double ring.
void SpawnOrangeFrame(const float* position, float size) {
    for (int i = 0; i < 3; ++i)
        if (CBillboard* puff =
                SpawnBillboardPuff("circle_30", position, 0.3, 1.5f * size, 0x64c86496, kGlowLayer))
            puff->time = -0.05 * i;
    SpawnArcHitSparks(position, 0xc8c85032, size, /*count=*/16, /*spread=*/1.0f, /*life=*/1.0,
                      /*delay=*/0);
    SpawnImpactFlash(position, 0x78dc4669, size, /*angle=*/0, 0xc8dc4669, /*factor=*/2.0f,
                     /*rays=*/false, /*delay=*/0);
    SpawnBallSparks(position, 0x8cc86496, /*lengthFactor=*/0.3f, /*distanceFactor=*/1.1f * size,
                    /*count=*/6, /*life=*/0.6, /*delay=*/0);
    SpawnArcHitSparks(position, 0xf0c83232, 1.2f * size, /*count=*/12, /*spread=*/0.5f,
                      /*life=*/0.8, /*delay=*/0);
    SpawnRingBurst(position, 0xc8c86432, size, /*count=*/2, /*factor=*/1.0f, /*delay=*/0);
}

}  // namespace

namespace efEffect {

CStreakSkill1::CStreakSkill1(const float* position_, float width_, std::uint32_t colour_,
                             float angle_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      width(width_),
      colour(colour_),
      angle(angle_) {
    std::copy_n(position_, 3, position.begin());
}

bool CStreakSkill1::Update(double dt) {
    for (std::int64_t n = EmissionTicks(time, dt, kLineInterval); n > 0; --n) {
        if (CBillboard* line = NewBillboard(
                "ball_03", 0.2, Start(position.data(), 0, 3, angle, colour), kGlowLayer)) {
            SetChannel(line->sizeChannel, TweenVec2To, EaseLinear, {width, 0});
            Envelope(*line, 0.1f, 0.7f);
        }
        // Counted also when the line could not be registered, so that the
        // effect still ends.
        if (++lines >= kLineCount) return false;
    }
    return true;
}

}  // namespace efEffect

void SpawnTwinHitFlash(const float* position, std::uint32_t colour, float grow) {
    for (int i = 0; i < 2; ++i) {
        CBillboard* flash = NewBillboard("hit1", 0.2, Start(position, 0, 0, colour), kGlowLayer);
        if (flash == nullptr) continue;
        SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {grow, grow});
        Envelope(*flash, 0, 0.7f);
        flash->time = -0.05 * i;
    }
}

void SpawnStreakSlash(const float* position, float angle) {
    constexpr float kSize = 6.0f;
    SpawnBlueHitBurst(position, kSize, 0);
    SpawnRingBurst(position, 0xc85a5ae6, kSize, /*count=*/2, /*factor=*/1.0f, /*delay=*/0);
    SpawnTwinHitFlash(position, 0xa06464c8, 12);
    SpawnGlitterFlash(position, 0xc8c86432, kSize, 0);
    new efEffect::CStreakSkill1(position, /*width=*/70, 0x786464c8, angle);
}

void SpawnStreakBurst(const float* position, float size, bool yellow, float width, float angle) {
    const StreakScheme& scheme = Scheme(yellow);
    SpawnGlitterFlash(position, scheme.glitterFlash, size, 0);
    if (yellow) {
        // The largest float as angle and facing: a hit without a swing.
        constexpr float kAbsent = std::numeric_limits<float>::max();
        SpawnWeaponHit(position, /*heavy=*/true, 0.5f * size, kAbsent, kAbsent, /*spread=*/3.0f,
                       /*extra=*/size, /*rings=*/true, /*kind=*/4, /*delay=*/0);
    } else {
        SpawnOrangeFrame(position, size);
    }
    SpawnBurstBalls(position, scheme.glitterShell, size);
    new efEffect::CStreakSkill1(position, width, scheme.lines, angle);
}

void SpawnStreakStrike(const float* position, float size, bool yellow) {
    if (size == 0) size = 6.0f;
    SpawnStreakBurst(position, size, yellow, /*width=*/40, /*angle=*/-0.1f);
}

void SpawnStreakSparkStrike(const float* position, float size, bool yellow) {
    if (size == 0) size = 12.0f;
    SpawnSparkBallBurstEx(position, /*colour=*/0, size);
    const std::uint32_t rings = Scheme(yellow).rings;
    for (int i = 0; i < 2; ++i)
        if (CBillboard* ring =
                SpawnBillboardPuff("circle_11", position, 0.4, 2 * size, rings, kGlowLayer))
            ring->time = -0.05 * i;
    SpawnBillboardPuff("circle_04", position, 0.4, 4 * size, 0x64ffffff, kGlowLayer);
    PlaySoundEffect("ef061", 100, 0);
    PlaySoundEffect("sb006", 100, 0);
    SpawnStreakBurst(position, size, yellow, /*width=*/80, /*angle=*/-0.1f);
}
