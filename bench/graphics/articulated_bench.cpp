// Articulated figures: 100 figures of 30 parts advanced, evaluated and drawn
// per frame on the recording device, and loading the sample project.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "bench/support/allocation_count.h"
#include "bench/support/recording_device_folder.h"
#include "core/log.h"
#include "graphics/articulated/articulated.h"
#include "graphics/articulated/articulated_render.h"
#include "graphics/articulated/articulated_resources.h"
#include "graphics/articulated/articulated_xml.h"
#include "graphics/device/d3d_application.h"
#include "tests/support/build_paths.h"

// Every allocation through the plain operator new is counted, so that a
// benchmark can report its allocations per frame. The replacements pair
// malloc with free, which the compiler cannot see where it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {

std::atomic<std::uint64_t> g_allocations{0};

void* CountedAllocation(std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

std::uint64_t BenchAllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}

// Every unaligned form is replaced, so that no allocation made by the
// library's own operator meets the free below.
void* operator new(std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

std::string Tag(const std::string& name, const std::string& body) {
    return "<" + name + ">" + body + "</" + name + ">";
}

std::string Key(int time, const std::string& value, const char* ip = "linear") {
    return "<key time=\"" + std::to_string(time) + "\" ipType=\"" + ip + "\">" +
           Tag("value", value) + "</key>";
}

// A pack of 30 parts in a chain of threes, each turning and fading over 30
// frames.
std::string ThirtyPartPack() {
    std::string parts, animes;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "p" + std::to_string(i);
        parts += Tag("value", Tag("name", name) + Tag("arrayIndex", std::to_string(i)) +
                                  Tag("parentIndex", std::to_string(i % 3 == 0 ? -1 : i - 1)) +
                                  Tag("type", "normal") + Tag("show", "1"));
        const std::string cell =
            "<attribute tag=\"CELL\">" + Key(0, Tag("mapId", "0") + Tag("name", "a"), "none") +
            "</attribute><attribute tag=\"HIDE\">" + Key(0, "0", "none") + "</attribute>";
        const std::string turn = "<attribute tag=\"ROTZ\">" + Key(0, "0") + Key(29, "90") +
                                 "</attribute><attribute tag=\"POSX\">" + Key(0, "0", "bezier") +
                                 Key(29, "20") + "</attribute><attribute tag=\"ALPH\">" +
                                 Key(0, "1") + Key(29, "0.5") + "</attribute>";
        animes += Tag("partAnime", Tag("partName", name) + Tag("attributes", cell + turn));
    }
    return Tag(
        "SpriteStudioAnimePack",
        Tag("settings", Tag("fps", "30") + Tag("sortMode", "prio")) + Tag("name", "bench") +
            Tag("Model", Tag("partList", parts)) + Tag("cellmapNames", Tag("value", "cells.ssce")) +
            Tag("animeList",
                Tag("anime", Tag("name", "a") +
                                 Tag("settings", Tag("fps", "30") + Tag("frameCount", "30")) +
                                 Tag("partAnimes", animes))));
}

// A program folder of its own on the recording device.
class Bench : public RecordingDeviceFolder {
public:
    Bench() : RecordingDeviceFolder("articulated-bench") {}
    ~Bench() { reset_articulated_resources_for_testing(); }

    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(folder() / "articulated");
        std::ofstream(folder() / "articulated" / name, std::ios::binary) << text;
    }
    void Copy(const std::string& name) {
        std::filesystem::create_directories(folder() / "articulated");
        std::filesystem::copy_file(solvenk::testing::source_path("content/pack/articulated") / name,
                                   folder() / "articulated" / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

// 100 figures of 30 parts per 60 Hz frame: each advanced (a new frame, so
// evaluated), placed on screen and drawn.
void BM_articulated_Frame100Figures30Parts(benchmark::State& state) {
    Bench bench;
    if (!bench.started()) {
        state.SkipWithError("no device");
        return;
    }
    bench.Write("bench.sspj",
                Tag("SpriteStudioProject", Tag("cellmapNames", Tag("value", "cells.ssce")) +
                                               Tag("animepackNames", Tag("value", "bench.ssae"))));
    bench.Write("bench.ssae", ThirtyPartPack());
    bench.Write("cells.ssce",
                Tag("SpriteStudioCellMap",
                    Tag("name", "cells") +
                        Tag("cells", Tag("cell", Tag("name", "a") + Tag("size", "8 8")))));
    std::vector<std::shared_ptr<articulated::CArticulated>> figures;
    for (int i = 0; i < 100; ++i) {
        figures.push_back(articulated::CArticulated::Create("bench"));
        if (!figures.back()) {
            state.SkipWithError("the project did not load");
            return;
        }
        figures.back()->screen_position = {float(i % 10) * 120, float(i / 10) * 70, 0.5f};
        figures.back()->Advance(i * 0.003);
    }
    gpu::Device& device = *d3d_app->device;
    device.BeginScene();
    // The recording back end allocates for each draw it keeps; the figures'
    // own allocations are counted over advancing and evaluating.
    std::uint64_t figure_allocations = 0;
    const articulated::part_filter_t all;
    for (auto _ : state) {
        const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
        for (const auto& figure : figures) {
            figure->Advance(1.0 / 60);
            benchmark::DoNotOptimize(figure->GetBounds(nullptr, all));
        }
        figure_allocations += g_allocations.load(std::memory_order_relaxed) - before;
        articulated::CRenderPreprocess p(articulated::CurrentDeviceCamera(), 0);
        p.stencil_composition = false;
        for (const auto& figure : figures) figure->Draw(p, all);
        bench.backend().ClearRecords();
    }
    device.EndScene();
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["allocs_per_frame"] =
        double(figure_allocations) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_articulated_Frame100Figures30Parts);

// Reading and preparing the sample project from loose files (the cache is
// emptied each time).
void BM_articulated_LoadSampleProject(benchmark::State& state) {
    Bench bench;
    if (!bench.started()) {
        state.SkipWithError("no device");
        return;
    }
    for (const char* name : {"figure.sspj", "figure.ssae", "figure.ssce"}) bench.Copy(name);
    // The picture is made by the build; without it each load logs its absence.
    const std::int32_t log_was = log_enabled;
    log_enabled = 0;
    for (auto _ : state) {
        auto figure = articulated::CArticulated::Create("figure");
        benchmark::DoNotOptimize(figure);
        if (!figure) {
            state.SkipWithError("the sample project did not load");
            return;
        }
        figure.reset();
        reset_articulated_resources_for_testing();
    }
    log_enabled = log_was;
}
BENCHMARK(BM_articulated_LoadSampleProject);

}  // namespace
