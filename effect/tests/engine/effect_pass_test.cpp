// The draw passes on the recording device: which layers each pass draws and
// in which colour operation, the render states of passes 0 and 7 and their
// return, a refused state read, the world transform and the camera record
// around a pass, and empty passes that touch nothing.
#include "effect/engine/effect_pass.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/tests/effect_fixture.h"

namespace {

// The defaulted comparison lets whole logs be compared at once, so the order of the draws is
// checked along with layer and colour operation.
struct Drawn {
    std::int32_t layer;
    std::uint32_t colourOp;
    bool operator==(const Drawn&) const = default;
};

// The device's value, readable even while the test refuses reads.
std::uint32_t RenderState(std::uint32_t state) {
    return d3d_app->device->state().render[state];
}

// An effect that records its draws with the stage colour operation, the
// render states asked for, and moves the world transform.
class DrawProbe : public CEffect {
public:
    // The log is held by reference and shared by the probes of a test, so it has to outlive them.
    DrawProbe(std::int32_t layer, std::vector<Drawn>& log, std::int32_t drawMask = -1)
        : CEffect(layer, 1, drawMask, 0, 5), log_(log) {}
    bool Update(double) override { return true; }
    bool Draw() override {
        gpu::Device* device = d3d_app->device;
        std::uint32_t op = 0;
        device->GetTextureStageState(0, gpu::kTssColorOp, &op);
        log_.push_back({layer, op});
        // Only the states of the latest draw are kept, while the log grows with every draw.
        states.clear();
        for (const std::uint32_t state : watched) states.push_back(RenderState(state));
        gpu::Matrix moved = gpu::MatrixIdentity();
        // Each draw leaves a changed world transform on the device, so a pass that failed to put
        // it back would show.
        moved.m[3][1] = 9;
        device->SetTransform(gpu::kTsWorld, &moved);
        return true;
    }
    std::vector<std::uint32_t> watched;
    std::vector<std::uint32_t> states;

private:
    std::vector<Drawn>& log_;
};

class EffectPassTest : public effect_testing::EffectDeviceTest {
protected:
    void SetUp() override {
        EffectDeviceTest::SetUp();
        // Modulate is the operation that the passes must return to, so it is set before any of
        // them runs.
        d3d_app->device->SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopModulate);
    }
    // Effects on `layers`, run once so that they draw.
    std::vector<DrawProbe*> Make(const std::vector<std::int32_t>& layers) {
        std::vector<DrawProbe*> made;
        for (const std::int32_t layer : layers) made.push_back(new DrawProbe(layer, drawn_));
        // An effect draws only after an update that returned true, and a step of 0 is enough for
        // that.
        UpdateAllEffects(0);
        return made;
    }

    std::vector<Drawn> drawn_;
};

constexpr std::uint32_t kPlain = gpu::kTopModulate;
constexpr std::uint32_t kBright = gpu::kTopModulate2x;

TEST_F(EffectPassTest, EachPassDrawsItsLayersInItsColourOperations) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> layers;
        std::int32_t pass;
        std::vector<Drawn> drawn;
    };
    // The order comes from the pass and not from the list: with layers 3 and 2 made in that order,
    // pass 2 still draws 2 before 3. Layer 3 is drawn by passes 2, 3 and 5 but not by 4. An effect
    // drawn twice in a pass shows up twice, as in pass 1, or in pass 4 once bright and once plain.
    const Case cases[] = {
        {"pass 1 twice", {1}, 1, {{1, kPlain}, {1, kPlain}}},
        {"pass 2 with layer 3", {3, 2}, 2, {{2, kPlain}, {3, kPlain}}},
        {"pass 2, layer 3 alone", {3}, 2, {{3, kPlain}}},
        {"pass 3", {3}, 3, {{3, kPlain}}},
        {"pass 4, layer 3 alone", {3}, 4, {}},
        {"pass 4 bright then plain", {4}, 4, {{4, kBright}, {4, kPlain}}},
        {"pass 5 with layer 3", {5, 3}, 5, {{5, kBright}, {3, kPlain}}},
        {"pass 5, layer 3 alone", {3}, 5, {{3, kPlain}}},
        {"pass 6", {6, 5}, 6, {{6, kPlain}}},
        {"pass 16", {16}, 16, {{16, kPlain}}},
        {"pass 17 has no layer", {16}, 17, {}},
        {"pass -1 has no layer", {0}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is emptied first, since effects of an earlier case would otherwise draw in this
        // pass and add to the log.
        reset_effect_list_for_testing();
        Make(c.layers);
        drawn_.clear();
        EXPECT_TRUE(DrawEffectPass(c.pass, 0xFFFFFFFFu));
        EXPECT_EQ(drawn_, c.drawn);
        // The bright draws of passes 4 and 5 change the operation, so it must be back at plain
        // modulate when the pass returns.
        std::uint32_t op = 0;
        d3d_app->device->GetTextureStageState(0, gpu::kTssColorOp, &op);
        EXPECT_EQ(op, kPlain);
    }
}

