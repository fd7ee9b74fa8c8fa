// The scope: its hole's shape by size class, the grid around it, the fades
// its holders drive, the scope over a unit's actor, and its darkening drawn
// on the OpenGL back end.
#include "interface/screen/scope.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "app/frame_hooks.h"
#include "core/pre_shared.h"
#include "core/product.h"
#include "core/scene_core.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "graphics/tests/graphics_fixture.h"
#include "interface/actors/actor.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/screen/screen_frames.h"
#include "vlib/path_table.h"

namespace {

namespace Interface = vessik::Interface;

using screen_test::kFrame;

void Pass(vessik::core::core_t& core, int frames = 1) {
    screen_test::RunFrames(core, frames);
}

TEST(ScopeShapeTest, SizeClassesBelowAndAboveTheTableTakeItsEnds) {
    struct case_t {
        std::int32_t size_class;
        float half_width, half_height, ratio_y;
    };
    const double scale = 1.5;
    const case_t cases[] = {
        {-3, float(80 * scale), float(80 * scale), 0.43f},
        {0, float(80 * scale), float(80 * scale), 0.43f},
        {2, 1.1f * float(200 * scale), 0.966f * float(200 * scale), 0.465f},
        {9, 1.3f * float(320 * scale), 0.9f * float(320 * scale), 0.5f},
    };
    for (const case_t& c : cases) {
        const Interface::scope_shape_t shape = Interface::scope_shape(c.size_class, scale);
        EXPECT_EQ(shape.half_width, c.half_width) << c.size_class;
        EXPECT_EQ(shape.half_height, c.half_height) << c.size_class;
        EXPECT_EQ(shape.ratio_x, 0.5f) << c.size_class;
        EXPECT_EQ(shape.ratio_y, c.ratio_y) << c.size_class;
    }
}

TEST(ScopeShapeTest, TheGridPutsTheHoleOnPixelEdgesAndItsRimAtTheFrame) {
    const auto mesh =
        Interface::scope_mesh(Interface::scope_shape(0, 1.0), 0, 0, 1280, 720, 0.0f, 0.0f);
    // Centre (640, 309.6): the hole spans 560..720 and 229.6..389.6, rounded.
    const float xs[] = {-0.5f, 559.5f, 719.5f, 1279.5f};
    const float ys[] = {-0.5f, 229.5f, 389.5f, 719.5f};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const auto& v = mesh[4 * row + column];
            EXPECT_EQ(v.x, xs[column]) << row << "," << column;
            EXPECT_EQ(v.y, ys[row]) << row << "," << column;
            EXPECT_EQ(v.u, column < 2 ? 0.0f : 1.0f);
            EXPECT_EQ(v.v, row < 2 ? 0.0f : 1.0f);
            EXPECT_EQ(v.rhw, 1.0f);
        }
    }
    // A hole wider than the frame moves the rim out with it.
    const auto wide =
        Interface::scope_mesh(Interface::scope_shape(4, 4.0), 0, 0, 1280, 720, 0.0f, 0.0f);
    EXPECT_EQ(wide[0].x, wide[1].x);
    EXPECT_EQ(wide[3].x, wide[2].x);
}

