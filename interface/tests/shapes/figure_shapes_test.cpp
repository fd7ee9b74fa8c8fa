// Figures flat on the screen: the alpha byte, the sprite shape's animation
// choice and scaling, the pops' design-pixel adapter and its base scale,
// figure pops by record kind, the screen figure's bob and load_puppet's
// placement, the model shape's lean and the model figure that hides the
// corner radar.
#include "interface/shapes/figure_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_hooks.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "graphics/sprites/sprite_file.h"
#include "graphics/sprites/sprite_player.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/commands/unit_figure.h"
#include "interface/hud/cockpit.h"
#include "interface/shapes/model_shape.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/commands/scene_passes.h"
#include "tools/sprite_writer.h"

namespace {

namespace Interface = vessik::Interface;

// Has a size but no pixels, which is enough for sprites that are laid out here but whose images
// are not looked at.
class no_texture_t final : public SpriteTexture {
public:
    std::uint32_t Width() const override { return 64; }
    std::uint32_t Height() const override { return 64; }
};

// Answers a request for any name, so the sprite files written by these tests can name a texture
// that exists nowhere on disk.
class no_textures_t final : public SpriteTextureSource {
public:
    std::shared_ptr<SpriteTexture> LoadTexture(const std::string&, int) override {
        return std::make_shared<no_texture_t>();
    }
};

// Records what is asked of a shape.
class recording_shape_t final : public Interface::shape_t {
public:
    void set_position(float px, float py) override {
        x = px;
        y = py;
    }
    void set_scale(float s) override { scale = s; }
    void set_alpha(double a) override { alpha = a; }
    // NaN equals nothing, not even itself, so a value that was never set fails an equality check,
    // where a zero could pass by chance.
    float x = NAN, y = NAN, scale = NAN;
    double alpha = NAN;
};

// Actor records: 1 a sprite (character 7, scale 2, pop scale 3, shape
// offset (10, -20), shape scale 0.5), 2 an effect figure, 3 a floating
// sprite, 4 a model.
class FigureShapesTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        // The kind letters are given as numbers: 83 for a sprite, 69 for an effect and 77 for a
        // model. Flag 4 makes record 3 float, and record 1 has no flags, so the two serve as a
        // floating and a still figure.
        WriteActors(
            "record\nid 1\nkind_letter 83\nnumber 7\nscale 2\npop_scale 3\n"
            "shape_offset_x 10\nshape_offset_y -20\nshape_scale 0.5\n"
            "record\nid 2\nkind_letter 69\nnumber 7\nscale 1\npop_scale 1\n"
            "record\nid 3\nkind_letter 83\nnumber 8\nscale 1\nshape_scale 1\nflags 4\n"
            "record\nid 4\nkind_letter 77\nnumber 0\nscale 1\npop_scale 1\n");
        // The loader gets the address of a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed.
        SetSpriteTextureSource(&textures_);
        saved_scale_ = app::screen_scale();
        saved_frame_ = app::content_rect();
        // The scale and the frame are global and saved above. The frame is 1920 by 1080 pixels,
        // 1.5 times 1280 by 720, with its corner at (100, 40), so a design point (x, y) lands at
        // (100 + 1.5x, 40 + 1.5y).
        app::screen_scale() = 1.5;
        app::content_rect() = {100, 40, 2020, 1120};
    }
    // The core goes before the sprites and their registry are reset, and the texture source is
    // withdrawn after them. The global scale and frame get their old values back, so that later
    // tests do not inherit this one's screen.
    void TearDown() override {
        app::screen_scale() = saved_scale_;
        app::content_rect() = saved_frame_;
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
        SetSpriteTextureSource(nullptr);
        ActorTableTest::TearDown();
    }
    // Writes the sprite "unit\chNNN" with the given animations.
    void WriteSprite(const std::string& name, std::vector<sprite_tools::AnimationRecord> list) {
        // Builds a file with one texture and two frames of one part each, which the animations
        // refer to as p0 and p1. A failed write ends only this helper, since a fatal check returns
        // from the function it stands in and not from the test.
        sprite_tools::SpriteFileDesc desc;
        desc.textures = {{"tex.png", 0}};
        desc.frame_count = 2;
        for (std::uint16_t frame = 0; frame < 2; ++frame)
            desc.parts.push_back({0, frame, 0, 0, 16, 16, -8, -16});
        desc.animations = std::move(list);
        const auto bytes = sprite_tools::WriteSpriteFile(desc);
        ASSERT_TRUE(bytes);
        WriteLoose("sprite/unit/" + name + ".spr", std::string(bytes->begin(), bytes->end()));
    }
    // One step of any length, unlike RunFrames with its fixed frames. With advancing false,
    // running stays true, which is how the tests show a paused scene.
    void Advance(double dt, bool advancing) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.advancing = advancing;
        info.running = true;
        core_->advancers().call_each(info);
    }

    no_textures_t textures_;
    double saved_scale_ = 1.0;
    app::content_rect_t saved_frame_;
    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
};

