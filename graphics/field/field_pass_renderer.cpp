/*
 * Draws one pass of the field by walking render groups in a fixed order and calling the owner's
 * phase callback between them; a 0 from the callback ends the pass early. The pass starts with an
 * optional stencil-marking step, runs the opaque loop once, or three times with shadows, and then
 * goes through the blended groups. Group draws go over the model list either in list order or
 * gathered and sorted by depth, and both forms ask a cached table how many levels a group has.
 * Device render states carry over from step to step, so moving a step changes what the later ones
 * draw with.
 */
#include "graphics/field/field_pass_renderer.h"

#include <algorithm>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/object_workers.h"
#include "graphics/field/field_device.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "platform/gpu/device.h"

namespace {

// Indexed by render group. -1 marks a group that no model uses, which makes a loop from 0 to the
// highest level run zero times.
std::array<std::int32_t, 32> g_max_levels = [] {
    std::array<std::int32_t, 32> levels;
    levels.fill(-1);
    return levels;
}();
// Freezing only holds back the rebuild. g_stale stays set meanwhile, so the first read after
// thawing walks the models.
bool g_frozen = false;
// Set where models come and go or their subsets change group or level; the
// table is walked again only when next read.
bool g_stale = true;

// Takes the maximum per group over the models that have an object with bounds; the others add
// nothing. Two models with highest levels 0 and 2 in group 4 give 2 there.
void RefreshGroupMaxLevels() {
    g_stale = false;
    g_max_levels.fill(-1);
    for (CModel* model : model_list()) {
        if (model->object == nullptr || !model->object->bounds) continue;
        model->UpdateGroupLevels();
        const auto& levels = model->object->bounds->group_levels;
        for (std::size_t g = 0; g < g_max_levels.size(); ++g)
            g_max_levels[g] = std::max(g_max_levels[g], levels[g]);
    }
}

// Sets the two factors only. They take effect while kRsAlphaBlendEnable is on, which callers
// switch separately.
void Blend(std::uint32_t source, std::uint32_t dest) {
    SetRs(gpu::kRsSrcBlend, source);
    SetRs(gpu::kRsDestBlend, dest);
}

// The sampler filters kept at the start of a pass; the clamped form keeps
// anisotropic filtering off the layers that would shimmer with it.
struct KeptFilters {
    // These values stand when there is no device to read from.
    std::uint32_t min = gpu::kTexFLinear, mag = gpu::kTexFLinear, anisotropy = 0;

