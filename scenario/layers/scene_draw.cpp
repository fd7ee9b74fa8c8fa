// Scene drawing and the cross-fade transition of the scenario.
#include "scenario/layers/scene_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>

#include "app/screen_mode.h"
#include "core/process.h"
#include "core/rounding.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_pass.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/sprites/layer.h"
#include "graphics/sprites/scenario_sprite.h"
#include "platform/gpu/effect.h"
#include "platform/gpu/resource.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_neighbours.h"
#include "scenario/player/screen_draw_state.h"
#include "scenario/saves/save_snapshot.h"

namespace {

// The 16:9 shape against which RebuildRuleVertices compares the screen. A 1920 x 1080 screen gives
// the same float, so it takes neither cropping branch.
constexpr float kRuleAspect = 1.7777778f;
// Higher than the 110 of sprite entries, so that the captured old screen sorts over the new scene
// while it fades.
constexpr std::int32_t kFadePriority = 199;
// The scenario's effects: layer 5 (with layer 3) in the scenario's own draw
// group.
constexpr int kEffectPass = 5;
constexpr std::uint32_t kScenarioEffectGroup = 0x80000000u;
// Where a vertex of two texture-coordinate sets keeps its second set.
constexpr std::size_t kTex2VertexSize = 36;
// The second set is two floats, so it fills bytes 28 to 35, up to the end of the 36-byte vertex.
constexpr std::size_t kSecondSetOffset = 28;

scene_curtain_t g_curtain;
std::uint32_t g_background = 0xFF000000u;

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// Both names count as the scenario itself, so DrawSceneUnderScenario never takes them for the
// scene below.
bool IsScenarioProcess(const CProcess* process) {
    const std::string_view name = process->Name();
    return name == "Script" || name == "SystemMenu";
}

// Draws the first visible process under the scenario (a scene the scenario
// runs over); false when there is none.
bool DrawSceneUnderScenario() {
    const std::vector<CProcess*>& list = ProcessList();
    // The walk goes from the end of the process list and stops after one drawn process, so among
    // several visible scenes the one latest in the list is shown. Null entries are passed over.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        CProcess* process = *it;
        if (process == nullptr || !process->visible || IsScenarioProcess(process)) continue;
        process->Draw();
        return true;
    }
    return false;
}

// Set again for each scene, because whatever was drawn before may have left other states. With
// depth test and depth writes off, the order of drawing alone decides what covers what.
void SetCommonStates(gpu::Device& device) {
    device.SetSamplerState(0, gpu::kSampAddressU, gpu::kTAddressWrap);
    device.SetSamplerState(0, gpu::kSampAddressV, gpu::kTAddressWrap);
    device.SetRenderState(gpu::kRsZEnable, 0);
    device.SetRenderState(gpu::kRsZWriteEnable, 0);
    device.SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
    device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device.SetRenderState(gpu::kRsFogEnable, 0);
    SetModulatingStage(device);
}

// Configures the second texture stage, where the rule picture joins the result of stage 0. The
// second argument is that result for colour and alpha alike; `coordinates` picks the vertex set
// that addresses the rule, 0 for the picture's own and 1 for the one RebuildRuleVertices writes.
void SetStageOne(gpu::Device& device, std::uint32_t colour_op, std::uint32_t colour_arg,
                 std::uint32_t alpha_op, std::uint32_t coordinates) {
    device.SetTextureStageState(1, gpu::kTssColorOp, colour_op);
    device.SetTextureStageState(1, gpu::kTssColorArg1, colour_arg);
    device.SetTextureStageState(1, gpu::kTssColorArg2, gpu::kTaCurrent);
    device.SetTextureStageState(1, gpu::kTssAlphaOp, alpha_op);
    device.SetTextureStageState(1, gpu::kTssAlphaArg1, gpu::kTaTexture);
    device.SetTextureStageState(1, gpu::kTssAlphaArg2, gpu::kTaCurrent);
    device.SetTextureStageState(1, gpu::kTssTexCoordIndex, coordinates);
}

void ResetStageOne(gpu::Device& device) {
    // Disabling the stage ends the blending at stage 0, so layers drawn later without a rule don't
    // combine with it.
    SetStageOne(device, gpu::kTopDisable, gpu::kTaTexture, gpu::kTopDisable, 1);
}

