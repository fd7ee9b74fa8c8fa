// The flying projectile: its path and turn, its roll count, the glowing
// kind's trail per boundary, its start sounds, its impact or rest, a flight
// without a duration, and the rows that start it.
#include "effect/thunder_shots/projectile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/explosion.h"
#include "graphics/device/d3d_object.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CProjectile;
using effect_testing::Particles;

// Most tests here build a projectile by hand, drive it with UpdateAllEffects and read back its
// public fields, above all the world matrix that an update writes. The list advances the clock and
// ends the effect, so a frame of 0 comes first to place the mesh at time 0. The fixed seed passed
// to the base fixture keeps random choices the same from run to run.
class ProjectileTest : public effect_testing::PinnedEffectTest {
protected:
    ProjectileTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({4, 2, 0, 19})) {}
};

// Carries a mesh point into the world, translation included, so the local origin gives the place
// of the mesh. It reads p.world as the last update left it, so an update has to run first.
gpu::Vector3 At(const CProjectile& p, gpu::Vector3 local) {
    return gpu::Vec3TransformCoord(local, p.world);
}
// Where the mesh's up axis points.
gpu::Vector3 Up(const CProjectile& p) {
    // A normal transform leaves the translation out, and normalizing removes the scale held in the
    // matrix, so only the turn is left.
    return gpu::Vec3Normalize(gpu::Vec3TransformNormal({0, 1, 0}, p.world));
}
// The mesh rolls about its up axis, so a roll does not show in Up; this second axis makes it
// visible.
gpu::Vector3 Side(const CProjectile& p) {
    return gpu::Vec3Normalize(gpu::Vec3TransformNormal({1, 0, 0}, p.world));
}