// The value is alpha times 255, rounded: 0.002 gives 0.51 and so 1, while 0.0019 gives 0.48 and so
// 0. Values outside 0 to 1 are clamped, and NaN counts as 0.
TEST(ShapeAlphaTest, AlphaBecomesARoundedClampedByte) {
    struct case_t {
        double alpha;
        int byte;
    };
    for (const case_t c :
         {case_t{1.0, 255}, {0.002, 1}, {0.0019, 0}, {1.7, 255}, {-0.4, 0}, {NAN, 0}})
        EXPECT_EQ(Interface::shape_alpha_byte(c.alpha), c.byte) << c.alpha;
}

TEST_F(FigureShapesTest, ASpriteShapePlaysTheFirstAnimationItHasAndScalesByItsRecord) {
    // BASIC_1 stands first in the file, so finding RUN_1 chosen below shows that the order of
    // preference decides and not the order in the file.
    WriteSprite("ch007", {{"BASIC_1", "p0"}, {"RUN_1", "p1"}});
    const auto record = Interface::find_actorinf(1);
    const std::size_t listed = core_->draw_tree().size();
    const auto shape = Interface::make_sprite_shape(*core_, record, 0x1234);
    ASSERT_NE(shape->sprite(), nullptr);
    const ISprite& sprite = *shape->sprite();
    EXPECT_EQ(sprite.animation_name, "RUN_1") << "no STAND_1: RUN_1 before BASIC_1";
    EXPECT_EQ(sprite.texture_filter, 2);
    EXPECT_EQ(sprite.play_flags & ISprite::kVisible, 0u) << "the sprite pass never draws it";
    EXPECT_EQ(shape->priority_id(), 0x1234);
    // The shape enters the core's draw list by itself. Together with the cleared visible flag this
    // leaves one path that draws the sprite; with the flag set it could be drawn twice.
    EXPECT_EQ(core_->draw_tree().size(), listed + 1);

    shape->set_position(320.5f, 200.0f);
    shape->set_scale(2.0f);
    shape->set_alpha(0.5);
    // A shape takes positions in screen pixels and passes them on unchanged. The frame's corner
    // and scale are applied by its callers, such as the pops' adapter.
    EXPECT_EQ(sprite.position[0], 320.5f);
    EXPECT_EQ(sprite.position[1], 200.0f);
    // The scale set, 2, times the record's scale, 2, times 0.575 gives 2.3. The record's pop scale
    // and shape scale play no part at this level.
    EXPECT_FLOAT_EQ(sprite.scale_x, 2.0f * 2.0f * 0.575f);
    EXPECT_FLOAT_EQ(sprite.scale_y, 2.0f * 2.0f * 0.575f);
    // Half of 255 is 127.5, which rounds up to 128, or 0x80.
    EXPECT_EQ(sprite.color, 0x80FFFFFFu) << "only the alpha byte changes";

    // A sprite that does not load still gives a shape, outside the draw list.
    const std::size_t drawn = core_->draw_tree().size();
    // Record 3 names character 8, for which no file was written. The shape's sprite is null, so
    // its setters must accept that, as set_alpha is made to do here.
    const auto missing = Interface::make_sprite_shape(*core_, Interface::find_actorinf(3), 0);
    EXPECT_EQ(missing->sprite(), nullptr);
    missing->set_alpha(1.0);
    EXPECT_EQ(core_->draw_tree().size(), drawn);
}

