// The ambient scene end to end on the OpenGL back end off-screen: fireflies
// started as a script starts them, drawn through their effect pass, found
// in the pixels read back.
#include <gtest/gtest.h>

#include "core/random_engine.h"
#include "effect/engine/effect_pass.h"
#include "effect/engine/scene_manager.h"
#include "graphics/tests/graphics_fixture.h"
#include "vlib/path_table.h"

namespace {

constexpr int kSize = 64;

class ScenePixels : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
        // The fireflies' places and lives come from the program-wide engine;
        // a rare draw flies every one off the small view, so the scene
        // starts from one fixed state.
        vessik::core::global_random_state() = vessik::core::xorshift128_t{};
    }
    void TearDown() override {
        vessik::core::global_random_state() = saved_engine_;
        reset_scene_manager_for_testing();
        reset_effect_list_for_testing();
        GraphicsTest::TearDown();
    }
    const vessik::core::xorshift128_t saved_engine_ = vessik::core::global_random_state();

    static int LitPixels() {
        int lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if ((graphics_testing::BackBufferPixel(x, y) & 0xFFFFFF) != 0) ++lit;
        return lit;
    }
    void DrawPass5() {
        gpu::Device& device = *d3d_app->device;
        device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1, 0);
        device.BeginScene();
        DrawEffectPass(5, 0xFFFFFFFFu);
        device.EndScene();
    }
};

TEST_F(ScenePixels, PrefilledFirefliesShowInTheirPass) {
    AddFile(CPathTable::Get(path_category::kEffectPicture, "firefly"),
            Png(std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4));
    SceneSetInfo(1, /*first=*/1, /*second=*/1, /*rate=*/1, nullptr);
    SceneSetArea(/*half_size=*/3, /*top=*/3, /*bottom=*/-3);
    SceneExec(/*prewarm=*/true);
    ASSERT_NE(SceneManager(), nullptr);
    ASSERT_NE(SceneManager()->picture, nullptr);
    UpdateAllEffects(0);  // the list's first update: the scene may be drawn now
    DrawPass5();
    EXPECT_GT(LitPixels(), 0) << "no firefly on screen";
    SceneManager()->visible = false;
    DrawPass5();
    EXPECT_EQ(LitPixels(), 0) << "a hidden scene draws nothing";
}

}  // namespace
