// The glare composite: "SCENE" reduced into "GLARE", dimmed onto the
// destination, the copies of "GLARE" added, the scene laid over at the
// overlay opacity. With the "GlareComposite" effect the copies are summed
// small, eight to a draw, and the three steps run in one draw, so that each
// pixel is shaded once rather than blended once a step.
#include "graphics/field/field_glare.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_device.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_scene.h"
#include "vlib/path_table.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

gpu::Ref<D3DTexture> g_glare_sum;

gpu::Color Grey(float level) {
    const std::uint32_t g = ChannelByte(level);
    return 0xFF000000u | (g << 16) | (g << 8) | g;
}

// The copies of "GLARE", each drawn with the whole of "GLARE" in the same
// grey over a rectangle of the destination that covers the viewport
// rectangle at least: that rectangle widened or stretched outwards.
struct GlareCopies {
    std::int32_t directions = 0, steps = 0;
    float spread = 0;
    float width = 0, height = 0;  // of the back buffer
    D3DTexture::FRect view{};
    gpu::Color grey = 0;

    // A grey of 0 adds nothing: then no copy is drawn.
    bool any() const { return (grey & 0xFFu) != 0 && steps >= 1; }

    // Calls `draw` with each copy's rectangle, one by one: the counts come
    // from a file and their product may be huge.
    template <typename Draw>
    void ForEach(Draw draw) const {
        if (!any()) return;
        if (directions < 2) {
            for (std::int32_t i = 1; i <= steps; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(steps);
                const float dx = width * spread * f * 0.5f, dy = height * spread * f * 0.5f;
                draw(D3DTexture::FRect{view.left - dx, view.top - dy, view.right + dx,
                                       view.bottom + dy});
            }
            return;
        }
        for (std::int32_t k = 0; k < directions; ++k) {
            // Half a step off the axes, so that two directions lie diagonal.
            const float theta =
                (static_cast<float>(k) + 0.5f) * kTwoPi / static_cast<float>(directions);
            for (std::int32_t i = 1; i <= steps; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(steps);
                const float dx = width * spread * f * std::cos(theta);
                const float dy = height * spread * f * std::sin(theta);
                D3DTexture::FRect r = view;
                (dx < 0 ? r.left : r.right) += dx;
                (dy < 0 ? r.top : r.bottom) += dy;
                draw(r);
            }
        }
    }
};

GlareCopies CopiesFor(const SFieldEnvironment& e, const D3DTexture::FRect& view) {
    GlareCopies copies;
    copies.directions = e.glare_integers[0];
    copies.steps = e.glare_integers[1];
    // The stored reals: spread, intensity, scene overlay opacity.
    copies.spread = e.glare_reals[0];
    copies.width = static_cast<float>(d3d_app->present_parameters.back_buffer_width);
    copies.height = static_cast<float>(d3d_app->present_parameters.back_buffer_height);
    copies.view = view;
    // The count as a real: the product of two large counts would overflow.
    const float count = copies.directions < 2 ? static_cast<float>(copies.steps)
                                              : static_cast<float>(copies.directions) *
                                                    static_cast<float>(copies.steps);
    copies.grey = Grey(e.glare_reals[1] / count);
    return copies;
}

// Whether "GLARE_SUM" saves pixels: the viewport is larger than it.
bool SumSavesPixels(const D3DTexture::FRect& view) {
    const D3DTexture& sum = *g_glare_sum;
    return view.right - view.left > static_cast<float>(sum.texture_width) &&
           view.bottom - view.top > static_cast<float>(sum.texture_height);
}

// The composite's effect, loaded once and then kept in the effect list,
// which releases it with the device; null when it cannot be loaded.
D3DEffect* CompositeEffect() {
    const char* path = CPathTable::Get(path_category::kShader, "GlareComposite");
    if (path == nullptr || *path == '\0') return nullptr;
    if (D3DEffect* found = FindEffectByName(path)) return found;
    D3DEffect* loaded = nullptr;
    if (gpu::Failed(LoadEffectByName(&loaded, path))) return nullptr;
    return loaded;
}

// The composite's passes: the one-pass composite and the copies' sum.
constexpr std::uint32_t kCompositePass = 0, kSumPass = 1;
// The copies one draw of the sum pass adds, as many as its program reads.
constexpr std::size_t kCopiesPerDraw = 8;

// A corner of a draw of the composite's passes: its place in pixels of the
// viewport, and two texture coordinates, which the composite reads.
struct CompositeVertex {
    float x, y, z, rhw;
    float u0, v0;
    float u1, v1;
};
constexpr std::uint32_t kCompositeFvf = gpu::kFvfXyzRhw | gpu::kFvfTex2;

