// Material shading of field subsets through the effect "NormalMap": its
// eight techniques (plain, two scrolling layers, normal and parallax
// mapping, reflection, water with reflection, refraction or both), the
// parameters a subset fills, and the device lights moved into the
// subset's object space for them. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/device/d3d_effect.h"
#include "graphics/field/field_light_terms.h"
#include "platform/gpu/math.h"
#include "platform/gpu/resource.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

class D3DTexture;

// One for the program while normal mapping or shadows are drawn.
struct FieldShadingRecord {
    gpu::Ref<D3DEffect> effect;  // "NormalMap"
    std::uint32_t map_kind = 2;
    // "Aspect" is value 2 / value 1 of these; nothing sets them, so the
    // effect is given 1 while value 1 is 0.
    std::uint32_t aspect_value1 = 0;
    std::uint32_t aspect_value2 = 0;
    bool begun = false;  // between SetMapTechnique and EndMapTechnique
};

// The map kinds, the techniques of "NormalMap" in this order.
enum FieldMapKind : std::uint32_t {
    kMapDefault = 0,
    kMapDefault2 = 1,
    kMapNormal = 2,
    kMapParallax = 3,
    kMapReflect = 4,
    kMapWater = 5,
    kMapUnder = 6,
    kMapWaterUnder = 7,
};
// Null above 7.
const char* MapTechniqueName(std::uint32_t kind);

// The technique of a normal-mapped subset (flag bits as the subset's):
// water picks 5 to 7 and passes the under target only for 6 and 7; other
// subsets reflect (4) or take normal (2) or parallax (3) mapping by the
// height scale, passing the under target whenever it exists.
struct MapChoice {
    std::uint32_t kind = kMapNormal;
    bool pass_under = false;
};
MapChoice ChooseNormalMapKind(std::uint32_t subset_flags, bool reflect_target, bool cube_texture,
                              float under_wave, bool under_target, float height_scale);

// Selects the kind's technique of the record's effect and begins it with
// pass 0; kErrFail above 7, without a record or effect, or when the
// technique is missing.
gpu::Hresult SetMapTechnique(std::uint32_t kind);
// Sets every parameter a subset's technique reads, from the device's
// states and the arguments (null: none), and commits them. `vertex_alpha`
// spans the alpha of the subset's vertex colours. False when the alpha test
// rejects every pixel the subset could give: drawing it would change nothing.
bool SetMaterialParameters(FieldShadingRecord* record, D3DTexture* texture, D3DTexture* normal_map,
                           D3DTexture* reflect, D3DTexture* cube, D3DTexture* under,
                           float water_wave, float under_wave, float height_scale,
                           gpu::AlphaSpan vertex_alpha);

// The alpha of a picture's texels as drawing samples it: the whole 0..255
// unless the picture is a plain texture that can tell (null: none).
gpu::AlphaSpan PictureAlphaSpan(D3DTexture* texture);

// The alpha a technique's pixels carry into the alpha test, as the effect
// rounds it to 0..255 (it may pass 255 when the material's alpha does).
struct ShadedAlpha {
    std::int32_t low = 0, high = 255;
};
// For the map kind, the picture's texels, the vertex colours and the
// material's diffuse alpha.
ShadedAlpha ShadedAlphaOf(std::uint32_t kind, gpu::AlphaSpan texels, gpu::AlphaSpan vertex,
                          float material_alpha);
// The alpha function the effect is compiled for: always when the test is off
// or every alpha of the span passes it (no pixel is discarded, so depth can
// be tested before shading), never when none does, else the device's own.
std::uint32_t EffectAlphaFunc(bool test_on, std::uint32_t func, std::int32_t reference,
                              ShadedAlpha alpha);
// Ends the pass and the effect; kErrFail when it was not begun.
gpu::Hresult EndMapTechnique();
// Whether a technique of the material effect is begun.
bool MapTechniqueActive();

// The eight device lights as "LightObj" takes them: Direct3D's light
// record each, in the object space of `inverse_world`. Disabled lights and
// those past the device's active-light limit are type 0x7FFFFFFF without
// colour; with lighting off the diffuse colour is white.
LightRecords PrepareLightObjects(const gpu::Matrix& inverse_world, bool lighting);
// Direct3D's material record as "Material" takes it (68 bytes).
std::array<std::uint8_t, 68> MaterialRecordBytes(const gpu::Material& material);

// Makes the record (loading "NormalMap" from the shader category) when
// normal mapping is on or a shadow record exists, drops it otherwise, and
// gives the effect the device's projection as "mP". Clears option 0x100
// when the effect cannot be had.
void PrepareMaterialShading(bool normal_mapping, bool shadows);
