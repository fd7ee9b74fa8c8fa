// Burning ground and smoke: the emission ticks of smoke, embers and flame
// rings, the ends of CFire and CMolotov, the fire rows' sounds, the
// travelling flame (also with no duration), the thrown smoke's draws, the
// smoke spawners of the figures, and the texture the burning effects hold.
#include "effect/fire/fire_and_smoke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/fire/figure_smoke_puffs.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/smoke_effects.h"
#include "vlib/path_table.h"

namespace {

using effect_testing::AllParticles;
using effect_testing::Particles;

const float kAt[3] = {2, 0, 8};

// The fixed seed makes the random draws repeat from run to run. The helpers below find what an
// effect made by searching the global effect list and the particle layers, so a test must reset
// the list before it counts a new case.
class FireAndSmokeTest : public effect_testing::PinnedEffectTest {
protected:
    FireAndSmokeTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}

    // Walks g_effects in list order and keeps what dynamic_cast accepts, so objects of classes
    // derived from T count too. The pointers are borrowed from the list and own nothing.
    template <typename T>
    static std::vector<T*> EffectsOf() {
        std::vector<T*> out;
        for (CEffect* effect : g_effects)
            if (auto* found = dynamic_cast<T*>(effect)) out.push_back(found);
        return out;
    }
    // Smoke has no type of its own to look for, so it is recognised by its life of exactly 0.6 s.
    // The cast leaves out primitives that share the layer. Each comparison adds 0 or 1 to the
    // count.
    static std::size_t Smoke(std::int32_t layer) {
        std::size_t count = 0;
        for (const CBillboard* b : Particles(layer))
            count += b->life == 0.6 && dynamic_cast<const CPrimitive*>(b) == nullptr;
        return count;
    }
    // An ember is told from the other layer-5 particles by the function that moves it: its
    // position channel holds TweenHopPosition.
    static std::size_t Embers() {
        std::size_t count = 0;
        for (const CBillboard* b : Particles(5))
            count += b->positionChannel.tween == TweenHopPosition;
        return count;
    }
    // Collects the sounds that still wait in the effect list as CSoundEffect objects. Sounds that
    // have been played are looked up in g_soundThrottle instead.
    static std::vector<std::string> DelayedSounds() {
        std::vector<std::string> names;
        for (const CEffect* effect : g_effects)
            if (auto* sound = dynamic_cast<const CSoundEffect*>(effect))
                names.push_back(sound->name);
        return names;
    }
};

// No ring size, ten embers every 0.02 s, smoke on layer 5.
efEffect::CFire* PlainFire(float ringSize, std::int32_t balls, double interval) {
    // The effect enters g_effects by itself, which is why the callers can drop the pointer and
    // still drive it with UpdateAllEffects. The 0 after the two colours is the high-layer switch,
    // and the closing 1.0 is the embers' life in seconds.
    return new efEffect::CFire(kAt, 1, ringSize, 0.3f, 2, balls, 0xa06464c8, 0xc83232c8, 0,
                               interval, 1.0);
}

TEST_F(FireAndSmokeTest, SmokeComesEveryHundredthOfASecondFromTheSecondUpdate) {
    PlainFire(0, 0, 0);
    UpdateAllEffects(0);
    EXPECT_EQ(Smoke(5), 0u) << "the first update has no tick";
    // 0.05 s at one puff per 0.01 s gives five ticks caught up in a single frame, so the count
    // does not depend on the frame rate.
    UpdateAllEffects(0.05);
    EXPECT_EQ(Smoke(5), 5u);
    EXPECT_EQ(Smoke(3), 0u);
    reset_effect_list_for_testing();
    // Built directly because PlainFire fixes the layer switch at 0. With 1 the same smoke goes to
    // layer 3 instead of layer 5, and 0.03 s gives three puffs.
    new efEffect::CFire(kAt, 1, 0, 0.3f, 2, 0, 0xa06464c8, 0xc83232c8, /*highLayer=*/1, 0, 1.0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.03);
    EXPECT_EQ(Smoke(3), 3u) << "the high layer";
}