// One quad over a `width` x `height` viewport, its first texture coordinates
// spanning `first` and its second `second` from corner to corner, with the
// effect pass begun.
void DrawViewportQuad(float width, float height, const D3DTexture::FRect& first,
                      const D3DTexture::FRect& second) {
    gpu::Device* d = FieldDevice();
    if (d == nullptr) return;
    // Pixel edges lie half a pixel before the pixels' centres.
    const float l = -0.5f, r = width - 0.5f, t = -0.5f, b = height - 0.5f;
    const CompositeVertex quad[4] = {
        {l, t, 0, 1, first.left, first.top, second.left, second.top},
        {r, t, 0, 1, first.right, first.top, second.right, second.top},
        {l, b, 0, 1, first.left, first.bottom, second.left, second.bottom},
        {r, b, 0, 1, first.right, first.bottom, second.right, second.bottom},
    };
    d->SetFVF(kCompositeFvf);
    d->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, quad, sizeof(CompositeVertex));
}

// The dimmed scene, the sum added (when `sum` is given) and the scene laid
// over at `overlay` (of 255), as one draw over `view`, which is the viewport.
void DrawCompositeInOnePass(D3DEffect& composite, D3DTexture& scene, D3DTexture* sum,
                            std::uint32_t overlay, const D3DTexture::FRect& view) {
    gpu::Effect* e = composite.effect.Get();
    if (e == nullptr) return;
    const float width = view.right - view.left, height = view.bottom - view.top;
    e->SetTechnique("universal");
    e->SetInt("Summed", sum != nullptr ? 1 : 0);
    e->SetFloat("Overlay", static_cast<float>(overlay) / 255.0f);
    const gpu::Vector4 size{width, height, 0, 0};
    e->SetVector("ScreenSize", &size);
    e->SetTexture("SceneTexture", scene.texture.Get());
    e->SetTexture("SumTexture", sum != nullptr ? sum->texture.Get() : nullptr);
    composite.Begin();
    e->BeginPass(kCompositePass);
    e->CommitChanges();
    const float su = 1.0f / static_cast<float>(scene.texture_width);
    const float sv = 1.0f / static_cast<float>(scene.texture_height);
    DrawViewportQuad(width, height,
                     {view.left * su, view.top * sv, view.right * su, view.bottom * sv},
                     {0, 0, 1, 1});
    e->EndPass();
    composite.End();
    // The pictures are let go of: both are drawn into again next frame.
    e->SetTexture("SceneTexture", nullptr);
    e->SetTexture("SumTexture", nullptr);
}

// Draws the copies into "GLARE_SUM", which stands for the viewport rectangle
// shrunk to its size, up to kCopiesPerDraw of them in each draw of the
// composite's "Sum" pass: the first draw replaces what was there, the
// others add to it. Each copy is "GLARE" magnified linearly, so that it
// changes no faster than one texel of "GLARE" across several pixels, for
// which "GLARE_SUM" has two samples along each side. Each copy adds its grey
// times "GLARE" rounded to a byte, as it would on the destination, and a
// sum past white is held at white as the destination would hold it.
void SumCopies(D3DEffect& composite, const GlareCopies& copies, const D3DTexture::FRect& view) {
    gpu::Effect* e = composite.effect.Get();
    if (e == nullptr) return;
    D3DTexture& sum = *g_glare_sum;
    D3D_SetRenderTarget(&sum);
    SetViewportOf(WholeOf(sum));
    const float sx = static_cast<float>(sum.texture_width) / (view.right - view.left);
    const float sy = static_cast<float>(sum.texture_height) / (view.bottom - view.top);
    e->SetTechnique("universal");
    e->SetFloat("Grey", static_cast<float>(copies.grey & 0xFFu) / 255.0f);
    const gpu::Vector4 size{static_cast<float>(sum.texture_width),
                            static_cast<float>(sum.texture_height), 0, 0};
    e->SetVector("ScreenSize", &size);
    e->SetTexture("GlareTexture", field_render_state().glare->texture.Get());
    SetRs(gpu::kRsSrcBlend, gpu::kBlendOne);
    SetRs(gpu::kRsDestBlend, gpu::kBlendOne);
    // A copy's place, as the scale and offset that take a pixel's window
    // coordinates (its centre) to its coordinates in "GLARE". The places are
    // drawn as each draw's worth comes, never all held: their count comes
    // from a file.
    std::array<gpu::Vector4, kCopiesPerDraw> places;
    std::size_t count = 0;
    bool first = true;
    const auto draw = [&] {
        e->SetInt("Copies", static_cast<std::int32_t>(count));
        e->SetFloatArray("CopyPlaces", &places[0].x, static_cast<std::uint32_t>(4 * count));
        SetRs(gpu::kRsAlphaBlendEnable, first ? 0 : 1);
        composite.Begin();
        e->BeginPass(kSumPass);
        e->CommitChanges();
        DrawViewportQuad(size.x, size.y, {}, {0, 0, 1, 1});
        e->EndPass();
        composite.End();
        first = false;
        count = 0;
    };
    copies.ForEach([&](const D3DTexture::FRect& r) {
        const float left = (r.left - view.left) * sx, top = (r.top - view.top) * sy;
        const float u = 1.0f / ((r.right - view.left) * sx - left);
        const float v = 1.0f / ((r.bottom - view.top) * sy - top);
        places[count++] = {u, v, -left * u, -top * v};
        if (count == kCopiesPerDraw) draw();
    });
    if (count != 0) draw();
    SetRs(gpu::kRsAlphaBlendEnable, 0);
    SetRs(gpu::kRsDestBlend, gpu::kBlendZero);
    e->SetTexture("GlareTexture", nullptr);
}

}  // namespace

