/*
 * Runs the sword techniques as effect objects that live on a clock and emit short-lived parts. A
 * constructor copies its position, sets off whatever comes first and leaves the rest to Update,
 * which turns the frame's time into a number of ticks and spawns rings, sparks, smoke or bolts for
 * them until it returns false. The helpers at the top build the shared pieces and give them
 * channels that animate them, so the effects keep only counters and settings, no pointers to what
 * they made.
 */
#include "effect/hits/sword_skills.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/spray_spawners.h"
#include "platform/gpu/math.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr float kPillarHeight = 40;

void PlaySounds(std::initializer_list<const char*> names, double delay = 0) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// The point at distance k in front of `position` along the yaw.
std::array<float, 3> Ahead(const std::array<float, 3>& position, float s, float c, float k) {
    return {position[0] + k * s, position[1], position[2] + k * c};
}

// The flared 12-segment cylinder with "effect09" the arcs and rings share;
// its top faded out. Null when the mesh cannot be built: the model then
// stays without texture and channels and simply lives out its life.
CEffectModel* NewFlaredTube(const SEffectModelParam& param) {
    auto* model = new CEffectModel(0.4, param, kPartLayer);
    if (!model->mesh.CreateCylinder(12, 1.5f, 1.0f)) return nullptr;
    GetEffectTexture(model->texture, "effect09");
    model->param.topColour = WithAlpha(model->param.topColour, 0);
    return model;
}

// One expanding, turning ring of the pillars' column.
void SpawnPillarRing(const std::array<float, 3>& position, float size, std::uint32_t colour,
                     std::uint8_t depthTest = 1) {
    SEffectModelParam param;
    param.position = position;
    param.scale = {0.3f * size, 1.2f * size, 0.3f * size};
    const float spin = kTwoPi * U();
    param.angle = spin;
    param.topColour = param.bottomColour = colour;
    param.uvRect = {0, 0, 2, 1};
    CEffectModel* ring = NewFlaredTube(param);
    if (ring == nullptr) return;
    SetChannel(ring->scaleChannel, TweenVec3To, EaseLinear, {size, 0.3f * size, size});
    SetChannel(ring->angleChannel, TweenFloatTo, EaseLinear, {spin + 0.31415927f});
    SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.2f}, {0.8f});
    ring->zEnable = depthTest;
}

// The settings in which the pillars' beams differ. The constructors fill it by position inside
// braces, so its field order is part of the contract.
struct PillarParts {
    const char* texture;
    float width;     // target width of the beam
    float uvHeight;  // texture repeats along the beam
    double life;
    double delay;
    std::uint8_t depthTest;
};

// The beam standing on `position`, turned about its axis to the eye, its
// texture streaming down.
void SpawnLightBeam(const std::array<float, 3>& position, const PillarParts& parts) {
    SBillboardParam param = Start(position.data(), 0, kPillarHeight, 0, 0xa0ffffff);
    param.anchor = {0, 1};
    param.uvRect = {0.25f, 0, 0.5f, parts.uvHeight};
    auto* beam = Register(parts.texture, new CPrimitive(param, kPartLayer, 0, kUpAxis, parts.life));
    if (beam == nullptr) return;
    beam->faceEye = 1;
    // Only the width is animated, from 0 up, held and back to 0; the height is 40 both at the
    // start and in the target, so the beam does not grow upwards.
    SetChannel(beam->sizeChannel, TweenVec2To, CurveRiseHoldFall, {parts.width, kPillarHeight});
    // Both v edges move by the same -5, so the repeats between them stay the same while the
    // texture slides along the beam.
    SetChannel(beam->uvRectChannel, TweenVec4By, EaseLinear, {0, -5, 0, -5});
    beam->time = -parts.delay;
    beam->zEnable = parts.depthTest;
}

// The three glows about the pillar's foot, each `step` times the one before.
void SpawnPillarGlows(const std::array<float, 3>& position, float size, float step,
                      std::uint32_t colour, double life, double delay, std::uint8_t depthTest) {
    float g = size;
    // The size is multiplied in the loop header, so a refused glow, skipped by continue, does not
    // shift the later ones: size 10 with step 1.2 gives 10, 12 and 14.4.
    for (int i = 0; i < 3; ++i, g *= step) {
        auto* glow = Register("ball_02", new CPrimitive(Start(position.data(), 0, 0, colour),
                                                        kPartLayer, 0, kUpAxis, life));
        if (glow == nullptr) continue;
        SetChannel(glow->sizeChannel, TweenVec2To, CurveRiseHoldFall, {g, g});
        glow->time = -delay;
        glow->zEnable = depthTest;
    }
}