    void Read() {
        if (gpu::Device* d = FieldDevice()) {
            d->GetSamplerState(0, gpu::kSampMinFilter, &min);
            d->GetSamplerState(0, gpu::kSampMagFilter, &mag);
            d->GetSamplerState(0, gpu::kSampMaxAnisotropy, &anisotropy);
        }
    }
    void Apply() const { SetSamplerFilters(0, 1, min, mag, anisotropy); }
    // Lowers anisotropic filtering to linear but leaves point filtering as it is, since point is
    // the smaller value. The kept values are untouched, so Apply can put them back.
    void Clamp() const {
        SetSamplerFilters(0, 1, std::min<std::uint32_t>(min, gpu::kTexFLinear),
                          std::min<std::uint32_t>(mag, gpu::kTexFLinear), 0);
    }
};

// One iteration of the opaque loop: 0 draws colour, 1 the shadow map, 2 the
// shadow receivers. The stencil-tested part of group 1, the opaque groups,
// the opaque phase, then the alpha groups that still write depth. False when
// the phase callback stopped the pass.
bool OpaqueIteration(int iteration, std::uint32_t pass_cull, const KeptFilters& filters,
                     CFieldMap* map, FieldShadowRecord* shadow) {
    FieldRenderState& state = field_render_state();
    // An iteration ends with culling off and the blend and alpha states changed, so the next one
    // has to set its starting states again.
    SetRs(gpu::kRsCullMode, pass_cull);
    SetRs(gpu::kRsAlphaBlendEnable, 0);
    SetRs(gpu::kRsAlphaTestEnable, 0);
    Blend(gpu::kBlendOne, gpu::kBlendZero);
    if (iteration == 1) {
        filters.Clamp();
        ComputeShadowLightMatrices(shadow);
        BeginShadowMapPass(shadow);
        // The bit is set for the draws and the phase callback of this iteration, and cleared again
        // before EndShadowMapPass.
        state.pass_flags |= kFieldPassShadowMap;
    } else if (iteration == 2) {
        BeginShadowReceivePass(shadow);
        state.pass_flags |= kFieldPassShadowReceive;
    }

    // Draws the stencil-tested subsets of group 1. The shadow map iteration draws the same subsets
    // without the stencil test.
    if ((state.options & 0x2) != 0) {
        if (iteration != 1) {
            SetRs(gpu::kRsStencilEnable, 1);
            // Reference 1 with EQUAL picks the pixels that the option 0x4 step of
            // FieldPassRenderer raised from 0 to 1. KEEP leaves the mark in place, so iteration 2
            // can test it again.
            SetRs(gpu::kRsStencilRef, 1);
            SetRs(gpu::kRsStencilFunc, gpu::kCmpEqual);
            SetRs(gpu::kRsStencilPass, gpu::kStencilOpKeep);
        }
        if (iteration == 0) {
            SetRs(gpu::kRsAlphaBlendEnable, 1);
            Blend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
        }
        DrawModelGroup(1, kAllLevels, kPassStencilTested, map);
        if (iteration == 0) {
            SetRs(gpu::kRsAlphaBlendEnable, 0);
            Blend(gpu::kBlendOne, gpu::kBlendZero);
        }
        SetRs(gpu::kRsStencilEnable, 0);
    }

    DrawModelGroup(1, kAllLevels, kPassOrdinaryAndFading, map);
    // Groups 4 and 7 are drawn two-sided and alpha-tested. With the reference 96 and GREATEREQUAL
    // set by RenderFieldScene, alpha 95 is rejected and 96 passes.
    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    SetRs(gpu::kRsAlphaTestEnable, 1);
    // The level check saves the filter changes when no model uses the group; the draw itself would
    // come out empty anyway.
    if (GroupMaxLevel(4) >= 0) {
        if (iteration == 0) filters.Clamp();
        DrawModelGroup(4, kAllLevels, kPassOrdinaryAndFading, map);
        if (iteration == 0) filters.Apply();
    }
    DrawModelGroup(7, kAllLevels, kPassOrdinaryAndFading, map);
    SetRs(gpu::kRsCullMode, pass_cull);
    // This runs once per iteration, so with shadows on the owner gets kPhaseOpaque up to three
    // times and tells them apart by the shadow bits in the pass word.
    if (state.phase_callback != nullptr &&
        state.phase_callback(kPhaseOpaque, state.pass_flags, map) == 0)
        return false;

    // Iteration 2 blends too but picks no factors here. Any that BeginShadowReceivePass sets stay
    // in force, because that call comes after the ONE/ZERO reset at the top.
    if (iteration == 0) Blend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
    // The shadow map's casters are opaque: they replace what is there.
    SetRs(gpu::kRsAlphaBlendEnable, iteration != 1 ? 1 : 0);
    SetRs(gpu::kRsAlphaTestEnable, 0);
    // Sorted because this group blends in the colour iteration. Depth writes are still on.
    DrawModelGroupSorted(2, kAllLevels, kPassOrdinaryAndFading, map);
    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    if (GroupMaxLevel(3) >= 0) {
        SetRs(gpu::kRsAlphaTestEnable, 1);
        if (iteration == 0) filters.Clamp();
        DrawModelGroup(3, kAllLevels, kPassOrdinaryAndFading, map);
        if (iteration == 0) filters.Apply();
        SetRs(gpu::kRsAlphaTestEnable, 0);
    }
    // Lets the fading subsets of group 9 cast shadows. Their colour is drawn at the very end of
    // FieldPassRenderer, under the same option bit.
    if (iteration == 1 && (state.options & 0x8) != 0) {
        SetRs(gpu::kRsCullMode, pass_cull);
        SetRs(gpu::kRsAlphaTestEnable, 1);
        DrawModelGroupSorted(9, kAllLevels, kPassFading, map);
        SetRs(gpu::kRsAlphaTestEnable, 0);
    }

    if (iteration == 1) {
        state.pass_flags &= ~kFieldPassShadowMap;
        EndShadowMapPass(shadow);
    } else if (iteration == 2) {
        state.pass_flags &= ~kFieldPassShadowReceive;
        EndShadowReceivePass(shadow);
    }
    return true;
}

// Having no callback counts as consent, so the pass goes on.
bool Phase(int phase, CFieldMap* map) {
    const FieldRenderState& state = field_render_state();
    return state.phase_callback == nullptr || state.phase_callback(phase, state.pass_flags, map);
}

// Every drawn model in list order, for each level of the request.
template <typename PerLevel>
void ForEachLevel(std::int32_t group, std::int32_t level, PerLevel per_level) {
    // A single requested level goes through unchecked. The table matters only for kAllLevels.
    if (level != kAllLevels) {
        per_level(level);
        return;
    }
    // The limit is read again on every turn, so a draw hook that marks the table stale can move it
    // during the walk, unless the table is frozen.
    for (std::int32_t l = 0; l <= GroupMaxLevel(group); ++l) per_level(l);
}

}  // namespace

