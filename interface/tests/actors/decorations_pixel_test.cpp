// An actor's footer and condition icon drawn on the OpenGL back end
// off-screen: after the actor runs three cells, its HP bar shows just below
// the projected feet on the target cell and its icon above them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/pre_shared.h"
#include "core/product.h"
#include "core/scene_core.h"
#include "data/records/master_tables.h"
#include "dungeon/grid.h"
#include "figure/figure.h"
#include "graphics/device/d3d_application.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "graphics/tests/graphics_fixture.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_table.h"
#include "interface/actors/footer.h"
#include "interface/actors/screen_point.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/tests/commands/scene_passes.h"
#include "tools/record_recipe.h"
#include "vlib/path_table.h"

namespace {

namespace Interface = vessik::Interface;

constexpr std::uint32_t kUnit = 5;
constexpr std::uint32_t kSize = 128;
// Three distinct opaque colours, one for each picture, so that counting pixels of one colour tells
// which decoration was drawn where.
constexpr std::uint32_t kGreen = 0xFF20E040u, kPurple = 0xFFC020E0u, kGrey = 0xFF404040u;

// Builds a real scene core and interface over small tables and single-coloured pictures, then
// checks the drawn result by counting pixels of each colour. The camera, the global device and the
// footer lists are shared state, so SetUp resets or saves them and TearDown puts them back.
class DecorationsPixelTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(product::kKeyPathW);
        Interface::unload_actor_table();
        info::unload_master_tables();
        Interface::reset_footer_lists_for_testing();
        // Saved before the device is started, because TearDown also runs after a skipped SetUp and
        // would otherwise restore an empty view.
        saved_view_ = vessik::render::shared_view_record();
        reset_d3d_application_for_testing();
        std::string why;
        // Skipping leaves SetUp at once, with core_ and ui_ still null; TearDown only resets them,
        // which does no harm.
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
        Table("table btActor\nrecord\nid 1\nkind_letter 83\nnumber 7\nscale 1\n", "btActor");
        // The footer of kind 12 (no number): frame 1213 and bar 1223; the
        // icon 1100.
        Table(
            "table btImage\n"
            "record\nid 1213\norigin_x -26\norigin_y 0\nright 52\nbottom 8\nname frame\n"
            "record\nid 1223\norigin_x -25\norigin_y 1\nright 50\nbottom 6\nname bar\n"
            "record\nid 1100\norigin_x -12\norigin_y -24\nright 24\nbottom 24\nname icon\n",
            "btImage");
        // The sizes match the table records. The bar lies one pixel inside the frame on every
        // side, and the icon, with its top 24 pixels above its origin point, ends at that point.
        Picture("frame", 52, 8, kGrey);
        Picture("bar", 50, 6, kGreen);
        Picture("icon", 24, 24, kPurple);
        // The core comes first because the interface is given pointers into it; TearDown lets go
        // of them in the opposite order.
        core_ = vessik::pre_shared::make<vessik::core::core_t>();
        ui_ = std::make_unique<Interface::interface_t>(
            Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
    }
    void TearDown() override {
        ui_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        Interface::reset_footer_lists_for_testing();
        Interface::unload_actor_table();
        info::unload_master_tables();
        vessik::render::shared_view_record() = saved_view_;
        GraphicsTest::TearDown();
    }
    void Table(const std::string& recipe, const std::string& name) {
        std::string error;
        const auto bytes = tools::WriteRecordRecipe(recipe, error);
        ASSERT_TRUE(bytes) << error;
        AddFile("data\\" + name + ".dat", *bytes);
    }
    void Picture(const std::string& name, std::uint32_t width, std::uint32_t height,
                 std::uint32_t argb) {
        AddFile("bmp\\" + name + ".png",
                Png(std::vector<std::uint32_t>(std::size_t(width) * height, argb), width, height));
    }
    // A camera straight down on (x, z): 10 world units across the target,
    // every point at depth 0.5.
    static void Look(const gpu::Vector3& at) {
        // Half the width in world units: one unit is 1/5 of clip space, or 12.8 of the 128 pixels.
        // The matrix has row 3 as its translation, which brings the given point to the centre,
        // pixel (64, 64).
        constexpr float kHalf = 5.0f;
        vessik::render::view_record_t& view = vessik::render::shared_view_record();
        view.viewport = {0, 0, kSize, kSize, 0.0f, 1.0f};
        gpu::Matrix m;
        m.m[0][0] = 1 / kHalf;
        m.m[2][1] = 1 / kHalf;
        m.m[3][0] = -at.x / kHalf;
        m.m[3][1] = -at.z / kHalf;
        m.m[3][2] = 0.5f;
        m.m[3][3] = 1;
        view.view_projection = m;
        // Tells users of the view that it has changed. Zero is skipped when the counter wraps
        // round.
        if (++view.version == 0) view.version = 1;
    }
    // Pixels of `argb`'s colour in the rectangle [x0, x1) × [y0, y1).
    static int Count(int x0, int y0, int x1, int y1, std::uint32_t argb) {
        // The rectangle is clipped to the target, so one that reaches past an edge is allowed. The
        // mask drops the alpha byte, since the pixel read back is compared by colour alone.
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(int(kSize), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(int(kSize), x1); ++x)
                count += graphics_testing::BackBufferPixel(x, y) == (argb & 0xFFFFFFu);
        return count;
    }

