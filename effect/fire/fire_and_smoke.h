// Burning ground and the smoke it is made of: CFire (a short burst of rising
// smoke, hopping embers and flame rings), CMolotov (the same drawn over
// everything and lasting longer) with its three fire-bomb spawners,
// CMoveFire (a flame travelling between two points, leaving smoke), the
// thrown smoke particle many effects use, and the two smoke spawners of the
// figures' and the interface's smoke events.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CFire : public CEffect {
public:
    // Layer 16, registered at once. A ring size of 0 or less throws no flame
    // rings; a ball interval of 0 no embers. Sizes in world units, the
    // interval and life in seconds.
    CFire(const float* position, float smokeSize, float ringSize, float ballSize, float hopHeight,
          std::int32_t ballCount, std::uint32_t smokeColour, std::uint32_t ballColour,
          std::uint8_t highLayer, double ballInterval, double ballLife);
    // Smoke every 0.01 s, embers every ball interval up to the ball count,
    // flame rings every ring period up to the ring count; false at the end.
    bool Update(double dt) override;

    SEffectResources textures;  // "smoke_00", for the particles it throws
    std::array<float, 3> position;
    float smokeSize;
    float ringSize;
    std::int32_t ringsSpawned = 0;
    double ballInterval;
    double ballLife;
    float ballSize;
    float hopHeight;  // base height and reach of an ember's hop
    std::int32_t ballsEmitted = 0;
    std::int32_t ballCount;
    std::uint32_t smokeColour;  // smoke, flame rings and flame tubes
    std::uint32_t ballColour;
    std::uint8_t highLayer;  // set: smoke and tubes on layer 3, else 5

    // How the burst is drawn: CFire depth-tests everything, ends at 0.5 s
    // and throws two rings 0.1 s apart; CMolotov differs in each.
    struct Style {
        bool onTop;
        double ringPeriod;
        std::int32_t ringCount;
        double end;
    };

protected:
    CFire(const Style& style, const float* position, float smokeSize, float ringSize,
          float ballSize, float hopHeight, std::int32_t ballCount, std::uint32_t smokeColour,
          std::uint32_t ballColour, std::uint8_t highLayer, double ballInterval, double ballLife);

private:
    void ThrowEmber();
    void SpawnFlameRing();
    std::int32_t SmokeLayer() const;

    Style style_;
};

class CMolotov final : public CFire {
public:
    // CFire's arguments; the high-layer switch is ignored (stored as 0).
    // Drawn without depth test, three rings 0.18 s apart, ends at 0.8 s.
    CMolotov(const float* position, float smokeSize, float ringSize, float ballSize,
             float hopHeight, std::int32_t ballCount, std::uint32_t smokeColour,
             std::uint32_t ballColour, std::uint8_t highLayer, double ballInterval,
             double ballLife);
};

class CMoveFire final : public CEffect {
public:
    // A flame from `start` to `end` over `duration` seconds; a duration of 0
    // or less arrives at once (at its first smoke tick).
    CMoveFire(const float* start, const float* end, std::uint32_t colour, double duration,
              float scale);
    bool Update(double dt) override;

    SEffectResources textures;  // "smoke_00"
    double duration;
    std::array<float, 3> start;
    std::array<float, 3> end;
    float scale;
    std::uint32_t colour;
};

}  // namespace efEffect

// One "smoke_00" puff thrown sideways from `position`, slowing down while it
// rises ever faster; null when its manager refuses it. `startTime` below 0
// is a delay.
CBillboard* SpawnThrownSmoke(const float* position, std::uint32_t colour, double life, float size,
                             std::uint8_t depthTest, double startTime, float spread,
                             std::int32_t layer);
// The same drawn over everything (the depth test argument is ignored).
CBillboard* SpawnThrownSmokeOnTop(const float* position, std::uint32_t colour, double life,
                                  float size, std::uint8_t depthTest, double startTime,
                                  float spread, std::int32_t layer);

// Fire bombs of scale `scale`: a CMolotov with its sounds (the large one
// adds three ground puffs first).
void SpawnMolotovSmall(const float* position, float scale);
void SpawnMolotovMedium(const float* position, float scale);
void SpawnMolotovLarge(const float* position, float scale);

// Two light grey smoke puffs at `position`.
void SpawnSmokePuffsDefault(const float* position, float size);
// A light grey CSmoke raised by a quarter of `size`, already 0.4 s into its
// course.
void SpawnSmokeColumn(const float* position, float size);