TEST_F(EffectPassTest, PassStatesHoldDuringTheDrawAndComeBackAfter) {
    struct State {
        std::uint32_t state, before, during;
    };
    struct Case {
        const char* name;
        std::int32_t pass;
        std::vector<State> states;
        std::uint32_t refusedRead;  // 0: none
    };
    // Where a state is changed, its value before differs from the one during the draw, so neither
    // a missing set nor a missing restore goes unnoticed. The unreadable alpha reference stays at
    // 3 throughout, because without its old value the pass could not restore it.
    const Case cases[] = {
        {"pass 0",
         0,
         {{gpu::kRsAlphaRef, 0, 8},
          {gpu::kRsAlphaFunc, gpu::kCmpLess, gpu::kCmpGreaterEqual},
          {gpu::kRsAlphaTestEnable, 0, 1},
          {gpu::kRsAlphaBlendEnable, 0, 1},
          {gpu::kRsSrcBlend, gpu::kBlendOne, gpu::kBlendSrcAlpha},
          {gpu::kRsDestBlend, gpu::kBlendZero, gpu::kBlendInvSrcAlpha}},
         0},
        // A state that cannot be read is neither set nor restored.
        {"pass 0, alpha reference unreadable",
         0,
         {{gpu::kRsAlphaRef, 3, 3}, {gpu::kRsAlphaTestEnable, 0, 1}},
         gpu::kRsAlphaRef},
        {"pass 7",
         7,
         {{gpu::kRsSpecularEnable, 1, 0}, {gpu::kRsFogEnable, 1, 0}, {gpu::kRsLighting, 1, 0}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        gpu::Device* device = d3d_app->device;
        for (const State& s : c.states) device->SetRenderState(s.state, s.before);
        DrawProbe* probe = Make({c.pass})[0];
        for (const State& s : c.states) probe->watched.push_back(s.state);
        // Reads are refused only around the pass. The probe looks at the device's record directly,
        // so it still sees the real value.
        if (c.refusedRead != 0) backend_->refuse_render_state_read(c.refusedRead, true);
        DrawEffectPass(c.pass, 0xFFFFFFFFu);
        if (c.refusedRead != 0) backend_->refuse_render_state_read(c.refusedRead, false);
        // A probe that was never drawn has noted no states; stopping here keeps the loop from
        // indexing an empty vector.
        ASSERT_EQ(probe->states.size(), c.states.size());
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            SCOPED_TRACE(c.states[i].state);
            EXPECT_EQ(probe->states[i], c.states[i].during);
            EXPECT_EQ(RenderState(c.states[i].state), c.states[i].before);
        }
    }
}

TEST_F(EffectPassTest, APassGivesBackTheWorldAndClearsTheCameraRecordsFlags) {
    gpu::Device* device = d3d_app->device;
    gpu::Matrix world = gpu::MatrixIdentity();
    // The 4 is the caller's own transform and the probe writes a 9 to another element. Finding 0
    // and 4 afterwards shows that the whole matrix came back and not just an identity.
    world.m[3][2] = 4;
    device->SetTransform(gpu::kTsWorld, &world);
    Make({8});
    EffectCamera().cameraValid = false;
    DrawEffectPass(8, 0xFFFFFFFFu);
    EXPECT_EQ(drawn_.size(), 1u);
    gpu::Matrix after;
    device->GetTransform(gpu::kTsWorld, &after);
    EXPECT_EQ(after.m[3][1], 0.0f) << "the effect's world is undone";
    EXPECT_EQ(after.m[3][2], 4.0f);
    // The application keeps its own copy of the world, which has to match the one restored on the
    // device.
    EXPECT_EQ(d3d_app->world.m[3][2], 4.0f);
    EXPECT_FALSE(EffectCamera().cameraValid);
    EXPECT_FALSE(EffectCamera().secondFlag);
}

TEST_F(EffectPassTest, APassWithNothingToDrawTouchesNeitherCameraNorDevice) {
    // The only effect is on layer 1, which pass 4 does not draw.
    Make({1});
    gpu::Device* device = d3d_app->device;
    gpu::Matrix world = gpu::MatrixIdentity();
    world.m[3][0] = 7;
    device->SetTransform(gpu::kTsWorld, &world);
    // Device and application are made to differ, 7 against 0, so any copying between them during
    // the pass would show.
    d3d_app->world = gpu::MatrixIdentity();
    EffectCamera().cameraValid = true;
    // A refresh of the camera record would overwrite this 99, so its survival shows that none took
    // place.
    EffectCamera().halfWidth = 99;
    DrawEffectPass(4, 0xFFFFFFFFu);
    EXPECT_TRUE(EffectCamera().cameraValid);
    EXPECT_EQ(EffectCamera().halfWidth, 99.0f) << "no camera refresh";
    EXPECT_EQ(d3d_app->world.m[3][0], 0.0f) << "the application's world is not rewritten";

    // Every slot free: nothing to draw either.
    reset_effect_list_for_testing();
    // Making an effect and deleting it leaves a list of one empty slot, which is a different case
    // from a list without slots.
    delete Make({4})[0];
    DrawEffectPass(4, 0xFFFFFFFFu);
    EXPECT_TRUE(drawn_.empty());
    EXPECT_TRUE(EffectCamera().cameraValid);
}

TEST_F(EffectPassTest, OnlyEffectsSharingAGroupWithTheMaskAreDrawn) {
    // This effect has only the lowest bit and shares none with 0x80000000, while -1 has every bit
    // set and matches both masks. With all bits in the mask, both effects are drawn.
    new DrawProbe(5, drawn_, /*drawMask=*/1);
    new DrawProbe(5, drawn_, /*drawMask=*/-1);
    UpdateAllEffects(0);
    DrawEffectPass(5, 0x80000000u);
    EXPECT_EQ(drawn_.size(), 1u);
    drawn_.clear();
    DrawEffectPass(5, 0xFFFFFFFFu);
    EXPECT_EQ(drawn_.size(), 2u);
}

}  // namespace