TEST_F(FigureShapesTest, APopsFigurePlacesItsShapeInDesignPixelsWithItsBaseScale) {
    WriteSprite("ch007", {{"STAND_1", "p0"}});
    const auto shape = Interface::make_shape_ex(*core_, nullptr, Interface::find_actorinf(1));
    ASSERT_NE(shape, nullptr);
    // pop scale 3 x scale 2 x frame scale 1.5 x the btConfig default 0.5.
    EXPECT_FLOAT_EQ(shape->base_scale(), 4.5f);

    auto inner = std::make_shared<recording_shape_t>();
    // The adapter is tried on a recording shape to see its arithmetic alone. The point (10, 20)
    // becomes (115, 70), the scale 0.5 times the base 4.5 becomes 2.25, and the alpha passes
    // unchanged.
    Interface::shape_ex adapter(inner, 4.5f);
    adapter.set_position(10.0f, 20.0f);
    adapter.set_scale(0.5f);
    adapter.set_alpha(0.25);
    EXPECT_EQ(inner->x, 100.0f + 10.0f * 1.5f);
    EXPECT_EQ(inner->y, 40.0f + 20.0f * 1.5f);
    EXPECT_EQ(inner->scale, 2.25f);
    EXPECT_EQ(inner->alpha, 0.25);
}

TEST_F(FigureShapesTest, OnlySpriteAndModelRecordsPop) {
    WriteSprite("ch007", {{"STAND_1", "p0"}});
    const vessik::stratum::point_t cell{2, 3};
    // No record, an effect figure, and a model without a 3-D host.
    for (const std::int32_t id : {99, 2, 4})
        EXPECT_EQ(Interface::pop_figure_at(*core_, nullptr, id, cell), nullptr) << id;
    // A weak pointer, because the scene has to keep the pop alive by itself. A strong one held
    // here would hide a pop that nobody owns.
    const std::weak_ptr<Interface::pop_any_t> pop =
        Interface::pop_figure_at(*core_, nullptr, 1, cell);
    ASSERT_FALSE(pop.expired());
    EXPECT_NE(dynamic_cast<const Interface::shape_ex*>(pop.lock()->shape().get()), nullptr);
    // The high pop lives 2.5 s.
    Advance(2.4, true);
    EXPECT_NE(pop.lock()->owner(), nullptr);
    Advance(0.2, true);
    // At 2.6 s the pop has ended. It may be destroyed already or only taken out of the scene, so
    // the pointer is locked once and both outcomes are accepted.
    const auto gone = pop.lock();
    EXPECT_TRUE(!gone || gone->owner() == nullptr);
}