class ScopeTest : public ::testing::Test {
protected:
    void TearDown() override {
        implement_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
    }
    Interface::cockpit_t& Cockpit() { return implement_->cockpit(); }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<Interface::implement_t> implement_ = std::make_unique<Interface::implement_t>(
        Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
};

TEST_F(ScopeTest, AScopeFadesInOverAThirdOfASecondUnlessInstant) {
    auto holder = std::make_shared<int>(0);
    Cockpit().show_scope(1, holder, /*instant=*/false);
    const auto scope = Cockpit().scope();
    EXPECT_EQ(scope->visibility(), 0.0);
    Pass(*core_, 8);
    EXPECT_DOUBLE_EQ(scope->visibility(), 3 * 8 * kFrame);
    Pass(*core_, 14);
    EXPECT_EQ(scope->visibility(), 1.0);

    Cockpit().show_scope(2, holder, /*instant=*/true);
    EXPECT_EQ(Cockpit().scope()->visibility(), 1.0) << "full in its first frame";
    Pass(*core_);
    EXPECT_LT(scope->visibility(), 1.0) << "the other size class fades out";
}

TEST_F(ScopeTest, TheScopeLastsWhileAnyHolderLivesThenFadesOutAndGoes) {
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    Cockpit().show_scope(0, first, true);
    Cockpit().show_scope(0, second, true);
    const auto scope = Cockpit().scope();
    first.reset();
    Pass(*core_, 10);
    EXPECT_EQ(scope->visibility(), 1.0) << "one holder still lives";
    second.reset();
    Pass(*core_, 21);
    EXPECT_NE(scope->owner(), nullptr);
    Pass(*core_);
    EXPECT_EQ(scope->owner(), nullptr) << "gone after a third of a second";
}

TEST_F(ScopeTest, AScopeWhoseOnlyHolderIsDeadGoesAtItsFirstFrameUnlessInstant) {
    Cockpit().show_scope(0, std::weak_ptr<const void>(), false);
    const auto scope = Cockpit().scope();
    Pass(*core_);
    EXPECT_EQ(scope->owner(), nullptr);
}

class ScopePixelTest : public graphics_testing::GraphicsTest {
protected:
    static constexpr int kSize = 128;

    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(product::kKeyPathW);
        reset_d3d_application_for_testing();
        saved_rect_ = app::content_rect();
        saved_scale_ = app::screen_scale();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
        app::content_rect() = {0, 0, kSize, kSize};
        app::screen_scale() = 0.25;
        // Opaque black but for a clear disc of radius 24 in the middle.
        std::vector<std::uint32_t> hole(64 * 64, 0xFF000000u);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5) < 24.0 * 24.0)
                    hole[y * 64 + x] = 0x00000000u;
        AddFile("bmp\\battle\\hole.png", Png(hole, 64, 64));
        core_ = vessik::pre_shared::make<vessik::core::core_t>();
        implement_ = std::make_unique<Interface::implement_t>(
            Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
    }
    void TearDown() override {
        implement_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        app::content_rect() = saved_rect_;
        app::screen_scale() = saved_scale_;
        GraphicsTest::TearDown();
    }

    std::shared_ptr<vessik::core::core_t> core_;
    std::unique_ptr<Interface::implement_t> implement_;
    app::content_rect_t saved_rect_;
    double saved_scale_ = 1.0;
};

TEST_F(ScopePixelTest, TheScopeDarkensAllButItsHole) {
    auto holder = std::make_shared<int>(0);
    implement_->cockpit().show_scope(0, holder, /*instant=*/true);
    d3d_app->device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFFFFFFFFu, 1.0f,
                           0);
    vessik::draw_state_t context;
    core_->draw_tree().call_each_prepare(context);
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    {
        // The states the program's 2-D pass draws in.
        vessik::graphic::scoped_2d_state states;
        // The scope leaves stage 0 as the 2-D draws set it: the texel
        // modulated by the vertex colour, in colour and in alpha.
        d3d_app->device->SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopModulate);
        d3d_app->device->SetTextureStageState(0, gpu::kTssAlphaArg1, gpu::kTaTexture);
        d3d_app->device->SetTextureStageState(0, gpu::kTssAlphaArg2, gpu::kTaDiffuse);
        core_->draw_tree().call_each(context);
    }
    d3d_app->device->EndScene();

    // The hole of radius 20 is centred on (64, 0.43 x 128); its clear disc
    // spans 3/4 of it.
    EXPECT_EQ(graphics_testing::BackBufferPixel(64, 55), 0xFFFFFFu) << "the hole";
    // Elsewhere the white scene is multiplied by 1 - 0x60 / 255: 159.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{125, 120}, std::pair{64, 110}}) {
        const std::uint32_t pixel = graphics_testing::BackBufferPixel(x, y);
        for (const int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFFu), 159, 1)
                << x << "," << y << std::hex << " " << pixel;
    }
}

// Scopes over a unit's actor: a fixed 1280 x 720 frame at scale 1 and a
// view whose look-at point projects onto the frame's middle.
class UnitScopeTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
        saved_rect_ = app::content_rect();
        saved_scale_ = app::screen_scale();
        saved_view_ = vessik::render::shared_view_record();
        app::content_rect() = {0, 0, 1280, 720};
        app::screen_scale() = 1.0;
        // Clip space is the world: x -1..1 spans the frame's width, y 1..-1
        // its height; the look-at point is the origin, (640, 360) on screen.
        vessik::render::view_record_t& view = vessik::render::shared_view_record();
        view.viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
        view.view_projection = gpu::MatrixIdentity();
        view.at = {0.0f, 0.0f, 0.0f};
        implement_ = std::make_unique<Interface::implement_t>(
            Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
    }
    void TearDown() override {
        implement_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        vessik::render::shared_view_record() = saved_view_;
        app::content_rect() = saved_rect_;
        app::screen_scale() = saved_scale_;
        ActorTableTest::TearDown();
    }
    std::shared_ptr<Interface::actor_t> AddActor(std::uint32_t unit, std::int32_t size) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = 1;
        init->size = size;
        init->cell = {2, 2};
        return implement_->actors().add_actor(init);
    }
    Interface::cockpit_t& Cockpit() { return implement_->cockpit(); }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<Interface::implement_t> implement_;
    app::content_rect_t saved_rect_;
    double saved_scale_ = 1.0;
    vessik::render::view_record_t saved_view_;
};

