// The ambient scene's least manager: its camera turn over time, the freeze
// while inactive and the prewarm of each kind.
#include "effect/engine/scene_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "graphics/tests/graphics_fixture.h"
#include "vlib/path_table.h"

namespace {

class SceneManagerTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
    }
    void TearDown() override {
        reset_scene_manager_for_testing();
        reset_effect_list_for_testing();
        GraphicsTest::TearDown();
    }
    static std::vector<CBillboard*> Live(const CSceneMgr& manager) {
        std::vector<CBillboard*> live;
        for (const auto& p : manager.particles)
            if (p && (p->flags & CBillboard::kRegistered) != 0) live.push_back(p.get());
        return live;
    }
    // A new scene of `kind` (speed 1, size 1) with one update of `dt` from
    // its start.
    static CSceneMgr& SceneAfterOneUpdate(int kind, double rate, double dt) {
        reset_scene_manager_for_testing();
        SceneSetInfo(kind, /*first=*/1, /*second=*/1, rate, nullptr);
        SceneExec(/*prewarm=*/false);
        SceneManager()->Update(dt);
        return *SceneManager();
    }
    static float Yaw(const gpu::Quaternion& q) {
        // The yaw of a rotation about y alone.
        return 2 * std::atan2(q.y, q.w);
    }
};

TEST_F(SceneManagerTest, TheCameraTurnsWhileActiveAndStopsAtItsTarget) {
    SceneSetCamera(0, 0, 0, 0);
    SceneSetCamera(4, 90, 0, 0);
    SceneExec(/*prewarm=*/false);
    CSceneMgr& manager = *SceneManager();
    EXPECT_NEAR(Yaw(manager.CameraRotation()), 0, 1e-6);
    manager.Update(2);
    EXPECT_NEAR(Yaw(manager.CameraRotation()), 45 * 0.017453292f, 1e-5) << "half way";
    manager.active = false;
    manager.Update(2);
    EXPECT_EQ(SceneCamera().elapsed, 2.0) << "frozen while inactive";
    manager.active = true;
    manager.Update(10);
    EXPECT_EQ(SceneCamera().elapsed, 4.0) << "capped at the turn time";
    EXPECT_NEAR(Yaw(manager.CameraRotation()), 90 * 0.017453292f, 1e-5);
    // The camera at the origin looks along its rotated z axis.
    const gpu::Matrix view = manager.View();
    EXPECT_NEAR(view.m[3][0], 0, 1e-6);
    EXPECT_NEAR(view.m[3][2], 0, 1e-6);
}

TEST_F(SceneManagerTest, PrewarmRunsTheKindsFramesOfATenthOfASecond) {
    struct Case {
        int kind;
        double elapsed;
    };
    for (const Case c : {Case{0, 15.0}, Case{1, 5.0}, Case{2, 15.0}, Case{3, 1.0}, Case{4, 1.0},
                         Case{5, 0.0}, Case{7, 0.0}}) {
        reset_scene_manager_for_testing();
        SceneSetInfo(c.kind, 0, 0, 1, nullptr);
        SceneSetCamera(100, 10, 0, 0);
        SceneExec(/*prewarm=*/true);
        EXPECT_NEAR(SceneCamera().elapsed, c.elapsed, 1e-9) << "kind " << c.kind;
    }
    // A second SceneExec keeps the manager, loads the picture now there and
    // puts its flags back on.
    CSceneMgr* manager = SceneManager();
    EXPECT_EQ(manager->picture, nullptr);
    AddFile(CPathTable::Get(path_category::kEffectPicture, "ball_02"),
            Png(std::vector<std::uint32_t>(4, 0xFFFFFFFFu), 2, 2));
    manager->active = manager->visible = false;
    SceneExec(false);
    EXPECT_EQ(SceneManager(), manager);
    EXPECT_TRUE(manager->active && manager->visible);
    EXPECT_NE(manager->picture, nullptr);
}

