// The radar on the recording device over a fixed room: its modes and cell
// sizes, the open map redrawn when it leaves the hidden mode, one indexed
// draw of every marker and ping, ping limits and lifetimes, blinking, and
// the actors it leaves off.
#include "interface/hud/radar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "app/frame_hooks.h"
#include "core/product.h"
#include "core/random_engine.h"
#include "dungeon/cell.h"
#include "dungeon/grid.h"
#include "dungeon/layout_holder.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/actors/actor_table.h"
#include "interface/actors/unit_actor_init.h"
#include "platform/gpu/format.h"
#include "tools/record_recipe.h"
#include "vlib/path_table.h"

namespace {

namespace Interface = vessik::Interface;
namespace stratum = vessik::stratum;

// Drives a radar by hand and checks the draws the backend recorded against the radar's own vertex
// list. Floor must come first in a test, since it builds the layout, the actor registry over it
// and the radar over both; Actor, Draw and Advance then work on those. Markers are set directly on
// the registered actors, Draw turns them into vertices and starts pings, and Advance moves the
// radar's clock. The random engine, screen scale and content rectangle are process-wide, so SetUp
// saves them and TearDown puts them back.
class RadarTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(product::kKeyPathW);
        // Dropped here and again in TearDown, so that a table loaded by one test does not serve
        // the next in place of the file added below.
        Interface::unload_actor_table();
        saved_engine_ = vessik::core::global_random_state();
        saved_scale_ = app::screen_scale();
        saved_area_ = app::content_rect();
        // The expected pixels rest on these two values: a 40-pixel radar in the lower right corner
        // of 1280 x 720 starts at (1240, 680).
        app::screen_scale() = 1.0;
        app::content_rect() = {0, 0, 1280, 720};
        std::string error;
        // Holds the single record with id 1, the record_id that Actor gives to each unit it
        // registers.
        const auto table = tools::WriteRecordRecipe(
            "table btActor\nrecord\nid 1\nkind_letter 83\nnumber 7\nscale 1\n", error);
        ASSERT_TRUE(table) << error;
        AddFile("data\\btActor.dat", *table);
        AddFile("bmp\\battle\\radar.png", Png(std::vector<std::uint32_t>(16, 0xFFFFFFFF), 4, 4));
    }
    void TearDown() override {
        // The radar refers to the registry and the floor, and the registry holds the floor's raw
        // pointer, so the users go before what they point to.
        radar_.reset();
        actors_.reset();
        floor_.reset();
        Interface::unload_actor_table();
        stratum::reset_grid_for_testing();
        vessik::core::global_random_state() = saved_engine_;
        app::screen_scale() = saved_scale_;
        app::content_rect() = saved_area_;
        GraphicsTest::TearDown();
    }
    // A room of x by z cells inside walls: x + 4 by z + 5 cells in all.
    void Floor(std::int32_t x, std::int32_t z) {
        floor_ = std::make_unique<stratum::layout_holder_t>();
        ASSERT_TRUE(floor_->create(&seed_, nullptr, nullptr, stratum::fixed_room_builder{x, z}));
        actors_ = std::make_unique<Interface::actor_registry_t>(nullptr, nullptr, floor_.get());
        radar_ = std::make_unique<Interface::radar_t>(*actors_, floor_.get());
    }
    // Registers a unit through the registry and then overwrites its marker, so a test picks the
    // kind and visibility without a record for each kind.
    std::shared_ptr<Interface::actor_t> Actor(std::uint32_t unit, std::int32_t kind,
                                              stratum::point_t cell, bool shown = true) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = 1;
        init->cell = cell;
        auto actor = actors_->add_actor(init);
        EXPECT_NE(actor, nullptr);
        actor->marker().type = kind;
        actor->marker().shown = shown;
        return actor;
    }
    // Clears the backend's records first, so draws() and MarkerDraw describe this one frame and an
    // empty list means that nothing was drawn.
    void Draw() {
        backend_->ClearRecords();
        d3d_app->device->BeginScene();
        vessik::draw::context_t context;
        radar_->draw(context);
        d3d_app->device->EndScene();
    }
    // Calls the radar directly instead of going through an advancer list; time passes for pings
    // and blinking only when a test calls this.
    void Advance(double dt) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.advancing = true;
        radar_->advance(info);
    }
    // The draw of the markers and pings: the one after the floor picture.
    const gpu::RecordedDraw* MarkerDraw() const {
        // The floor picture is told apart by its lack of indices. The result points into the
        // backend's records, so use it before the next Draw clears them; it is null when no
        // indexed draw was made.
        for (const gpu::RecordedDraw& draw : backend_->draws())
            if (draw.call.index_count > 0) return &draw;
        return nullptr;
    }
    static std::uint32_t Alpha(const Interface::radar_vertex_t& v) { return v.colour >> 24; }

    stratum::floor_seed_t seed_{1, 2, 3, 4};
    std::unique_ptr<stratum::layout_holder_t> floor_;
    std::unique_ptr<Interface::actor_registry_t> actors_;
    std::unique_ptr<Interface::radar_t> radar_;
    vessik::core::xorshift128_t saved_engine_;
    double saved_scale_ = 1.0;
    app::content_rect_t saved_area_;
};

