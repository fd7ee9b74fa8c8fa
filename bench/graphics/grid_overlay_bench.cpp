// Grid overlays in a battle frame on the recording device: 500 filled cells,
// the grid's edges and an outline of the same cells, prepared and drawn once
// a frame over a 30 x 20 room seen from above. With the camera still the
// projection is skipped; with it moving every frame all points are
// projected again.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "app/frame_hooks.h"
#include "bench/support/recording_device_folder.h"
#include "core/node.h"
#include "dungeon/grid_boxes.h"
#include "dungeon/grid_lines.h"
#include "dungeon/layout.h"
#include "dungeon/layout_holder.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace {

namespace stratum = vessik::stratum;

constexpr std::int32_t kRoomX = 30, kRoomZ = 20;
constexpr std::int32_t kBoxes = 500;

// Points the shared camera at the floor from 120 up and 60 back. Eye and target share eye_x, so
// changing it slides the view sideways without turning it.
void Aim(float eye_x) {
    vessik::render::view_record_t& view = vessik::render::shared_view_record();
    view.viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
    const gpu::Matrix look = gpu::MatrixLookAtLH({eye_x, 120, -60}, {eye_x, 0, 0}, {0, 1, 0});
    const gpu::Matrix projection =
        gpu::MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 4, 1280.0f / 720.0f, 1, 1000);
    view.view_projection = gpu::MatrixMultiply(look, projection);
    // A new version tells readers of the record that the matrix changed. Zero is stepped over when
    // the counter wraps.
    if (++view.version == 0) view.version = 1;
}

void BM_GridOverlayFrame(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    RecordingDeviceFolder folder("grid_overlay");
    if (!folder.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    {
        const stratum::floor_seed_t seed{1, 2, 3, 4};
        // Declared before the layout that receives their addresses, so both containers outlive it
        // when the block ends.
        vessik::draw::container_t draws;
        vessik::advancer::container_t advancers;
        stratum::implement_t layout(&seed, &advancers, &draws,
                                    stratum::fixed_room_builder{kRoomX, kRoomZ});
        std::vector<stratum::point_t> cells;
        // Both loops test the count, so reaching 500 ends the whole scan and not just the row.
        // With 30 floor cells to a row, that is 16 full rows and 20 cells of the next.
        for (std::int32_t y = 0; y < layout.height() && cells.size() < std::size_t(kBoxes); ++y)
            for (std::int32_t x = 0; x < layout.width() && cells.size() < std::size_t(kBoxes); ++x)
                if (layout.cell_at({x, y}).floor != 0) cells.push_back({x, y});
        std::vector<stratum::point_t> outlined = cells;
        const auto boxes = layout.get_raw_grid_box(cells);
        const auto outline = layout.get_raw_grid_pts(outlined, 0xFF00FFFF);
        const auto grid = layout.get_grid_line();
        vessik::advance_info_t info;
        info.dt = 1.0 / 60;
        info.advancing = true;
        vessik::draw_state_t context;
        gpu::Device& device = *d3d_app->device;
        // Sets the view once for both variants; in the still one the version does not change
        // again.
        Aim(0);
        float eye_x = 0;
        std::size_t visible = 0;
        for (auto _ : state) {
            // Each call also raises the version, which is what forces the points to be projected
            // again.
            if (moving) Aim(eye_x += 0.01f);
            advancers.call_each(info);
            draws.call_each_prepare(context);
            device.BeginScene();
            draws.call_each(context);
            device.EndScene();
            // A box takes four vertices, so 2,000 vertices mean 500 boxes. The value reported is
            // the last frame's.
            visible = boxes->vertices().size() / 4;
            // Keeps the recording from growing with the number of iterations.
            folder.backend().ClearRecords();
        }
        state.counters["visible_boxes"] = double(visible);
        state.counters["frames_per_s"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    // The view record is shared, so it is put back to its defaults for whatever runs next, after
    // the block above has destroyed the layout.
    vessik::render::shared_view_record() = {};
    stratum::reset_grid_for_testing();
}
BENCHMARK(BM_GridOverlayFrame)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
