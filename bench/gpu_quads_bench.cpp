// Textured screen quads drawn one draw call each through the draw-from-memory
// path, as the 2D layers draw them; on the OpenGL back end off-screen and on
// the recording back end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"

namespace {

struct QuadVertex {
    float x, y, z, rhw;
    gpu::Color colour;
    float u, v;
};

void DrawQuads(benchmark::State& state, std::shared_ptr<gpu::Backend> backend) {
    gpu::Ref<gpu::Direct3D> d3d;
    gpu::Direct3D::Create(backend, d3d.Put());
    gpu::PresentParameters params;
    params.back_buffer_width = 1280;
    params.back_buffer_height = 720;
    gpu::Ref<gpu::Device> device;
    if (gpu::Failed(
            d3d->CreateDeviceEx(0, gpu::kDevTypeHal, nullptr, 0, &params, nullptr, device.Put()))) {
        state.SkipWithError("no device");
        return;
    }
    gpu::Ref<gpu::Texture> texture;
    device->CreateTexture(64, 64, 1, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged, texture.Put());
    device->SetTexture(0, texture.Get());
    device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    device->SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1);
    const auto quads = std::uint32_t(state.range(0));
    auto* recording = dynamic_cast<gpu::RecordingBackend*>(backend.get());
    for (auto _ : state) {
        device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        for (std::uint32_t i = 0; i < quads; ++i) {
            const float x = float(i % 40) * 32.0f - 0.5f, y = float(i / 40 % 22) * 32.0f - 0.5f;
            const QuadVertex quad[4] = {{x, y, 0, 1, 0xFFFFFFFF, 0, 0},
                                        {x + 32, y, 0, 1, 0xFFFFFFFF, 1, 0},
                                        {x, y + 32, 0, 1, 0xFFFFFFFF, 0, 1},
                                        {x + 32, y + 32, 0, 1, 0xFFFFFFFF, 1, 1}};
            device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, quad,
                                    sizeof(QuadVertex));
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        if (recording) recording->ClearRecords();
    }
    state.counters["quads_per_s"] =
        benchmark::Counter(double(quads) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GpuQuadsOpenGl(benchmark::State& state) {
    std::string why;
    auto backend = gpu::CreateOpenGlBackend(&why);
    if (!backend) {
        state.SkipWithError(("no OpenGL: " + why).c_str());
        return;
    }
    DrawQuads(state, backend);
}
BENCHMARK(BM_GpuQuadsOpenGl)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GpuQuadsRecording(benchmark::State& state) {
    DrawQuads(state, gpu::CreateRecordingBackend());
}
BENCHMARK(BM_GpuQuadsRecording)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