// Uses a coloured texel as a witness: a redraw of the open map wipes it, while a mode change that
// leaves the map alone keeps it.
TEST_F(RadarTest, ModeZeroIsTwoAndOnlyLeavingTheHiddenModeRedrawsTheOpenMap) {
    Floor(4, 3);
    D3DTexture* open = floor_->layout()->map().open_map_texture();
    ASSERT_NE(open, nullptr);
    // Reads the top left texel of level 0, which is 0 after a redraw, so a non-zero value means
    // that the stain survived.
    const auto stained = [&] {
        gpu::Surface* s = static_cast<gpu::Texture*>(open->texture.Get())->level(0);
        return gpu::ReadArgb(s->desc().format, s->pixels().data(), s->pitch(), s->desc().width,
                             s->desc().height)[0] != 0;
    };
    const auto stain = [&] {
        const gpu::Rect corner{0, 0, 1, 1};
        open->ColorFill(&corner, 0xFFFF0000);
    };
    EXPECT_EQ(radar_->mode(), 1);
    stain();
    radar_->set_mode(1);
    EXPECT_TRUE(stained()) << "the same mode changes nothing";
    radar_->set_mode(0);
    EXPECT_EQ(radar_->mode(), 2);
    EXPECT_EQ(radar_->cell_pixels(), 5.0f) << "btConfig 73's default";
    EXPECT_FALSE(stained()) << "leaving mode 1 redraws the open map";
    stain();
    // Neither step leaves mode 1: the first goes from 2 to 3, the second from 3 to 1. Mode 3 also
    // sets the cell size checked below, since 8 x 8 cells give min(120, 67.5, 8) = 8.
    radar_->set_mode(3);
    radar_->set_mode(1);
    EXPECT_TRUE(stained()) << "only leaving mode 1 redraws";
    EXPECT_EQ(radar_->cell_pixels(), 8.0f) << "mode 1 keeps the last cell size";
}

// Each case lets another bound decide: 100 x 40 gives min(9.6, 13.5, 8) = 8, 200 x 60 gives
// min(4.8, 9, 8) = 4.8 and so 5, and 10 x 200 gives min(96, 2.7, 8) = 2.7 and so 3.
TEST_F(RadarTest, TheFullMapsCellSizeFitsTheFloorRoundedToEven) {
    struct case_t {
        std::int32_t width, height;
        float cell;
    };
    // min(1280 / w x 0.75, 720 / h x 0.75, 8), to the nearest integer.
    for (const case_t c : {case_t{100, 40, 8.0f}, case_t{200, 60, 5.0f}, case_t{10, 200, 3.0f}}) {
        stratum::reset_grid_for_testing();
        // Takes off the margin that Floor's room gains from its walls, so that the whole layout
        // has the size of the case.
        Floor(c.width - 4, c.height - 5);
        ASSERT_EQ(floor_->layout()->width(), c.width);
        radar_->set_mode(3);
        EXPECT_EQ(radar_->cell_pixels(), c.cell) << c.width << " x " << c.height;
    }
}