// Four bolts falling from the pillar's top onto points q about its foot.
void SpawnFallingBolts(const std::array<float, 3>& position, float q, float width, double life,
                       double delay, std::uint8_t depthTest, const char* texture) {
    const float offsets[4][2] = {{q, 0}, {-q, 0}, {0, q}, {0, -q}};
    for (const auto& o : offsets) {
        const float end[3] = {position[0] + o[0], position[1], position[2] + o[1]};
        const float top[3] = {end[0], end[1] + kPillarHeight, end[2]};
        const float mid[3] = {end[0], end[1] + kPillarHeight / 2, end[2]};
        auto* bolt = new CLightningVolt(top, mid, end, width, 0, 0, life);
        bolt->taperEnds = 1;
        bolt->time = -delay;
        bolt->zEnable = depthTest;
        if (texture != nullptr) GetEffectTexture(bolt->texture, texture);
    }
}

// A texture repeat of `height` over `size`; a pillar of size 0 has no width
// and takes a repeat of 0 rather than an infinite one.
float UvHeight(float height, float size) {
    // The beam's height is fixed while its width grows with size, so bigger pillars take fewer
    // repeats: 20 over size 10 gives 2, over size 40 gives 0.5.
    return size != 0 ? height / size : 0;
}

// Two glow puffs (the second 0.08 s or `second` late) and a white one.
void SpawnPillarPuffs(const std::array<float, 3>& position, float glowSize, std::uint32_t colour,
                      float whiteSize, double second) {
    SpawnBillboardPuff("circle_11", position.data(), 0.4, glowSize, colour, kPartLayer);
    if (CBillboard* late =
            SpawnBillboardPuff("circle_11", position.data(), 0.4, glowSize, colour, kPartLayer))
        late->time = -second;
    SpawnBillboardPuff("circle_04", position.data(), 0.4, whiteSize, 0x64ffffff, kPartLayer);
}

}  // namespace

CBillboard* SpawnRisingSmokePuff(const float* position, std::uint32_t colour, double life,
                                 float size, float rise, float heightFactor) {
    // One random draw sets both the start and the end size, so the growth stays at 2.4 times: size
    // 10 with U() at 0.5 gives s = 5 and an end 12 wide and 12 times heightFactor tall.
    const float s = (0.4f + 0.2f * U()) * size;
    auto* puff =
        Register("smoke_00", new CBillboard(life, Start(position, s, 0, colour), kPartLayer));
    if (puff == nullptr) return nullptr;
    SetChannel(puff->positionChannel, TweenVec3To, EaseLinear,
               {position[0], position[1] + rise, position[2]});
    SetChannel(puff->sizeChannel, TweenVec2To, EaseLinear, {2.4f * s, 2.4f * s * heightFactor});
    Envelope(*puff, 0.2f, 0.6f);
    return puff;
}

// The pieces meet at 1 on both joints, so the curve has no jump. x is the progress and is expected
// in 0 to 1, as nothing is clamped: 0.02 gives 0.4 and 0.85 gives 0.5, but 1.3 would give -1.
float CurveRiseHoldFall(double x) {
    if (x < 0.05) return static_cast<float>(x / 0.05);
    if (x <= 0.7) return 1.0f;
    return static_cast<float>((1 - x) / (1 - 0.7));
}

