/*
 * Times an iceberg spell lasting 6.8 seconds from one clock. The constructor loads and places the
 * model, and Update then compares the clock before and after each step with fixed marks to start
 * one-off bursts or feed continuous streams. The streams emit by counting period boundaries, so
 * their particle count follows elapsed time and not the frame rate. The helpers share the
 * position, size, width and height set at construction, and take their random values from common
 * draws. Particles are registered first and animated only if registration gave a pointer back.
 */
#include "effect/ice_wind_stone/iceberg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/random_uniform_int.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/marks/concentrate.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/screen_fades.h"
#include "effect/toolkit/spray_spawners.h"
#include "effect/toolkit/wave_models.h"
#include "graphics/field/field_model.h"
#include "vlib/path_table.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;
constexpr std::uint32_t kBlue = 0x6464c8;
constexpr std::uint32_t kViolet = 0x643296;
constexpr std::uint32_t kFlash = 0xff6464c8;
constexpr double kFrostUntil = 1.27;
constexpr double kBurstAt = 4.9;
constexpr double kSprayFor = 0.6;
constexpr double kFreezeFrom = 6.2;
constexpr double kEnd = 6.8;

// True in the update that brought the time across `mark`.
bool Passing(double time, double dt, double mark) {
    // The test is half-open, so a mark landed on exactly fires now and not in the next step, which
    // begins at the mark. A long step may cross several marks, and each of them then fires.
    return time >= mark && time - dt < mark;
}

// Period boundaries crossed in this update. The floors are signed, so that a
// time below zero counts like any other.
std::int64_t StreamTicks(double time, double dt, double period) {
    // With time 2.93, dt 0.06 and period 0.05 the floors are 58 and 57, which gives one tick. A
    // short step often gives none, and a long one gives several, which the callers loop over.
    return static_cast<std::int64_t>(std::floor(time / period)) -
           static_cast<std::int64_t>(std::floor((time - dt) / period));
}

std::uint32_t RandomAlpha(std::uint32_t rgb) {
    // The alpha comes out between 160 and 239. The caller's colour must leave the top byte clear,
    // because it is merged with a bitwise or.
    return (160 + vessik::core::random_u32() % 80) << 24 | rgb;
}

// A random direction from two angles drawn in turn.
gpu::Vector3 RandomDirectionVector() {
    const float a = U() * kTwoPi;
    const float b = U() * kTwoPi;
    float d[3];
    DirectionFromAngles(a, b, d);
    return {d[0], d[1], d[2]};
}

std::array<float, 3> Offset(const std::array<float, 3>& from, const gpu::Vector3& by) {
    return {from[0] + by.x, from[1] + by.y, from[2] + by.z};
}

// A billboard on the particle layer, depth-tested unless told otherwise;
// null when refused.
template <typename Particle = CBillboard>
Particle* Particle3D(const char* texture, double life, const SBillboardParam& param,
                     bool depthTest = true) {
    Particle* made = Register(texture, new Particle(life, param, kLayer));
    // Set after registration because a refused particle leaves no pointer to write through.
    if (made != nullptr) made->zEnable = depthTest ? 1 : 0;
    return made;
}

CModel* ModelOf(const SEffectFieldModel& holder) {
    return holder.fieldMap ? holder.fieldMap->model : nullptr;
}

}  // namespace

