// Textured, blended 32 x 32 screen quads drawn one draw call each through the
// draw-from-memory path, as the 2D layers draw them: on the OpenGL back end
// off-screen at 1280 x 720, presented and finished, beside the bare GL loop
// that makes the same GL calls with a minimal shader (`ratio` is the back
// end's frame time over the bare one), through the fixed-function states and
// through one pass of an effect; and on the recording back end.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/paired_timing.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/effect.h"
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

// The OpenGL back end's device, with the quads' 64 x 64 texture, beside the
// bare GL loop.
struct OpenGlQuads {
    std::unique_ptr<gpu::BareGlQuads> bare;
    gpu::Ref<gpu::Device> device;
    gpu::Ref<gpu::Texture> texture;
};

bool MakeOpenGlQuads(OpenGlQuads& gl, std::string* why) {
    auto backend = gpu::CreateOpenGlBackend(why);
    gl.bare = backend ? gpu::BareGlQuads::Create(kWidth, kHeight, why) : nullptr;
    if (gl.bare) gl.device = MakeDevice(backend);
    if (!gl.device) return false;
    gl.device->CreateTexture(64, 64, 1, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged,
                             gl.texture.Put());
    return true;
}

// Times `device_frame` beside the bare loop drawing the same `quads`.
template <typename Frame>
void TimeBesideBare(benchmark::State& state, OpenGlQuads& gl, std::uint32_t quads,
                    Frame&& device_frame) {
    const auto bare_frame = [&] { gl.bare->DrawFrame(quads, kQuadSize); };
    // Shaders compile and the window takes its full size before timing.
    device_frame();
    bare_frame();
    PairedTiming timing;
    timing.Run(state, device_frame, bare_frame);
    timing.Report(state, "bare", quads, "quads");
}

void BM_GpuQuadsOpenGl(benchmark::State& state) {
    OpenGlQuads gl;
    std::string why;
    if (!MakeOpenGlQuads(gl, &why)) {
        state.SkipWithError(("no OpenGL: " + why).c_str());
        return;
    }
    SetQuadStates(*gl.device, gl.texture.Get());
    const auto quads = std::uint32_t(state.range(0));
    TimeBesideBare(state, gl, quads, [&] {
        DrawFrame(*gl.device, quads);
        gpu::FinishCurrentGlWork();
    });
}
BENCHMARK(BM_GpuQuadsOpenGl)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same quads drawn in the pass of an effect that does what the
// fixed-function states above do: texture times vertex colour, blended.
constexpr char kSpriteEffect[] = R"(effect 1
parameter texture base
technique Sprite
pass P0
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
vertex <<END
#version 330 core
out vec2 v_uv;
out vec4 v_colour;
void main() {
    vec2 ndc = a_position.xy * 2.0 * u_solvenk_half_pixel - 1.0;
    gl_Position = SolvenkClip(vec4(ndc.x, -ndc.y, 0.0, 1.0));
    v_uv = a_tex0.xy;
    v_colour = a_diffuse;
}
END
fragment <<END
#version 330 core
uniform sampler2D base;
in vec2 v_uv;
in vec4 v_colour;
out vec4 colour;
void main() { colour = texture(base, v_uv) * v_colour; }
END
)";

void BM_GpuEffectQuadsOpenGl(benchmark::State& state) {
    OpenGlQuads gl;
    gpu::Ref<gpu::Effect> effect;
    std::string why;
    if (!MakeOpenGlQuads(gl, &why) ||
        gpu::Failed(gpu::Effect::Create(gl.device.Get(), kSpriteEffect,
                                        std::uint32_t(sizeof kSpriteEffect - 1), "sprite.fx", 0,
                                        effect.Put(), &why))) {
        state.SkipWithError(("no OpenGL or effect: " + why).c_str());
        return;
    }
    gl.device->SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1);
    effect->SetTexture("base", gl.texture.Get());
    const auto quads = std::uint32_t(state.range(0));
    TimeBesideBare(state, gl, quads, [&] {
        std::uint32_t passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        DrawFrame(*gl.device, quads);
        effect->EndPass();
        effect->End();
        gpu::FinishCurrentGlWork();
    });
}
BENCHMARK(BM_GpuEffectQuadsOpenGl)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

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