namespace efEffect {

CSwordSkill::CSwordSkill(const float* position_, float size_, float reach_, float facing_,
                         std::uint8_t lightning_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      reach(reach_),
      facing(facing_),
      lightning(lightning_) {
    std::copy_n(position_, 3, position.begin());
    PlaySounds({"ef908", "ef933", "ef060"});
}

bool CSwordSkill::Update(double dt) {
    const float s = std::sin(facing);
    const float c = std::cos(facing);
    const std::array<float, 3> p1 = Ahead(position, s, c, size);
    // Below a size of 2 the height turns negative and the arcs are drawn
    // upside down; that is how the swing looks at small sizes.
    const float h = size - 2;

    // A long frame can yield several ticks, which are worked off together here; arcCount carries
    // over between frames and stops the swing at three arcs in total.
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0 && arcCount < 3; --n, ++arcCount) {
        SEffectModelParam param;
        param.position = p1;
        param.scale = {1.0f, 0.1f * size, h};
        param.angle = facing;
        param.topColour = param.bottomColour = 0x786464c8;
        param.uvRect = {0, 0, 3, 1};
        if (CEffectModel* arc = NewFlaredTube(param)) {
            SetChannel(arc->scaleChannel, TweenVec3To, EaseSinHalf, {0.1f, reach, h});
            SetChannel(arc->uvRectChannel, TweenVec4By, EaseLinear, {0.5f, 0, 0.5f, 0});
            SetChannel(arc->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.2f}, {0.8f});
        }
        SBillboardParam glow = Start(p1.data(), 1.5f, 1.5f * h, facing, 0x786464c8);
        if (auto* ball = Register("ball_02", new CPrimitive(glow, kPartLayer, 0, kUpAxis, 0.4)))
            Envelope(*ball, 0.2f, 0.8f);
        SBillboardParam ringStart = Start(p1.data(), 0, h, facing, 0x786464c8);
        if (auto* ring =
                Register("circle_11", new CPrimitive(ringStart, kPartLayer, 0, kUpAxis, 0.4))) {
            SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {1.4f, 1.2f * h});
            Envelope(*ring, 0, 0.8f);
        }
    }

    if (time >= 0.1) {
        for (std::int64_t n = EmissionTicks(time, dt, 0.02); n > 0; --n) {
            const double life = 0.2 + 0.1 * Unit();
            const float width = (0.02f + 0.04f * U()) * reach / 2.5f;
            const float height = (0.4f + 0.4f * U()) * reach / 2.5f;
            const float k = 0.7f + 0.2f * U();
            const float l = 2 * U() - 1;
            // l picks a side and a distance along the line of the swing, and the spark drifts a
            // fifth further out from p1 as it rises. With size 10, k = 0.8 and l = 0.5 it goes
            // from 4 to 4.8 ahead of p1.
            const std::array<float, 3> from = Ahead(p1, s, c, k * size * l);
            std::array<float, 3> to = Ahead(p1, s, c, 1.2f * k * size * l);
            to[1] += (0.6f + 0.3f * U()) * reach;
            auto* spark = Register("effect06",
                                   new CPrimitive(Start(from.data(), width, height, 0, 0x646464c8),
                                                  kPartLayer, 0, kUpAxis, life));
            if (spark == nullptr) continue;
            SetChannel(spark->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
            Envelope(*spark, 0.2f, 0.8f);
            const gpu::Vector3 along{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
            // A spark that does not move has no direction to normalise and keeps its default axis.
            // With a reach above 0 the rise alone normally gives it a length.
            if (gpu::Vec3Length(along) > 0) {
                const gpu::Vector3 unit = gpu::Vec3Normalize(along);
                spark->axis = {unit.x, unit.y, unit.z};
            }
            spark->lieAcrossAxis = 1;
            spark->faceEye = 1;
        }
    }

    // time already includes dt, so this holds in the one update in which the clock passes 0.1,
    // whatever the frame length: with dt 0.03 that can be the step from 0.09 to 0.12.
    if (lightning != 0 && time >= 0.1 && time - dt < 0.1) {
        // The ends lie 0.7 size on either side of the arcs' centre. The three bolts share them and
        // differ only in how high the middle point is lifted: 0.3, 0.6 and 0.9 of reach.
        const std::array<float, 3> a = Ahead(position, s, c, 0.3f * size);
        const std::array<float, 3> b = Ahead(position, s, c, 1.7f * size);
        for (const float f : {0.3f, 0.6f, 0.9f}) {
            const float through[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2 + f * reach,
                                      (a[2] + b[2]) / 2};
            auto* bolt =
                new CLightningVolt(a.data(), through, b.data(), 0.1f * size, 0.4f * size, 0, 0.5);
            bolt->taperEnds = 1;
        }
        PlaySounds({"ef153", "ef931"});
    }
    return time < 0.6;
}

CPillarSkill7::CPillarSkill7(const float* position_, float size_, std::uint8_t variant_,
                             double delay)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      variant(variant_) {
    std::copy_n(position_, 3, position.begin());
    const bool warm = variant == 0;
    // life and depthTest already hold their in-class values, 1.3 and 0, before this body runs. The
    // beam, glows and bolts take them now, so changing depthTest afterwards reaches only the rings
    // made in Update.
    SpawnLightBeam(position, {warm ? "beam_02" : "beam_00", 0.25f * size, UvHeight(20, size), life,
                              delay, depthTest});
    SpawnPillarGlows(position, size, 1.2f, warm ? 0xa0c86432 : 0xa06464c8, life, delay, depthTest);
    SpawnFallingBolts(position, 0.25f * size, 0.0875f * size, life, delay, depthTest,
                      warm ? "thunder_04" : nullptr);
    // This glow fills the wait: it brightens until the pillar starts and fades over its last half
    // second. A delay of 1 gives a life of 2 with the marks at 0.5 and 0.75 of it. Without a delay
    // there is nothing to bridge.
    if (delay > 0) {
        const double glowLife = delay + 1.0;
        auto* fore =
            Register("ball_02",
                     new CPrimitive(Start(position.data(), size, 0, warm ? 0xffc86432 : 0xff6464c8),
                                    kPartLayer, 0, kUpAxis, glowLife));
        if (fore != nullptr) {
            Envelope(*fore, static_cast<float>(delay / glowLife),
                     static_cast<float>((glowLife - 0.5) / glowLife));
            fore->zEnable = depthTest;
        }
    }
    PlaySounds({"ef909", "ef153", "ef933", "ef931", "ef930b", "ef803"}, delay);
}

bool CPillarSkill7::Update(double dt) {
    const bool warm = variant == 0;
    if (time >= 0.01 && time - dt < 0.01)
        SpawnPillarPuffs(position, 2 * size, warm ? 0x64c86432 : 0x646464c8, 4 * size, 0.08);
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0; --n) {
        SpawnPillarRing(position, size, warm ? 0x78c86432 : 0x786464c8, depthTest);
        // The ring is made before it is counted, so the ninth still appears; returning here drops
        // any ticks left in this frame.
        if (++ringCount >= 9) return false;
    }
    return true;
}

