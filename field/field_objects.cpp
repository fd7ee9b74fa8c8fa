// The field object: loading, the per-frame update and the render phases.
#include "field/field_objects.h"

#include <algorithm>
#include <string>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_pass.h"
#include "effect/toolkit/effect_lights.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_scene.h"
#include "graphics/sprites/sprite_player.h"
#include "vlib/path_table.h"

namespace ombrel {

namespace {

// Loads the models of a scene's field, steps them together with the effects, and draws the whole
// scene. RenderScene sets up viewport, camera, lights and fog, then hands over to the field
// renderer, whose phases come back through FieldPhaseCallback to RenderPhase. There the effect
// passes are interleaved with the sub-passes of the objects in the object list. The callback finds
// its field through g_phase_owner, which RenderScene sets just before rendering and the destructor
// clears. With no models loaded, Update and RenderScene do nothing.
CFieldObj* g_phase_owner = nullptr;

// Deleter for the shared pointers below: a map is given back through Release, not delete.
void ReleaseMap(CFieldMap* map) {
    if (map != nullptr) map->Release();
}

// Sets the global texture divisor for one scope, raising 0 to 1. The destructor writes 1, not the
// earlier value, so an inner scope would end the setting of an outer one.
struct ReducedTextures {
    ReducedTextures() { TextureReduceDivisor = std::max<std::uint32_t>(1, FieldReduceDivisor()); }
    ~ReducedTextures() { TextureReduceDivisor = 1; }
};

// A colon anywhere counts as absolute, so "c:town.x" passes as well as "/town.x". An empty path is
// relative.
bool IsAbsolute(const std::string& path) {
    return !path.empty() &&
           (path[0] == '\\' || path[0] == '/' || path.find(':') != std::string::npos);
}

std::string MeshPath(const char* name) {
    const std::string text = name != nullptr ? name : "";
    return IsAbsolute(text) ? text
                            : std::string(CPathTable::Get(path_category::kMesh, text.c_str()));
}

// Every object in the list draws one sub-pass of group 1.
void DrawObjects(int sub_pass) {
    // Iterates over a copy, so a Draw that changes the list cannot invalidate the loop, and the
    // copied pointers keep the objects alive until it ends.
    const std::vector<ObjectPtr> objects = ObjectList();
    for (const ObjectPtr& object : objects) {
        if (object) object->Draw(sub_pass, 1);
    }
}

// Works on a copy of the list for the same reason as DrawObjects.
void DrawObjectShadows() {
    const std::vector<ObjectPtr> objects = ObjectList();
    for (const ObjectPtr& object : objects) {
        if (object) object->DrawShadow();
    }
}

void EffectPass(int pass) {
    DrawEffectPass(pass, 0xFFFFFFFFu);
}

void ClearCameraChange() {
    SEffectCamera& camera = EffectCamera();
    if (camera.cameraValid) {
        camera.cameraValid = false;
        camera.secondFlag = false;
    }
}

// The effect camera and the lights, before effects move or draw.
void BindEffectCameraAndLights() {
    UpdateEffectCamera();
    efEffect::CLight::ApplyAll();
}

}  // namespace

CFieldObj::CFieldObj() {
    kind = kKindField;
}

CFieldObj::~CFieldObj() {
    // Without this the phase callback could call into a destroyed field.
    if (g_phase_owner == this) g_phase_owner = nullptr;
}

void CFieldObj::Unload() {
    // Drops the field's references, so the weak pointers handed out by AddModel expire unless a
    // caller holds a lock on them.
    models.clear();
    screen_copy.Release();
}

bool CFieldObj::Load(const char* name) {
    // The old models go first, so a failed load leaves the field empty rather than with its former
    // level.
    Unload();
    std::shared_ptr<CFieldMap> holder(new CFieldMap, ReleaseMap);
    const std::string path = MeshPath(name);
    CModel* model;
    {
        // The block limits the reduced textures and the extend data to the load itself.
        const ReducedTextures reduced;
        const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend(path.c_str());
        model =
            holder->Load(path.c_str(), extend.get(), &FieldEnvironment(), nullptr, false, 0x110);
    }
    if (model == nullptr) return false;
    // Models without an animation controller are static and are left alone.
    if (model->object != nullptr && model->object->controller) model->object->SetAnimation(0, 0.0);
    models.push_back(std::move(holder));
    return true;
}

// Adds to the loaded models instead of replacing them, takes a placement, and starts no animation.
// The field keeps ownership; the caller must lock the result before each use.
std::weak_ptr<CFieldMap> CFieldObj::AddModel(const char* path, const gpu::Matrix* placement) {
    std::shared_ptr<CFieldMap> holder(new CFieldMap, ReleaseMap);
    const std::string resolved = MeshPath(path);
    CModel* model;
    {
        const ReducedTextures reduced;
        model =
            holder->Load(resolved.c_str(), nullptr, &FieldEnvironment(), placement, false, 0x110);
    }
    if (model == nullptr) return {};
    models.push_back(holder);
    return holder;
}

void CFieldObj::Update(double frame_time) {
    if ((flags & kObjectActive) == 0 || models.empty()) return;
    // Taken before the motion track runs, so a speed key changes the following update, not this
    // one. A frame of 0.02 at speed 1.5 gives a step of 0.03.
    const double step = frame_time * GetSpeed();
    StepOwnTrack(step);
    UpdateAllModels(nullptr, step);
    // Camera and lights are bound after the models have moved and before the effects are stepped.
    BindEffectCameraAndLights();
    UpdateAllEffects(step);
    if (EffectCamera().cameraValid) ClearCameraChange();
    // Receives the address of the flags because bit 0 records a waiting screen copy, which Draw
    // also gets to see.
    screen_copy.Advance(step, trail_strength, &field_flags);
}

bool CFieldObj::OnPhase(int, std::uint32_t, CFieldMap*) {
    return true;
}

int CFieldObj::RenderPhase(int phase, std::uint32_t phase_flags, CFieldMap* map) {
    // Phases carrying either of these two bits are answered without touching the device.
    if ((phase_flags & 0x30000000u) != 0) return 1;
    gpu::Device* d = vessik::graphic::device();
    if (d == nullptr) return 1;
    const gpu::Matrix identity = gpu::MatrixIdentity();
    // Set before OnPhase, so an override also starts from the identity world matrix. Both ways out
    // below put the stored matrix back.
    d->SetTransform(gpu::kTsWorld, &identity);
    const gpu::Matrix stored = d3d_app != nullptr ? d3d_app->world : identity;
    if (!OnPhase(phase, phase_flags, map)) {
        d->SetTransform(gpu::kTsWorld, &stored);
        return 1;
    }
    switch (phase) {
        case 8:
            EffectPass(1);
            break;
        case 9: {
            // The current states are read first because this phase changes them for solid drawing
            // and needs them again for its translucent half.
            std::uint32_t z = 0, z_write = 0, alpha_test = 0, alpha_func = 0, alpha_ref = 0,
                          fog = 0;
            d->GetRenderState(gpu::kRsZEnable, &z);
            d->GetRenderState(gpu::kRsZWriteEnable, &z_write);
            d->GetRenderState(gpu::kRsAlphaTestEnable, &alpha_test);
            d->GetRenderState(gpu::kRsAlphaFunc, &alpha_func);
            d->GetRenderState(gpu::kRsAlphaRef, &alpha_ref);
            d->GetRenderState(gpu::kRsFogEnable, &fog);
            // Fog stays off for both halves of the phase and returns after effect pass 2.
            d->SetRenderState(gpu::kRsFogEnable, 0);
            d->SetRenderState(gpu::kRsZEnable, 1);
            d->SetRenderState(gpu::kRsZWriteEnable, 1);
            d->SetRenderState(gpu::kRsAlphaTestEnable, 0);
            EffectPass(0);
            d->SetRenderState(gpu::kRsAlphaTestEnable, 1);
            d->SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
            // With GREATEREQUAL, a pixel of alpha 96 is kept and one of 95 is dropped, so faint
            // picture edges write neither colour nor depth.
            d->SetRenderState(gpu::kRsAlphaRef, 96);
            DrawObjects(0);
            // The translucent sub-pass runs with the states from before the
            // phase and the alpha function at LESS, which it keeps.
            d->SetRenderState(gpu::kRsZEnable, z);
            d->SetRenderState(gpu::kRsZWriteEnable, z_write);
            d->SetRenderState(gpu::kRsAlphaTestEnable, alpha_test);
            d->SetRenderState(gpu::kRsAlphaRef, alpha_ref);
            d->SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpLess);
            DrawObjects(1);
            EffectPass(2);
            d->SetRenderState(gpu::kRsFogEnable, fog);
            (void)alpha_func;
            break;
        }
        case 12:
            EffectPass(4);
            break;
        case 13:
            DrawObjects(2);
            EffectPass(5);
            break;
        case 14:
            DrawObjects(3);
            // Shadows come after the objects' last sub-pass and before effect pass 6, which
            // therefore draws over them.
            DrawObjectShadows();
            EffectPass(6);
            break;
        case 15:
            // Plain alpha blending without depth, light or fog: a source alpha of 0.25 gives a
            // quarter source and three quarters target.
            d->SetRenderState(gpu::kRsAlphaTestEnable, 0);
            d->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
            d->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
            d->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
            d->SetRenderState(gpu::kRsFogEnable, 0);
            d->SetRenderState(gpu::kRsLighting, 0);
            d->SetRenderState(gpu::kRsSpecularEnable, 0);
            d->SetRenderState(gpu::kRsZEnable, 0);
            d->SetRenderState(gpu::kRsZWriteEnable, 0);
            EffectPass(8);
            break;
        default:
            break;
    }
    d->SetTransform(gpu::kTsWorld, &stored);
    return 1;
}

