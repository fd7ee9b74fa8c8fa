// A frame of the title screen with 64 animated items (advance and draw), and
// a frame of the staff roll with 40 lines on screen, on the recording back
// end: the cost of the title's and the roll's own work per frame.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/support/allocation_count.h"
#include "bench/support/recording_device_folder.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/gdiplus_resources.h"
#include "platform/gpu/device.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/title/staff_roll.h"
#include "scenario/title/title_screen.h"

namespace {

constexpr int kTitleItems = 64;
constexpr int kStaffLines = 40;

TitleAnimEntry Entry(std::int32_t kind, std::int32_t curve, float p1, float p2) {
    TitleAnimEntry entry;
    entry.flags = TitleAnimEntry::kNormalAndHover;
    entry.duration = 1e6f;  // runs for the whole benchmark
    entry.kind = kind;
    entry.curve = curve;
    entry.p = {p1, p2, 1, 1};
    return entry;
}

void BM_TitleFrame64AnimatedItems(benchmark::State& state) {
    RecordingDeviceFolder folder("title");
    if (!folder.started()) return state.SkipWithError("no device");
    InitTitle();
    D3DTexture* picture = nullptr;
    CreateEmptyTexture(&picture, 64, 32, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged);
    for (int i = 0; i < kTitleItems; ++i) {
        auto item = std::make_unique<TitleItem>();
        const std::int32_t x = (i % 8) * 150, y = (i / 8) * 80;
        item->hit = {x, y, x + 140, y + 70};
        item->source[0] = {0, 0, 64, 32};
        item->pictures[0] = gpu::Ref<D3DTexture>::Share(picture);
        item->draw_flags = TitleItem::kShadow;
        item->left_result = i;
        item->anims = {Entry(TitleAnimEntry::kMove, 14, 10, 5),
                       Entry(TitleAnimEntry::kScale, 3, 1.2f, 1.2f),
                       Entry(TitleAnimEntry::kRotate, 12, 0.1f, 0),
                       Entry(TitleAnimEntry::kTint, 2, 0.5f, 0.8f)};
        title_screen()->items.push_back(std::move(item));
    }
    picture->Release();
    EndAddTitleItem();
    ExecTitle();
    gpu::Device* device = d3d_app->device;
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        device->BeginScene();
        title_process()->Update(1.0 / 60);
        title_process()->Draw();
        device->EndScene();
        folder.backend().ClearRecords();
    }
    state.counters["allocations/frame"] = static_cast<double>(BenchAllocationCount() - before) /
                                          static_cast<double>(state.iterations());
    reset_title_screen_for_testing();
}
BENCHMARK(BM_TitleFrame64AnimatedItems)->Unit(benchmark::kMicrosecond);

std::uint32_t g_music = 0;

void BM_StaffRollFrame40Lines(benchmark::State& state) {
    RecordingDeviceFolder folder("staffroll");
    if (!folder.started() || !InitGdiplus()) return state.SkipWithError("no device or text");
    // 40 lines of the middle fonts in a roll of 10 s, at a moment when
    // every line is on screen.
    std::filesystem::create_directories(folder.folder() / "data");
    std::ofstream file(folder.folder() / "data" / "roll.dat", std::ios::binary);
    auto record = [&file](std::int32_t type, std::int32_t value, const char* text) {
        char bytes[kStaffRecordSize] = {};
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<char>(static_cast<std::uint32_t>(type) >> (8 * i));
            bytes[4 + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
        }
        bytes[8] = 'C';
        std::snprintf(bytes + 9, 256, "%s", text);
        file.write(bytes, sizeof bytes);
    };
    record(1, 10000, "");
    for (int i = 0; i < kStaffLines; ++i) record(12 + i % 3, 0, "Staff member of the sample");
    record(101, 0, "");
    file.close();
    set_staff_music_clock_for_testing([] { return g_music; });
    g_music = 0;
    if (!BeginStaffroll("roll", false)) return state.SkipWithError("the roll did not load");
    g_music = 9900;
    CStaffProcess* process = staff_state().process;
    gpu::Device* device = d3d_app->device;
    process->Draw();  // renders the glyphs into the cache once
    // Range 0: the process's whole frame (clear, background fill, roll);
    // range 1: the roll's own lines and pictures only, without the two
    // full-screen passes the recording back end fills in software.
    const bool whole_frame = state.range(0) == 0;
    CStaffRoll& roll = *staff_state().rolls[0];
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        device->BeginScene();
        if (whole_frame)
            process->Draw();
        else
            DrawStaffRoll(roll);
        device->EndScene();
        folder.backend().ClearRecords();
    }
    state.counters["allocations/frame"] = static_cast<double>(BenchAllocationCount() - before) /
                                          static_cast<double>(state.iterations());
    state.counters["lines shown"] =
        static_cast<double>(staff_state().rolls[0]->active_lines.size());
    reset_staff_roll_for_testing();
    RemoveLayers(nullptr);
    ReleaseAllFonts();
    ShutdownGdiplus();
}
BENCHMARK(BM_StaffRollFrame40Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