// Rebuilds the layer's quad with a second coordinate set spanning the rule
// picture, cropped to 16:9 on other screens unless the layer is a mosaic.
void RebuildRuleVertices(CLayer& layer, const D3DTexture& rule) {
    // On failure the request stays positive, so the next draw tries the rebuild again.
    if (gpu::Failed(layer.RemakeVB_TVertex2())) return;
    // The copy below writes up to byte 144, hence the size test. A layer with another number of
    // vertices keeps the second set that the remake gave it.
    if (layer.vertex_count == 4 && layer.vertices.size() >= 4 * kTex2VertexSize) {
        float u0 = 0, v0 = 0;
        // The picture may fill only part of its texture: content 1280 wide in a texture 2048 wide
        // ends at u = 0.625. A size of zero falls back to the whole texture.
        float u1 = rule.texture_width != 0 ? static_cast<float>(rule.content_width) /
                                                 static_cast<float>(rule.texture_width)
                                           : 1.0f;
        float v1 = rule.texture_height != 0 ? static_cast<float>(rule.content_height) /
                                                  static_cast<float>(rule.texture_height)
                                            : 1.0f;
        const app::screen_size_t screen = app::base_screen_size();
        const float aspect =
            screen.height != 0 ? static_cast<float>(screen.width) / screen.height : kRuleAspect;
        // On a 2:1 screen d is (1.125 - 1) / 2 = 0.0625, so u runs from 0.0625 to 0.9375 when the
        // content fills the texture. A mosaic layer, with blocks of 2 or more, skips both crops.
        if (layer.mosaic < 2 && aspect > kRuleAspect) {
            const float d = (aspect / kRuleAspect - 1) / 2;
            u0 += d;
            u1 -= d;
        } else if (layer.mosaic < 2 && aspect < kRuleAspect) {
            // On a 4:3 screen d is (0.25 / 2) / 1.3333, about 0.094, so v runs from about 0.094 to
            // 0.906 when the content fills the texture.
            const float d = ((1 - aspect / kRuleAspect) / 2) / aspect;
            v0 += d;
            v1 -= d;
        }
        // Top left, top right, bottom left, bottom right: the corners are copied by index, so this
        // order has to match that of the layer's vertices.
        const float corners[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
        for (std::size_t i = 0; i < 4; ++i)
            std::memcpy(layer.vertices.data() + i * kTex2VertexSize + kSecondSetOffset, corners[i],
                        sizeof(corners[i]));
    }
    // The rebuilt vertices start from the quad's first colour: the layer's
    // own colour goes back on.
    layer.flags |= D3DPlane::kColourPending;
    layer.Transform(/*refresh_all=*/true);
    // DrawWithRule rebuilds only while the request is above 0, so -1 keeps the finished vertices
    // from being made again on each draw.
    layer.rule_vertex_request = -1;
}

// The layer's rectangle on screen.
gpu::Rect LayerRect(const CLayer& layer) {
    // The pivot is in unscaled layer units, so it is scaled before it is taken off the position.
    // With position 100, pivot 50, scale 0.5 and width 200 the rectangle runs from 75 to 175.
    // Rotation plays no part.
    const std::int32_t left =
        truncate_to_int32(layer.position[0] - layer.pivot[0] * layer.scale[0]);
    const std::int32_t top = truncate_to_int32(layer.position[1] - layer.pivot[1] * layer.scale[1]);
    return {left, top, truncate_to_int32(left + layer.width * static_cast<double>(layer.scale[0])),
            truncate_to_int32(top + layer.height * static_cast<double>(layer.scale[1]))};
}

// A mosaic layer without a picture gets a small render target of one texel
// per block, stretched back over its rectangle; the part left of or above
// the screen is cut off first.
void PrepareMosaic(CLayer& layer) {
    // An existing texture means the layer is already prepared, so the size is worked out once and
    // later draws return here.
    if (layer.texture != nullptr) return;
    const double scale = CurrentMessageGeometry().scale;
    gpu::Rect rect = LayerRect(layer);
    // With left at -30 the position moves 30 to the right and the rectangle starts at 0. Its right
    // edge stays, so 30 pixels of width are lost.
    if (rect.left < 0) layer.position[0] -= static_cast<float>(rect.left), rect.left = 0;
    if (rect.top < 0) layer.position[1] -= static_cast<float>(rect.top), rect.top = 0;
    const std::int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The block size is in design pixels, so the layout scale turns it into screen pixels: 640
    // pixels with blocks of 8 at scale 1 give 80 texels. An empty rectangle still gets one texel.
    const auto work_w = std::max(1, static_cast<std::int32_t>(width / (layer.mosaic * scale)));
    const auto work_h = std::max(1, static_cast<std::int32_t>(height / (layer.mosaic * scale)));
    // Kept across CreateTexture and put back below, so that the new texture doesn't cost the layer
    // its colour.
    const std::uint32_t colour = layer.colour;
    if (gpu::Failed(layer.CreateTexture(static_cast<std::uint32_t>(work_w),
                                        static_cast<std::uint32_t>(work_h), gpu::kUsageRenderTarget,
                                        gpu::kFmtX8R8G8B8,
                                        /*adopt_size=*/true))) {
        // The layer goes back to having no texture. DrawMosaic then fails and DrawLayer fills the
        // rectangle with the layer's colour, while the next draw tries the creation again.
        if (layer.texture != nullptr) layer.texture->Release();
        layer.texture = nullptr;
        layer.flags &= ~D3DPlane::kHasTexture;
        return;
    }
    layer.colour = colour;
    layer.pivot[0] = layer.pivot[1] = 0;
    layer.position[0] = static_cast<float>(rect.left);
    layer.position[1] = static_cast<float>(rect.top);
    // The scale comes from the sizes actually used, not from the block size, so the rounding of
    // the texel count leaves no gap: 650 pixels over 81 texels give about 8.02.
    layer.scale[0] = static_cast<float>(width) / static_cast<float>(work_w);
    layer.scale[1] = static_cast<float>(height) / static_cast<float>(work_h);
    // The fields were written directly, so the flags have to tell the layer to work out its
    // vertices and colour again.
    layer.flags |= D3DPlane::kTransformPending | D3DPlane::kColourPending;
}

// Shrinks what the back buffer already shows under the layer into its small texture, then draws
// that back enlarged. Since layers are drawn in order, the mosaic covers what lies below this
// layer and not what comes after it. The first failing step ends the work and its result goes to
// DrawLayer.
gpu::Hresult DrawMosaic(gpu::Device& device, CLayer& layer) {
    gpu::Ref<gpu::Surface> back, level;
    gpu::Hresult hr = device.GetBackBuffer(0, 0, 0, back.Put());
    auto* texture = layer.texture != nullptr
                        ? static_cast<gpu::Texture*>(layer.texture->texture.Get())
                        : nullptr;
    if (gpu::Succeeded(hr))
        hr = texture != nullptr ? texture->GetSurfaceLevel(0, level.Put()) : gpu::kErrFail;
    const gpu::Rect rect = LayerRect(layer);
    // Point sampling takes one pixel for each block instead of a mixture, and the point filter set
    // below keeps the block edges sharp when enlarged.
    if (gpu::Succeeded(hr))
        hr = device.StretchRect(back.Get(), &rect, level.Get(), nullptr, gpu::kTexFPoint);
    if (gpu::Succeeded(hr)) {
        layer.filter = gpu::kTexFPoint;
        hr = layer.Draw(/*set_blending=*/true);
    }
    return hr;
}

// Fills the layer's own texture from the shared picture once.
void CopyPrivatePicture(gpu::Device& device, CLayer& layer) {
    D3DTexture* source = layer.private_copy_source;
    // Cleared before the copy, so the attempt is made once even if it fails.
    layer.private_copy_source = nullptr;
    gpu::Ref<gpu::Surface> from, to;
    auto level = [](D3DTexture* t, gpu::Ref<gpu::Surface>* out) {
        auto* texture = t != nullptr ? static_cast<gpu::Texture*>(t->texture.Get()) : nullptr;
        return texture != nullptr ? texture->GetSurfaceLevel(0, out->Put()) : gpu::kErrFail;
    };
    if (gpu::Succeeded(level(source, &from)) && gpu::Succeeded(level(layer.texture, &to)))
        device.StretchRect(from.Get(), nullptr, to.Get(), nullptr, gpu::kTexFPoint);
    // The layer's reference to the shared picture ends here, whether or not the copy worked.
    if (source != nullptr) source->Release();
}

void DrawLayer(gpu::Device& device, CLayer& layer, bool set_blending) {
    // Has to come before the drawing, since until then the layer's own texture lacks the picture.
    if (layer.private_copy_source != nullptr) CopyPrivatePicture(device, layer);
    // A block size of 0 or 1 would change nothing, so such a layer is drawn in the ordinary way.
    if (layer.mosaic < 2) {
        layer.Draw(set_blending);
        return;
    }
    if (gpu::Failed(DrawMosaic(device, layer))) {
        // Without a mosaic texture the area is still covered, by a plain fill in the layer's
        // colour.
        const gpu::Rect rect = LayerRect(layer);
        D3D_ColorFillRect(&rect, layer.colour);
    }
}

// Stage 1 holds the rule picture; null takes it off again. A failure is only logged and the
// drawing goes on.
void BindRule(gpu::Device& device, D3DTexture* rule) {
    const gpu::Hresult hr = device.SetTexture(1, rule != nullptr ? rule->texture.Get() : nullptr);
    if (gpu::Failed(hr)) LogDeviceResult("D3D_SetTexture", hr);
}

// One entry drawn with its rule picture: a mask, a hard edge revealed in
// the order of the rule's alpha as the layer's alpha rises, or the
// transition shader.
void DrawWithRule(gpu::Device& device, scenario_layer_t& entry) {
    // Works in three steps: set up the shader or the fixed stages, draw the layer or sprite, then
    // undo the setup. DrawEntry calls it only when the entry has a rule texture, so
    // `entry.texture` is used without a null test.
    CLayer* layer = entry.layer;
    // Goes before the vertex rebuild, because it gives the layer a new texture, scale and
    // position.
    if (layer != nullptr && layer->mosaic >= 2) PrepareMosaic(*layer);
    if (layer != nullptr && layer->rule_vertex_request > 0)
        RebuildRuleVertices(*layer, *entry.texture);
    // The vertex format decides, not the request: if the rebuild failed and the vertices have only
    // one set, the rule shares the picture's coordinates.
    const std::uint32_t coordinates = layer != nullptr && layer->fvf == D3DPlane::kFvfTex2 ? 1 : 0;
    gpu::Effect* effect = entry.effect != nullptr ? entry.effect->effect.Get() : nullptr;
    // An effect without a technique name counts as no shader, and the entry takes one of the fixed
    // paths.
    const bool shader = effect != nullptr && !entry.technique.empty();
    const std::uint32_t colour = layer != nullptr ? layer->colour : 0;
    if (shader) {
        effect->SetTechnique(entry.technique.c_str());
        entry.effect->Begin();
        effect->BeginPass(0);
        effect->SetFloat("Smooth", entry.smooth);
        // Our effects see textures and the target's size only as parameters.
        gpu::Ref<gpu::Surface> target;
        if (gpu::Succeeded(device.GetRenderTarget(0, target.Put())) && target.Get() != nullptr) {
            const gpu::Vector4 size{static_cast<float>(target->desc().width),
                                    static_cast<float>(target->desc().height), 0, 0};
            effect->SetVector("ScreenSize", &size);
        }
        if (layer != nullptr && layer->texture != nullptr)
            effect->SetTexture("LayerTexture", layer->texture->texture.Get());
        effect->SetTexture("RuleTexture", entry.texture->texture.Get());
        // Parameters changed after BeginPass reach the device only through this call, so it has to
        // follow the last of them and precede the drawing.
        effect->CommitChanges();
    } else if (entry.smooth < 0) {
        // The mask: the rule's colour and alpha are both multiplied into the picture, with no
        // dependence on a transition time.
        SetStageOne(device, gpu::kTopModulate, gpu::kTaTexture, gpu::kTopModulate, coordinates);
    } else {
        // The reference grows to 256 at alpha 0, which no 8-bit alpha
        // reaches: compared as the real number it is, nothing shows (an
        // 8-bit reference would wrap to 0 and show the whole picture).
        const float alpha = static_cast<float>(colour >> 24);
        // The reference falls as the layer's alpha rises: alpha 255 gives 0 and shows everything,
        // alpha 128 gives 127 after truncation, and alpha 1 gives 254.
        const float reference = (1.0f - alpha / 255.0f) * 256.0f;
        // Leaves before a render state or the layer's colour is changed, so there is nothing to
        // undo.
        if (reference > 255.0f) return;
        device.SetRenderState(gpu::kRsAlphaTestEnable, 1);
        device.SetRenderState(gpu::kRsAlphaRef, static_cast<std::uint32_t>(reference));
        device.SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
        // Pixels that pass the test replace what is below instead of blending with it, which makes
        // the edge hard.
        device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendOne);
        device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendZero);
        // The colour passes through unchanged, while the alpha is multiplied by the rule's, which
        // is what the alpha test then compares.
        SetStageOne(device, gpu::kTopSelectArg1, gpu::kTaCurrent, gpu::kTopModulate, coordinates);
        // The whole colour goes on again, so that a tint is kept.
        if (layer != nullptr) {
            // Full alpha for this draw: the layer's fade is already in the reference, and leaving
            // it in the vertices too would lower the tested alpha a second time.
            layer->colour = colour | 0xFF000000u;
            layer->flags |= D3DPlane::kColourPending;
        }
    }
    BindRule(device, entry.texture);
    // A hard edge draws with the layer's own blending switched off, or that would replace the
    // blend factors set above.
    const bool hard_edge = !shader && entry.smooth >= 0;
    if (layer != nullptr) {
        DrawLayer(device, *layer, /*set_blending=*/!hard_edge);
    } else if (entry.sprite) {
        entry.sprite->Draw(/*set_blend=*/true);
    }
    if (shader) {
        std::lock_guard lock(D3DLock);
        effect->EndPass();
        entry.effect->End();
    } else {
        device.SetRenderState(gpu::kRsAlphaTestEnable, 0);
        ResetStageOne(device);
        if (layer != nullptr) {
            // Brings back the real alpha, from which the next draw works out its reference again.
            // The mask path passes here too, with the colour unchanged.
            layer->colour = colour;
            layer->flags |= D3DPlane::kColourPending;
        }
    }
    // Unbound so that the rule picture doesn't stay on stage 1 for the next entry.
    BindRule(device, nullptr);
}