// Six actors are registered, of which three reach the vertex list: one is not shown, one has a
// kind out of range and one is being watched.
TEST_F(RadarTest, ShownActorsGoOutInOneIndexedDrawOnTheirCells) {
    Floor(4, 3);  // 8 x 8 cells; the corner radar is 40 x 40 pixels
    Actor(1, 2, {2, 2});
    Actor(2, 3, {3, 2});
    Actor(3, 4, {2, 4});
    Actor(4, 2, {4, 4}, /*shown=*/false);
    Actor(5, 20, {4, 4});  // beyond the kinds: skipped
    const auto watched = Actor(6, 3, {5, 5});
    // A living watcher keeps the marker off the radar; releasing it near the end of the test
    // brings the marker back.
    auto watcher = std::make_shared<int>(0);
    watched->marker().watchers.push_back(watcher);
    radar_->set_mode(2);
    Draw();
    const gpu::RecordedDraw* draw = MarkerDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->call.fvf, 0x144u);
    EXPECT_EQ(draw->call.vertex_count, 12u) << "4 for each of 3 markers";
    EXPECT_EQ(draw->call.index_count, 18u);
    EXPECT_EQ(draw->call.primitive_count, 6u);
    EXPECT_EQ(draw->state.sampler[0][gpu::kSampMinFilter], gpu::kTexFLinear);
    EXPECT_EQ(draw->state.sampler[0][gpu::kSampMipFilter], gpu::kTexFNone);
    EXPECT_NE(draw->state.textures[0], nullptr) << "the marker picture";
    // The states the floor picture left are given back.
    const gpu::DeviceState& before = backend_->draws().front().state;
    EXPECT_EQ(d3d_app->device->state().textures[0], before.textures[0]);
    EXPECT_EQ(d3d_app->device->state().fvf, before.fvf);
    EXPECT_EQ(d3d_app->device->state().sampler, before.sampler);
    EXPECT_EQ(d3d_app->device->state().render, before.render);

    // Each marker centres on its cell: cell (x, y) spans 5 pixels from the
    // radar's corner at (1240, 680); kind 2 to 4 have half size round(0.75 x
    // 0.725 x 5) = 3.
    const auto& v = radar_->vertices();
    // Stops the test here on a wrong count, because the checks below index up to v[11].
    ASSERT_EQ(v.size(), 12u);
    const float cells[3][2] = {{2, 2}, {3, 2}, {2, 4}};  // kinds 2, 3, 4 in kind order
    // Vertex 0 of a quad is its upper left corner and vertex 3 its lower right. For k = 0 the
    // centre is (1252.5, 692.5), so x runs from 1249.5 to 1255.5.
    for (int k = 0; k < 3; ++k) {
        const float cx = 1240.0f + (cells[k][0] + 0.5f) * 5.0f;
        const float cy = 680.0f + (cells[k][1] + 0.5f) * 5.0f;
        EXPECT_FLOAT_EQ(v[4 * k].x, cx - 3.0f) << k;
        EXPECT_FLOAT_EQ(v[4 * k + 3].x, cx + 3.0f) << k;
        EXPECT_FLOAT_EQ(v[4 * k].y, cy - 3.0f) << k;
        EXPECT_FLOAT_EQ(v[4 * k + 3].y, cy + 3.0f) << k;
    }
    EXPECT_EQ(v[4].u, 0.0f) << "kind 3 draws the lower left quarter";
    EXPECT_EQ(v[4].v, 0.5f);
    EXPECT_EQ(v[8].u, 0.5f) << "kind 4 the lower right";

    watcher.reset();
    Draw();
    EXPECT_EQ(radar_->vertices().size(), 16u) << "the watch lapsed";
}

// Two actors of kind 1 use up the four pings in two cycles, 2 + 2, while kind 8 adds one per
// cycle: 3, 3, 1, 1. The count does not grow to 6 because a ping is gone after its second.
TEST_F(RadarTest, KindOnePingsStopAfterFourInAllWhileKindEightGoesOn) {
    Floor(4, 3);
    Actor(1, 1, {2, 2});
    Actor(2, 1, {3, 3});
    Actor(3, 8, {4, 4});
    radar_->set_mode(2);
    const std::size_t expected[] = {3, 3, 1, 1};  // live pings after each cycle's draw
    for (const std::size_t pings : expected) {
        Draw();
        EXPECT_EQ(radar_->ping_count(), pings);
        Advance(1.0);
    }
    // A draw before the cycle ends starts none.
    Draw();
    Advance(0.5);
    Draw();
    EXPECT_EQ(radar_->ping_count(), 1u);
}

