// The ambient scene's least manager: its camera turn over time, the freeze
// while inactive and the prewarm of each kind.
#include "effect/scene_manager.h"

#include <gtest/gtest.h>

#include <cmath>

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
        GraphicsTest::TearDown();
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

}  // namespace