void CFieldObj::RenderScene(const gpu::Rect* view, CFieldMap* argument) {
    if ((flags & kObjectVisible) == 0 || models.empty()) return;
    gpu::Device* d = vessik::graphic::device();
    if (d == nullptr || d3d_app == nullptr) return;
    const gpu::PresentParameters& screen = d3d_app->present_parameters;
    gpu::Viewport viewport;
    if (view != nullptr) {
        viewport.x = static_cast<std::uint32_t>(std::max(0, view->left));
        viewport.y = static_cast<std::uint32_t>(std::max(0, view->top));
        // Clamped while still signed: left 200 and right 100 give 0, where converting -100 to
        // unsigned would give a huge width.
        viewport.width = static_cast<std::uint32_t>(std::max(0, view->right - view->left));
        viewport.height = static_cast<std::uint32_t>(std::max(0, view->bottom - view->top));
    } else {
        viewport.width = screen.back_buffer_width;
        viewport.height = screen.back_buffer_height;
    }
    D3D_SetViewport(&viewport);
    SFieldEnvironment& e = FieldEnvironment();
    if ((field_flags & kFieldNoCamera) == 0) SetFieldCameraView(e);
    // A viewport of height 0 skips this, which avoids the division by zero.
    if ((field_flags & kFieldNoPerspective) == 0 && viewport.height != 0) {
        // The aspect ratio is written back into the shared environment; 800 by 600 stores about
        // 1.333.
        e.projection[1] = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
        D3D_SetPerspective(e.projection[0], e.projection[1], e.projection[2], e.projection[3]);
    }
    if ((field_flags & kFieldNoLights) == 0) SetFieldLights(e);
    if ((field_flags & kFieldNoAmbient) == 0) SetFieldAmbient(e);
    if ((field_flags & kFieldNoSpecular) == 0) {
        d->SetRenderState(gpu::kRsSpecularEnable, e.specular != 0 ? 1 : 0);
    }
    if ((field_flags & kFieldNoFog) == 0) SetFieldFog(e);
    D3D_UpdateCamera();
    // Applies to a rectangle that does not start in the top left corner. Colour alone is cleared
    // here, not depth.
    if (view != nullptr && (view->left != 0 || view->top != 0)) {
        d->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    }
    if (!model_list().empty()) {
        BindEffectCameraAndLights();
        // Must be set before RenderFieldScene, since the callback looks at this pointer and
        // answers 1 without drawing when it is null.
        g_phase_owner = this;
        field_render_state().phase_callback = FieldPhaseCallback;
        field_render_state().callback_context = this;
        RenderFieldScene(nullptr, &e, view, argument);
        if (EffectCamera().cameraValid) ClearCameraChange();
    } else {
        D3D_SetRenderTarget(nullptr);
        // The count has to agree with the pointer: 1 with a rectangle, 0 without.
        d->Clear(view != nullptr ? 1 : 0, view, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u,
                 1.0f, 0);
    }
    // The scene leaves its own states behind, so the trail's flat, blended drawing sets what it
    // needs.
    d->SetRenderState(gpu::kRsAlphaTestEnable, 0);
    d->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    d->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    d->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    d->SetRenderState(gpu::kRsFogEnable, 0);
    d->SetRenderState(gpu::kRsLighting, 0);
    d->SetRenderState(gpu::kRsSpecularEnable, 0);
    d->SetRenderState(gpu::kRsZEnable, 0);
    d->SetRenderState(gpu::kRsZWriteEnable, 0);
    // The trail is drawn over the whole back buffer, even when the scene used a smaller rectangle.
    gpu::Viewport full;
    full.width = screen.back_buffer_width;
    full.height = screen.back_buffer_height;
    D3D_SetViewport(&full);
    screen_copy.Draw(trail_strength, trail_zoom, trail_centre, &field_flags);
}

int FieldPhaseCallback(int phase, std::uint32_t phase_flags, CFieldMap* map) {
    return g_phase_owner != nullptr ? g_phase_owner->RenderPhase(phase, phase_flags, map) : 1;
}

bool LoadFieldEnvironmentFor(const char* model_path) {
    std::string path = model_path != nullptr ? model_path : "";
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.find_last_of('.');
    // A dot counts as an extension only after the last slash: "maps/town.x" becomes
    // "maps/town_env.txt", while "maps.v2/town" keeps its dot and becomes "maps.v2/town_env.txt".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
    path += "_env.txt";
    SFieldEnvironment& e = FieldEnvironment();
    // Keeps values of the previous field from showing through where the new text sets none.
    e.Reset();
    if (!IsAbsolute(path)) path = CPathTable::Get(path_category::kMesh, path.c_str());
    if (LoadFieldEnvironment(&e, path.c_str())) return true;
    // Drops whatever a failed read had already filled in.
    e.Reset();
    return false;
}

}  // namespace ombrel