TEST_F(FireAndSmokeTest, EmbersFollowTheirTicksButNeverPassTheCount) {
    // The expected embers are the smaller of the ticks passed and the count: 0.45 / 0.025 is 18
    // ticks cut to 13, while 0.35 / 0.1 is 3 whole ticks, below 13. An interval of zero sends none
    // at all, however long the frame.
    struct Case {
        const char* what;
        std::int32_t count;
        double interval, frame;
        std::size_t embers;
    };
    const Case cases[] = {{"one long frame", 13, 0.025, 0.45, 13},  // 18 ticks, 13 balls
                          {"fewer ticks", 13, 0.1, 0.35, 3},        // ticks at 0.1, 0.2, 0.3
                          {"no interval", 13, 0, 0.45, 0},
                          {"no balls", 0, 0.025, 0.45, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_effect_list_for_testing();
        efEffect::CFire* fire = PlainFire(0, c.count, c.interval);
        UpdateAllEffects(0);
        // Each frame in the table is shorter than the embers' life of 1 s, so no ember has expired
        // by the time they are counted.
        UpdateAllEffects(c.frame);
        EXPECT_EQ(Embers(), c.embers);
        // The effect's own counter has to agree with the particles on the layer, since it is what
        // holds the embers to their count.
        EXPECT_EQ(fire->ballsEmitted, std::int32_t(c.embers));
    }
}

// CFire: two rings 0.1 s apart, ends at 0.5 s; CMolotov: three 0.18 s
// apart, ends at 0.8 s, drawn over everything. Each ring is a ground ring
// and a flame tube.
TEST_F(FireAndSmokeTest, FlameRingsAndTheEndsOfFireAndMolotov) {
    // framesToEnd is the end time rounded up to whole frames: 0.5 s is exactly 4 frames, and 0.8 s
    // falls between 6 frames (0.75 s) and 7 (0.875 s). A step of 0.125 is exact in binary, so the
    // sums carry no rounding error.
    struct Case {
        const char* what;
        bool molotov;
        float ringSize;
        std::size_t rings;
        int framesToEnd;  // frames of 0.125 s
    };
    const Case cases[] = {{"fire", false, 2, 2, 4},
                          {"molotov", true, 2, 3, 7},
                          {"fire without rings", false, 0, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_effect_list_for_testing();
        // One branch is cast to CEffect* because the two classes' pointers need a common type in
        // the conditional; the CFire* then converts by itself.
        CEffect* fire =
            c.molotov ? static_cast<CEffect*>(new efEffect::CMolotov(
                            kAt, 1, c.ringSize, 0.3f, 2, 0, 0xa06464c8, 0xc83232c8, 1, 0, 1.0))
                      : PlainFire(c.ringSize, 0, 0);
        UpdateAllEffects(0);
        int frames = 0;
        // Only the address is compared with the list. The effect may be gone after any update, so
        // the pointer must not be dereferenced from here on.
        while (std::count(g_effects.begin(), g_effects.end(), fire) != 0) {
            UpdateAllEffects(0.125);
            // The limit turns an effect that never ends into a failure instead of an endless loop.
            ASSERT_LT(++frames, 20);
        }
        EXPECT_EQ(frames, c.framesToEnd);
        // The tubes are counted after the fire has left the list: they are effects of their own
        // and outlive the one that sent them.
        const auto tubes = EffectsOf<CEffectModel>();
        EXPECT_EQ(tubes.size(), c.rings);
        std::size_t groundRings = 0;
        // A ground ring is recognised by its half size, 1.248 times the ring size, so 2.496 for
        // the size of 2 used here. The case without rings has size 0 and matches nothing.
        for (const CBillboard* b : Particles(5)) groundRings += b->param.halfSize[0] == 1.248f * 2;
        EXPECT_EQ(groundRings, c.rings);
        for (const CEffectModel* tube : tubes) {
            EXPECT_EQ(tube->zEnable, c.molotov ? 0 : 1);
            EXPECT_EQ(tube->layer, 5);
            // The alpha is the top byte of the colour, so the shift by 24 leaves it alone: 0 at
            // the top of the tube and 160 x 0.625 = 100 at the bottom.
            EXPECT_EQ(tube->param.topColour >> 24, 0u) << "fades out upwards";
            EXPECT_EQ(tube->param.bottomColour >> 24, 100u) << "0xa0 x 0.625";
        }
        for (const CBillboard* smoke : Particles(5))
            if (smoke->life == 0.6) {
                EXPECT_EQ(smoke->zEnable, c.molotov ? 0 : 1);
            }
    }
}

TEST_F(FireAndSmokeTest, FireRowsPlayTheirSoundsByScale) {
    // The scale given to row 60 decides its extra sounds: none at 4, "ef704" at 6, and "ef703" as
    // well at 7. Both lists are checked, so a sound that starts at too small a scale fails as
    // surely as a missing one.
    struct Case {
        std::int32_t id;
        float scale;
        std::vector<std::string> played, silent;
    };
    const Case cases[] = {{60, 6, {"ef064", "ef228", "ef704"}, {"ef703"}},
                          {60, 7, {"ef064", "ef228", "ef704", "ef703"}, {}},
                          {60, 4, {"ef064", "ef228"}, {"ef704", "ef703"}},
                          {215, 5, {"ef063", "ef064", "ef704"}, {"ef703"}},
                          {533, 1, {"ef063", "ef064", "ef704"}, {"ef703"}},
                          {534, 1, {"ef063", "ef064", "ef704", "ef703"}, {}},
                          {333, 1, {"ef063", "ef064"}, {"ef704"}},
                          {335, 1, {"ef063", "ef064", "ef704", "ef703"}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.scale);
        // The reset has to empty the sound throttle as well as the effects: the second case plays
        // "ef703" and the third expects it to be absent.
        reset_effect_list_for_testing();
        // These rows hand back nullptr even though they do their work, so the result says nothing
        // about success; the throttle does.
        EXPECT_EQ(CreateEffectById(MakeEffectRequest(c.id, kAt, c.scale, nullptr)), nullptr);
        for (const std::string& name : c.played)
            EXPECT_TRUE(g_soundThrottle.contains(name)) << name;
        for (const std::string& name : c.silent)
            EXPECT_FALSE(g_soundThrottle.contains(name)) << name;
        EXPECT_TRUE(DelayedSounds().empty());
    }
}

// The bombs' CMolotov arguments from the scale (the rows 46 and 530 at
// scale 3, 529 at 2, 531 at 4), and the large bomb's three puffs.
TEST_F(FireAndSmokeTest, BombsSizeTheirMolotovByScale) {
    // The rows called with scale 9 show that they ignore the request's scale and use their own. In
    // this table the hop is three times the size used (2 gives 6, 4 gives 12) and the ball size is
    // 0.3 plus 0.05 per unit (3 gives 0.45). The last ember is due by 18 x 0.03 = 0.54 s at the
    // latest, before a CMolotov ends at 0.8 s.
    struct Case {
        std::int32_t id;
        float scale, smoke, ring, ball, hop;
        std::int32_t count;
        double interval, ballLife;
        std::size_t puffs;
    };
    const Case cases[] = {
        {333, 2, 2, 1.8f, 0.4f, 6, 12, 0.04, 1.2, 0}, {529, 9, 2, 1.8f, 0.4f, 6, 12, 0.04, 1.2, 0},
        {334, 2, 2, 2, 0.4f, 6, 15, 0.035, 1.4, 0},   {46, 9, 3, 3, 0.45f, 9, 15, 0.035, 1.4, 0},
        {530, 9, 3, 3, 0.45f, 9, 15, 0.035, 1.4, 0},  {335, 2, 2, 2, 0.4f, 6, 18, 0.03, 1.6, 3},
        {531, 9, 4, 4, 0.5f, 12, 18, 0.03, 1.6, 3},   {534, 9, 4, 4, 0.5f, 12, 18, 0.03, 1.6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CreateEffectById(MakeEffectRequest(c.id, kAt, c.scale, nullptr));
        const auto bombs = EffectsOf<efEffect::CMolotov>();
        ASSERT_EQ(bombs.size(), 1u);
        const efEffect::CMolotov& bomb = *bombs[0];
        EXPECT_FLOAT_EQ(bomb.smokeSize, c.smoke);
        EXPECT_FLOAT_EQ(bomb.ringSize, c.ring);
        EXPECT_FLOAT_EQ(bomb.ballSize, c.ball);
        EXPECT_FLOAT_EQ(bomb.hopHeight, c.hop);
        EXPECT_EQ(bomb.ballCount, c.count);
        EXPECT_DOUBLE_EQ(bomb.ballInterval, c.interval);
        EXPECT_DOUBLE_EQ(bomb.ballLife, c.ballLife);
        EXPECT_EQ(bomb.highLayer, 0);
        // No update has run yet, so the bomb itself has emitted nothing and layer 5 holds just
        // what the row added beside it.
        EXPECT_EQ(Particles(5).size(), c.puffs);
        if (c.puffs == 3) {
            // A negative time is a delay: these two puffs begin 0.18 s and 0.1 s after the row is
            // called.
            EXPECT_NEAR(Particles(5)[1]->time, -0.18, 1e-9);
            EXPECT_NEAR(Particles(5)[2]->time, -0.1, 1e-9);
        }
    }
}

// 2 and 3: the light grey puffs and column; 527 and 528: flames to the
// second point over the value's seconds; 532: the small blue bomb.
TEST_F(FireAndSmokeTest, SmokeFlameAndBombRowsBuildTheirEffects) {
    const float to[3] = {6, 0, 8};
    EffectRequest request = MakeEffectRequest(2, kAt, 2, to);
    // The request's value is an integer field that carries the bits of a float, so it must be
    // bit-cast; a plain conversion would turn 0.75 into 0.
    request.value = std::bit_cast<std::uint32_t>(0.75f);
    EXPECT_EQ(CreateEffectById(request), nullptr);
    EXPECT_EQ(AllParticles(), 2u);

    reset_effect_list_for_testing();
    request.id = 3;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    ASSERT_EQ(EffectsOf<efEffect::CSmoke>().size(), 1u);
    // The column starts with its clock already at 0.4 s instead of 0.
    EXPECT_EQ(EffectsOf<efEffect::CSmoke>()[0]->time, 0.4);

    for (const auto& [id, colour] : {std::pair{527, 0xa0c85032u}, std::pair{528, 0x786464c8u}}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        // Only the id changes between the rows. Scale 2, the end point and the 0.75 s stay in the
        // request from above, and the flame's fields are checked against them.
        request.id = id;
        EXPECT_EQ(CreateEffectById(request), nullptr);
        const auto flames = EffectsOf<efEffect::CMoveFire>();
        ASSERT_EQ(flames.size(), 1u);
        EXPECT_EQ(flames[0]->colour, colour);
        EXPECT_DOUBLE_EQ(flames[0]->duration, 0.75);
        EXPECT_EQ(flames[0]->end, (std::array<float, 3>{6, 0, 8}));
        EXPECT_FLOAT_EQ(flames[0]->scale, 2);
    }

    reset_effect_list_for_testing();
    // The request's scale is still 2, and the ring size and ball count come out as those of row
    // 333 at that scale; the smoke colour is the one row 528 gives its flame.
    request.id = 532;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    const auto bombs = EffectsOf<efEffect::CMolotov>();
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_FLOAT_EQ(bombs[0]->ringSize, 1.8f);
    EXPECT_EQ(bombs[0]->ballCount, 12);
    EXPECT_EQ(bombs[0]->smokeColour, 0x786464c8u);
    EXPECT_TRUE(g_soundThrottle.contains("ef063"));
    EXPECT_FALSE(g_soundThrottle.contains("ef704"));
}

// The flame appears at 0.01 s with its sounds; smoke every 0.025 s along
// the way, the last at the end point, where the effect ends. With no
// duration it arrives at its first smoke tick (the frame reaching 0.025 s).
TEST_F(FireAndSmokeTest, TheTravellingFlameEndsWhereItsTrailArrives) {
    const float to[3] = {12, 0, 8};
    // 1/64 s is exact in binary, so frames * kFrame is the effect's true age and can be compared
    // with the limits directly.
    constexpr double kFrame = 1.0 / 64;
    // The end is a window because the flame stops at a smoke tick, seen only at the next frame.
    // For 0.1 s that is from 0.1 up to 0.140625 s. With no duration it is from 0.025 up to
    // 0.040625 s, which only frame 2, at 0.03125 s, satisfies. A negative duration must behave
    // like zero.
    struct Case {
        double duration, endFrom, endBefore;  // seconds of the last frame
    };
    for (const Case& c : {Case{0.1, 0.1, 0.1 + 0.025 + kFrame}, Case{0, 0.025, 0.025 + kFrame},
                          Case{-1, 0.025, 0.025 + kFrame}}) {
        SCOPED_TRACE(c.duration);
        reset_effect_list_for_testing();
        auto* flame = new efEffect::CMoveFire(kAt, to, 0xa0c85032, c.duration, 1);
        UpdateAllEffects(0);
        UpdateAllEffects(kFrame);  // past 0.01 s
        EXPECT_TRUE(g_soundThrottle.contains("ef044"));
        EXPECT_TRUE(g_soundThrottle.contains("ef064"));
        // Starts at 1 because the frame that brought the sounds has already been spent.
        int frames = 1;
        while (std::count(g_effects.begin(), g_effects.end(), flame) != 0) {
            UpdateAllEffects(kFrame);
            ASSERT_LT(++frames, 100);
        }
        EXPECT_GE(frames * kFrame, c.endFrom);
        EXPECT_LT(frames * kFrame, c.endBefore);
        const std::vector<CBillboard*> smoke = Particles(5);
        // A life of 0.4 s marks the trail's puffs. The path runs along x from 2 to 12, so x alone
        // tells whether one reached the end; the small margin absorbs float rounding.
        EXPECT_TRUE(std::any_of(smoke.begin(), smoke.end(), [&](const CBillboard* b) {
            return b->life == 0.4 && b->param.position[0] >= to[0] - 1e-4f;
        })) << "the last smoke at or past the end point";
    }
}

// A refused particle takes only the draws before its registration: its
// size and angle.
TEST_F(FireAndSmokeTest, RefusedThrownSmokeSkipsTheDrawsAfterIt) {
    const vessik::core::xorshift128_t start = vessik::core::global_random_state();
    // Layer 16 is not accepted, so the call returns nullptr, after it has already drawn from the
    // global engine.
    EXPECT_EQ(SpawnThrownSmoke(kAt, 0xa0f0f0f0, 0.6, 1, 1, 0, 5, /*layer=*/16), nullptr);
    const vessik::core::xorshift128_t afterRefused = vessik::core::global_random_state();
    // Rewinds the engine to the saved state and takes exactly two draws by hand. Equal states
    // prove that the refused call took two as well, which matters because every later random value
    // depends on the number of draws before it.
    vessik::core::global_random_state() = start;
    vessik::core::random_u32();
    vessik::core::random_u32();
    EXPECT_EQ(vessik::core::global_random_state(), afterRefused);

    CBillboard* smoke = SpawnThrownSmoke(kAt, 0xa0f0f0f0, 0.5, 2, 1, -0.2, 5, 2);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->layer, 2);
    EXPECT_EQ(smoke->time, -0.2);
    EXPECT_EQ(smoke->positionChannel.tween, TweenVec3Ballistic);
    // Size 2 over a life of 0.5 s gives a rise of 4 units per second.
    EXPECT_FLOAT_EQ(smoke->positionChannel.argA[1], 2 / 0.5f) << "rises at size per life";
    // The half size is drawn at random, so the test checks its range and then uses the drawn value
    // to check the size channel: a draw of 1 would give 2.4 there.
    const float p = smoke->param.halfSize[0];
    EXPECT_GE(p, 0.8f);
    EXPECT_LT(p, 1.2f);
    EXPECT_FLOAT_EQ(smoke->sizeChannel.argA[0], 2.4f * p);
    EXPECT_EQ(SpawnThrownSmokeOnTop(kAt, 0xa0f0f0f0, 0.5, 2, 1, 0, 5, 2)->zEnable, 0);
}

TEST_F(FireAndSmokeTest, TheFiguresSmokeIsTwoPuffsOrTheColumn) {
    // The last argument chooses the form: false makes two separate puffs on layer 2, true makes
    // one CSmoke column and no loose puffs at once.
    figure_smoke_puffs().SpawnSmokePuffsDefault({1, 2, 3}, 4, false);
    EXPECT_EQ(AllParticles(), 2u);
    EXPECT_TRUE(EffectsOf<efEffect::CSmoke>().empty());
    EXPECT_EQ(Particles(2)[0]->param.colour, 0xa0f0f0f0u);
    reset_effect_list_for_testing();
    figure_smoke_puffs().SpawnSmokePuffsDefault({1, 2, 3}, 4, true);
    const auto columns = EffectsOf<efEffect::CSmoke>();
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0]->time, 0.4);
    // Height 2 plus a quarter of the size 4 gives 3.
    EXPECT_FLOAT_EQ(columns[0]->position[1], 3) << "raised by a quarter of the size";
    EXPECT_FLOAT_EQ(columns[0]->spread, 4);
    EXPECT_DOUBLE_EQ(columns[0]->interval, 0.015);
    EXPECT_EQ(columns[0]->colour, 0xa0f0f0f0u);
}

