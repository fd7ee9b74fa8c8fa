// The operation table on the recording device: a whole draw of a new table
// (every cell's key-binding text built and measured: the cold cache), a
// draw of a table that has drawn once (the warm cache), and the build of
// one curved field arrow (31 samples projected and turned back).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "bench/support/allocation_count.h"
#include "bench/support/recording_device_folder.h"
#include "data/records/text_table.h"
#include "graphics/device/d3d_application.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"
#include "interface/boxes/operation_guide.h"
#include "interface/shapes/field_arrow.h"
#include "platform/gpu/math.h"

namespace {

namespace Interface = vessik::Interface;
constexpr float kDefaultHeight = std::numeric_limits<float>::quiet_NaN();

struct table_fixture_t {
    RecordingDeviceFolder folder{"help_table"};

    // The table's texts: a heading and an operation name on each row.
    table_fixture_t() {
        std::string json = R"({"0": {"307": "Operation")";
        for (int id = 308; id <= 321; ++id)
            json += ", \"" + std::to_string(id) + "\": \"Operation " + std::to_string(id) + "\"";
        json += "}}";
        folder.WriteTextTable(json);
        vessik::data::text_table().unload();
        InitGdiplus();
        BuildFontPresets();
    }
    ~table_fixture_t() {
        ReleaseAllFonts();
        reset_font_presets_for_testing();
        vessik::data::text_table().unload();
    }
    void draw(Interface::manual_draw_t& table) {
        d3d_app->device->BeginScene();
        table.draw();
        d3d_app->device->EndScene();
        folder.backend().ClearRecords();
    }
};

void BM_HelpTableDrawColdCache(benchmark::State& state) {
    table_fixture_t fixture;
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        Interface::manual_draw_t table(kDefaultHeight, 0.0);
        fixture.draw(table);
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HelpTableDrawColdCache)->Unit(benchmark::kMicrosecond);

void BM_HelpTableDrawWarmCache(benchmark::State& state) {
    table_fixture_t fixture;
    Interface::manual_draw_t table(kDefaultHeight, 0.0);
    fixture.draw(table);
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) fixture.draw(table);
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HelpTableDrawWarmCache)->Unit(benchmark::kMicrosecond);

void BM_FieldArrowBuild(benchmark::State& state) {
    const gpu::Viewport viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    const gpu::Matrix view_projection =
        gpu::MatrixMultiply(gpu::MatrixLookAtLH({0, 40, -40}, {0, 0, 0}, {0, 1, 0}),
                            gpu::MatrixPerspectiveFovLH(0.7853982f, 16.0f / 9.0f, 1.0f, 1000.0f));
    for (auto _ : state) {
        Interface::arrow_geometry_t arrow = Interface::build_arrow_geometry(
            Interface::kArrowColour, {0, 0, 0}, {15, 0, 10}, 5.0f, viewport, view_projection, 1.0);
        benchmark::DoNotOptimize(arrow.ribbon.data());
    }
}
BENCHMARK(BM_FieldArrowBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