void ExpectNear(const gpu::Vector3& v, const gpu::Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Counts the listed effects that are a T or derive from it. The cast to a pointer gives null for
// other types, so they add 0.
template <typename T>
std::size_t Listed() {
    std::size_t n = 0;
    for (CEffect* effect : g_effects) n += dynamic_cast<T*>(effect) != nullptr;
    return n;
}

// A started sound leaves its name in the throttle until its repeat block runs out. The set
// therefore tells which sounds started lately, not how often.
std::set<std::string> Sounds() {
    std::set<std::string> out;
    for (const auto& [name, left] : g_soundThrottle) out.insert(name);
    return out;
}

const float kOrigin[3] = {0, 0, 0};
// The path goes through this point at half time; it is not a control point that only pulls the
// curve. A quadratic Bezier curve with this control point would be at y = 2 half way, while the
// test below expects y = 4.
const float kMiddle[3] = {5, 4, 0};
const float kEnd[3] = {10, 0, 0};

TEST_F(ProjectileTest, HalfWayTheMeshIsOverTheMiddleTurnedAlongTheChord) {
    auto* p = new CProjectile(CProjectile::kPlain, kOrigin, kMiddle, kEnd, 1, 1.0);
    // A frame of 0 writes the world matrix for time 0; without it there would be no start position
    // to check.
    UpdateAllEffects(0);
    // The lift of 3 at the start.
    ExpectNear(At(*p, {0, 0, 0}), Up(*p) * 3);
    UpdateAllEffects(0.5);
    // The lift has shrunk to 1.8 along the mesh's up axis, which points
    // along the flight.
    ExpectNear(At(*p, {0, 0, 0}) - Up(*p) * 1.8f, {5, 4, 0});
    EXPECT_GT(Up(*p).x, 0.99f);
    gpu::Vector3 before, after, direction;
    p->PathAt(0.5f - 1e-3f, &before, &direction);
    // The two points lie 0.001 of the flight either side of the middle, so their normalized
    // difference approximates the tangent. At the top of this symmetric arc it runs along the
    // chord, which is the x axis.
    p->PathAt(0.5f + 1e-3f, &after, &direction);
    const gpu::Vector3 tangent = gpu::Vec3Normalize(after - before);
    ExpectNear(tangent, {1, 0, 0}, 1e-3f);
    UpdateAllEffects(0.5);
    // The lifts of 3, 1.8 and 0.6 at fractions 0, 0.5 and 1 all fit 3 - 2.4 x fraction, so the
    // mesh still stands 0.6 off the end point on arrival.
    ExpectNear(At(*p, {0, 0, 0}), gpu::Vector3{10, 0, 0} + Up(*p) * 0.6f);
}

// A flight straight up is not turned, so the roll alone turns the side
// axis: n half turns over the flight, n = trunc(64 x duration).
TEST_F(ProjectileTest, AFlightRollsSixtyFourHalfTurnsASecond) {
    const float top[3] = {0, 10, 0};
    const float mid[3] = {0, 5, 0};
    struct Case {
        double duration;
        float sideAtEnd;  // x of the side axis: +1 after whole turns, -1 after an odd count
    };
    // 0.5 s gives 32 half turns, which is 16 whole turns, so the side axis ends at +1. 0.49 s
    // gives 31.36, cut to 31; the odd count leaves the axis reversed at -1. Rounding up to 32
    // would fail the second case.
    for (const Case c : {Case{0.5, 1}, Case{0.49, -1}}) {
        SCOPED_TRACE(c.duration);
        // Clears out the projectile of the case before, so the updates below drive only the new
        // one.
        reset_effect_list_for_testing();
        auto* p = new CProjectile(CProjectile::kPlain, kOrigin, mid, top, 1, c.duration);
        UpdateAllEffects(0);
        ExpectNear(Up(*p), {0, 1, 0});
        UpdateAllEffects(c.duration / 64);  // a quarter turn or just under
        // At 1/64 of the flight the roll is n x pi / 64. For n = 32 that is a quarter turn with
        // cosine 0; for n = 31 the cosine is about 0.049.
        EXPECT_NEAR(Side(*p).x, std::cos(std::trunc(c.duration * 64) * M_PI / 64), 1e-4);
        // Adds the rest of the flight, so the clock stands at the duration. A plain projectile
        // rests there before it ends, which is why it can still be read.
        UpdateAllEffects(c.duration - c.duration / 64);
        ExpectNear(Up(*p), {0, 1, 0});
        EXPECT_NEAR(Side(*p).x, c.sideAtEnd, 1e-4);
    }
}

// The flight runs exactly against the mesh's up axis. The cross product of the two is then zero
// and gives no axis to turn about, so this direction needs an answer of its own; a NaN in the
// matrix would fail the comparison too.
TEST_F(ProjectileTest, AFlightStraightDownIsTurnedOver) {
    const float top[3] = {0, 10, 0};
    const float mid[3] = {0, 5, 0};
    auto* p = new CProjectile(CProjectile::kPlain, top, mid, kOrigin, 1, 1.0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.25);
    ExpectNear(Up(*p), {0, -1, 0});
}

// Once per 0.02 s boundary crossed, not per boundary: a glow and two
// sparkles at the mesh's origin.
TEST_F(ProjectileTest, TheGlowingKindTrailsOncePerFrameThatCrossesABoundary) {
    // The projectile holds its own glow outside the effect list: the glow exists here, yet layer 5
    // has no particles after the first update. What is counted later is therefore the trail alone.
    auto* p = new CProjectile(CProjectile::kGlowing, kOrigin, kMiddle, kEnd, 1, 1.0);
    ASSERT_NE(p->glow, nullptr);
    EXPECT_EQ(p->layer, 5);
    EXPECT_EQ(p->glow->param.halfSize[0], 1.5f);
    EXPECT_EQ(p->glow->param.colour, 0xff6464c8u);
    UpdateAllEffects(0);
    EXPECT_TRUE(Particles(5).empty());
    struct Step {
        double dt;
        std::size_t made;
    };
    // The clock goes to 0.05, 0.055, 0.065 and 0.069. The first step passes both 0.02 and 0.04 but
    // still makes a single set of three; the third passes 0.06; the other two pass no boundary.
    for (const Step s : {Step{0.05, 3}, Step{0.005, 0}, Step{0.01, 3}, Step{0.004, 0}}) {
        const std::size_t before = Particles(5).size();
        UpdateAllEffects(s.dt);
        EXPECT_EQ(Particles(5).size() - before, s.made) << p->time;
        if (s.made == 0) continue;
        // The newest particle is at the back of the list. It must start where the mesh stands
        // after this same frame, not where it stood before.
        const auto& from = Particles(5).back()->param.position;
        ExpectNear({from[0], from[1], from[2]}, At(*p, {0, 0, 0}));
    }
    std::size_t balls = 0;
    for (const CBillboard* b : Particles(5)) {
        EXPECT_EQ(b->zEnable, 0);
        // The size tween tells the two sorts of particle apart: the glow changes its size, while
        // the sparkles fly on a ballistic path.
        if (b->sizeChannel.tween == &TweenVec2To) {
            ++balls;
            EXPECT_EQ(b->life, 0.7);
            EXPECT_EQ(b->param.halfSize[0], 1.2f);
        } else {
            EXPECT_EQ(b->positionChannel.tween, &TweenVec3Ballistic);
            EXPECT_EQ(b->positionChannel.argB[1], -30);
            EXPECT_EQ(b->alphaChannel.curve, &EaseRandomOff);
        }
    }
    // Two of the four frames crossed a boundary and each made one glow, so four of the six
    // particles are sparkles.
    EXPECT_EQ(balls, 2u);
}

TEST_F(ProjectileTest, StartSoundsComeOnTheFrameCrossingAHundredthEvenALongOne) {
    struct Case {
        std::int32_t kind;
        std::set<std::string> sounds;
    };
    const Case cases[] = {{CProjectile::kPlain, {}},
                          {CProjectile::kGlowing, {"ef933", "ef037"}},
                          {CProjectile::kImpact, {"ef044", "ef037"}}};
    for (const Case& c : cases) {
        // With steps of 0.004 the clock reads 0.004, 0.008 and 0.012, so the third frame is the
        // first past 0.01. A step of 0.3 passes that hundredth and many more at once, and the
        // sounds must still start on that frame.
        for (const double dt : {0.004, 0.3}) {
            SCOPED_TRACE(testing::Message() << c.kind << " / " << dt);
            reset_effect_list_for_testing();
            // A name left by the case before would make Sounds() non-empty at once, and the loop
            // below would stop with 0 frames.
            g_soundThrottle.clear();
            auto* p = new CProjectile(c.kind, kOrigin, kMiddle, kEnd, 1, 1.0);
            // Stepped by hand: a frame of the list would age the repeat
            // block that shows the sounds.
            p->Update(0);
            int frames = 0;
            // The limit of four frames ends the loop for the plain kind, which starts no sound.
            while (Sounds().empty() && frames < 4) {
                // The time is moved on before Update, because Update reads the clock and does not
                // advance it.
                p->time += dt;
                p->Update(dt);
                ++frames;
            }
            EXPECT_EQ(Sounds(), c.sounds);
            if (!c.sounds.empty()) {
                EXPECT_EQ(frames, dt < 0.01 ? 3 : 1);
            }
        }
    }
}

// At 1/32 s a frame, the flight of 0.5 s takes 16 frames: 15 frames reach 0.46875 s without an
// impact and the 16th lands exactly on the duration. The resting kinds are still there at 22
// frames, 0.6875 s, and gone at 23, 0.71875 s, because their rest ends at 0.7 s.
TEST_F(ProjectileTest, TheImpactKindBurstsOnceAtTheEndTheOthersRest) {
    for (const std::int32_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        auto* p = new CProjectile(kind, kOrigin, kMiddle, kEnd, 1, 0.5);
        // Copied while the projectile surely exists. Later p may point to a deleted effect, so the
        // pointer and this number together are used to ask whether it is still alive.
        const std::uint64_t serial = p->serial;
        // Frames of 1/32 s: exact sums, shorter than the sounds' block.
        constexpr double kFrame = 1.0 / 32;
        UpdateAllEffects(0);
        for (int frame = 0; frame < 15; ++frame) UpdateAllEffects(kFrame);
        EXPECT_EQ(Listed<efEffect::CExplode>(), 0u);
        UpdateAllEffects(kFrame);  // at the duration
        EXPECT_EQ(effects_alive(p, serial), kind != 2);
        EXPECT_EQ(Listed<efEffect::CExplode>(), kind == 2 ? 1u : 0u);
        EXPECT_EQ(g_soundThrottle.contains("ef803"), kind == 2);
        // The impact kind has ended by now, so p may be read only for the kinds that rest.
        if (kind != 2) {
            ExpectNear(At(*p, {0, 0, 0}) - Up(*p) * 0.6f, {10, 0, 0});
        }
        for (int frame = 0; frame < 6; ++frame) UpdateAllEffects(kFrame);
        EXPECT_EQ(effects_alive(p, serial), kind != 2) << "resting at the end at 0.6875 s";
        UpdateAllEffects(kFrame);
        EXPECT_FALSE(effects_alive(p, serial)) << "0.2 s after the duration";
    }
}

// A duration of 0 (the effect test starts its rows with value 0) or worse
// arrives at the first update: no division by it, no count below 0.
TEST_F(ProjectileTest, AFlightWithoutADurationArrivesAtOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN compares false with every number, so a plain check for duration <= 0 would let it
    // through. It stands in the list beside 0 and -1 for that reason.
    for (const double duration : {0.0, -1.0, nan}) {
        for (const std::int32_t kind : {0, 2}) {
            SCOPED_TRACE(testing::Message() << duration << " / " << kind);
            reset_effect_list_for_testing();
            auto* p = new CProjectile(kind, kOrigin, kMiddle, kEnd, 1, duration);
            const std::uint64_t serial = p->serial;
            UpdateAllEffects(0);
            EXPECT_EQ(Listed<efEffect::CExplode>(), kind == 2 ? 1u : 0u);
            if (kind == 2) {
                EXPECT_FALSE(effects_alive(p, serial));
                continue;
            }
            // The rest is not shortened by a negative duration. If -1 were used as it is, 0.2 s
            // after it would be -0.8 s, already past at time 0, and the projectile would be gone
            // here.
            ASSERT_TRUE(effects_alive(p, serial));
            ExpectNear(At(*p, {0, 0, 0}) - Up(*p) * 0.6f, {10, 0, 0});
            // A division by the duration could spoil the turned axes while the origin still looks
            // right, so each cell of the matrix is checked.
            for (const auto& row : p->world.m)
                for (const float cell : row) EXPECT_TRUE(std::isfinite(cell));
            // Brings the clock to exactly 0.2 s, so the rest ends on reaching its limit, not only
            // after passing it.
            UpdateAllEffects(0.2);
            EXPECT_FALSE(effects_alive(p, serial));
        }
    }
}

// With the sample arrow loaded: every projectile shares it, the mesh draws
// at the world matrix with the lighting off, the glow over everything, and
// both states come back.
TEST_F(ProjectileTest, TheMeshDrawsUnlitAtItsWorldAndTheGlowOverEverything) {
    CPathTable::Init(L"");
    const std::string x = tools::ArrowModelX();
    // The file has to be in place before the first projectile is made, because the mesh is already
    // expected right after construction.
    AddFile("mesh\\obj\\arrow01.x", std::vector<std::uint8_t>(x.begin(), x.end()));
    gpu::Device* device = d3d_app->device;
    // Both states start at 1, so a state that Draw switches off and does not restore shows up as 0
    // at the end.
    device->SetRenderState(gpu::kRsLighting, 1);
    device->SetRenderState(gpu::kRsZEnable, 1);
    auto* p = new CProjectile(CProjectile::kGlowing, kOrigin, kMiddle, kEnd, 1, 1.0);
    auto* other = new CProjectile(CProjectile::kImpact, kOrigin, kMiddle, kEnd, 1, 1.0);
    ASSERT_NE(p->mesh, nullptr);
    EXPECT_EQ(other->mesh, p->mesh) << "one shared mesh";
    UpdateAllEffects(0);
    UpdateAllEffects(0.25);
    // Drops earlier records, so the first and last draw below belong to this one call. The second
    // projectile is not drawn, since Draw is called on p directly.
    backend_->ClearRecords();
    device->BeginScene();
    EXPECT_TRUE(p->Draw());
    device->EndScene();
    const auto& draws = backend_->draws();
    ASSERT_GE(draws.size(), 2u);
    // Leaves out the last draw, which is the glow. The mesh may take more than one draw, so the
    // count is not fixed.
    for (std::size_t i = 0; i + 1 < draws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].state.render[gpu::kRsLighting], 0u);
        EXPECT_EQ(draws[i].state.render[gpu::kRsZEnable], 1u);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(draws[i].state.world.m[r][c], p->world.m[r][c]);
    }
    // The glow has to follow the mesh. Drawn without the depth test it covers what is there
    // already, but a mesh drawn after it could paint over it.
    EXPECT_EQ(draws.back().call.fvf, CBillboard::kFvf) << "the glow last";
    EXPECT_EQ(draws.back().state.render[gpu::kRsZEnable], 0u);
    std::uint32_t lighting = 0, zEnable = 0;
    device->GetRenderState(gpu::kRsLighting, &lighting);
    device->GetRenderState(gpu::kRsZEnable, &zEnable);
    EXPECT_EQ(lighting, 1u);
    EXPECT_EQ(zEnable, 1u);
    const gpu::Vector3 origin = At(*p, {0, 0, 0});
    ExpectNear({p->glow->position[0], p->glow->position[1], p->glow->position[2]}, origin);

    // A lighting state that cannot be read is left alone.
    backend_->refuse_render_state_read(gpu::kRsLighting, true);
    backend_->ClearRecords();
    device->BeginScene();
    p->Draw();
    device->EndScene();
    backend_->refuse_render_state_read(gpu::kRsLighting, false);
    // Without the old value Draw could not put the state back. It therefore keeps the lighting on
    // for the mesh instead of leaving it off for whatever is drawn next.
    EXPECT_EQ(backend_->draws().front().state.render[gpu::kRsLighting], 1u);
}