void DrawEntry(gpu::Device& device, scenario_layer_t& entry) {
    // The visibility flag is tested here only for entries that have a sprite and no layer.
    if (entry.layer == nullptr && entry.sprite &&
        (entry.sprite->play_flags & ISprite::kVisible) == 0)
        return;
    if (entry.texture != nullptr) {
        DrawWithRule(device, entry);
        return;
    }
    // A layer takes precedence: an entry with both draws only the layer.
    if (entry.layer != nullptr) {
        if (entry.layer->mosaic >= 2) PrepareMosaic(*entry.layer);
        DrawLayer(device, *entry.layer, /*set_blending=*/true);
    } else if (entry.sprite) {
        entry.sprite->Draw(/*set_blend=*/true);
    }
}

void DrawEffects(gpu::Device& device) {
    // The camera is brought up to date before the pass. The blending set after it is additive, so
    // effects brighten the layers under them.
    UpdateEffectCamera();
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendOne);
    DrawEffectPass(kEffectPass, kScenarioEffectGroup);
}

// The curtain darkens the margins beside (or above and below) the content
// first, then the whole screen. The whole screen is darkened with no
// margins too: a full-screen content rectangle has none, and the curtain
// must still close there.
void DrawCurtain(gpu::Device& device) {
    // A closing curtain is darkest at value 0, so the value alone can't tell that there is nothing
    // to draw.
    if (g_curtain.value == 0 && !g_curtain.closing) return;
    HoldSnapshot();
    // At value 0.125 p is 0.25 and alpha 63; when closing, p is 0.75 and alpha 191. The clamp
    // holds the alpha within 0 to 255 for values above 0.5.
    float p = static_cast<float>(2.0 * g_curtain.value);
    if (g_curtain.closing) p = 1.0f - p;
    const auto alpha = static_cast<std::uint32_t>(std::clamp(255.0f * p, 0.0f, 255.0f));
    const std::uint32_t colour = alpha << 24;
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    const message_geometry_t geometry = CurrentMessageGeometry();
    const app::screen_size_t screen = app::base_screen_size();
    // The margin bars grow twice as fast as the darkness and are full at p = 0.5. With a left
    // margin of 200 and p = 0.25, each bar is 100 wide.
    const float share = std::min(2.0f * p, 1.0f);
    const auto w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    if (geometry.left >= 1) {
        const float margin = static_cast<float>(geometry.left) * share;
        const FloatRect left{0, 0, margin, h}, right{w - margin, 0, w, h};
        D3D_ColorFill(&left, colour);
        D3D_ColorFill(&right, colour);
    } else if (geometry.top >= 1) {
        const float margin = static_cast<float>(geometry.top) * share;
        const FloatRect top{0, 0, w, margin}, bottom{0, h - margin, w, h};
        D3D_ColorFill(&top, colour);
        D3D_ColorFill(&bottom, colour);
    }
    // Laid over the bars as well, so the margins are darkened twice: at p = 0.5 about a quarter of
    // their brightness is left, against half for the content.
    const FloatRect whole{-0.5f, -0.5f, w - 0.5f, h - 0.5f};
    D3D_ColorFill(&whole, colour);
}

}  // namespace

