// Texture upload: a 1024x1024 A8R8G8B8 texture written through a lock and
// drawn once, so that the OpenGL back end uploads it; bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"

namespace {

// The field order has to match the vertex format set below (position with rhw, diffuse colour, one
// texture coordinate pair), because the draw call receives only raw memory and a stride.
struct QuadVertex {
    float x, y, z, rhw;
    gpu::Color colour;
    float u, v;
};

void BM_GpuTextureUpload(benchmark::State& state) {
    std::string why;
    auto backend = gpu::CreateOpenGlBackend(&why);
    if (!backend) {
        state.SkipWithError(("no OpenGL: " + why).c_str());
        return;
    }
    gpu::Ref<gpu::Direct3D> d3d;
    gpu::Direct3D::Create(backend, d3d.Put());
    gpu::PresentParameters params;
    params.back_buffer_width = 64;
    params.back_buffer_height = 64;
    gpu::Ref<gpu::Device> device;
    d3d->CreateDeviceEx(0, gpu::kDevTypeHal, nullptr, 0, &params, nullptr, device.Put());
    const std::uint32_t edge = 1024;
    gpu::Ref<gpu::Texture> texture;
    device->CreateTexture(edge, edge, 1, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged, texture.Put());
    device->SetTexture(0, texture.Get());
    device->SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1);
    // Positions are already in pixels, so this strip covers a single pixel: enough to make the
    // draw use the texture while adding little drawing cost.
    const QuadVertex quad[4] = {{0, 0, 0, 1, ~0u, 0, 0},
                                {1, 0, 0, 1, ~0u, 1, 0},
                                {0, 1, 0, 1, ~0u, 0, 1},
                                {1, 1, 0, 1, ~0u, 1, 1}};
    // Changes the contents on every pass and wraps from 255 back to 0.
    std::uint8_t fill = 0;
    for (auto _ : state) {
        gpu::LockedRect locked;
        texture->LockRect(0, &locked, nullptr, 0);
        // Uses the pitch the lock returned rather than 1024 * 4 = 4,096 bytes, as rows may be
        // padded.
        std::memset(locked.bits, fill++, std::size_t(locked.pitch) * edge);
        texture->UnlockRect(0);
        device->BeginScene();
        device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, quad, sizeof(QuadVertex));
        device->EndScene();
    }
    // Each pass counts 1024 * 1024 * 4 = 4,194,304 bytes; the product is 64-bit because 1,024
    // passes already reach 2^32.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * edge * edge * 4);
}
BENCHMARK(BM_GpuTextureUpload)->Unit(benchmark::kMillisecond);

}  // namespace
