/*
 * Runs a thunder spell on a timetable and the bombs it sets off. CPlanetThunderSpark compares the
 * time before and after each step to fire beams at intervals and the blast once; its billboard
 * only supplies a rectangle and does not decide the end. Each CThunderBomb is created without
 * keeping a pointer and lives by its own time, turning the ticks of each update into arcs, bolts
 * and sparks around its position. Both classes expect their time to be already advanced when
 * Update is called, since they subtract the step to find the previous time.
 */
#include "effect/thunder_shots/planet_thunder.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/ice_wind_stone/blizzard.h"
#include "effect/thunder_shots/thunder_beam.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"
#include "effect/toolkit/wave_models.h"

using namespace particle_recipe;

namespace efEffect {

namespace {

constexpr double kBeamInterval = 0.2;
// Counts the beam fired by the constructor, so Update adds three, at 0.2, 0.4 and 0.6 s.
constexpr std::uint32_t kBeams = 4;
constexpr float kBeamTurn = 0.17453292f;  // 10 degrees
constexpr double kBombsAt = 1.4;
constexpr double kEnd = 3.2;

// Spacing in seconds of what a bomb emits: its 0.7 s life holds about 35 arc, 70 bolt and 140
// spark intervals.
constexpr double kArcInterval = 0.02;
constexpr double kBoltInterval = 0.01;
constexpr double kSparkInterval = 0.005;

void Sounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// A point of the sphere of radius `rho` around `centre` at angles a and b.
void SpherePoint(const std::array<float, 3>& centre, float a, float b, float rho, float out[3]) {
    // The angle b lifts the point from the horizontal plane and a turns it about the vertical: b =
    // 0 lies on the equator, b = pi/2 at the top, where a no longer matters.
    out[0] = centre[0] + rho * std::cos(a) * std::cos(b);
    out[1] = centre[1] + rho * std::sin(b);
    out[2] = centre[2] + rho * std::sin(a) * std::cos(b);
}

float Sign() {
    return RawBit() ? 1.0f : -1.0f;
}

}  // namespace

CPlanetThunderSpark::CPlanetThunderSpark(const float* position_, double startTime)
    : CEffect(5, /*updateMask=*/1, /*drawMask=*/1, startTime, 0) {
    std::copy_n(position_, 3, position.begin());
    SBillboardParam param;
    const float size[2] = {100, 100};
    const float rect[4] = {0, 0, 1, 1};
    SBillboardParam::Set(param, 0, position.data(), size, 0xffffffff, rect);
    timer = std::make_unique<CBillboard>(1.0, param, 5);
    // Needs the position copied above, since the beam starts there; it also brings beamCount to 1.
    FireBeam();
    Sounds({"ef075", "ef077b", "ef940"});
}

void CPlanetThunderSpark::FireBeam() {
    // The count is read before it is raised, so the beams are turned by 0, 10, 20 and 30 degrees.
    new CThunderBeam(position.data(), 0.4f, 20.0f, float(beamCount) * kBeamTurn, /*blue=*/0,
                     /*plainBolts=*/0, 1.2);
    ++beamCount;
}

bool CPlanetThunderSpark::Update(double dt) {
    if (!timer) return false;
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    timer->time += d;
    // The answer is ignored on purpose of the timetable: the billboard's life is 1 s, while the
    // spell runs to 3.2 s.
    timer->Update(d);
    const double age = time;
    // Taken from the masked step, so prev equals age while the group is masked and no interval or
    // threshold counts as crossed.
    const double prev = age - d;
    // A beam is due when the step passes a multiple of the interval: from 0.39 to 0.41 the whole
    // part goes from 1 to 2. One update fires at most one beam, however long the step.
    if (beamCount < kBeams && std::trunc(age / kBeamInterval) != std::trunc(prev / kBeamInterval))
        FireBeam();
    // True only for the step that reaches 1.4 s from below, which keeps the blast from repeating.
    if (age >= kBombsAt && prev < kBombsAt) {
        new CThunderBomb(position.data(), 2.0f);
        new CThunderBomb(position.data(), 2.0f);
        new CExplode(position.data(), 24.0f, 6.0f, 3.0f, /*ball=*/1, 0x00c85032, /*group=*/1,
                     /*depthTest=*/0, 0.8);
        new CExplode(position.data(), 24.0f, 4.0f, 2.0f, /*ball=*/1, 0x00c85032, /*group=*/1,
                     /*depthTest=*/0, 0.8);
        Sounds({"ef146b", "ef153", "ef931", "ef803"});
    }
    // The holder adds its frame time to the age even while the group is
    // masked and d is 0, so waiting for an update that passes the end could
    // wait for ever: the first update at or past it ends the effect.
    return age < kEnd;
}

void CPlanetThunderSpark::CollectRecords(std::vector<SEffectRect>& records) {
    CollectCarrierRect(timer.get(), records);
}

CThunderBomb::CThunderBomb(const float* position_, float scale_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 5), scale(scale_) {
    std::copy_n(position_, 3, position.begin());
    if (SpawnWaveModelOnTop(position.data(), 0x00969632, 20 * scale, 0xffc85032, 1.0f, 0.8) !=
        nullptr)
        Sounds({"ef153", "ef931", "ef933", "ef060", "ef073"});
}

bool CThunderBomb::Update(double dt) {
    const double age = time;
    const double prev = age - dt;
    const std::int64_t arcs = EmissionTicks(age, dt, kArcInterval);
    // Arcs due in the same step get times spread from the step's start, so their growth does not
    // jump with the frame length.
    for (std::int64_t i = 0; i < arcs; ++i) CrawlingArc(prev + kArcInterval * double(i));
    const std::int64_t bolts = EmissionTicks(age, dt, kBoltInterval);
    for (std::int64_t i = 0; i < bolts; ++i)
        if (RawBit()) RadialBolt();
    const std::int64_t sparks = EmissionTicks(age, dt, kSparkInterval);
    for (std::int64_t i = 0; i < sparks; ++i) Spark(i);
    return age < life;
}

void CThunderBomb::CrawlingArc(double t) {
    const float s = scale;
    // Arcs start at 0.4 of full size and grow with the bomb's age: at 0.35 s of 0.7 s the factor
    // is 0.7. It scales both width and radius, and the cap holds it at 1 past the end.
    const float k = std::min(1.0f, 0.4f + 0.6f * float(t / life));
    const double runLife = 0.2 + 0.15 * U();
    const float tail = 0.4f + 0.4f * U();
    const float width = 2 * s * (0.1f + 0.1f * U()) * k;
    const float rho = 5 * s * (0.9f + 0.2f * U()) * k;
    const float a = U() * kTwoPi;
    const float b = U() * kTwoPi;
    // Sign and amount are drawn in separate statements, which fixes the order of the random draws;
    // inside one product the language would leave it open.
    const float signA = Sign();
    const float da = signA * (kPi / 2 + U() * kPi / 2);
    const float signB = Sign();
    const float db = signB * (kPi / 2 + U() * kPi / 2);
    float from[3], through[3], to[3];
    SpherePoint(position, a, b, rho, from);
    // Half of both sweeps puts the middle point on the sphere too, so the arc bends around it
    // instead of following the chord.
    SpherePoint(position, a + da / 2, b + db / 2, rho, through);
    SpherePoint(position, a + da, b + db, rho, to);
    CLightningRun* run =
        CLightningRun::Create("thunder_04", from, through, to, width, s, 15, runLife, tail);
    run->zEnable = 0;
}

void CThunderBomb::RadialBolt() {
    const float s = scale;
    const float k = 0.8f + 0.4f * U();
    const double runLife = 0.2 + 0.15 * U();
    const float width = 2 * s * (0.1f + 0.1f * U()) * k * 1.5f;
    const float rho = 5 * s * (0.9f + 0.2f * U()) * k;
    float out[3], side[3];
    RandomDirection(out);
    RandomDirection(side);
    float far[3], control[3];
    for (int i = 0; i < 3; ++i) {
        // The bolt reaches five radii out, and its middle is pushed one radius aside: with rho 10
        // it spans 50 and its control point sits 10 off the midpoint.
        far[i] = position[i] + 5 * rho * out[i];
        control[i] = (position[i] + far[i]) / 2 + rho * side[i];
    }
    CLightningRun* run = CLightningRun::Create("thunder_04", position.data(), control, far, width,
                                               s, 20, runLife, 0.4f);
    run->taperEnds = 1;
    run->zEnable = 0;
}

void CThunderBomb::Spark(std::int64_t tick) {
    const float s = scale;
    // The tick is the index within one update and begins again at 0 each time. Even ticks give
    // half-size sparks and odd ones full size, so an update with a single tick makes a small one.
    const float factor = tick % 2 == 1 ? 1.0f : 0.5f;
    const double sparkLife = 0.5 + 0.3 * U();
    const float size = (U() + 1) * s * factor;
    const float distance = (3 * U() + 4) * s;
    float direction[3];
    RandomDirection(direction);
    const float to[3] = {position[0] + direction[0] * distance,
                         position[1] + direction[1] * distance,
                         position[2] + direction[2] * distance};
    CBillboard* dart =
        SpawnIceDart(position.data(), to, tick < 2 ? 0xffc85032 : 0xff969632, size, sparkLife);
    if (dart != nullptr) dart->zEnable = 0;
}

}  // namespace efEffect