TEST_F(FigureShapesTest, AFloatingFigureBobsOnlyWhileTheSceneAdvances) {
    const std::size_t before = core_->advancers().size();
    auto shape = std::make_shared<recording_shape_t>();
    // The position and scale given here are already in screen units and reach the shape as they
    // are. Record 1 lacks the floating flag, so the figure needs no frames and does not join the
    // advancers.
    const auto still = Interface::make_puppet_ex(*core_, Interface::find_actorinf(1), 50.0f, 60.0f,
                                                 2.0f, shape, 0.5);
    EXPECT_EQ(shape->x, 50.0f);
    EXPECT_EQ(shape->y, 60.0f);
    EXPECT_EQ(shape->scale, 2.0f);
    EXPECT_EQ(shape->alpha, 0.5);
    EXPECT_EQ(core_->advancers().size(), before) << "not floating: in no list";

    auto bobbing = std::make_shared<recording_shape_t>();
    const auto floating = Interface::make_puppet_ex(*core_, Interface::find_actorinf(3), 50.0f,
                                                    60.0f, 1.0f, bobbing, 1.0);
    // The step reaches the figure but the scene is not advancing, so its own time stays at 0 and
    // the bob does not start.
    Advance(0.5, false);
    EXPECT_EQ(floating->elapsed(), 0.0) << "paused";
    EXPECT_EQ(bobbing->y, 60.0f);
    // The bob runs at twice the scene's time: after pi/4 s it passes the
    // middle, after pi/2 s it is five design pixels (7.5 pixels at frame
    // scale 1.5) up.
    Advance(std::numbers::pi / 4, true);
    // After pi/4 s the bob has run through pi/2 and is at the given height. The second step brings
    // it to pi, where it is highest; y grows downward, so up means a smaller y.
    EXPECT_NEAR(bobbing->y, 60.0f, 1e-4);
    Advance(std::numbers::pi / 4, true);
    EXPECT_NEAR(bobbing->y, 60.0f - 7.5f, 1e-4);
    // Alpha does not wait for a frame: it goes straight through to the inner shape.
    floating->set_alpha(0.125);
    EXPECT_EQ(bobbing->alpha, 0.125);
}

TEST_F(FigureShapesTest, LoadPuppetPlacesASpriteFigureByItsRecordsOffsetAndScale) {
    WriteSprite("ch007", {{"STAND_1", "p0"}});
    // A missing record and an effect figure both give a null pointer, so callers have to test the
    // result before they use it.
    EXPECT_EQ(Interface::load_puppet(*core_, nullptr, nullptr, 99, 0, 0, 1, 0, 1.0), nullptr);
    EXPECT_EQ(Interface::load_puppet(*core_, nullptr, nullptr, 2, 0, 0, 1, 0, 1.0), nullptr);
    const auto figure =
        Interface::load_puppet(*core_, nullptr, nullptr, 1, 400, 300, 0.4f, 77, 1.0);
    ASSERT_NE(figure, nullptr);
    const auto* puppet = dynamic_cast<const Interface::puppet_ex*>(figure.get());
    ASSERT_NE(puppet, nullptr);
    const auto* shape = dynamic_cast<const Interface::sprite_shape_t*>(puppet->shape().get());
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->sprite(), nullptr);
    // t = scale 2 x (1.5 x 0.4) x shape scale 0.5 = 0.6.
    const float t = 2.0f * (1.5f * 0.4f) * 0.5f;
    // In numbers, x is 100 + 600 + 6 = 706 and y is 40 + 450 - 12 = 478. The record's offset is
    // multiplied by t, so it shrinks and grows with the figure and keeps its place relative to the
    // picture.
    EXPECT_FLOAT_EQ(shape->sprite()->position[0], 100.0f + 1.5f * 400.0f + t * 10.0f);
    EXPECT_FLOAT_EQ(shape->sprite()->position[1], 40.0f + 1.5f * 300.0f + t * -20.0f);
    // The record's scale of 2 counts twice, once within t and once in the sprite shape's own
    // factor: 0.6 x 2 x 0.575 = 0.69.
    EXPECT_FLOAT_EQ(shape->sprite()->scale_x, t * 2.0f * 0.575f);
    EXPECT_EQ(shape->priority_id(), 77);
}

