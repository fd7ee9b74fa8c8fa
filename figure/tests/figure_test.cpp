// The figure: sub-steps, the appearance factors, the camera approach,
// inversion, smoke events and clones.
#include <cmath>
#include <memory>
#include <vector>

#include "figure/figure_services.h"
#include "figure/tests/figure_test_support.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace figure_testing {
namespace {

// The view record is shared by the whole program, so it is reset after each test; otherwise an eye
// position set in one would reach the next.
class FigureFrameTest : public FigureTest {
protected:
    void TearDown() override {
        vessik::render::shared_view_record() = {};
        FigureTest::TearDown();
    }
    static std::shared_ptr<puppet::implement_t> Figure() {
        return MakeFigure(std::make_unique<recording_part_t>());
    }
    // The odd value marks a figure that was not placed at all and matches none of the expected
    // colours, so the check fails without reading the end of an empty list.
    static std::uint32_t LastColour(puppet::implement_t& figure) {
        const auto& colours = Part(figure).placed_colours;
        return colours.empty() ? 0xDEADBEEF : colours.back();
    }
};

// The number of steps follows dt times rate: 0.1 s at 30 gives 3 and at 60 gives 6. A frame of
// 1/60 s at 30 is only half a step but still gets one, and so does a part with rate 0.
TEST_F(FigureFrameTest, AFrameIsCutIntoSubStepsByThePartsRate) {
    struct Case {
        std::uint32_t rate;
        double dt;
        std::size_t steps;
    };
    const Case cases[] = {{30, 0.1, 3}, {30, 1.0 / 60, 1}, {0, 0.5, 1}, {60, 0.1, 6}};
    for (const Case& c : cases) {
        // The part moves into the figure, so its records are read back through Part afterwards.
        auto part = std::make_unique<recording_part_t>();
        part->rate = c.rate;
        auto figure = MakeFigure(std::move(part));
        vessik::advance_info_t info;
        info.advancing = true;
        info.dt = c.dt;
        figure->advance(info);
        const auto& advances = Part(*figure).advances;
        ASSERT_EQ(advances.size(), c.steps) << c.rate << " " << c.dt;
        // The steps share the frame evenly and add up to the whole dt.
        for (double step : advances) EXPECT_DOUBLE_EQ(step, c.dt / c.steps);
    }
    // A paused frame only keeps the part placed.
    auto figure = Figure();
    vessik::advance_info_t paused;
    paused.dt = 0.5;
    figure->advance(paused);
    EXPECT_EQ(Part(*figure).advances, std::vector<double>{0.0});
}

TEST_F(FigureFrameTest, OpacityAndBrightnessMakeTheDrawColour) {
    auto figure = Figure();
    figure->color = 0xFF204080;
    // The factor counts only while this handle is held. 255 times 0.5 is 127.5, which is expected
    // as 128, or 0x80 in the top byte.
    auto half = figure->push_factor(0.5);
    figure->refresh(0.0);
    EXPECT_EQ(figure->draw_alpha, 128u);
    EXPECT_EQ(LastColour(*figure), 0x80204080u);

    struct Case {
        float brightness;
        std::uint32_t colour;
    };
    // Brightness scales the colour but not the alpha: 0.5 turns 20, 40, 80 into 10, 20, 40 in hex.
    // A value of 2 gives the unchanged colour, so it does not brighten beyond it.
    const Case cases[] = {{0.0f, 0x80000000u}, {2.0f, 0x80204080u}, {0.5f, 0x80102040u}};
    for (const Case& c : cases) {
        auto value = std::make_shared<float>(c.brightness);
        figure->push_brightness({value});
        figure->refresh(0.0);
        EXPECT_EQ(LastColour(*figure), c.colour) << c.brightness;
    }
    // The colour factors multiply their components.
    auto red = std::make_shared<gpu::ColorValue>(gpu::ColorValue{1.0f, 0.0f, 0.5f, 1.0f});
    // Letting go of the half factor brings the alpha back to 0xFF.
    half.reset();
    figure->push_colors({red});
    figure->refresh(0.0);
    // The colour set earlier does not enter the product: with one factor of 1, 0 and 0.5 the
    // result is just FF, 00, 80.
    EXPECT_EQ(figure->color, 0xFFFF0080u);
}

// Counts placements, since the part needs one last call with alpha 0 to hide itself and none while
// it stays hidden.
TEST_F(FigureFrameTest, AFigureFadedOutIsPlacedOnceWithAlphaZeroThenLeftAlone) {
    auto figure = Figure();
    figure->refresh(0.0);
    EXPECT_EQ(Part(*figure).placed_colours.size(), 1u);
    auto gone = figure->push_factor(0.0);
    figure->refresh(0.0);
    ASSERT_EQ(Part(*figure).placed_colours.size(), 2u);
    EXPECT_EQ(LastColour(*figure) >> 24, 0u);
    EXPECT_FALSE(figure->visible);
    figure->refresh(0.0);
    figure->refresh(0.0);
    EXPECT_EQ(Part(*figure).placed_colours.size(), 2u);
    // Releasing the factor restores full opacity, and the next refresh places the part again.
    gone.reset();
    figure->refresh(0.0);
    EXPECT_EQ(Part(*figure).placed_colours.size(), 3u);
    EXPECT_EQ(LastColour(*figure) >> 24, 255u);
}

TEST_F(FigureFrameTest, TheCameraApproachStopsFiveUnitsFromTheEye) {
    vessik::render::shared_view_record().eye = {0, 0, 0};
    struct Case {
        float z, approach, placed_z, scale;
    };
    // The eye is at the origin, so z is the distance. The scale shrinks with it to keep the
    // apparent size: 19 / 20 = 0.95 and 5 / 20 = 0.25.
    const Case cases[] = {
        {20, 1, 19, 0.95f},  // the default approach of one unit
        {20, 30, 5, 0.25f},  // stops at 5 units
        {3, 30, 3, 1.0f},    // already nearer: not moved
        {20, -4, 20, 1.0f},  // a negative factor counts as none
    };
    for (const Case& c : cases) {
        auto figure = Figure();
        figure->base = {0, 0, c.z};
        auto factor = std::make_shared<float>(c.approach);
        // The factor goes straight into the list, so recompute_approach has to run before the
        // refresh for it to count.
        figure->approach_max_factors.push_back(factor);
        figure->recompute_approach();
        figure->refresh(0.0);
        EXPECT_FLOAT_EQ(Part(*figure).placed_position.z, c.placed_z) << c.z << " " << c.approach;
        EXPECT_FLOAT_EQ(Part(*figure).placed_scale.x, c.scale);
    }
}

TEST_F(FigureFrameTest, TheNewestLiveInversionRequestDecides) {
    auto figure = Figure();
    EXPECT_FALSE(figure->inverted());
    auto on = std::make_shared<bool>(true);
    auto off = std::make_shared<bool>(false);
    figure->push_invert(on);
    EXPECT_TRUE(figure->inverted());
    figure->push_invert(off);
    EXPECT_FALSE(figure->inverted());
    // The figure does not keep a request alive. Once its owner lets go, the one before it decides
    // again, and the expired entry is gone from the list.
    off.reset();
    EXPECT_TRUE(figure->inverted());
    EXPECT_EQ(figure->invert_requests.size(), 1u);
}

// Flattens each puff into position, size and a 0 or 1 for the alternative look, so a whole run can
// be compared as plain lists.
class recording_puffs_t final : public puppet::smoke_puffs_i {
public:
    void SpawnSmokePuffsDefault(const gpu::Vector3& position, float size,
                                bool alternative) override {
        spawned.push_back({position.x, position.y, position.z, size, alternative ? 1.0f : 0.0f});
    }
    std::vector<std::vector<float>> spawned;
};

TEST_F(FigureFrameTest, SmokeEventsSpawnPuffsAtTheirFrame) {
    // Of the four events, one names "ghost", which the part has no frame for, and one uses index
    // 5, beyond the two names. The other two use "foot".
    WritePuppet(R"({"E": {".EFFECT_1": {".l": ["foot", "ghost"],
        "STEP": {".A": [[9, 1.0, "STEP"]], ".E": [[2, 0.0, 0, 2.0], [2, 0.0, 1, 1.0],
                                                  [2, 0.0, 5, 1.0], [2, 0.5, 0, 1.0, true]]}}}})");
    recording_puffs_t puffs;
    puppet::set_smoke_puffs(&puffs);
    auto part = std::make_unique<recording_part_t>();
    part->lengths = {{"STEP", 1.0}};
    part->frames = {{"foot", {1, 2, 3}}};
    auto figure = MakeFigure(std::move(part));
    figure->scale_x = 2.0f;
    figure->play("STEP", -1, 0.0);
    vessik::advance_info_t info;
    info.advancing = true;
    // Reaches exactly 0.5, so the event at that time fires along with those at 0. With scale_x at
    // 2, their sizes 2 and 1 come out as 4 and 2.
    info.dt = 0.5;
    figure->advance(info);
    // The recorder is a local, so it is taken out before the test ends and leaves a dangling
    // pointer behind.
    puppet::set_smoke_puffs(nullptr);
    // Only the frame that exists smokes, sized by both drawing scales.
    EXPECT_EQ(puffs.spawned,
              (std::vector<std::vector<float>>{{1, 2, 3, 4.0f, 0}, {1, 2, 3, 2.0f, 1}}));
}