scene_curtain_t& scene_curtain() {
    return g_curtain;
}

std::uint32_t& scene_background_colour() {
    return g_background;
}

void reset_scene_draw_for_testing() {
    g_curtain = {};
    g_background = 0xFF000000u;
}

void DrawScenarioScene(float scale) {
    gpu::Device* device = Device();
    if (device == nullptr) return;
    gpu::Ref<gpu::Surface> target;
    if (gpu::Succeeded(device->GetRenderTarget(0, target.Put())) && target.Get() != nullptr) {
        // Clear without rectangles fills only the viewport, so the viewport is first opened to the
        // whole target. Otherwise margins outside an earlier viewport would keep old pixels.
        const gpu::Viewport whole{0, 0, target->desc().width, target->desc().height, 0.0f, 1.0f};
        device->SetViewport(&whole);
    }
    device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    // The background colour is used only when no scene was drawn below, since it would paint over
    // that scene.
    if (!DrawSceneUnderScenario()) {
        const message_geometry_t geometry = CurrentMessageGeometry();
        const auto at = [&](std::int32_t value) {
            // A negative value is raised to 0 first, because converting a negative float to an
            // unsigned integer is undefined.
            return static_cast<std::uint32_t>(std::max(0.0f, static_cast<float>(value) * scale));
        };
        const gpu::Viewport content{at(geometry.left),
                                    at(geometry.top),
                                    at(geometry.right - geometry.left),
                                    at(geometry.bottom - geometry.top),
                                    0.0f,
                                    1.0f};
        // Limits the second clear to the content rectangle, so the margins keep the black of the
        // first.
        device->SetViewport(&content);
        device->Clear(0, nullptr, gpu::kClearTarget, g_background, 1.0f, 0);
    }
    SetCommonStates(*device);
    // Sorted on each draw, since a priority can be changed directly on an entry, as CaptureAndFade
    // does.
    SortLayersByPriority();
    for (scenario_layer_t& entry : scenario_layers()) DrawEntry(*device, entry);
    DrawEffects(*device);
    // The screen interface drops its finished entries once a frame.
    if (scenario::interface_items_i* items = scenario::interface_items())
        items->prune_interface_items();
    DrawCurtain(*device);
}

bool CaptureAndFade(double time) {
    // The capture copies the back buffer, so the old scene has to be drawn first.
    DrawScenarioScene(1.0f);
    if (gpu::Failed(CaptureLayer("FADE", nullptr, /*priority=*/0, /*scale=*/1.0))) return false;
    scenario_layer_t* entry = nullptr;
    // The comparison here is exact in case, which fits because the capture was just made under
    // this very spelling.
    for (scenario_layer_t& candidate : scenario_layers())
        if (candidate.name == "FADE") entry = &candidate;
    if (entry == nullptr || entry->layer == nullptr) return false;
    // Raised only after the capture, which created the entry with priority 0. The next sort puts
    // it over the layers with lower priorities.
    entry->priority = kFadePriority;
    // The removal comes second, after the alpha has run down to 0 over `time`; in front of it, the
    // layer would vanish without a fade.
    std::vector<layer_command_t> commands = {
        MakeTweenCommand(layer_command_kind::kAlpha, {.integer = 0}, time),
        MakeTweenCommand(layer_command_kind::kRemove, {.integer = 0}, 0.0),
    };
    SetLayerCommands(entry->layer, commands, /*mode=*/0);
    return true;
}
