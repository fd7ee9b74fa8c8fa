// Where a field frame's time goes on the OpenGL back end: the sample field
// at 1280 x 720 drawn pass by pass (mirrored pass, under-water pass,
// background, opaque phases, shadow map and receivers, blended phases, glare
// and the final copy, present), each ended by waiting for the renderer, with
// the draw calls, triangles, cleared pixels, texture uploads and textures
// made that each asks for. Beside it, in
// the same run, the bare OpenGL loop draws the frame's draw calls as quads
// that together cover the screen once: the ratio of the two is what the
// field costs over filling the screen once with the same number of draws.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "bench/graphics/sample_field_gl.h"
#include "bench/support/paired_timing.h"
#include "graphics/field_pass_renderer.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/gl_baseline.h"

namespace {

// What one stretch of the frame asked of the back end.
struct StretchCost {
    double seconds = 0;
    std::uint64_t draws = 0, triangles = 0, cleared_pixels = 0, uploaded_pixels = 0,
                  created_textures = 0;
};

// The frame's stretches by name, and the one running now.
struct FrameStretches {
    std::map<std::string, StretchCost> costs;
    StretchCost running;
    std::chrono::steady_clock::time_point since;

    void Start() {
        running = {};
        since = std::chrono::steady_clock::now();
    }
    // Waits for the renderer, then books what ran since the last mark.
    void End(const std::string& name) {
        gpu::FinishCurrentGlWork();
        const auto now = std::chrono::steady_clock::now();
        running.seconds = std::chrono::duration<double>(now - since).count();
        StretchCost& total = costs[name];
        total.seconds += running.seconds;
        total.draws += running.draws;
        total.triangles += running.triangles;
        total.cleared_pixels += running.cleared_pixels;
        total.uploaded_pixels += running.uploaded_pixels;
        total.created_textures += running.created_textures;
        running = {};
        since = now;
    }
};

FrameStretches* g_stretches = nullptr;

// The OpenGL back end, counting draws and cleared pixels into g_stretches.
class CountingBackend final : public gpu::Backend {
public:
    explicit CountingBackend(std::shared_ptr<gpu::Backend> inner) : inner_(std::move(inner)) {}