// The number of particles an update spawns: trunc(t / I) - trunc((t - dt) /
// I) with the kind's interval I divided by the rate, t the manager's time.
TEST_F(SceneManagerTest, SpawnCountByKindAndRate) {
    struct Case {
        int kind;
        double rate, time, dt;
        std::int64_t expected;
    };
    const Case cases[] = {
        {0, 1, 0, 0.1, 2},    {2, 1, 0, 0.1, 2},    {1, 1, 0, 0.1, 1},  {1, 1, 0, 0.05, 0},
        {1, 1, 0.35, 0.1, 1}, {3, 2, 0, 0.1, 40},   {4, 1, 0, 0.1, 20}, {0, 0, 0, 0.1, 0},
        {5, 1, 0, 0.1, 0},    {7, 0.01, 0, 0.1, 0}, {-1, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SceneSetInfo(c.kind, 1, 1, c.rate, nullptr);
        EXPECT_EQ(CSceneMgr::SpawnCount(c.time, c.dt), c.expected)
            << "kind " << c.kind << " rate " << c.rate << " at " << c.time;
    }
}

// The prefill's updates leave the manager's own time at 0, so each spawns
// what the first does: two motes per call for kind 0 at rate 1, none for a
// kind without particles.
TEST_F(SceneManagerTest, PrefillSpawnsTheSameNumberEveryCall) {
    struct Case {
        int kind;
        double rate;
        std::size_t live;
    };
    for (const Case c : {Case{0, 1, 300}, Case{3, 2, 400}, Case{7, 1, 0}}) {
        reset_scene_manager_for_testing();
        SceneSetInfo(c.kind, /*first=*/1, /*second=*/1, c.rate, nullptr);
        SceneExec(/*prewarm=*/true);
        EXPECT_EQ(SceneManager()->time, 0.0);
        // The particles live past the prefill's 15 s (kind 0) and 1 s (kind 3).
        EXPECT_EQ(Live(*SceneManager()).size(), c.live) << "kind " << c.kind;
    }
}

TEST_F(SceneManagerTest, MotesFallFromTheTopAndSparksRiseFromBelowTheBottom) {
    SceneSetCamera(0, 0, 0, 0);  // looking along z: the target is (0, 0, 1)
    {
        CSceneMgr& scene = SceneAfterOneUpdate(0, 1, 0.05);
        ASSERT_EQ(Live(scene).size(), 1u);
        const CBillboard& mote = *Live(scene)[0];
        const float hs = mote.param.halfSize[0];
        EXPECT_FLOAT_EQ(mote.param.position[1], 50) << "starts at the top";
        EXPECT_FLOAT_EQ(mote.positionChannel.argA[1], -50 - (hs + 1)) << "ends below the bottom";
        EXPECT_EQ(mote.positionChannel.tween, &AnimFallSwing);
        EXPECT_EQ(mote.colour & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_GE(mote.param.position[2], 1 - 50);
        EXPECT_LE(mote.param.position[2], 1 + 50);
    }
    {
        CSceneMgr& scene = SceneAfterOneUpdate(2, 1, 0.05);
        ASSERT_EQ(Live(scene).size(), 1u);
        const CBillboard& spark = *Live(scene)[0];
        const float k = spark.param.halfSize[1];
        EXPECT_FLOAT_EQ(spark.param.position[1], -50 - (k + 1)) << "starts below the bottom";
        EXPECT_FLOAT_EQ(spark.positionChannel.argA[1], 50) << "ends at the top";
        EXPECT_EQ(spark.colour & 0xFFFFFFu, 0xC86428u);
        EXPECT_GT(k, spark.param.halfSize[0]) << "taller than wide";
    }
}

// A firefly fades in over the first 30 % of its life and out over the last.
TEST_F(SceneManagerTest, AFireflyFadesInAndOut) {
    CSceneMgr& scene = SceneAfterOneUpdate(1, 1, 0.1);
    ASSERT_EQ(Live(scene).size(), 1u);
    CBillboard& firefly = *Live(scene)[0];
    const std::uint32_t full = firefly.param.colour >> 24;
    EXPECT_GE(full, 160u);
    EXPECT_LT(full, 255u);
    EXPECT_GE(firefly.param.position[1], -20);
    EXPECT_LE(firefly.param.position[1], 20);
    struct Case {
        double fraction;
        std::uint32_t alpha;
    };
    for (const Case c : {Case{0, 0}, Case{0.3, full}, Case{0.5, full}, Case{0.69, full}}) {
        firefly.time = c.fraction * firefly.life;
        ASSERT_TRUE(firefly.Update(0));
        EXPECT_NEAR(static_cast<double>(firefly.colour >> 24), c.alpha, 1.0) << c.fraction;
    }
    firefly.time = 0.9999 * firefly.life;
    firefly.Update(0);
    EXPECT_LE(firefly.colour >> 24, 1u) << "gone by the end";
}

// The scene draws its live particles in batches of 256 quads (512
// triangles) with its picture, and nothing while invisible.
TEST_F(SceneManagerTest, DrawsItsParticlesInBatchesOf256Quads) {
    AddFile(CPathTable::Get(path_category::kEffectPicture, "ball_02"),
            Png(std::vector<std::uint32_t>(4, 0xFFFFFFFFu), 2, 2));
    d3d_app->present_parameters.back_buffer_width = 640;
    d3d_app->present_parameters.back_buffer_height = 480;
    SceneSetInfo(0, /*first=*/1, /*second=*/1, /*rate=*/100, nullptr);
    SceneSetArea(/*half_size=*/5, /*top=*/5, /*bottom=*/-5);
    SceneSetCamera(0, 0, 0, 0);
    SceneExec(false);
    CSceneMgr& scene = *SceneManager();
    ASSERT_NE(scene.picture, nullptr);
    for (int i = 0; i < 4; ++i) scene.Update(0.1);  // 200 motes each, all alive
    ASSERT_EQ(Live(scene).size(), 800u);
    gpu::Device& device = *d3d_app->device;
    device.BeginScene();
    const std::size_t before = backend_->draws().size();
    scene.Draw();
    const auto& draws = backend_->draws();
    std::vector<std::uint32_t> triangles;
    for (std::size_t i = before; i < draws.size(); ++i)
        triangles.push_back(draws[i].call.primitive_count);
    ASSERT_GE(triangles.size(), 2u);
    EXPECT_EQ(triangles.front(), 512u);
    const std::uint32_t total = std::accumulate(triangles.begin(), triangles.end(), 0u);
    EXPECT_LE(total, 1600u) << "motes behind the camera write nothing";
    EXPECT_GT(total, 512u);
    scene.visible = false;
    const std::size_t hidden = backend_->draws().size();
    scene.Draw();
    EXPECT_EQ(backend_->draws().size(), hidden);
    device.EndScene();
}

}  // namespace
