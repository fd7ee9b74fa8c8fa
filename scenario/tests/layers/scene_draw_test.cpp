// The scene drawing on the recording device: the scene under the scenario,
// the hard-edged rule transition, the curtain with and without margins, and
// the cross-fade layer.
#include "scenario/layers/scene_draw.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "core/process.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/layer.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/player/scenario_host.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "vlib/path_table.h"

namespace {

// Draws whole scenes with DrawScenarioScene and judges them by what the recording device kept:
// clears, draw calls, vertices and render state. Layers, curtain and background colour are shared
// state that a test sets before it draws. Records pile up until ClearRecords, so a test that draws
// again clears them first. Draws are told apart by vertex format, this one for plain colour and
// kFvfTex2 for a layer with a rule.
constexpr std::uint32_t kColourFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse;

class SceneDrawTest : public ScenarioDeviceTest {
protected:
    // The colour fills drawn: (right edge x, colour) of each.
    std::vector<std::pair<float, std::uint32_t>> Fills() const {
        std::vector<std::pair<float, std::uint32_t>> fills;
        for (const gpu::RecordedDraw& draw : backend_->draws()) {
            // A colour vertex has 20 bytes: four floats of position, then the colour at byte 16.
            // Draws with fewer than four vertices are skipped because the reads below go up to
            // vertex 3.
            if (draw.call.fvf != kColourFvf || draw.vertices.size() < 4 * 20) continue;
            float right = 0;
            std::uint32_t colour = 0;
            std::memcpy(&right, draw.vertices.data() + 3 * 20, 4);
            std::memcpy(&colour, draw.vertices.data() + 16, 4);
            fills.emplace_back(right, colour);
        }
        return fills;
    }
    std::vector<const gpu::RecordedDraw*> DrawsOf(std::uint32_t fvf) const {
        std::vector<const gpu::RecordedDraw*> draws;
        for (const gpu::RecordedDraw& draw : backend_->draws())
            if (draw.call.fvf == fvf) draws.push_back(&draw);
        return draws;
    }
};

// Takes the process name "Field" and counts how often the scene drawing calls it.
class SceneProcess final : public CProcess {
public:
    SceneProcess() : CProcess("Field") {}
    int Draw() override {
        ++draws;
        return 0;
    }
    int draws = 0;
};

TEST_F(SceneDrawTest, SceneUnderTheScenarioIsDrawnInsteadOfTheBackground) {
    scene_background_colour() = 0xFF102030u;
    DrawScenarioScene(1.0f);
    ASSERT_EQ(backend_->clears().size(), 2u);
    EXPECT_EQ(backend_->clears()[1].color, 0xFF102030u) << "the content is cleared";
    backend_->ClearRecords();
    {
        // With both processes alive the field draws itself once and the content is not cleared to
        // the background colour, so the clears drop from two to one.
        SceneProcess field;
        CProcess script("Script");
        DrawScenarioScene(1.0f);
        EXPECT_EQ(field.draws, 1);
    }
    EXPECT_EQ(backend_->clears().size(), 1u) << "only the opaque black of the whole target";
}

TEST_F(SceneDrawTest, CurtainFillsTheWholeScreenWithOrWithoutMargins) {
    scene_curtain().value = 0.25;  // p = 0.5: alpha 127, margins fully covered
    DrawScenarioScene(1.0f);
    // 0.5 * 255 cut off is 127, or 0x7F. The right edge is 1280 less half a pixel.
    EXPECT_EQ(Fills(), (std::vector<std::pair<float, std::uint32_t>>{{1279.5f, 0x7F000000u}}));

    backend_->ClearRecords();
    // Content 960 wide leaves margins of 160 on both sides. Two bars end at 160 and 1280, and the
    // curtain itself still reaches 1279.5 rather than stopping at the content.
    app::content_rect() = {160, 0, 1120, 720};
    DrawScenarioScene(1.0f);
    EXPECT_EQ(Fills(), (std::vector<std::pair<float, std::uint32_t>>{
                           {160.0f, 0x7F000000u}, {1280.0f, 0x7F000000u}, {1279.5f, 0x7F000000u}}));

    backend_->ClearRecords();
    scene_curtain() = {0.5, true};  // closed
    DrawScenarioScene(1.0f);
    EXPECT_TRUE(Fills().empty() || Fills().back().second == 0) << "p = 0 draws no black";
}

TEST_F(SceneDrawTest, HardEdgedRuleRevealsByAlphaAndShowsNothingAtAlphaZero) {
    // The rule has alpha 0x80 = 128 throughout, so it passes or fails the alpha test as a whole.
    AddFile(CPathTable::Get(path_category::kPicture, "trans\\wipe"),
            Png(std::vector<std::uint32_t>(16, 0x80FFFFFFu), 4, 4));
    ASSERT_EQ(CreateColourLayer("pic", 0x00FF0000u, 10, 64, 32), gpu::kOk);
    scenario_functions::trans("pic", "wipe", 0.0);
    const scenario_layer_t& entry = scenario_layers().back();
    ASSERT_NE(entry.texture, nullptr);

    DrawScenarioScene(1.0f);
    EXPECT_TRUE(DrawsOf(D3DPlane::kFvfTex2).empty())
        << "the reference 256 is above every alpha: nothing shows";
    EXPECT_EQ(entry.layer->fvf, D3DPlane::kFvfTex2) << "the quad got the rule's coordinates";

    backend_->ClearRecords();
    // Raising the layer's alpha from 0 to 128 lowers the reference from 256 to 127, which the
    // rule's 128 reaches, so the quad is drawn.
    entry.layer->colour = 0x80FF0000u;
    DrawScenarioScene(1.0f);
    const auto draws = DrawsOf(D3DPlane::kFvfTex2);
    ASSERT_EQ(draws.size(), 1u);
    const gpu::DeviceState& state = draws[0]->state;
    EXPECT_EQ(state.render[gpu::kRsAlphaTestEnable], 1u);
    EXPECT_EQ(state.render[gpu::kRsAlphaRef], 127u);
    EXPECT_EQ(state.render[gpu::kRsAlphaFunc], gpu::kCmpGreaterEqual);
    EXPECT_EQ(state.render[gpu::kRsSrcBlend], gpu::kBlendOne);
    // The rule is bound as texture 1, beside the layer, and read with the second set of
    // coordinates.
    EXPECT_EQ(state.textures[1], entry.texture->texture.Get());
    EXPECT_EQ(state.stage[1][gpu::kTssTexCoordIndex], 1u);
    EXPECT_EQ(entry.layer->colour, 0x80FF0000u) << "the layer's alpha is put back";
}

TEST_F(SceneDrawTest, MosaicLayerDrawsTheScreenUnderItInBlocks) {
    ASSERT_EQ(CreateColourLayer("blocks", 0xFFFFFFFFu, 10, 64, 32), gpu::kOk);
    CLayer& layer = *FindLayer("blocks");
    layer.mosaic = 4;
    DrawScenarioScene(1.0f);
    ASSERT_NE(layer.texture, nullptr) << "a work texture of one texel per block";
    // One texel stands for a 4 x 4 block: 64 / 4 = 16 and 32 / 4 = 8. Scale 4 brings the layer
    // back to its size, and point filtering keeps the block edges hard.
    EXPECT_EQ(layer.texture->content_width, 16u);
    EXPECT_EQ(layer.texture->content_height, 8u);
    EXPECT_EQ(layer.scale[0], 4.0f);
    EXPECT_EQ(layer.filter, gpu::kTexFPoint);
    bool drawn = false;
    for (const gpu::RecordedDraw& draw : backend_->draws())
        drawn = drawn || draw.state.textures[0] == layer.texture->texture.Get();
    EXPECT_TRUE(drawn);
}

TEST_F(SceneDrawTest, CrossFadeLayerFadesOnTopAndRemovesItself) {
    ASSERT_EQ(CreateColourLayer("over", 0xFFFFFFFFu, 198, 64, 32), gpu::kOk);
    ASSERT_TRUE(CaptureAndFade(0.5));
    ASSERT_NE(FindLayer("FADE"), nullptr);
    SortLayersByPriority();
    // Priority 199 sorts the fade behind the layer with 198, at the end of the list.
    EXPECT_EQ(scenario_layers().back().name, "FADE");
    EXPECT_EQ(scenario_layers().back().priority, 199);
    AdvanceLayers(0.0);
    // 0.3 of the 0.5 has passed, so the layer is still there; the next 0.3 makes 0.6 and it is
    // gone.
    AdvanceLayers(0.3);
    EXPECT_NE(FindLayer("FADE"), nullptr);
    AdvanceLayers(0.3);
    EXPECT_EQ(FindLayer("FADE"), nullptr);
}

}  // namespace
