// The frame function's own cost with an empty process list, and the update
// loop over planes that have update callbacks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "graphics/plane_update.h"

namespace {

// A device that does nothing, so that only the frame's own work is measured.
class IdleDevice : public app::frame_device_i {
public:
    // Zero is the success code, so the frame function is told that the device is present and each
    // step worked.
    win::Hresult TestCooperativeLevel() override { return 0; }
    win::Hresult BeginScene() override { return 0; }
    win::Hresult EndScene() override { return 0; }
    win::Hresult Present() override { return 0; }
    win::Hresult Reset() override { return 0; }
    void Clear(std::uint32_t) override {}
    void SetOverlayStates() override {}
    void SetAlphaBlend() override {}
    win::Hresult SetDialogBoxMode(bool) override { return 0; }
    bool RendersFullScreen() override { return false; }
    bool CanRenderWindowed() override { return true; }
    void SetPresentation(bool, int, int) override {}
    bool Windowed() override { return true; }
    bool SupportsColourCursor() override { return false; }
    bool ShaderVersions(std::uint32_t&, std::uint32_t&) override { return false; }
    void ShowCursor(bool) override {}
    void SetCursorPosition(int, int) override {}
    bool CaptureRenderTarget(const app::content_rect_t&, app::captured_picture_t&) override {
        return false;
    }
    int RefreshRate() override { return 60; }
    const char* DisplayFormatName() override { return ""; }
    const char* DepthFormatName() override { return ""; }
    bool DrawOverlayText(int, int, int, const char*, std::uint32_t) override { return false; }
};

// Device, clock and sleep are all replaced, so neither drawing, real time nor waiting enters the
// measurement.
void BM_ScreenRunFrameEmpty(benchmark::State& state) {
    IdleDevice device;
    app::set_frame_device(&device);
    double now = 1.0;
    // The clock reads the local by reference, so changing it in the loop is what moves the frame's
    // time.
    app::set_frame_clock([&now] { return now; });
    app::set_frame_sleep([] {});
    for (auto _ : state) {
        // Time steps a sixtieth of a second before each frame, matching the 60 the device gives as
        // its refresh rate.
        now += 1.0 / 60;
        app::RunFrame(true);
    }
    // The device is a local, so the pointer must be cleared before returning or it would dangle.
    app::set_frame_device(nullptr);
    app::reset_frame_function_for_testing();
}
BENCHMARK(BM_ScreenRunFrameEmpty);

// Stands in for a plane: has_update is true for each one, and Update only adds to a sum, leaving
// little beyond the loop's own cost.
struct BenchPlane {
    std::uint32_t flags = 0;
    double time = 0;
    bool has_update() const { return true; }
    void Update(double dt) { time += dt; }
};

void BM_ScreenPlaneUpdate(benchmark::State& state) {
    std::vector<BenchPlane> storage(static_cast<std::size_t>(state.range(0)));
    std::vector<BenchPlane*> planes;
    // These pointers stay valid because the storage gets its full size up front and never grows.
    for (BenchPlane& plane : storage) planes.push_back(&plane);
    for (auto _ : state) {
        graphics::UpdateMarkedPlanes(planes, 1.0 / 60);
        benchmark::DoNotOptimize(storage.front().time);
    }
    // Counts planes rather than passes: 500 passes over 1000 planes give 500,000 items, so the
    // rates of both sizes can be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScreenPlaneUpdate)->Arg(100)->Arg(1000);

}  // namespace