namespace efEffect {

CIceberg::CIceberg(const float* position_, const float* scale, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      width(70 * scale[0]),
      height(60 * scale[1]) {
    // The position must be stored before the world matrix below reads it.
    std::copy_n(position_, 3, position.begin());
    CreateEffectFieldMap(mesh, "ice04", path_category::kEffectMesh, false);
    if (CModel* model = ModelOf(mesh)) {
        // Scaling comes before translation in the product, so the scale stretches the berg about
        // its own origin and leaves its place in the field alone.
        model->SetWorldMatrix(
            gpu::MatrixMultiply(gpu::MatrixScaling(scale[0], scale[1], scale[2]),
                                gpu::MatrixTranslation(position[0], position[1], position[2])));
        if (model->object != nullptr) model->object->SetAnimation(0, 0);
        UpdateAllModels(mesh.fieldMap.Get(), 0);
    }
    // The hold is taken whether or not the model loaded, because the destructor gives it back in
    // both cases. Moving this into the branch above would unbalance the count.
    ++GetEffectCameraTrack().useCount;
    PlaySoundEffect("ef077b", 100, 0);
}

CIceberg::~CIceberg() {
    mesh.fieldMap.Reset();
    ReleaseCameraTrackHold();
    CFieldFade::Create(1.0, 1.0f, 0.0);
}

bool CIceberg::Update(double dt) {
    CModel* model = ModelOf(mesh);
    // Without a model the effect ends here, before any particle or sound of the timeline starts.
    if (model == nullptr) return false;
    if (Passing(time, dt, 0.5)) Flare();
    // The end of the window is tested against the start of the step, so the step that crosses 1.27
    // s still emits its frost. Testing the new time would drop that last share at low frame rates.
    if (time >= 0 && time - dt < kFrostUntil) RisingFrost(dt);
    if (Passing(time, dt, 2.0)) CrownFlash();
    // The same point is the crown for the pop at 2.7 s; CrownFlash works it out again for itself.
    const float top[3] = {position[0], position[1] + height, position[2]};
    if (Passing(time, dt, 2.7)) SpawnBillboardPop("circle_11", top, 0.7, 45 * size, kFlash, kLayer);
    if (time >= 2.7 && time < 3.5) TopSparkle(dt);
    if (Passing(time, dt, 2.9)) PlaySoundEffect("ef806", 100, 0);
    if (time >= 2.9 && time < 3.7) {
        // One sound for each 0.05 s boundary, so about sixteen over the 0.8 s window.
        for (std::int64_t k = StreamTicks(time, dt, 0.05); k > 0; --k)
            PlaySoundEffect("ef005", 100, 0);
    }
    if (Passing(time, dt, kBurstAt)) Burst();
    // The window opens when the new time reaches 4.9 but closes on the old time, so its first step
    // can begin before the burst. RisingSpray clamps for that case.
    if (time >= kBurstAt && time - dt < kBurstAt + kSprayFor) RisingSpray(dt);
    // The bit is cleared again in each step from 6.2 s to the end, which changes nothing unless
    // something has set it in between.
    if (time >= kFreezeFrom) model->flags &= ~kModelAutoUpdate;
    return time < kEnd;
}

void CIceberg::Flare() {
    const float b = 30 * size;
    SpawnBillboardPop("circle_11", position.data(), 1.0, 0.8f * b, kFlash, kLayer);
    SpawnWaveModelOnTop(position.data(), 0xa0643296, 0.7f * b, kFlash, 1.0f, 1.2);
    SpawnWaveModel(position.data(), 0xa0643296, 1.6f * b, kFlash, 1.0f, 1.2);
    const float w = 0.4f * b;
    // The two crosses grow along different axes: with size 1, w is 12, so one goes from 12 by 0 to
    // 12 by 48 and the other from 0 by 12 to 48 by 12. Both start turned by 45 degrees.
    const float grown[2][2] = {{w, 4 * w}, {4 * w, w}};
    const float start[2][2] = {{w, 0}, {0, w}};
    for (int i = 0; i < 2; ++i) {
        // Depth testing is off here, unlike for the other particles made through this helper.
        auto* flare = Particle3D("cross_01", 1.0,
                                 Start(position.data(), start[i][0], start[i][1], kPi / 4, kFlash),
                                 /*depthTest=*/false);
        if (flare == nullptr) continue;
        SetChannel(flare->sizeChannel, TweenVec2To, EaseSqrt, {grown[i][0], grown[i][1]});
        Envelope(*flare, 0.1f, 0.8f);
    }
    for (const char* sound : {"ef933", "ef075", "ef805"}) PlaySoundEffect(sound, 100, 0);
}

void CIceberg::RisingFrost(double dt) {
    const double from = time - dt;
    const std::int64_t ticks = StreamTicks(time, dt, 0.01);
    for (std::int64_t i = 0; i < ticks; ++i) {
        // Each tick gets its own moment inside the step, 0.01 s apart, so a long step spreads its
        // frost along the climb instead of stacking it at one height.
        const double tau = (from + 0.01 * double(i)) / kFrostUntil;
        // The cube makes the climb slow at first and fast at the end: halfway through the time, e
        // is 0.125. With size 1 and height 60 the emitter then stands 1.25 below the position,
        // having started 10 below, and it reaches the top at e = 1.
        const auto e = static_cast<float>(tau * tau * tau);
        // Particle size and scatter grow with the climb, from 1 at the foot to 1 + size at the
        // top.
        const float g = 1 + e * size;
        const float emit[3] = {position[0], position[1] - 10 * size + (height + 10 * size) * e,
                               position[2]};
        {
            const double life = 1.0 + 0.2 * Unit();
            const float z = (0.5f + 0.5f * U()) * g;
            const float angle = U() * kTwoPi;
            const std::uint32_t colour = RandomAlpha(kBlue);
            const gpu::Vector3 d = RandomDirectionVector();
            const float reach = U() * 10 * g;
            const float at[3] = {emit[0] + d.x * reach, emit[1] + d.y * reach,
                                 emit[2] + d.z * reach};
            auto* twinkle = Particle3D("cross_00", life, Start(at, z, angle, colour));
            if (twinkle != nullptr) {
                // The offset is relative to the start and scales with z, so a twinkle sinks by 4
                // to 6 times its own z and large ones fall farther.
                SetChannel(twinkle->positionChannel, TweenVec3By, EaseSquare,
                           {0, -(4 + 2 * U()) * z, 0});
                SetChannel(twinkle->alphaChannel, TweenAlphaEnvelope, EaseRandomOff, {0}, {1.0f});
            }
        }
        for (int j = 0; j < 2; ++j) {
            const double life = 1.0 + 0.2 * Unit();
            // The second glow is drawn from a range twice as large as the first, and takes blue
            // instead of violet.
            const float z = (0.5f + U()) * g * float(j + 1);
            const std::uint32_t colour = RandomAlpha(j == 0 ? kViolet : kBlue);
            const gpu::Vector3 d = RandomDirectionVector();
            const float reach = U() * 6 * g;
            const float at[3] = {emit[0] + d.x * reach, emit[1] + d.y * reach,
                                 emit[2] + d.z * reach};
            auto* glow = Particle3D("ball_02", life, Start(at, z, 0, colour));
            if (glow != nullptr)
                SetChannel(glow->positionChannel, TweenVec3By, EaseSquare,
                           {0, -(4 + 2 * U()) * z, 0});
        }
    }
}

void CIceberg::CrownFlash() {
    const float b = 30 * size;
    const float top[3] = {position[0], position[1] + height, position[2]};
    SpawnWaveModelOnTop(top, 0xa0643296, 3.6f * b, kFlash, 1.0f, 0.5);
    SpawnBillboardPop("circle_11", top, 0.7, 2 * b, kFlash, kLayer);
    new CConcentrate(top, 40 * size, 0.3f, 0x786464c8, kLayer, 0.15, 0.005);
    for (const char* sound : {"ef051", "ef093", "ef095"}) PlaySoundEffect(sound, 100, 0);
}

void CIceberg::TopSparkle(double dt) {
    for (std::int64_t k = StreamTicks(time, dt, 0.05); k > 0; --k) {
        const float a = U() * kTwoPi;
        // Width serves as a radius here. It is drawn evenly along the radius and not over the
        // area, so the pops crowd towards the centre of the top.
        const float r = U() * width;
        const float at[3] = {position[0] + std::cos(a) * r, position[1] + height,
                             position[2] + std::sin(a) * r};
        SpawnBillboardPop("circle_11", at, 0.7, (0.9f + 0.6f * U()) * 30 * size, kFlash, kLayer);
        PlaySoundEffect("ef933", 100, 0);
    }
}

gpu::Matrix CIceberg::FacingCamera() {
    // The view direction runs away from the camera, so its negative is the way back to it.
    const gpu::Vector3 d = EffectCamera().viewDir;
    // Looking straight up the burst must still open away from the camera:
    // the turn's half turn.
    return TurnUpOnto({-d.x, -d.y, -d.z});
}

void CIceberg::Burst() {
    const float q[3] = {position[0], position[1] + 3 * size, position[2]};
    for (const double delay : {0.0, 0.05, 0.1}) {
        CEffectModel* wave = SpawnWaveModelOnTop(q, 0xc8643296, 64 * size, 0xc86464c8, 0.3f, 0.5);
        // A clock set below zero holds a wave back by its delay, which staggers the three rings by
        // 0.05 s. A null result has no clock to set.
        if (wave != nullptr) wave->time = -delay;
    }
    new CConcentrate(q, 48 * size, 0.2f, 0x78ffffff, kLayer, 0.15, 0.005);
    new CConcentrate(q, 48 * size, 0.2f, 0x786464c8, kLayer, 0.15, 0.005);
    const gpu::Matrix turn = FacingCamera();
    for (int i = 0; i < 64; ++i) {
        const double life = 0.7 + 0.4 * Unit();
        const float half = (2 + 2 * U()) * size;
        // This is a distance and not a rate: the spark is tweened to its end point over its whole
        // life. With size 1 the factor runs from 35 to 65.
        const float speed = (0.7f + 0.6f * U()) * 50 * size;
        gpu::Vector3 d = RandomDirectionVector();
        // Folding y upwards keeps the directions in the upper half space before the turn. After
        // the turn that half faces the camera, so the fold must come first.
        d.y = std::abs(d.y);
        const gpu::Vector3 v =
            gpu::Vec3TransformNormal({d.x * speed, d.y * speed, d.z * speed}, turn);
        const std::array<float, 3> to = Offset(position, v);
        auto* spark =
            Particle3D<CBBAfter>("cross_00", life, Start(position.data(), half, 0, 0x006464c8));
        if (spark == nullptr) continue;
        SetChannel(spark->positionChannel, TweenVec3To, EaseSqrt, {to[0], to[1], to[2]});
        // The start colour has zero alpha, so the spark comes up from invisible towards 0.7 to
        // 0.9.
        SetChannel(spark->alphaChannel, TweenFloatTo, EaseRandomOff, {0.7f + 0.2f * U()});
        spark->afterInterval = 0.1;
        // Tied to the spark's own life: a life of 0.9 s gives 0.3 s.
        spark->afterLife = life / 3;
    }
    for (int i = 0; i < 64; ++i) {
        const bool first = vessik::core::random_uniform_int({0, 2147483647}) % 2 == 0;
        const double life = 0.9 + 0.5 * Unit();
        const float half = (4 + 4 * U()) * size;
        const float angle = U() * kTwoPi;
        const std::uint32_t colour = RandomAlpha(kBlue);
        // These are the corners of the lower right quarter of the texture, kept as they are for
        // "ice_04".
        std::array<float, 4> uv = {0.5f, 0.5f, 1, 1};
        if (!first) {
            std::uint32_t quadrant = vessik::core::random_u32() % 3;
            // The draw gives 0, 1 or 2, and 2 is moved to 3, so the lower left quarter is skipped.
            // Quadrant 3 gives u0 = 0.5 and v0 = 0.5, and quadrant 1 gives 0.5 and 0.
            if (quadrant == 2) quadrant = 3;
            const float u0 = 0.5f * float(quadrant % 2), v0 = 0.5f * float(quadrant / 2);
            uv = {u0, v0, u0 + 0.5f, v0 + 0.5f};
        }
        // The factor is 45.5 to 84.5 times size, so shards tend to fly farther than the sparks
        // above.
        const float speed = (0.7f + 0.6f * U()) * 65 * size;
        gpu::Vector3 d = RandomDirectionVector();
        d.y = std::abs(d.y);
        const gpu::Vector3 v =
            gpu::Vec3TransformNormal({d.x * speed, d.y * speed, d.z * speed}, turn);
        const std::array<float, 3> to = Offset(position, v);
        SBillboardParam param = Start(position.data(), half, angle, colour);
        param.uvRect = uv;
        auto* shard = Particle3D(first ? "ice_04" : "ice_05", life, param);
        if (shard == nullptr) continue;
        SetChannel(shard->positionChannel, TweenVec3To, EaseSqrt, {to[0], to[1], to[2]});
        // A relative turn of up to half a revolution either way from the random starting angle.
        SetChannel(shard->angleChannel, TweenFloatBy, EaseLinear, {U() * kTwoPi - kPi});
        Envelope(*shard, 0.1f, 0.8f);
    }
    PlaySoundEffect("ef093", 100, 0);
    PlaySoundEffect("ef095", 100, 0);
    PlaySoundEffect("ef376", 100, 0);
    PlaySoundEffect("ef382", 95, 0);
    PlaySoundEffect("ef806", 100, 0);
}

void CIceberg::RisingSpray(double dt) {
    const double from = time - dt;
    const std::int64_t ticks = StreamTicks(time, dt, 0.01);
    for (std::int64_t i = 0; i < ticks; ++i) {
        // The first step may begin before 4.9 s: at time 4.92 with dt 0.05 the start is 4.87,
        // which gives -0.05. Without the clamp the square root below would yield a NaN position.
        const double tau = std::max(0.0, (from - kBurstAt + 0.01 * double(i)) / kSprayFor);
        // The root opens the spray quickly and then slows it: a quarter of the way through, it
        // already reaches half the width.
        const auto reach = static_cast<float>(std::sqrt(tau)) * width;
        for (int j = 0; j < 2; ++j) {
            const double life = 0.7 + 0.1 * Unit();
            const float z = (2 + 2 * U()) * float(j + 1);
            const std::uint32_t colour = RandomAlpha(kBlue);
            const gpu::Vector3 d = RandomDirectionVector();
            const float r = U() * reach;
            const float at[3] = {position[0] + d.x * r, position[1] + d.y * r,
                                 position[2] + d.z * r};
            auto* streak = Particle3D("ball_02", life, Start(at, 0.4f * z, z, 0, colour));
            if (streak == nullptr) continue;
            SetChannel(streak->positionChannel, TweenVec3By, EaseLinear, {0, (2 + 2 * U()) * z, 0});
            // The streak thins while it lengthens: with z = 3 it goes from 1.2 by 3 to 0.3 by 15.
            SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {0.1f * z, 5 * z});
            Envelope(*streak, 0.1f, 0.7f);
        }
    }
}

}  // namespace efEffect