// Samples a ping at its birth and just before its end; at 0.999 s it still lives and the next one
// has not started.
TEST_F(RadarTest, APingFadesAndWidensOverItsSecond) {
    Floor(4, 3);
    Actor(1, 8, {3, 3});
    radar_->set_mode(2);
    // Kind 8: scale 0.75 of a 5-pixel cell.
    const struct {
        double t;
        std::uint32_t alpha;
        float width;
    } cases[] = {{0.0, 192, 1.1f * 0.75f * 5.0f}, {0.999, 32, 4.4966f * 0.75f * 5.0f}};
    for (const auto& c : cases) {
        radar_.reset();
        // A new radar for each case has no pings or elapsed time left over, but it starts hidden
        // and needs its mode set again.
        radar_ = std::make_unique<Interface::radar_t>(*actors_, floor_.get());
        radar_->set_mode(2);
        Draw();  // the marker and a new ping
        Advance(c.t);
        Draw();
        const auto& v = radar_->vertices();
        // Four vertices for the marker, then four for the ping, so v[4] is the ping's first corner
        // and v[5] the one across from it. The late width factor is 1.1 + 3.4 x 0.999 = 4.4966,
        // about 16.9 pixels.
        ASSERT_EQ(v.size(), 8u) << c.t;
        EXPECT_EQ(Alpha(v[4]), c.alpha) << c.t;
        EXPECT_EQ(v[4].u, 0.0f) << "the ring quarter";
        EXPECT_NEAR(v[5].x - v[4].x, c.width, 1.0f) << "snapped to whole pixels, " << c.t;
    }
}

TEST_F(RadarTest, ABlinkingMarkerIsClearAtASixthOfPi) {
    Floor(4, 3);
    Actor(1, 13, {3, 3});
    radar_->set_mode(2);
    Draw();
    EXPECT_EQ(Alpha(radar_->vertices()[0]), 255u);
    Advance(std::numbers::pi / 6);
    Draw();
    EXPECT_EQ(Alpha(radar_->vertices()[0]), 0u);
}

// Mode and suppression each stop the whole draw, floor picture included; a new radar is already in
// mode 1, so the first Draw needs no set_mode.
TEST_F(RadarTest, NothingDrawsWhileHiddenOrSuppressed) {
    Floor(4, 3);
    Actor(1, 8, {3, 3});
    Draw();
    EXPECT_TRUE(backend_->draws().empty()) << "mode 1";
    radar_->set_mode(2);
    radar_->suppressed = true;
    Draw();
    EXPECT_TRUE(backend_->draws().empty());
}

TEST_F(RadarTest, TouchingMarksTheListedCellsSteppedAndSkipsNone) {
    Floor(4, 3);
    // Held by reference, so the marks read after touch_radar are the map's current ones. A cell's
    // number is x + z * width.
    const auto& cells = floor_->layout()->map().cells;
    const std::int32_t width = floor_->layout()->map().width;
    const stratum::grid_no first = 2 + 2 * width;
    const stratum::grid_no second = 4 + 3 * width;
    const stratum::grid_no untouched = 3 + 2 * width;
    // The marks must be clear beforehand, or finding them set later would prove nothing.
    for (const stratum::grid_no cell : {first, second, untouched})
        ASSERT_EQ(cells[std::size_t(cell)].marks & stratum::kMarkStepped, 0u) << cell;

    // A -1 stands both at the front and between two cells, so a loop that stopped at the first one
    // would miss the cells behind it.
    const stratum::grid_no touched[] = {-1, first, -1, second};
    Interface::touch_radar(floor_.get(), touched);
    EXPECT_NE(cells[std::size_t(first)].marks & stratum::kMarkStepped, 0u);
    EXPECT_NE(cells[std::size_t(second)].marks & stratum::kMarkStepped, 0u);
    EXPECT_EQ(cells[std::size_t(untouched)].marks & stratum::kMarkStepped, 0u);

    // Only "none" entries, or no floor at all: nothing happens.
    const stratum::grid_no none[] = {-1};
    Interface::touch_radar(floor_.get(), none);
    Interface::touch_radar(nullptr, touched);
}

}  // namespace