TEST_F(UnitScopeTest, AUnitsScopeTakesItsActorsSizeAndAnotherUnitTakesItOver) {
    ASSERT_NE(AddActor(5, 2), nullptr);
    ASSERT_NE(AddActor(6, 2), nullptr);
    ASSERT_NE(AddActor(7, 1), nullptr);
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    Interface::show_unit_scope(Cockpit(), 5, first, /*instant=*/true);
    const auto scope = Cockpit().scope();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->size_class(), 2);
    EXPECT_EQ(scope->unit(), 5u);
    EXPECT_EQ(scope->visibility(), 1.0);

    Interface::show_unit_scope(Cockpit(), 5, second, /*instant=*/false);
    EXPECT_EQ(Cockpit().scope(), scope) << "the same unit: one more holder";
    second.reset();
    Pass(*core_);
    EXPECT_EQ(scope->visibility(), 1.0) << "the first holder keeps it";

    Interface::show_unit_scope(Cockpit(), 9, second, /*instant=*/true);
    EXPECT_EQ(scope->unit(), 5u) << "a unit without an actor changes nothing";

    // Another unit of the same size: the scope turns to it, and only the
    // new holder keeps it.
    auto third = std::make_shared<int>(0);
    Interface::show_unit_scope(Cockpit(), 6, third, /*instant=*/true);
    EXPECT_EQ(Cockpit().scope(), scope);
    EXPECT_EQ(scope->unit(), 6u);
    third.reset();
    Pass(*core_);
    EXPECT_LT(scope->visibility(), 1.0) << "the first holder no longer counts";

    // Another size: a new scope while the old one fades.
    auto fourth = std::make_shared<int>(0);
    Interface::show_unit_scope(Cockpit(), 7, fourth, /*instant=*/true);
    ASSERT_NE(Cockpit().scope(), scope);
    EXPECT_EQ(Cockpit().scope()->size_class(), 1);
    EXPECT_EQ(Cockpit().scope()->unit(), 7u);
}

TEST_F(UnitScopeTest, TheHoleStaysOverTheUnitUnlessAFollowingCameraCentresIt) {
    const auto actor = AddActor(5, 1);
    ASSERT_NE(actor, nullptr);
    auto holder = std::make_shared<int>(0);
    Interface::show_unit_scope(Cockpit(), 5, holder, /*instant=*/true);
    const auto scope = Cockpit().scope();
    ASSERT_NE(scope, nullptr);
    // Size class 1: radius 140 around (640, 0.4475 x 720) = (640, 322.2).
    const auto expect_hole = [&](const std::array<Interface::scope_vertex_t, 16>& mesh, float left,
                                 float top, float right, float bottom, const char* what) {
        EXPECT_EQ(mesh[5].x, left) << what;
        EXPECT_EQ(mesh[5].y, top) << what;
        EXPECT_EQ(mesh[10].x, right) << what;
        EXPECT_EQ(mesh[10].y, bottom) << what;
    };

    // The actor stands 160 pixels right of and 180 below the look-at point.
    actor->set_position({0.25f, -0.5f, 0.0f});
    expect_hole(scope->place_hole(), 659.5f, 361.5f, 939.5f, 641.5f, "moved onto the unit");
    ASSERT_NE(scope->shifted_mesh(), nullptr);

    // Once moved, the hole keeps to the unit even while the camera follows.
    implement_->follow(5);
    ASSERT_TRUE(implement_->is_following());
    expect_hole(scope->place_hole(), 659.5f, 361.5f, 939.5f, 641.5f, "following, still off");
    // The unit back at the look-at point: the centred mesh again.
    actor->set_position({0.0f, 0.0f, 0.0f});
    expect_hole(scope->place_hole(), 499.5f, 181.5f, 779.5f, 461.5f, "centred");
    EXPECT_EQ(scope->shifted_mesh(), nullptr);
    // While the camera follows, the hole stays centred wherever the unit is.
    actor->set_position({0.25f, -0.5f, 0.0f});
    expect_hole(scope->place_hole(), 499.5f, 181.5f, 779.5f, 461.5f, "following");
}

}  // namespace