bool& group_max_levels_frozen() {
    return g_frozen;
}

// The range check comes first, so a bad group can neither index the table nor start a rebuild.
std::int32_t GroupMaxLevel(std::int32_t group) {
    if (group < 0 || group >= 32) return -1;
    if (g_stale && !g_frozen) RefreshGroupMaxLevels();
    return g_max_levels[static_cast<std::size_t>(group)];
}

// Only marks the table. Loading a hundred models in a row therefore costs one walk, at the next
// GroupMaxLevel.
void UpdateGroupMaxLevels() {
    g_stale = true;
}

int DrawModelGroup(std::int32_t group, std::int32_t level, std::uint32_t mask, CFieldMap* map) {
    SkinningBarrier();
    ForEachLevel(group, level, [&](std::int32_t l) {
        // By index: a draw hook may add or remove models.
        const auto& models = model_list();
        // The size is read again at each step, and an index stays usable when the list's storage
        // moves, which an iterator would not.
        for (std::size_t i = 0; i < models.size(); ++i)
            if ((models[i]->flags & kModelDrawn) != 0) models[i]->DrawGroup(group, l, mask, map);
    });
    return 0;
}

// For each level, gathers the matching subsets of the drawn models into one list, sorts it and
// draws it. Sorting holds within a level only: a near subset of level 0 is drawn before a far one
// of level 1.
int DrawModelGroupSorted(std::int32_t group, std::int32_t level, std::uint32_t mask,
                         CFieldMap* /*map*/) {
    gpu::Device* d = FieldDevice();
    RenderList list;
    if (d != nullptr) d->GetTransform(gpu::kTsView, &list.view);
    SkinningBarrier();
    ModelWalkValues& walk = model_walk_values();
    // The request is also written to the shared walk values; group, mask and user hold for the
    // whole call, while the level is rewritten before each gathering.
    walk.group = group;
    walk.mask = mask;
    walk.user = &list;
    ForEachLevel(group, level, [&](std::int32_t l) {
        walk.level = l;
        const auto& models = model_list();
        for (std::size_t i = 0; i < models.size(); ++i)
            if ((models[i]->flags & kModelDrawn) != 0) models[i]->CollectRenderItems(list);
        SortRenderItemsByDepth(list);
        for (RenderItem& item : list.items) {
            CModel* model = item.model;
            SMeshMaterial* r = item.record;
            D3DObject* object = model->object;
            // Worked out for each item because sorting mixes subsets of different models. The
            // model's offset applies first, then its world matrix.
            object->root_transform = gpu::MatrixMultiply(model->offset, model->world);
            UpdateFrameMatrices(object->frame_root, object->root_transform);
            // A failure drops the rest of this level's items; the list is still cleared and the
            // next level still runs.
            if (gpu::Failed(SetMeshWorldTransform(item.frame, item.container))) break;
            // The hook is called with 1 before the draw and 0 after it. A nonzero answer here
            // skips the subset and the closing call as well.
            if (model->draw_hook != nullptr &&
                model->draw_hook(model, 1, r->render_group, r->level, r->flags, &list,
                                 model->draw_hook_user) != 0)
                continue;
            gpu::Hresult drawn = gpu::kOk;
            // A record's own draw function replaces the standard drawing when it returns nonzero.
            // On 0 the standard drawing follows.
            if (r->draw == nullptr || r->draw(model, item.frame, item.container, r, &list) == 0) {
                D3DMesh* c = item.container;
                const auto subset = static_cast<std::uint32_t>(r->subset);
                // An index beyond the material copies leaves the device's material and texture as
                // they are. One within the copies but beyond the textures draws with no texture.
                if (d != nullptr && subset < c->material_copies.size()) {
                    d->SetMaterial(&c->material_copies[subset].material);
                    D3DTexture* texture =
                        subset < c->textures.size() ? c->textures[subset] : nullptr;
                    if (gpu::Hresult hr =
                            d->SetTexture(0, texture ? texture->texture.Get() : nullptr);
                        gpu::Failed(hr))
                        LogDeviceResult("D3D_SetTexture", hr);
                }
                if (c->mesh() != nullptr) drawn = c->mesh()->DrawSubset(subset);
            }
            if (model->draw_hook != nullptr)
                model->draw_hook(model, 0, r->render_group, r->level, r->flags, &list,
                                 model->draw_hook_user);
            // Tested after the closing hook call, so a hook that saw the start of a failed draw
            // also sees its end.
            if (gpu::Failed(drawn)) break;
        }
        // Without this the next level would draw the items of this one again.
        list.items.clear();
    });
    return 0;
}

