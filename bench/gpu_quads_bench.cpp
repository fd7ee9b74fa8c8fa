// Textured, blended 32 x 32 screen quads drawn one draw call each through the
// draw-from-memory path, as the 2D layers draw them: on the OpenGL back end
// off-screen at 1280 x 720, presented and finished, beside the bare GL loop
// that makes the same GL calls with a minimal shader (`ratio` is the back
// end's frame time over the bare one); and on the recording back end.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/paired_timing.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/gl_baseline.h"
#include "platform/gpu/recording_backend.h"

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 720;
constexpr float kQuadSize = 32;

struct QuadVertex {
    float x, y, z, rhw;
    gpu::Color colour;
    float u, v;
};

gpu::Ref<gpu::Device> MakeDevice(std::shared_ptr<gpu::Backend> backend) {
    gpu::Ref<gpu::Direct3D> d3d;
    gpu::Direct3D::Create(backend, d3d.Put());
    gpu::PresentParameters params;
    params.back_buffer_width = kWidth;
    params.back_buffer_height = kHeight;
    gpu::Ref<gpu::Device> device;
    if (gpu::Failed(
            d3d->CreateDeviceEx(0, gpu::kDevTypeHal, nullptr, 0, &params, nullptr, device.Put())))
        return {};
    return device;
}

// Clears, draws the quads with a blended 64 x 64 texture and presents.
void DrawFrame(gpu::Device& device, std::uint32_t quads) {
    device.Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1.0f, 0);
    device.BeginScene();
    for (std::uint32_t i = 0; i < quads; ++i) {
        const gpu::QuadOrigin o = gpu::PlaceQuad(i, kQuadSize, kWidth, kHeight);
        const float x = o.x, y = o.y, s = kQuadSize;
        const QuadVertex quad[4] = {{x, y, 0, 1, 0xFFFFFFFF, 0, 0},
                                    {x + s, y, 0, 1, 0xFFFFFFFF, 1, 0},
                                    {x, y + s, 0, 1, 0xFFFFFFFF, 0, 1},
                                    {x + s, y + s, 0, 1, 0xFFFFFFFF, 1, 1}};
        device.DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, quad, sizeof(QuadVertex));
    }
    device.EndScene();
    device.Present(nullptr, nullptr, nullptr, nullptr);
}

void SetQuadStates(gpu::Device& device, gpu::Texture* texture) {
    device.SetTexture(0, texture);
    device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    device.SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1);
}

void BM_GpuQuadsOpenGl(benchmark::State& state) {
    std::string why;
    auto backend = gpu::CreateOpenGlBackend(&why);
    auto bare = backend ? gpu::BareGlQuads::Create(kWidth, kHeight, &why) : nullptr;
    gpu::Ref<gpu::Device> device = bare ? MakeDevice(backend) : gpu::Ref<gpu::Device>();
    if (!device) {
        state.SkipWithError(("no OpenGL: " + why).c_str());
        return;
    }
    gpu::Ref<gpu::Texture> texture;
    device->CreateTexture(64, 64, 1, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged, texture.Put());
    SetQuadStates(*device, texture.Get());
    const auto quads = std::uint32_t(state.range(0));
    const auto device_frame = [&] {
        DrawFrame(*device, quads);
        gpu::FinishCurrentGlWork();
    };
    const auto bare_frame = [&] { bare->DrawFrame(quads, kQuadSize); };
    // Shaders compile and the window takes its full size before timing.
    device_frame();
    bare_frame();
    PairedTiming timing;
    timing.Run(state, device_frame, bare_frame);
    timing.Report(state, "bare", quads, "quads");
}
BENCHMARK(BM_GpuQuadsOpenGl)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GpuQuadsRecording(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    gpu::Ref<gpu::Device> device = MakeDevice(backend);
    gpu::Ref<gpu::Texture> texture;
    device->CreateTexture(64, 64, 1, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged, texture.Put());
    SetQuadStates(*device, texture.Get());
    const auto quads = std::uint32_t(state.range(0));
    for (auto _ : state) {
        DrawFrame(*device, quads);
        backend->ClearRecords();
    }
    state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_GpuQuadsRecording)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
