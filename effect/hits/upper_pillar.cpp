/*
 * Emits a rising pillar as a stream of short-lived tubes and streaks rather than as one model. An
 * update counts the tube and streak intervals its step crossed, spawns that many particles and
 * leaves them to animate through their own channels. The streak quota, not a clock, ends the
 * pillar, so quota and interval together set its length. The rainbow cursors are static, so
 * pillars alive at once advance the same sequence. The spawners at the end keep no pointer to
 * their pillars and stagger waves with negative start times.
 */
#include "effect/hits/upper_pillar.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr double kPartLife = 0.3;
constexpr double kTubeInterval = 0.05;
constexpr double kStreakInterval = 0.005;
// At one streak per 0.005 s, sixty last 0.3 s, which is also the gap SpawnWaves leaves between
// waves; change one without the other and the waves overlap or drift apart.
constexpr std::int32_t kStreaksPerPillar = 60;

// Ticks of `interval` crossed by the update that brought the time to `time`
// over `dt`; floored, so a tick at 0 counts when a frame crosses it from a
// start delay.
std::int64_t Crossed(double time, double dt, double interval) {
    // Counts the multiples of the interval after time - dt and up to time, so a long step catches
    // up: interval 0.05, time 0.11 and dt 0.07 give 2 - 0 = 2 ticks.
    return static_cast<std::int64_t>(std::floor(time / interval)) -
           static_cast<std::int64_t>(std::floor((time - dt) / interval));
}

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

}  // namespace

namespace efEffect {

// A speed of 0 becomes 1 because speed multiplies both the tube height and the streak rise, and 0
// would flatten them.
CUpper::CUpper(const float* position_, float size_, std::uint32_t colour_, float speed_,
               bool playSounds, std::int32_t particleLayer_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 5),
      size(size_),
      colour(colour_),
      speed(speed_ == 0 ? 1.0f : speed_),
      particleLayer(particleLayer_) {
    std::copy_n(position_, 3, position.begin());
    if (playSounds) PlaySounds({"ef064", "ef109", "ef802"});
}

void CUpper::SetPosition(const float* point) {
    std::copy_n(point, 3, position.begin());
}

std::uint32_t CUpper::PickColour(std::int32_t& cursor) const {
    // Black asks for the rainbow on layer 5 alone; the black pillars of SpawnWaves use layer 2 and
    // so stay black.
    if (particleLayer != 5 || (colour & 0x00FFFFFFu) != 0) return colour;
    const std::uint32_t picked = (colour & 0xFF000000u) | kRainbow[std::size_t(cursor)];
    cursor = (cursor + 1) % static_cast<std::int32_t>(kRainbow.size());
    return picked;
}

void CUpper::SpawnTube() {
    std::uint32_t tubeColour = PickColour(tubeCursor);
    tubeColour = WithAlpha(tubeColour, static_cast<std::uint32_t>((tubeColour >> 24) * 0.8));
    SEffectModelParam param;
    param.position = position;
    param.scale = {0.7f * size, 4 * size * speed, 0.7f * size};
    param.angle = U() * kTwoPi;
    param.topColour = param.bottomColour = tubeColour;
    param.uvRect = {0, 0, 3, 1};
    auto* tube = new CEffectModel(kPartLife, param, particleLayer);
    // A tube whose mesh cannot be made stays as created: it draws nothing.
    if (!tube->mesh.CreateCylinder(12, 1.5f, 1.0f)) return;
    GetEffectTexture(tube->texture, "effect09");
    tube->param.topColour = WithAlpha(tube->param.topColour, 0);
    // The tube widens from 0.7 size to size while its height shrinks to 0, turning 9 degrees on
    // the way.
    SetChannel(tube->scaleChannel, TweenVec3To, EaseLinear, {size, 0, size});
    SetChannel(tube->angleChannel, TweenFloatTo, EaseLinear, {param.angle + 0.15707964f});
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.2f}, {0.6f});
    tube->cullCCW = 0;
}

void CUpper::SpawnStreak() {
    const float s = size * (0.4f + 0.4f * U());
    const float k = 0.3f + 0.7f * U();
    const float a = U() * kTwoPi;
    const float from[3] = {position[0] + std::cos(a) * k * size, position[1],
                           position[2] + std::sin(a) * k * size};
    const std::uint32_t streakColour = PickColour(streakCursor);
    auto* streak = Register("ball_02", new CPrimitive(Start(from, 0.6f * s, 2 * s, 0, streakColour),
                                                      particleLayer, 0, kUpAxis, kPartLife));
    if (streak == nullptr) return;
    const float h = U();
    const float peak[3] = {position[0] + std::cos(a) * 1.25f * k * size,
                           position[1] + (1 + 0.5f * h) * size * speed,
                           position[2] + std::sin(a) * 1.25f * k * size};
    float end[3], along[3];
    for (int i = 0; i < 3; ++i) {
        // The flight is three times the offset to the peak: with size, speed and k at 1 and h at
        // 0, a streak starts 1 from the axis and ends 1.75 out and 3 up.
        end[i] = from[i] + 3 * (peak[i] - from[i]);
        along[i] = end[i] - from[i];
    }
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {end[0], end[1], end[2]});
    Envelope(*streak, 0.2f, 0.8f);
    // A pillar of size 0 has no flight: its streak keeps the upward axis
    // rather than a direction of no length.
    const float norm = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    if (norm > 0)
        for (int i = 0; i < 3; ++i) streak->axis[std::size_t(i)] = along[i] / norm;
    streak->lieAcrossAxis = 1;
    streak->faceEye = 1;
}

bool CUpper::Update(double dt) {
    for (std::int64_t i = Crossed(time, dt, kTubeInterval); i > 0; --i) SpawnTube();
    for (std::int64_t i = Crossed(time, dt, kStreakInterval); i > 0; --i) {
        SpawnStreak();
        // Ticks left over in this step are dropped once the quota is met; particles already
        // spawned run on by themselves.
        if (++streakCount >= kStreaksPerPillar) return false;
    }
    return true;
}

}  // namespace efEffect

namespace {

void SpawnPlainUpper(const float* point, float size, std::uint32_t colour) {
    new efEffect::CUpper(point, size, colour, 1.0f, true, 5);
}

void SpawnWaves(const float* point, float size, float speed, std::uint32_t second) {
    for (int wave = 0; wave < 3; ++wave)
        for (const std::uint32_t colour : {0xc8000000u, second}) {
            // Sounds are off here because six pillars would repeat them; the callers play one set
            // for the whole group.
            auto* pillar = new efEffect::CUpper(point, size, colour, speed, false, 2);
            pillar->time = -0.3 * wave;
        }
}

}  // namespace

void SpawnOrangeUpper(const float* point, float size) {
    SpawnPlainUpper(point, size, 0xc8c85032);
}

void SpawnRedUpper(const float* point, float size) {
    SpawnPlainUpper(point, size, 0xc8c83232);
}

void SpawnWhiteUpper(const float* point, float size) {
    SpawnPlainUpper(point, size, 0xc8ffffff);
}

void SpawnUpperWaves(const float* point, float size) {
    SpawnWaves(point, size, 1.0f, 0xc8c85032);
    PlaySounds({"ef026", "ef098"});
}

void SpawnSlowUpperWaves(const float* point, float size) {
    SpawnWaves(point, size, 0.3f, 0xc8c83232);
    PlaySounds({"ef026", "ef098", "sb022", "sb023"});
}