CGreatPillar::CGreatPillar(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    SpawnLightBeam(position, {"beam_00", 0.5f * size, UvHeight(10, size), life, 0, 1});
    SpawnPillarGlows(position, size, 1.4f, 0xa06464c8, life, 0, 1);
    SpawnFallingBolts(position, 0.4f * size, 0.175f * size, life, 0, 1, nullptr);
    // 30 and 60 are fixed sizes: unlike the glows, these puffs do not scale with the pillar.
    SpawnPillarPuffs(position, 30, 0x646464c8, 60, 0.05);
    PlaySounds({"ef077", "ef078b", "ef153", "ef933", "ef931", "ef930", "ef803"});
}

bool CGreatPillar::Update(double dt) {
    const float ringSize = 1.5f * size;
    for (std::int64_t n = EmissionTicks(time, dt, 0.08); n > 0; --n) {
        SpawnPillarRing(position, ringSize, 0x786464c8, 1);
        // The disc's 0.411 and 1.37 are 1.37 times the ring's scale of 0.3 and 1, and both parts
        // last 0.4 s with linear easing, so disc and ring widen together.
        auto* disc = Register(
            "circle_19", new CPrimitive(Start(position.data(), 0.411f * ringSize, 0, 0x646464c8),
                                        kPartLayer, 0, kUpAxis, 0.4));
        if (disc != nullptr)
            SetChannel(disc->sizeChannel, TweenVec2To, EaseLinear,
                       {1.37f * ringSize, 1.37f * ringSize});
    }

    const std::int64_t ticks = EmissionTicks(time, dt, 0.02);
    if (ticks <= 0) return true;
    // Turns the ground plane onto the screen plane, so the rays fan out
    // across the view whatever the camera's angle.
    const gpu::Vector3 d = EffectCamera().viewDir;
    // The axis is up crossed with the view: level, at right angles to the view and, for a view of
    // length 1, as long as the sine of the angle between view and vertical. asin covers only 0 to
    // 90 degrees here, so a downward view takes the other half: (0, -0.6, 0.8) gives a length of
    // 0.8, and 0.927 becomes 2.214.
    gpu::Vector3 turnAxis{d.z, 0, -d.x};
    const float axisLength = gpu::Vec3Length(turnAxis);
    float turnAngle = 0;
    // Looking straight up or down, the axis vanishes and could not be normalised; the ground plane
    // is then already parallel to the screen, so a turn of 0 about any axis will do.
    if (axisLength < 1e-6f) {
        turnAxis = {-1, 0, 0};
    } else {
        // Rounding can push the length just above 1, where asin has no value.
        turnAngle = std::asin(std::min(axisLength, 1.0f));
        if (d.y < 0) turnAngle = kPi - turnAngle;
        turnAxis = gpu::Vec3Normalize(turnAxis);
    }
    const gpu::Matrix turn = gpu::MatrixRotationAxis(turnAxis, turnAngle);

    for (std::int64_t n = 0; n < ticks; ++n) {
        const float reachLength = 40 + 20 * U();
        const float a = kTwoPi * U();
        const gpu::Vector3 v = gpu::Vec3TransformNormal(
            {reachLength * std::cos(a), 0, reachLength * std::sin(a)}, turn);
        const float mid[3] = {position[0] + v.x / 2, position[1] + v.y / 2, position[2] + v.z / 2};
        const float end[3] = {position[0] + v.x, position[1] + v.y, position[2] + v.z};
        // Two bolts share the ray, a thin one and a wide one, each with its own random width; at
        // size 10 they are 1 to 1.5 and 3 to 4.5 wide.
        for (const float widthFactor : {1.0f, 3.0f}) {
            const float width = (0.1f + 0.05f * U()) * widthFactor * size;
            auto* bolt = new CLightningVolt(position.data(), mid, end, width, 0, 0, 0.7);
            bolt->taperEnds = 1;
            bolt->zEnable = 0;
        }
        // The darts follow the ray's angle a but skip the turn, so they run level from the target
        // instead of in the screen plane, out to 0.6 to 0.9 of the ray's length.
        for (int i = 0; i < 6; ++i) {
            const float out = (0.6f + 0.3f * U()) * reachLength;
            const float to[3] = {position[0] + out * std::cos(a), position[1],
                                 position[2] + out * std::sin(a)};
            const float sparkSize = (0.8f + 0.8f * U()) * size * (i % 2 == 1 ? 1.0f : 0.5f);
            CBillboard* spark =
                SpawnIceDart(position.data(), to, i < 2 ? 0xff643296 : 0xff6464c8, sparkSize, 0.7);
            if (spark != nullptr) spark->zEnable = 0;
        }
        if (++tickCount >= 20) return false;
    }
    return true;
}

