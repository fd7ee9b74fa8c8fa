/*
 * Builds ball bursts and lays them out in groups. SpawnBallBurst makes one burst from a column,
 * two rings and eight thrown balls, passing each through Finish for its depth test and start time.
 * The grid and the ring call it once per cell and stagger the cells through that start time, so
 * the whole group is created in one call and no effect object has to keep count.
 */
#include "effect/hits/ball_bursts.h"

#include "effect/engine/sound_effect.h"
#include "effect/thunder_shots/shot_impacts.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;

// ballRgb has no alpha byte because each ball draws its own; the other three include theirs.
struct SBurstColours {
    std::uint32_t column, firstRing, ballRgb, secondRing;
};
constexpr SBurstColours kOrange{0x64c86432, 0xffc89664, 0xc86432, 0x64c89664};
constexpr SBurstColours kRed{0x64c83232, 0xffc85032, 0xc83232, 0x64c85032};

// What a burst gives each particle it made; null (refused) is skipped.
void Finish(CBillboard* particle, std::uint8_t depthTest, double startTime) {
    // A start time below 0 holds the particle back by that much, which is how the groups below
    // delay their cells.
    if (particle == nullptr) return;
    particle->zEnable = depthTest;
    particle->time = startTime;
}

}  // namespace

// Counts steps along rows and columns, without diagonals: row -2, column 1 is 3 away.
std::int32_t SDiamondCell::Distance() const {
    return (row < 0 ? -row : row) + (column < 0 ? -column : column);
}

void SpawnBallBurst(const float* position, std::uint8_t depthTest, float size, float height,
                    std::uint8_t red, double life, double startTime) {
    const SBurstColours& colours = red != 0 ? kRed : kOrange;

    // The column grows to its height while it narrows to nothing.
    SBillboardParam column = Start(position, 2 * size, 0, 0, colours.column);
    // The same anchor as a pillar hung from its top, but with a positive height, so the column
    // grows up from the position.
    column.anchor = {0, 1};
    if (CBillboard* flash = Register("ball_05", new CBillboard(life, column, kLayer))) {
        SetChannel(flash->sizeChannel, TweenVec2To, EaseRoot4, {0, height});
        Envelope(*flash, 0, 0.7f);
        Finish(flash, depthTest, startTime);
    }

    Finish(SpawnPrimitivePop("circle_02", position, 1.2 * life, 1.7f * size, colours.firstRing,
                             kLayer),
           depthTest, startTime);

    // Ties the throw to the column's height: 18 gives a scale of 1 and 6 a third. The pull of -10
    // is not scaled, so lower bursts throw lower.
    const float throwScale = height / 18;
    for (int i = 0; i < 8; ++i) {
        const float ballSize = (0.1f + 0.4f * U()) * size;
        // Alpha runs from 140 to 254, which fits the top byte.
        const std::uint32_t alpha = 140 + vessik::core::random_u32() % 115;
        // Independent of the life argument, which times just the column and the rings.
        const double ballLife = 0.8 + 0.3999999999999999 * Unit();
        CBillboard* ball = Register(
            "ball_02",
            new CBillboard(ballLife, Start(position, ballSize, 0, alpha << 24 | colours.ballRgb),
                           kLayer));
        if (ball == nullptr) continue;
        const float azimuth = kTwoPi * U();
        const float elevation = kTwoPi * U();
        float d[3];
        DirectionFromAngles(azimuth, elevation, d);
        const float speed = 5 - 4 * U();
        const float spread = (1 + U()) * throwScale;
        const float lift = (20 + 20 * U()) * throwScale;
        SetChannel(ball->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {speed * spread * d[0], lift + speed * d[1], speed * spread * d[2]},
                   {0, -10, 0});
        Envelope(*ball, 0, 0.7f);
        Finish(ball, depthTest, startTime);
    }

    Finish(SpawnPrimitivePop("circle_04", position, 1.1 * life, 1.2f * size, colours.secondRing,
                             kLayer),
           depthTest, startTime);
}

void SpawnBallBurstGrid(const float* position, std::int32_t n, float size, double delay) {
    if (n <= 0) return;
    const float c = size / 10;
    // The reach handed on is n - 1, so n = 1 asks for a reach of 0. With a delay of 0.1, row 2
    // starts at -0.14 and row -2 at -0.06, so the burst sweeps across the rows.
    ForEachDiamondCell(position, n - 1, c, [&](const SDiamondCell& cell) {
        SpawnBallBurst(cell.point, /*depthTest=*/0, 4 * c, 8 * c, /*red=*/0, 0.3,
                       -0.02 * cell.row - delay);
    });
}

void SpawnBallGridRotateHit(const float* position, float size) {
    SpawnBallBurstGrid(position, 3, size, 0.0);
    efEffect::NewRotateHit(position, 0xc8c85032, /*life=*/0.3, 1.2f * size);
    for (const char* sound : {"ef060", "ef061", "ef073", "ef810"}) PlaySoundEffect(sound, 100, 0);
}

void SpawnRingRotateHit(const float* position, bool red) {
    // The eight cells around the centre, one cell (5 units) apart, anticlockwise
    // from +x seen from above.
    constexpr float kNeighbours[8][2] = {{5, 0},  {5, -5}, {0, -5}, {-5, -5},
                                         {-5, 0}, {-5, 5}, {0, 5},  {5, 5}};
    // Goes round the eight cells twice at 0.02 s a step. Cell 0 fires again at i = 8, 0.16 s after
    // its first burst, and the last burst starts after 0.3 s.
    for (int i = 0; i < 16; ++i) {
        const float* offset = kNeighbours[i % 8];
        const float at[3] = {position[0] + offset[0], position[1], position[2] + offset[1]};
        SpawnBallBurst(at, /*depthTest=*/0, 3.0f, 6.0f, red ? 1 : 0, 0.3, -0.02 * i);
    }
    for (const char* sound : {"ef060", "ef061", "ef073", "ef810"}) PlaySoundEffect(sound, 100, 0);
    efEffect::NewRotateHit(position, red ? 0xc8c86432 : 0xc86464c8, /*life=*/0.3, 12.0f);
}