// The burning effects hold "smoke_00" while they live and give it back
// when they are destroyed.
TEST_F(FireAndSmokeTest, BurningEffectsHoldTheirSmokeTextureWhileTheyLive) {
    CPathTable::Init(L"");
    // A one-pixel image is registered under the texture's path so that GetEffectTexture can find
    // it by its short name.
    AddFile("bmp\\effect\\smoke_00.png", Png({0xFFFFFFFFu}, 1, 1));
    gpu::Ref<D3DTexture> probe;
    ASSERT_TRUE(GetEffectTexture(probe, "smoke_00"));
    // The probe's own reference is part of this number. It also keeps the texture alive to the
    // end, so the count can still be read after the effects are deleted.
    const std::int32_t before = probe->references;
    const float to[3] = {3, 0, 8};
    std::vector<CEffect*> burning = {
        PlainFire(1, 1, 0.1), new efEffect::CMolotov(kAt, 1, 1, 0.3f, 2, 1, 0, 0, 0, 0.1, 1.0),
        new efEffect::CMoveFire(kAt, to, 0xa0c85032, 1.0, 1)};
    EXPECT_EQ(probe->references, before + 3);
    // No update has run, so the count rose by one for each effect from construction alone, and
    // deleting them must give back exactly those three.
    for (CEffect* effect : burning) delete effect;
    EXPECT_EQ(probe->references, before);
}

}  // namespace
