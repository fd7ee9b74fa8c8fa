// A floor layout drawn from ASCII rows on the recording device, with its own
// draw and advancer containers, a camera looking straight down at a chosen
// world point, and the display, scale and camera record put back after.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "core/node.h"
#include "core/product.h"
#include "dungeon/grid_boxes.h"
#include "dungeon/grid_lines.h"
#include "dungeon/layout.h"
#include "dungeon/tests/dungeon_test_support.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "graphics/tests/graphics_fixture.h"
#include "vlib/path_table.h"

namespace dungeon_test {

class GridOverlayTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(product::kKeyPathW);
        saved_scale_ = app::screen_scale();
        saved_area_ = app::content_rect();
        saved_view_ = vessik::render::shared_view_record();
        app::screen_scale() = 1.0;
        app::content_rect() = {0, 0, 64, 32};
    }
    void TearDown() override {
        layout_.reset();
        app::screen_scale() = saved_scale_;
        app::content_rect() = saved_area_;
        vessik::render::shared_view_record() = saved_view_;
        vessik::stratum::reset_grid_for_testing();
        GraphicsTest::TearDown();
    }

    void Build(const std::vector<std::string>& rows) {
        layout_ = std::make_unique<vessik::stratum::implement_t>(
            &seed_, &advancers_, &draws_,
            [rows](vessik::ROGUE::CRogueMap& map) { DrawMap(map, rows); });
    }

    // A camera straight above (x, z): `half` world units from the centre to
    // the display's left and right edge and to its top and bottom; depth
    // 0.5 everywhere. The record's stamp moves.
    void Look(float x, float z, float half, std::uint32_t width = 64, std::uint32_t height = 32) {
        vessik::render::view_record_t& view = vessik::render::shared_view_record();
        view.viewport = {0, 0, width, height, 0.0f, 1.0f};
        gpu::Matrix m;
        m.m[0][0] = 1 / half;
        m.m[2][1] = 1 / half;
        m.m[3][0] = -x / half;
        m.m[3][1] = -z / half;
        m.m[3][2] = 0.5f;
        m.m[3][3] = 1;
        view.view_projection = m;
        if (++view.version == 0) view.version = 1;
    }
    // The world centre of a cell of the layout.
    gpu::Vector3 Centre(vessik::stratum::point_t cell) const {
        return vessik::stratum::grid_cell_to_world(cell);
    }

    void Prepare() {
        vessik::draw_state_t context;
        draws_.call_each_prepare(context);
    }
    void Draw() {
        vessik::draw_state_t context;
        d3d_app->device->BeginScene();
        draws_.call_each(context);
        d3d_app->device->EndScene();
    }
    void Advance(double dt, bool advancing) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.advancing = advancing;
        advancers_.call_each(info);
    }
    std::size_t Draws() const { return backend_->draws().size(); }

    vessik::stratum::floor_seed_t seed_{1, 2, 3, 4};
    vessik::draw::container_t draws_;
    vessik::advancer::container_t advancers_;
    std::unique_ptr<vessik::stratum::implement_t> layout_;

private:
    double saved_scale_ = 1.0;
    app::content_rect_t saved_area_;
    vessik::render::view_record_t saved_view_;
};

}  // namespace dungeon_test
