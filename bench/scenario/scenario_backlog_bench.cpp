// The backlog window's paint on the recording device: the first paint of a
// page (the scene copied behind it and four records of three lines laid out
// and drawn into the page plane) and the paint of a cached page, which only
// draws the plane, the highlight and the scroll bar.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/recording_device_folder.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/gdiplus_resources.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/backlog_fonts.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/message_font.h"

namespace {

class BacklogPage : public RecordingDeviceFolder {
public:
    BacklogPage() : RecordingDeviceFolder("backlog") {
        InitGdiplus();
        // "吾輩は猫である。名前はまだ無い。" three times, in code page 932.
        const std::string line =
            "\x8C\xE1\x94\x79\x82\xCD\x94\x4C\x82\xC5\x82\xA0\x82\xE9\x81\x42"
            "\x96\xBC\x91\x4F\x82\xCD\x82\xDC\x82\xBE\x96\xB3\x82\xA2\x81\x42";
        for (int i = 0; i < 12; ++i)
            GetBacklog().RecordMessage((line + "\n" + line + "\n" + line).c_str(), "Fa", nullptr,
                                       nullptr);
        OpenBacklogWindow(/*at_oldest=*/false);
        d3d_app->device->BeginScene();
    }
    ~BacklogPage() {
        d3d_app->device->EndScene();
        GetBacklog().ClearBacklog();
        ClearBacklogFonts();
        ReleaseMessageFonts();
        ReleaseAllFonts();
        ShutdownGdiplus();
    }
};

void BM_BacklogPageFirstPaint(benchmark::State& state) {
    BacklogPage page;
    if (!page.started() || BacklogWindow() == nullptr) {
        state.SkipWithError("no recording device");
        return;
    }
    std::size_t draws = 0;
    for (auto _ : state) {
        BacklogWindow()->page_cached = false;
        DrawBacklogWindow();
        draws = page.backend().draws().size();
        page.backend().ClearRecords();
    }
    state.counters["draws/paint"] = static_cast<double>(draws);
}
BENCHMARK(BM_BacklogPageFirstPaint)->Unit(benchmark::kMicrosecond);

void BM_BacklogPageCachedPaint(benchmark::State& state) {
    BacklogPage page;
    if (!page.started() || BacklogWindow() == nullptr) {
        state.SkipWithError("no recording device");
        return;
    }
    DrawBacklogWindow();
    std::size_t draws = 0;
    for (auto _ : state) {
        DrawBacklogWindow();
        draws = page.backend().draws().size();
        page.backend().ClearRecords();
    }
    state.counters["draws/paint"] = static_cast<double>(draws);
}
BENCHMARK(BM_BacklogPageCachedPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