TEST_F(FigureShapesTest, AModelRecordGivesAModelShapeOnlyWithAHost) {
    vessik::core::scene_3d_t host;
    const auto model = Interface::find_actorinf(4);
    // Without a host there is nowhere to put the model, and the result is null. Callers cannot
    // tell this from a record that is not found.
    EXPECT_EQ(Interface::make_shape(*core_, nullptr, model), nullptr);
    const std::size_t rendered = host.nodes().size();
    const auto shape = Interface::make_shape(*core_, &host, model);
    const auto* model_shape = dynamic_cast<const Interface::model_shape_t*>(shape.get());
    ASSERT_NE(model_shape, nullptr);
    // The shape adds itself to the host's nodes when it is made, even though it has no model to
    // show.
    EXPECT_EQ(host.nodes().size(), rendered + 1);
    // The record names no model file: the shape exists without its picture.
    EXPECT_EQ(model_shape->model(), nullptr);
    EXPECT_FLOAT_EQ(model_shape->base_scale(), 0.75f);
    // The same rounding as for sprite shapes: the two values lie on either side of half a step of
    // the byte.
    shape->set_alpha(0.0019);
    EXPECT_EQ(model_shape->alpha(), 0);
    shape->set_alpha(0.002);
    EXPECT_EQ(model_shape->alpha(), 1);
    // The counterpart of the null result for record 4 in the pop test: the host is what makes the
    // difference.
    EXPECT_NE(Interface::pop_figure_at(*core_, &host, 4, {1, 1}), nullptr);
}

// The lean runs evenly from -35 degrees at the frame's top to -5 at its bottom. At y 580 the point
// is 540 / 1080, or half way down, which gives -35 + 15 = -20 degrees.
TEST_F(FigureShapesTest, AModelShapeLeansBackByItsHeightOnTheFrame) {
    vessik::core::scene_3d_t host;
    const auto shape = Interface::make_model_shape(host, Interface::find_actorinf(4));
    // The frame runs from y 40 to 1120.
    struct case_t {
        float y;
        float degrees;
    };
    for (const case_t c : {case_t{40.0f, -35.0f}, {580.0f, -20.0f}, {1120.0f, -5.0f}}) {
        shape->set_position(300.0f, c.y);
        EXPECT_NEAR(shape->pitch(), c.degrees * std::numbers::pi_v<float> / 180.0f, 1e-5) << c.y;
    }
    // A frame without height counts every point as at the bottom.
    app::content_rect() = {0, 300, 1280, 300};
    shape->set_position(0.0f, 10.0f);
    EXPECT_NEAR(shape->pitch(), -5.0f * std::numbers::pi_v<float> / 180.0f, 1e-5);
}

TEST_F(FigureShapesTest, AModelFigureHidesTheCornerRadarWhileItLives) {
    vessik::core::scene_3d_t host;
    interface_test::scene_passes_t passes;
    Interface::services_t services = passes.services();
    services.scene_3d = &host;
    // Declared after the host and the passes whose pointers it receives, so it is destroyed before
    // them.
    Interface::interface_t ui(services);
    Interface::cockpit_t& cockpit = ui.implement().cockpit();

    // The check comes before any figure exists: a model without a host is refused even when an
    // interface is given.
    EXPECT_EQ(Interface::load_puppet(*core_, nullptr, &ui, 4, 0, 0, 1, 0, 1.0), nullptr)
        << "a model needs a 3-D host";
    struct case_t {
        int mode;
        int while_shown;
    };
    // The corner radar hides; a hidden or full-map radar stays as it is.
    for (const case_t c : {case_t{2, 1}, {1, 1}, {3, 3}}) {
        cockpit.radar(c.mode);
        auto figure = Interface::load_puppet(*core_, &host, &ui, 4, 640, 360, 1, 0, 1.0);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(cockpit.radar_mode(), c.while_shown) << c.mode;
        // Dropping the last pointer to the figure is what restores the radar, with no frame in
        // between. A figure kept longer by its owner keeps the corner radar hidden for as long.
        figure.reset();
        EXPECT_EQ(cockpit.radar_mode(), c.mode) << c.mode;
    }
    // Without an interface nothing is hidden.
    cockpit.radar(2);
    // The interface pointer may be null. The model figure is then made as usual, and the cockpit's
    // radar keeps the mode just set.
    const auto figure = Interface::load_puppet(*core_, &host, nullptr, 4, 640, 360, 1, 0, 1.0);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(cockpit.radar_mode(), 2);
}

}  // namespace