    std::shared_ptr<vessik::core::core_t> core_;
    std::unique_ptr<Interface::interface_t> ui_;
    vessik::render::view_record_t saved_view_;
};

// The order matters: the run must finish before the camera is aimed at the final place, the figure
// is prepared with that camera, and only then are the decorations prepared and drawn.
TEST_F(DecorationsPixelTest, AfterARunTheFooterIsBelowTheFeetAndTheIconAbove) {
    auto init = std::make_shared<Interface::unit_actor_init_t>();
    init->unit = kUnit;
    init->record_id = 1;
    init->kind = 12;
    init->cell = {2, 2};
    Interface::command_t add =
        Interface::actor_command(Interface::command_kind_t::add_actor, kUnit);
    add.data = init;
    ui_->push(Interface::role_t::setup, std::move(add));
    const auto actor = ui_->implement().actors().find_actor(kUnit);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->figure(), nullptr);
    // The figure advances in the scene, as its 3-D host has it.
    vessik::ptr_container::push_weak(core_->advancers(), actor->figure()->implement);
    // Full points, 60 of 60, so that the bar is drawn at its whole width.
    actor->set_footer_hp(/*mode=*/0, /*hp=*/60, /*max=*/60);
    actor->set_conditions({1100}, {});

    const vessik::stratum::point_t target{5, 2};
    const auto run = ui_->driver_a().push(ui_->run(kUnit, target, /*seconds_per_cell=*/0.1));
    // Three cells at 0.1 s each take about 9 frames of 1/30 s. The limit of 60 frames keeps a run
    // that never ends from hanging the test.
    for (int frame = 0; frame < 60 && !run->finished(); ++frame)
        core_->advancers().call_each_sorted(interface_test::scene_passes_t::playing(1.0 / 30));
    ASSERT_TRUE(run->finished());
    const gpu::Vector3 cell = vessik::stratum::grid_cell_to_world(target);
    // The run ends at the target cell plus the offset that centres the actor, not at the bare cell
    // point.
    EXPECT_FLOAT_EQ(actor->figure()->raw->base.x, cell.x + actor->centring_offset().x);
    EXPECT_FLOAT_EQ(actor->figure()->raw->base.z, cell.z + actor->centring_offset().z);

    Look(actor->figure()->raw->base);
    // The figure's own pass gives it its alpha, which its decorations take.
    actor->figure()->raw->prepare(&vessik::render::shared_view_record());
    d3d_app->device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f,
                           0);
    vessik::draw_state_t context;
    // All preparing is done before BeginScene and all drawing between it and EndScene; the pixels
    // are read after that.
    core_->draw_tree().call_each_prepare(context);
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    core_->draw_tree().call_each(context);
    d3d_app->device->EndScene();

    const gpu::Vector3 feet = Interface::screen_point(actor->figure()->raw->base);
    const int fx = int(feet.x), fy = int(feet.y);
    EXPECT_EQ(fx, int(kSize) / 2);
    EXPECT_EQ(fy, int(kSize) / 2);
    // The bar picture has 50 × 6 = 300 pixels, all within this rectangle if it hangs from the
    // feet, so more than 200 leaves some room for partly covered edges.
    EXPECT_GT(Count(fx - 25, fy, fx + 25, fy + 8, kGreen), 200) << "the full HP bar below";
    EXPECT_EQ(Count(0, 0, int(kSize), fy, kGreen), 0) << "none of it above the feet";
    EXPECT_GT(Count(0, 0, int(kSize), fy, kPurple), 20) << "the icon above the feet";
    // Starts one row below the feet, so the icon may touch the row of the feet itself.
    EXPECT_EQ(Count(0, fy + 1, int(kSize), int(kSize), kPurple), 0);
}

}  // namespace