TEST_F(ProjectileTest, RowsStartTheirProjectiles) {
    struct Case {
        std::int32_t id;
        std::int32_t kind;
        float middleY;
        float scale;
    };
    // Scale 2, height 3, value 0.8: the middle of (1, 2, 10) and (9, 4, 10)
    // is (5, 3, 10).
    const Case cases[] = {{19, CProjectile::kPlain, 6, 3},
                          {68, CProjectile::kGlowing, 3, 3},
                          {73, CProjectile::kImpact, 6, 3}};
    const float from[3] = {1, 2, 10};
    const float to[3] = {9, 4, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest request = MakeEffectRequest(c.id, from, 2, to);
        request.height = 3;
        // The request carries the duration as the bit pattern of a float inside an integer field,
        // so a plain conversion of 0.8 to an integer would lose it.
        request.value = std::bit_cast<std::uint32_t>(0.8f);
        // These rows return null although they start an effect, so the projectile has to be
        // fetched from the back of the list.
        EXPECT_EQ(CreateEffectById(request), nullptr);
        ASSERT_EQ(Listed<CProjectile>(), 1u);
        const auto* p = dynamic_cast<CProjectile*>(g_effects.back());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, c.kind);
        EXPECT_EQ(p->layer, c.kind == CProjectile::kGlowing ? 5 : 0);
        EXPECT_EQ(p->start, (std::array<float, 3>{1, 2, 10}));
        EXPECT_EQ(p->middle, (std::array<float, 3>{5, c.middleY, 10}));
        EXPECT_EQ(p->end, (std::array<float, 3>{9, 4, 10}));
        EXPECT_EQ(p->scale, c.scale);
        // The float is widened, not replaced by the double 0.8: 0.8f is about 0.800000012, and an
        // exact comparison with 0.8 would fail.
        EXPECT_EQ(p->duration, double(0.8f));
    }
}

}  // namespace