CSwordSkill04::CSwordSkill04(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    const float h = 0.5f * size;
    SpawnLightBeam(position, {"beam_02", 0.5f * h, UvHeight(10, h), duration, 0, 1});
    SpawnPillarGlows(position, size, 1.2f, 0xa0c85032, duration, 0, 1);
    PlaySounds({"ef909", "ef077", "ef933", "ef931", "ef803", "ef063", "ef064", "ef072"});
}

bool CSwordSkill04::Update(double dt) {
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0; --n) {
        SpawnPillarRing(position, size, 0x78c85032);
        if (++tubesMade >= 6) return false;
    }
    for (std::int64_t n = EmissionTicks(time, dt, 0.01); n > 0; --n) {
        // w sets both how far out a wisp stands and how big it is. For size 10, w is 3.2 to 4 and
        // e is 1.6 to 4, so the wisps start in a ring around the beam rather than at its centre.
        const float w = (0.4f + 0.1f * U()) * 0.8f * size;
        const float b = kTwoPi * U();
        const float e = w * (0.5f + 0.5f * U());
        const float at[3] = {position[0] + std::cos(b) * e, position[1],
                             position[2] + std::sin(b) * e};
        SpawnRisingSmokePuff(at, 0x64c83232, 0.4, w / 3, 4 * size, 10);
    }
    return true;
}

}  // namespace efEffect