TEST_F(FigureFrameTest, ACloneTakesTheAppearanceAndIdleEntriesButNotTheOrder) {
    WritePuppet(R"({"E": {".EFFECT_1": {"STAND": [[8, "STAND"]]}}})");
    auto part = std::make_unique<recording_part_t>();
    part->lengths = {{"STAND", 1.0}};
    auto source = MakeFigure(std::move(part));
    // The figure refers to its entries weakly, so this handle keeps the entry alive for the source
    // and the clone.
    auto stand = source->add_passive("STAND", -1, nullptr, 5, true, false);
    source->color = 0xFF102030;
    source->base = {1, 2, 3};
    auto half = source->push_factor(0.5);
    auto inverted = std::make_shared<bool>(true);
    source->push_invert(inverted);
    // The owner is wired by hand, with the figure pointing back to it, because clone is called on
    // the owner and not on the figure.
    vessik::puppet_t owner;
    owner.raw = source.get();
    owner.implement = source;
    source->puppet = &owner;

    const std::shared_ptr<vessik::puppet_t> copy = owner.clone();
    ASSERT_TRUE(copy);
    puppet::implement_t& figure = *copy->raw;
    EXPECT_EQ(figure.puppet, copy.get());
    // The copy starts with order 0, while the source keeps the one it had.
    EXPECT_EQ(figure.vessik::advancer::node_t::priority, 0);
    EXPECT_EQ(source->vessik::advancer::node_t::priority, puppet::implement_t::kAdvancerOrder);
    EXPECT_EQ(figure.color, 0xFF102030u);
    EXPECT_FLOAT_EQ(figure.base.z, 3.0f);
    EXPECT_EQ(figure.passives.front().lock(), stand);  // shared, not duplicated
    EXPECT_EQ(figure.current_passive.lock(), stand);   // selected at once
    EXPECT_FALSE(figure.inverted());                   // requests stay with the source
    figure.refresh(0.0);
    EXPECT_EQ(figure.draw_alpha, 128u);  // the opacity factors came along
    // Drops only the owner's share; the figure lives on through source until the test ends.
    owner.implement.reset();
}

}  // namespace
}  // namespace figure_testing