gpu::Ref<D3DTexture>& glare_sum_target() {
    return g_glare_sum;
}

GlareSumSize GlareSumSizeFor(std::uint32_t glare_edge, std::uint32_t back_buffer_width,
                             std::uint32_t back_buffer_height) {
    // Two samples to a texel of "GLARE" along each side of the viewport,
    // never more than the back buffer has pixels.
    return {std::min(2 * glare_edge, back_buffer_width),
            std::min(2 * glare_edge, back_buffer_height)};
}

void ComposeGlare(D3DTexture* destination, const SFieldEnvironment& e, const gpu::Rect& rect) {
    FieldRenderState& state = field_render_state();
    D3DTexture& scene = *state.scene;
    SetStageAddress(gpu::kTAddressClamp, gpu::kTAddressClamp);
    SetRs(gpu::kRsAlphaTestEnable, 0);
    SetRs(gpu::kRsAlphaBlendEnable, 0);
    SetRs(gpu::kRsSrcBlend, gpu::kBlendOne);
    SetRs(gpu::kRsDestBlend, gpu::kBlendZero);
    SetRs(gpu::kRsFogEnable, 0);
    SetRs(gpu::kRsLighting, 0);
    SetRs(gpu::kRsSpecularEnable, 0);
    SetRs(gpu::kRsZEnable, 0);
    SetRs(gpu::kRsZWriteEnable, 0);
    const D3DTexture::FRect view = FRectOf(rect);
    const bool glaring =
        state.glare && g_glare_sum && rect.right > rect.left && rect.bottom > rect.top;
    const GlareCopies copies = glaring ? CopiesFor(e, view) : GlareCopies{};
    D3DEffect* composite = state.glare ? CompositeEffect() : nullptr;
    const bool summed = composite != nullptr && copies.any() && SumSavesPixels(view);
    if (copies.any()) {
        D3D_SetRenderTarget(state.glare.Get());
        SetViewportOf(WholeOf(*state.glare));
        scene.DrawQuad(FRectOf(WholeOf(*state.glare)), &view, 0xFFFFFFFFu, 0);
    }
    if (summed) SumCopies(*composite, copies, view);
    D3D_SetRenderTarget(destination);
    SetViewportOf(rect);
    // An opacity that rounds to 0 leaves the destination as it is.
    const std::uint32_t overlay = ChannelByte(e.glare_reals[2]);
    if (!state.glare) {
        scene.DrawQuad(view, &view, 0xFFFFFFFFu, 0);
    } else if (composite != nullptr && (summed || !copies.any())) {
        DrawCompositeInOnePass(*composite, scene, summed ? g_glare_sum.Get() : nullptr, overlay,
                               view);
        // The blending is left as the steps drawn one by one leave it.
        SetRs(gpu::kRsAlphaBlendEnable, 1);
        SetRs(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        SetRs(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    } else {
        // The steps one by one, each copy over the destination, magnified
        // as sampler 0 says.
        scene.DrawQuad(view, &view, 0xFFD9D9D9u, 0);
        SetRs(gpu::kRsAlphaBlendEnable, 1);
        SetRs(gpu::kRsSrcBlend, gpu::kBlendOne);
        SetRs(gpu::kRsDestBlend, gpu::kBlendOne);
        const D3DTexture::FRect whole = FRectOf(WholeOf(*state.glare));
        copies.ForEach(
            [&](const D3DTexture::FRect& r) { state.glare->DrawQuad(r, &whole, copies.grey, 0); });
        SetRs(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        SetRs(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
        if (overlay != 0) scene.DrawQuad(view, &view, (overlay << 24) | 0x00FFFFFFu, 0);
    }
    SetStageAddress(gpu::kTAddressWrap, gpu::kTAddressWrap);
}