int FieldPassRenderer(CFieldMap* map) {
    FieldRenderState& state = field_render_state();
    // The mirrored pass runs with a projection flipped in y, which reverses the winding of
    // triangles on screen, so the opposite side has to be culled.
    SetRs(gpu::kRsCullMode,
          (state.pass_flags & kFieldPassMirrored) != 0 ? gpu::kCullCw : gpu::kCullCcw);
    if (!Phase(kPhaseStart, map)) return 0;
    KeptFilters filters;
    // Filters and cull mode are read after the start phase, so a change the callback makes to them
    // holds for the whole pass.
    filters.Read();
    const std::uint32_t pass_cull = GetRs(gpu::kRsCullMode);
    SetRs(gpu::kRsZWriteEnable, 1);
    SetRs(gpu::kRsZFunc, gpu::kCmpLessEqual);
    SetRs(gpu::kRsAlphaBlendEnable, 0);
    SetRs(gpu::kRsAlphaTestEnable, 0);

    // Marks the pixels covered by the stencil-writing subsets of group 1. Depth test and depth
    // writes are off meanwhile, and are turned on again before the opaque loop.
    if ((state.options & 0x4) != 0) {
        const std::uint32_t shade = GetRs(gpu::kRsShadeMode);
        SetRs(gpu::kRsShadeMode, gpu::kShadeFlat);
        SetRs(gpu::kRsZEnable, 0);
        SetRs(gpu::kRsZWriteEnable, 0);
        SetRs(gpu::kRsStencilEnable, 1);
        SetRs(gpu::kRsStencilRef, 0);
        SetRs(gpu::kRsStencilMask, 0xFFFFFFFFu);
        SetRs(gpu::kRsStencilWriteMask, 0xFFFFFFFFu);
        // The first subset over a pixel finds 0 and raises it to 1; a second finds 1, fails the
        // test and keeps it. Overlap therefore never lifts a mark above 1, the value
        // OpaqueIteration compares with.
        SetRs(gpu::kRsStencilFunc, gpu::kCmpEqual);
        SetRs(gpu::kRsStencilPass, gpu::kStencilOpIncr);
        SetRs(gpu::kRsStencilZFail, gpu::kStencilOpKeep);
        SetRs(gpu::kRsStencilFail, gpu::kStencilOpKeep);
        filters.Clamp();
        Blend(gpu::kBlendZero, gpu::kBlendOne);
        DrawModelGroup(1, kAllLevels, kPassStencilWriting, map);
        filters.Apply();
        SetRs(gpu::kRsShadeMode, shade);
        SetRs(gpu::kRsZEnable, 1);
        SetRs(gpu::kRsZWriteEnable, 1);
        SetRs(gpu::kRsStencilEnable, 0);
    }

    // Shadows are drawn in the main pass only; a frame whose view misses
    // every receiver draws colour alone.
    FieldShadowRecord* shadow = state.shadow.get();
    bool shadows = shadow != nullptr && (state.options & 0x30000000) != 0 &&
                   (state.pass_flags & (kFieldPassMirrored | kFieldPassUnder)) == 0;
    if (shadows) {
        if (gpu::Device* d = FieldDevice()) d->GetLight(0, &shadow->light);
        // When the technique cannot begin, it is ended at once and the frame goes on with the
        // colour iteration alone.
        if (!BeginShadowTechnique(shadow)) {
            EndShadowTechnique(shadow);
            shadows = false;
        }
    }
    for (int i = 0; i < (shadows ? 3 : 1); ++i)
        if (!OpaqueIteration(i, pass_cull, filters, map, shadow)) return 0;
    // Sets the four states that the colour iteration alone would have left, so group 5 starts from
    // the same culling and blending with or without shadows.
    if (shadows) {
        EndShadowTechnique(shadow);
        SetRs(gpu::kRsCullMode, gpu::kCullNone);
        SetRs(gpu::kRsAlphaBlendEnable, 1);
        SetRs(gpu::kRsAlphaTestEnable, 0);
        Blend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
    }

    // Group 5 is blended but still writes depth. Depth writes go off just before group 8.
    DrawModelGroup(5, kAllLevels, kPassOrdinaryAndFading, map);
    if (!Phase(kPhaseGroup5, map)) return 0;

    filters.Clamp();
    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    Blend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
    SetRs(gpu::kRsZWriteEnable, 0);
    DrawModelGroupSorted(8, kAllLevels, kPassOrdinaryAndFading, map);
    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    if (!Phase(kPhaseSorted8, map)) return 0;

    // Kept so that the unlit groups further down can switch these off and kept_lighting can bring
    // them back.
    const std::uint32_t fog = GetRs(gpu::kRsFogEnable);
    const std::uint32_t specular = GetRs(gpu::kRsSpecularEnable);
    const std::uint32_t lighting = GetRs(gpu::kRsLighting);
    const std::uint32_t fog_colour = fog != 0 ? GetRs(gpu::kRsFogColor) : 0;
    const auto kept_lighting = [&] {
        SetRs(gpu::kRsFogEnable, fog);
        SetRs(gpu::kRsSpecularEnable, specular);
        SetRs(gpu::kRsLighting, lighting);
    };
    const auto unlit = [] {
        SetRs(gpu::kRsFogEnable, 0);
        SetRs(gpu::kRsSpecularEnable, 0);
        SetRs(gpu::kRsLighting, 0);
    };

    SetRs(gpu::kRsSpecularEnable, 0);
    SetRs(gpu::kRsLighting, 0);
    // Adds light: a source of 80 at half alpha over 100 gives 140. Fog stays as the scene set it,
    // unlike for group 13.
    Blend(gpu::kBlendSrcAlpha, gpu::kBlendOne);
    DrawModelGroup(12, kAllLevels, kPassOrdinaryAndFading, map);
    if (!Phase(kPhaseAdditive12, map)) return 0;

    kept_lighting();
    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    SetRs(gpu::kRsZWriteEnable, 0);
    // Multiplies what is there by the source: 200 under a source of 128 out of 255 becomes about
    // 100.
    Blend(gpu::kBlendZero, gpu::kBlendSrcColor);
    if (GroupMaxLevel(6) >= 0) DrawModelGroup(6, kAllLevels, kPassOrdinaryAndFading, map);
    if (!Phase(kPhaseMultiply6, map)) return 0;

    // Darkening draws towards black, so the fog must not tint it.
    unlit();
    if (fog != 0) SetRs(gpu::kRsFogColor, 0);
    // Keeps the share the source leaves over: a source of 64 out of 255 turns 200 into about 150,
    // and a black source changes nothing.
    Blend(gpu::kBlendZero, gpu::kBlendInvSrcColor);
    DrawModelGroup(14, kAllLevels, kPassOrdinaryAndFading, map);
    if (!Phase(kPhaseDarken14, map)) return 0;
    if (fog != 0) SetRs(gpu::kRsFogColor, fog_colour);
    kept_lighting();

    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    Blend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
    SetRs(gpu::kRsZWriteEnable, 0);
    // The fading subsets are left out here; they follow at the end under option 0x8.
    DrawModelGroupSorted(9, kAllLevels, kPassOrdinary, map);
    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    if (!Phase(kPhaseSorted9, map)) return 0;

    // With the reference at 96 this draws, blended and without depth writes,
    // what the opaque phase's alpha test rejected.
    if (GroupMaxLevel(7) >= 0) {
        SetRs(gpu::kRsAlphaTestEnable, 1);
        SetRs(gpu::kRsAlphaFunc, gpu::kCmpLess);
        DrawModelGroup(7, kAllLevels, kPassOrdinaryAndFading, map);
        SetRs(gpu::kRsAlphaTestEnable, 0);
        // The test function has to go back to GREATEREQUAL, because the opaque loop of the next
        // pass relies on it and does not set it.
        SetRs(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
    }
    DrawModelGroupSorted(10, kAllLevels, kPassOrdinaryAndFading, map);
    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    if (!Phase(kPhaseSorted10, map)) return 0;

    unlit();
    Blend(gpu::kBlendSrcAlpha, gpu::kBlendOne);
    DrawModelGroup(13, kAllLevels, kPassOrdinaryAndFading, map);
    if (!Phase(kPhaseAdditive13, map)) return 0;

    kept_lighting();
    if (fog != 0) SetRs(gpu::kRsFogColor, fog_colour);
    Blend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
    DrawModelGroupSorted(11, kAllLevels, kPassOrdinaryAndFading, map);
    SetRs(gpu::kRsCullMode, gpu::kCullNone);
    if (!Phase(kPhaseSorted11, map)) return 0;

    if ((state.options & 0x8) != 0) {
        // The first turn draws the fading subsets in colour, the second draws them again as shadow
        // receivers. They come after the last phase call of this function.
        for (int time = 0; time < (shadows ? 2 : 1); ++time) {
            if (time == 1) {
                BeginShadowTechnique(shadow);
                BeginShadowReceivePass(shadow);
                state.pass_flags |= kFieldPassShadowReceive;
            }
            SetRs(gpu::kRsCullMode, pass_cull);
            if (time == 0) Blend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
            DrawModelGroupSorted(9, kAllLevels, kPassFading, map);
            SetRs(gpu::kRsAlphaTestEnable, 0);
        }
        if (shadows) {
            state.pass_flags &= ~kFieldPassShadowReceive;
            EndShadowReceivePass(shadow);
            EndShadowTechnique(shadow);
        }
    }
    filters.Apply();
    return 1;
}