    const gpu::AdapterInfo& adapter() const override { return inner_->adapter(); }
    gpu::Hresult Open(gpu::Device& d, const gpu::PresentParameters& p) override {
        return inner_->Open(d, p);
    }
    gpu::Hresult Reset(gpu::Device& d, const gpu::PresentParameters& p) override {
        return inner_->Reset(d, p);
    }
    gpu::Hresult Present(gpu::Device& d) override { return inner_->Present(d); }
    gpu::Hresult CreateTexture(gpu::BaseTexture& t) override {
        if (g_stretches != nullptr) ++g_stretches->running.created_textures;
        return inner_->CreateTexture(t);
    }
    gpu::Hresult CreateSurface(gpu::Surface& s) override { return inner_->CreateSurface(s); }
    void Upload(gpu::Surface& s) override {
        if (g_stretches != nullptr)
            g_stretches->running.uploaded_pixels +=
                std::uint64_t(s.desc().width) * std::uint64_t(s.desc().height);
        inner_->Upload(s);
    }
    void Download(gpu::Surface& s) override { inner_->Download(s); }
    std::uint32_t AvailableTextureMem() const override { return inner_->AvailableTextureMem(); }
    gpu::Hresult Clear(gpu::Device& d, std::uint32_t count, const gpu::Rect* rects,
                       std::uint32_t flags, gpu::Color color, float z,
                       std::uint32_t stencil) override {
        if (g_stretches != nullptr) {
            const gpu::Rect area = gpu::ClearArea(d.state());
            g_stretches->running.cleared_pixels +=
                std::uint64_t(std::max(0, area.right - area.left)) *
                std::uint64_t(std::max(0, area.bottom - area.top));
        }
        return inner_->Clear(d, count, rects, flags, color, z, stencil);
    }
    gpu::Hresult Draw(gpu::Device& d, const gpu::DrawCall& call) override {
        if (g_stretches != nullptr) {
            ++g_stretches->running.draws;
            g_stretches->running.triangles += call.primitive_count;
        }
        return inner_->Draw(d, call);
    }
    gpu::Hresult CompileProgram(const std::string& vertex, const std::string& fragment,
                                std::unique_ptr<gpu::NativeProgram>* program,
                                std::string* log) override {
        return inner_->CompileProgram(vertex, fragment, program, log);
    }
    bool AcceptsRenderState(std::uint32_t s) const override {
        return inner_->AcceptsRenderState(s);
    }
    bool ReadsRenderState(std::uint32_t s) const override { return inner_->ReadsRenderState(s); }

private:
    std::shared_ptr<gpu::Backend> inner_;
};

const char* PassName(std::uint32_t pass_flags) {
    if ((pass_flags & kFieldPassMirrored) != 0) return "mirror";
    if ((pass_flags & kFieldPassUnder) != 0) return "under";
    return "main";
}

// The stretch that ends where the pass renderer calls the phase.
std::string StretchName(int phase, std::uint32_t pass_flags) {
    const std::string pass = PassName(pass_flags);
    switch (phase) {
        case kPhaseStart:
            // From the previous mark: the pass's target, its clear, and for
            // the mirror the sky, for the main pass the background.
            return pass + (pass == "main" ? ".background" : ".target_clear_sky");
        case kPhaseOpaque:
            if ((pass_flags & kFieldPassShadowMap) != 0) return pass + ".shadow_map";
            if ((pass_flags & kFieldPassShadowReceive) != 0) return pass + ".shadow_receive";
            return pass + ".opaque";
        case kPhaseOverlay:
            return "glare_and_final_copy";
        default:
            return pass + ".blended_phases";
    }
}

int TimePhase(int phase, std::uint32_t pass_flags, CFieldMap*) {
    if (g_stretches != nullptr) g_stretches->End(StretchName(phase, pass_flags));
    return 1;
}

void BM_FieldPasses_SampleFieldOpenGl(benchmark::State& state) {
    SampleFieldGl field([](std::shared_ptr<gpu::Backend> gl) {
        return std::make_shared<CountingBackend>(std::move(gl));
    });
    if (!field.why_not().empty()) {
        state.SkipWithError(field.why_not().c_str());
        return;
    }
    std::string why;
    const std::unique_ptr<gpu::BareGlQuads> bare =
        gpu::BareGlQuads::Create(SampleFieldGl::kWidth, SampleFieldGl::kHeight, &why);
    if (!bare) {
        state.SkipWithError(("no bare OpenGL: " + why).c_str());
        return;
    }
    FrameStretches stretches;
    const auto field_frame = [&] {
        g_stretches = &stretches;
        field_render_state().phase_callback = TimePhase;
        stretches.Start();
        field.DrawFrame();
        stretches.End("present");
        field_render_state().phase_callback = nullptr;
        g_stretches = nullptr;
    };
    // Shaders compile, targets are made and the first frame's draw count is
    // known before timing.
    field_frame();
    std::uint64_t draws = 0;
    for (const auto& [name, cost] : stretches.costs) draws += cost.draws;
    stretches.costs.clear();
    const auto quads = std::uint32_t(std::max<std::uint64_t>(1, draws));
    // Quads of one size that together cover the screen once.
    const float size = std::sqrt(float(SampleFieldGl::kWidth * SampleFieldGl::kHeight) /
                                 static_cast<float>(quads));
    const auto bare_frame = [&] { bare->DrawFrame(quads, size); };
    bare_frame();

    PairedTiming timing;
    timing.Run(state, field_frame, bare_frame);
    timing.Report(state, "bare");
    const double frames = double(state.iterations());
    for (const auto& [name, cost] : stretches.costs) {
        state.counters[name + "_ms"] = cost.seconds / frames * 1e3;
        state.counters[name + "_draws"] = double(cost.draws) / frames;
        state.counters[name + "_tris"] = double(cost.triangles) / frames;
        state.counters[name + "_cleared_px"] = double(cost.cleared_pixels) / frames;
        state.counters[name + "_uploaded_px"] = double(cost.uploaded_pixels) / frames;
        state.counters[name + "_made_textures"] = double(cost.created_textures) / frames;
    }
}
BENCHMARK(BM_FieldPasses_SampleFieldOpenGl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace
