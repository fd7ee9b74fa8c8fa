/*
 * Tests the layer that loads effects by path, finds them again by name and tracks which one is
 * current. The fixture registers two files with the same program text, so the effects differ by
 * name alone. Begin makes an effect current; End or destruction clears that. Begin on a running
 * effect and destruction of one both leave a log line, and a device reset is passed on to loaded
 * effects.
 */
#include "graphics/device/d3d_effect.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/tests/graphics_fixture.h"

namespace {

using graphics_testing::GraphicsTest;

constexpr char kPlain[] = R"(effect 1
technique Plain
pass P0
state ZEnable false
vertex <<END
#version 330 core
void main() { gl_Position = SolvenkClip(vec4(a_position.xyz, 1.0)); }
END
fragment <<END
#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0); }
END
)";

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class D3DEffectTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        AddFile("shader\\Glow.fx", Bytes(kPlain));
        AddFile("shader\\Other.fx", Bytes(kPlain));
    }
};

TEST_F(D3DEffectTest, NamesIgnoreCase) {
    D3DEffect* effect = nullptr;
    ASSERT_EQ(LoadEffectByName(&effect, "shader\\Glow.fx"), gpu::kOk);
    EXPECT_EQ(FindEffectByName("SHADER\\glow.FX"), effect);
    EXPECT_EQ(FindEffectByName("shader\\none.fx"), nullptr);
    EXPECT_EQ(effect->display_name, "Glow.fx");
    effect->Release();
    EXPECT_EQ(effect_list_size(), 0u);
}

TEST_F(D3DEffectTest, BeginOnTheCurrentEffectLogsEndsAndBeginsAgain) {
    D3DEffect* glow = nullptr;
    D3DEffect* other = nullptr;
    ASSERT_EQ(LoadEffectByName(&glow, "shader\\Glow.fx"), gpu::kOk);
    ASSERT_EQ(LoadEffectByName(&other, "shader\\Other.fx"), gpu::kOk);
    ASSERT_EQ(glow->Begin(), gpu::kOk);
    EXPECT_EQ(current_effect(), glow);
    // No End came between, so this call must end the first run before starting another.
    ASSERT_EQ(glow->Begin(), gpu::kOk);
    EXPECT_TRUE(Logged("D3DEffect::Begin: Glow.fx"));
    EXPECT_EQ(current_effect(), glow);
    EXPECT_TRUE(glow->effect->begun());
    // Ending another effect leaves the current one.
    other->effect->Begin(nullptr, 0);
    // The inner effect was begun directly, so `other` runs without having become current; End may
    // clear the current effect only when that is the one being ended.
    EXPECT_EQ(other->End(), gpu::kOk);
    EXPECT_EQ(current_effect(), glow);
    EXPECT_EQ(glow->End(), gpu::kOk);
    EXPECT_EQ(current_effect(), nullptr);
    other->Release();
    glow->Release();
}

TEST_F(D3DEffectTest, DestroyingTheCurrentEffectLogsAndEndsIt) {
    D3DEffect* glow = nullptr;
    ASSERT_EQ(LoadEffectByName(&glow, "shader\\Glow.fx"), gpu::kOk);
    glow->Begin();
    glow->Release();
    EXPECT_TRUE(Logged("D3DEffect::destructor: Glow.fx"));
    EXPECT_EQ(current_effect(), nullptr);
    // Starts at 0, the value the pass set, so a read that wrote nothing would fail the check.
    std::uint32_t z = 0;
    d3d_app->device->GetRenderState(gpu::kRsZEnable, &z);
    EXPECT_EQ(z, 1u);  // the pass's state was put back
}

TEST_F(D3DEffectTest, ACompileErrorLogsTheCompilerTextThenTheLoadLine) {
    AddFile("shader\\Bad.fx", Bytes("effect 1\ntechnique T\npass P\nstate Sparkle 1\n"));
    // A non-null start value shows that a failed load writes null to the caller's pointer.
    D3DEffect* effect = reinterpret_cast<D3DEffect*>(1);
    EXPECT_EQ(LoadEffectByName(&effect, "shader\\Bad.fx"), gpu::kErrInvalidData);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(effect_list_size(), 0u);
    const auto lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    // The compiler's text (one log call) comes before the load line.
    EXPECT_EQ(lines[lines.size() - 3], "Bad.fx(4): error: unknown render state 'Sparkle'");
    EXPECT_EQ(lines[lines.size() - 2],
              "Bad.fx(5): error: pass 'P' of technique 'T' lacks a vertex or fragment program");
    EXPECT_EQ(lines.back(), "D3DEffect::Load: D3DXERR_INVALIDDATA \"shader\\Bad.fx\"");

    EXPECT_EQ(LoadEffectByName(&effect, "shader\\Missing.fx"), gpu::kErrOutOfMemory);
    EXPECT_TRUE(Logged("File not found. \"shader\\Missing.fx\""));
}

TEST_F(D3DEffectTest, EffectsHearOfTheReset) {
    D3DEffect* glow = nullptr;
    ASSERT_EQ(LoadEffectByName(&glow, "shader\\Glow.fx"), gpu::kOk);
    // The forced failure stops the first Reset after the effects hear of the loss, so the lost
    // state can be seen; the second Reset succeeds and clears it.
    d3d_app->device->FailNextReset(gpu::kErrDeviceLost);
    d3d_app->Reset(nullptr);
    EXPECT_TRUE(glow->effect->lost());
    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    EXPECT_FALSE(glow->effect->lost());
    glow->Release();
}

}  // namespace
