/*
 * Drives the material effect that shades field subsets, translating the device's fixed-function
 * state into effect parameters. PrepareMaterialShading creates or drops the shading record in
 * field_render_state() and sets the projection. SetMapTechnique then stores the chosen kind in
 * that record and begins its pass. SetMaterialParameters reads the kind back from the record it is
 * given, so it has to come after the technique is chosen. EndMapTechnique closes the pass and the
 * technique.
 */
#include "graphics/field/field_shading.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_device.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_view_reads.h"
#include "platform/gpu/device.h"
#include "platform/gpu/effect.h"
#include "platform/win/byte_order.h"
#include "vlib/path_table.h"

namespace {

// Type word for a light slot that gives no light: disabled, beyond the device's limit, unreadable
// or of an unknown type.
constexpr std::uint32_t kLightNone = 0x7FFFFFFF;

// Null when there is no record or the record holds no effect; callers take null as nothing to
// shade with.
gpu::Effect* EffectOf(const FieldShadingRecord* r) {
    return r != nullptr && r->effect ? r->effect->effect.Get() : nullptr;
}

gpu::Effect* MaterialEffect() {
    return EffectOf(field_render_state().shading.get());
}

// A colour render state as (r, g, b, 0) from 0 to 1.
gpu::Vector4 ColourOf(std::uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, 0.0f};
}

// Little-endian words, field by field in Direct3D's order.
class RecordWriter {
public:
    // Nothing checks the space left: the caller's buffer must hold four bytes for each word
    // written.
    explicit RecordWriter(std::uint8_t* at) : at_(at) {}
    void Word(std::uint32_t w) {
        win::WriteLe32(at_, w);
        at_ += 4;
    }
    void Float(float f) {
        win::WriteLeFloat(at_, f);
        at_ += 4;
    }
    void Colour(const gpu::ColorValue& c) {
        Float(c.r);
        Float(c.g);
        Float(c.b);
        Float(c.a);
    }
    void Vector(const float (&v)[3]) {
        for (const float f : v) Float(f);
    }

private:
    std::uint8_t* at_;
};

// One type word, twelve colour floats, six vector floats and seven single floats make 26 words,
// 104 bytes. PrepareLightObjects places records kLightRecordBytes apart, so a field added here
// must be matched there and in the effect's layout.
void WriteLight(std::uint8_t* at, std::uint32_t type, const gpu::Light& l) {
    RecordWriter w(at);
    w.Word(type);
    w.Colour(l.diffuse);
    w.Colour(l.specular);
    w.Colour(l.ambient);
    w.Vector(l.position);
    w.Vector(l.direction);
    for (const float f :
         {l.range, l.falloff, l.attenuation0, l.attenuation1, l.attenuation2, l.theta, l.phi})
        w.Float(f);
}

// A constant attenuation of 1 keeps the usual 1 / (a0 + a1 d + a2 d²) at 1 when the other two
// terms are zero, instead of dividing by zero.
gpu::Light Unlit() {
    gpu::Light l;
    l.attenuation0 = 1;
    return l;
}

gpu::BaseTexture* Native(D3DTexture* t) {
    return t != nullptr ? t->texture.Get() : nullptr;
}

// The span of a product of non-negative spans and a factor, rounded as the
// effect rounds alpha; the margins keep float error at a half step from
// narrowing the span.
ShadedAlpha RoundedSpan(double low, double high) {
    // A value exactly on a half step widens to both neighbours: 0.5 gives 127.5, so the low end
    // becomes 127 and the high end 128.
    return {static_cast<std::int32_t>(std::floor(low * 255.0 + 0.5 - 1e-3)),
            static_cast<std::int32_t>(std::floor(high * 255.0 + 0.5 + 1e-3))};
}

// Zero transform flags mean the stage's texture transform is disabled, so the matrix the device
// may still hold is ignored and identity returned.
gpu::Matrix StageTransform(gpu::Device* d, std::uint32_t stage) {
    gpu::Matrix m = gpu::MatrixIdentity();
    std::uint32_t flags = 0;
    d->GetTextureStageState(stage, gpu::kTssTextureTransformFlags, &flags);
    if (flags != 0) d->GetTransform(gpu::kTsTexture0 + stage, &m);
    return m;
}

}  // namespace

// Indexed by map kind, so the order of the names must follow the numbering of the kMap constants.
// A kind past the end gives null, which SetMapTechnique turns into a failure.
const char* MapTechniqueName(std::uint32_t kind) {
    static constexpr const char* kNames[] = {"DefaultMap",  "DefaultMap2",  "NormalMap",
                                             "ParallaxMap", "ReflectMap",   "WaterMap",
                                             "UnderMap",    "WaterUnderMap"};
    return kind < std::size(kNames) ? kNames[kind] : nullptr;
}

// A flag counts only when its texture exists, and the under view needs both a non-zero wave and
// its target. Bit 0x10 picks the water kinds ahead of the others: flags 0x30 with a mirror target
// give kMapWater at wave 0, and kMapWaterUnder at wave 0.5 with an under target. The second member
// of the result equals `under` on every path.
MapChoice ChooseNormalMapKind(std::uint32_t flags, bool reflect_target, bool cube_texture,
                              float under_wave, bool under_target, float height_scale) {
    const bool reflect = (flags & 0x20) != 0 && reflect_target;
    const bool cube = (flags & 0x800) != 0 && cube_texture;
    const bool under = under_wave != 0 && under_target;
    if ((flags & 0x10) != 0) {
        if (under && (reflect || cube)) return {kMapWaterUnder, true};
        if (under) return {kMapUnder, true};
        return {kMapWater, false};
    }
    if (reflect || cube) return {kMapReflect, under};
    return {height_scale == 0 ? kMapNormal : kMapParallax, under};
}

gpu::Hresult SetMapTechnique(std::uint32_t kind) {
    FieldShadingRecord* r = field_render_state().shading.get();
    const char* name = MapTechniqueName(kind);
    gpu::Effect* effect = MaterialEffect();
    if (name == nullptr || effect == nullptr || !effect->HasTechnique(name)) return gpu::kErrFail;
    if (gpu::Hresult hr = effect->SetTechnique(name); gpu::Failed(hr)) return hr;
    // Stored before the pass begins because SetMaterialParameters uses it to choose which textures
    // to set and how to work out the alpha span.
    r->map_kind = kind;
    // One pair of programs serves every technique; the number picks the way.
    effect->SetInt("MapKind", static_cast<std::int32_t>(kind));
    // Begun beside the device layer's current effect, never in its place:
    // the shadow technique stays current over the main pass's colour
    // drawing, and taking its place would end it before its own passes.
    if (gpu::Hresult hr = effect->Begin(nullptr, 0); gpu::Failed(hr)) return hr;
    // Set before BeginPass, so that EndMapTechnique still ends the effect if the pass fails to
    // begin.
    r->begun = true;
    return effect->BeginPass(0);
}

bool MapTechniqueActive() {
    FieldShadingRecord* r = field_render_state().shading.get();
    return r != nullptr && r->begun;
}

gpu::Hresult EndMapTechnique() {
    std::lock_guard lock(D3DLock);
    FieldShadingRecord* r = field_render_state().shading.get();
    gpu::Effect* effect = MaterialEffect();
    if (r == nullptr || effect == nullptr || !r->begun) return gpu::kErrFail;
    // Cleared first, so a repeated call returns kErrFail instead of ending the effect twice.
    r->begun = false;
    effect->EndPass();
    return effect->End();
}

// Fills a record for every slot, used or not, so the effect never sees a stale light.
// `inverse_world` must take world space to the subset's space.
LightRecords PrepareLightObjects(const gpu::Matrix& inverse_world, bool lighting) {
    LightRecords out{};
    gpu::Device* d = FieldDevice();
    gpu::Caps caps;
    // Without a device or its caps the limit is 0, and every slot is written as kLightNone.
    const std::uint32_t active =
        d != nullptr && gpu::Succeeded(d->GetDeviceCaps(&caps)) ? caps.max_active_lights : 0;
    for (std::uint32_t i = 0; i < kShadedLights; ++i) {
        std::uint8_t* at = out.data() + i * kLightRecordBytes;
        std::int32_t on = 0;
        gpu::Light l;
        if (d == nullptr || gpu::Failed(d->GetLightEnable(i, &on)) || on == 0 || i >= active ||
            gpu::Failed(d->GetLight(i, &l))) {
            WriteLight(at, kLightNone, Unlit());
            continue;
        }
        // The techniques light in the subset's own space.
        const gpu::Vector3 direction = gpu::Vec3Normalize(gpu::Vec3TransformNormal(
            {l.direction[0], l.direction[1], l.direction[2]}, inverse_world));
        // Positions take the translation of the matrix, directions do not. Directions are
        // normalised because the inverse may scale: a world matrix that doubles sizes would leave
        // them half as long.
        const gpu::Vector3 position =
            gpu::Vec3TransformCoord({l.position[0], l.position[1], l.position[2]}, inverse_world);
        gpu::Light o = Unlit();
        o.diffuse = l.diffuse;
        o.specular = l.specular;
        o.ambient = l.ambient;
        // With lighting off the light keeps its type and place, but its colours become plain white
        // diffuse with no specular or ambient.
        if (!lighting) {
            o.diffuse = {1, 1, 1, 1};
            o.specular = {};
            o.ambient = {};
        }
        const std::uint32_t type = static_cast<std::uint32_t>(l.type);
        const auto set = [](float(&v)[3], const gpu::Vector3& from) {
            v[0] = from.x;
            v[1] = from.y;
            v[2] = from.z;
        };
        switch (l.type) {
            case gpu::LightType::kPoint:
                set(o.position, position);
                o.range = 1;
                o.attenuation0 = l.attenuation0;
                o.attenuation1 = l.attenuation1;
                o.attenuation2 = l.attenuation2;
                break;
            // The attenuation terms are not copied for a spot light: they keep the values from
            // Unlit().
            case gpu::LightType::kSpot:
                set(o.position, position);
                set(o.direction, direction);
                o.range = l.range;
                o.falloff = l.falloff;
                o.theta = l.theta;
                o.phi = l.phi;
                break;
            case gpu::LightType::kDirectional:
                set(o.direction, direction);
                // Directional lights shade by theta and add phi: off, every
                // surface takes the plain colour.
                o.theta = lighting ? 1.0f : 0.0f;
                o.phi = lighting ? 0.0f : 1.0f;
                break;
            // The `continue` belongs to the loop over the slots, so the WriteLight below the
            // switch is skipped for this light.
            default:
                WriteLight(at, kLightNone, o);
                continue;
        }
        WriteLight(at, type, o);
    }
    return out;
}

// Four colours of four floats and the power make 17 floats, 68 bytes. Ambient comes before
// specular here, the reverse of the light record.
std::array<std::uint8_t, 68> MaterialRecordBytes(const gpu::Material& m) {
    std::array<std::uint8_t, 68> out{};
    RecordWriter w(out.data());
    w.Colour(m.diffuse);
    w.Colour(m.ambient);
    w.Colour(m.specular);
    w.Colour(m.emissive);
    w.Float(m.power);
    return out;
}

// The type check must precede the cast, since a cube texture is also a BaseTexture. Anything but a
// plain texture gives the default span.
gpu::AlphaSpan PictureAlphaSpan(D3DTexture* texture) {
    gpu::BaseTexture* native = Native(texture);
    if (native == nullptr || native->GetType() != gpu::ResourceType::kTexture) return {};
    return static_cast<gpu::Texture*>(native)->TexelAlphaSpan();
}

// Bounds the alpha the effect can produce, in byte steps, from the picture's, the vertices' and
// the material's alpha. Texels from 128 to 255, vertices at 255 and a material alpha of 0.5 give
// 64 to 128.
ShadedAlpha ShadedAlphaOf(std::uint32_t kind, gpu::AlphaSpan texels, gpu::AlphaSpan vertex,
                          float material_alpha) {
    const double t_low = texels.low / 255.0, t_high = texels.high / 255.0;
    const double c_low = vertex.low / 255.0, c_high = vertex.high / 255.0;
    switch (kind) {
        case kMapDefault2: {
            // The picture twice: 2 x clamp(2 x picture x colour) x second,
            // clamped; the material's alpha takes no part.
            const auto two_layers = [](double t, double c) {
                // The result never falls as t or c grows, so evaluating the two low ends and the
                // two high ends bounds everything between.
                return std::clamp(2.0 * std::clamp(2.0 * t * c, 0.0, 1.0) * t, 0.0, 1.0);
            };
            return RoundedSpan(two_layers(t_low, c_low), two_layers(t_high, c_high));
        }
        case kMapUnder:
        case kMapWaterUnder:
            return {255, 255};
        default:
            break;
    }
    // Beyond every reference: decides no test.
    if (!std::isfinite(material_alpha)) return {-1, 256};
    const double m = material_alpha;
    double low = t_low * c_low * m, high = t_high * c_high * m;
    // A negative factor reverses the order of the ends, and EffectAlphaFunc relies on low not
    // exceeding high.
    if (m < 0) std::swap(low, high);
    // Water shows at least the mirror's share, a quarter at the least.
    if (kind == kMapWater) return RoundedSpan(std::max(low, 0.25), std::max(high, 1.0));
    // Not clamped to a byte: a material alpha of 2 can give ends up to 510, which are compared
    // with the reference as they are.
    return RoundedSpan(low, high);
}

// Replaces the alpha test by always or never when the whole span decides it. With greater-or-equal
// and reference 128, a span of 200 to 255 gives always, 0 to 100 gives never, and 100 to 200 keeps
// the function.
std::uint32_t EffectAlphaFunc(bool test_on, std::uint32_t func, std::int32_t reference,
                              ShadedAlpha a) {
    if (!test_on) return gpu::kCmpAlways;
    const bool holds_reference = a.low <= reference && reference <= a.high;
    const bool only_reference = a.low == reference && a.high == reference;
    bool all = false, none = false;
    switch (func) {
        case gpu::kCmpNever:
            none = true;
            break;
        case gpu::kCmpLess:
            all = a.high < reference;
            none = a.low >= reference;
            break;
        case gpu::kCmpEqual:
            all = only_reference;
            none = !holds_reference;
            break;
        case gpu::kCmpLessEqual:
            all = a.high <= reference;
            none = a.low > reference;
            break;
        case gpu::kCmpGreater:
            all = a.low > reference;
            none = a.high <= reference;
            break;
        case gpu::kCmpNotEqual:
            all = !holds_reference;
            none = only_reference;
            break;
        case gpu::kCmpGreaterEqual:
            all = a.low >= reference;
            none = a.high < reference;
            break;
        default:
            // The effect lets every other function pass.
            all = true;
            break;
    }
    // Neither flag set means the span straddles the reference, so the test has to run for each
    // pixel.
    return all ? gpu::kCmpAlways : none ? gpu::kCmpNever : func;
}

// Returns false only when the alpha test rejects every pixel, so the draw would show nothing.
// Without a device or effect it sets nothing and returns true.
bool SetMaterialParameters(FieldShadingRecord* record, D3DTexture* texture, D3DTexture* normal_map,
                           D3DTexture* reflect, D3DTexture* cube, D3DTexture* under,
                           float water_wave, float under_wave, float height_scale,
                           gpu::AlphaSpan vertex_alpha) {
    gpu::Device* d = FieldDevice();
    gpu::Effect* e = EffectOf(record);
    if (d == nullptr || e == nullptr) return true;
    gpu::Matrix world = gpu::MatrixIdentity(), view = gpu::MatrixIdentity(), inverse;
    d->GetTransform(gpu::kTsWorld, &world);
    d->GetTransform(gpu::kTsView, &view);
    const gpu::Matrix world_view = gpu::MatrixMultiply(world, view);
    e->SetMatrix("mWV", &world_view);
    gpu::Vector4 eye{0, 0, 0, 1};
    // The eye is the view-space origin carried back into the subset's space. With an identity
    // world and a view that moves by (0, 0, 5) it is (0, 0, -5). A matrix without an inverse
    // leaves it at the origin.
    if (gpu::MatrixInverse(&inverse, nullptr, world_view)) {
        const gpu::Vector3 p = gpu::Vec3TransformCoord({0, 0, 0}, inverse);
        eye = {p.x, p.y, p.z, 1};
    }
    e->SetVector("vEyePos", &eye);

    const bool lighting = GetRs(gpu::kRsLighting) != 0;
    gpu::Material material;
    d->GetMaterial(&material);
    const gpu::Vector4 none{0, 0, 0, 0};
    // `inverse` is reused: from here it holds the inverse of the world matrix alone, because
    // device lights are given in world space.
    if (!gpu::MatrixInverse(&inverse, nullptr, world)) inverse = gpu::MatrixIdentity();
    const auto lights = PrepareLightObjects(inverse, lighting);
    e->SetValue("LightObj", lights.data(), static_cast<std::uint32_t>(lights.size()));
    const auto material_bytes = MaterialRecordBytes(material);
    e->SetValue("Material", material_bytes.data(),
                static_cast<std::uint32_t>(material_bytes.size()));
    // Unlit, the program reads no light: one program serves whatever lights.
    const FieldLightTerms terms =
        lighting ? LightTermsOf(lights, material, ColourOf(GetRs(gpu::kRsAmbient)))
                 : FieldLightTerms{};
    e->SetInt("DirectionalLights", terms.directional);
    e->SetInt("PointLights", terms.point);
    e->SetInt("SpotLights", terms.spot);
    e->SetBool("Specular", terms.specular);
    const auto set_slots = [e](const char* name, const FieldLightTerms::Slots& slots) {
        e->SetFloatArray(name, slots.data(), static_cast<std::uint32_t>(slots.size()));
    };
    set_slots("LightPlace", terms.place);
    set_slots("LightAxis", terms.axis);
    set_slots("LightCone", terms.cone);
    set_slots("LightFalloff", terms.falloff);
    set_slots("LightDiffuse", terms.diffuse);
    set_slots("LightAmbient", terms.ambient);
    set_slots("LightShine", terms.shine);
    e->SetVector("LitBase", &terms.base);
    e->SetFloat("Power", lighting ? material.power : 0.0f);

    gpu::Vector4 fog = none;
    if (GetRs(gpu::kRsFogEnable) != 0) {
        // Fog distances are floats stored bit for bit in 32-bit render states, so they are
        // reinterpreted, not converted.
        const float start = std::bit_cast<float>(GetRs(gpu::kRsFogStart));
        const float end = std::bit_cast<float>(GetRs(gpu::kRsFogEnd));
        // Linear fog as offset and slope, so the factor is x + y * d. Start 10 and end 50 give
        // 1.25 and -0.025: 1 at distance 10, 0 at 50. Equal distances would divide by zero, so the
        // vector stays zero, as with fog off.
        if (end != start) fog = {end / (end - start), -1.0f / (end - start), 0, 0};
    }
    e->SetVector("vFog", &fog);
    // Effect programs replace the fixed stages whole, so the fog colour, the
    // alpha test and the lighting switch reach them as parameters too.
    const gpu::Vector4 fog_colour = ColourOf(GetRs(gpu::kRsFogColor));
    e->SetVector("FogColor", &fog_colour);
    e->SetBool("Lighting", lighting);
    // A subset whose pixels all pass the test draws with the program that
    // discards none, so that a CPU renderer can test depth before shading.
    const auto reference = static_cast<std::int32_t>(GetRs(gpu::kRsAlphaRef) & 0xFF);
    // Depends on record->map_kind, so parameters set under one technique must be set again after a
    // change of kind.
    const std::uint32_t alpha_func =
        EffectAlphaFunc(GetRs(gpu::kRsAlphaTestEnable) != 0, GetRs(gpu::kRsAlphaFunc), reference,
                        ShadedAlphaOf(record->map_kind, PictureAlphaSpan(texture), vertex_alpha,
                                      material.diffuse.a));
    e->SetInt("AlphaFunc", static_cast<std::int32_t>(alpha_func));
    e->SetFloat("AlphaRef", static_cast<float>(reference));

    e->SetTexture("DecaleTex", Native(texture));
    const gpu::Matrix tex0 = StageTransform(d, 0), tex1 = StageTransform(d, 1);
    e->SetMatrix("mTex0", &tex0);
    e->SetMatrix("mTex1", &tex1);

    // Relies on the numbering of the kinds: both plain ones must stay below kMapNormal and every
    // mapped one at or above it.
    if (record->map_kind >= kMapNormal) {
        e->SetTexture("NormalMap", Native(normal_map));
        if (reflect != nullptr || cube != nullptr) e->SetFloat("WaterWave", water_wave);
        if (reflect != nullptr) {
            e->SetTexture("ReflectMap", Native(reflect));
            e->SetFloat("Aspect", ShadingAspect(record));
        }
        // Effect parameters keep their last value, so the switch is written even without a mirror;
        // otherwise the previous subset's setting would carry over.
        e->SetBool("ReflectEnable", reflect != nullptr);
        if (cube != nullptr) e->SetTexture("CubeMap", Native(cube));
        e->SetBool("CubeEnable", cube != nullptr);
        if (under != nullptr) {
            e->SetTexture("UnderMap", Native(under));
            e->SetFloat("UnderWave", under_wave);
        }
        e->SetFloat("HeightScale", height_scale);
    } else {
        // The plain techniques never read the mirror: left from a mapped
        // subset, its switches would only ask for one more program.
        e->SetBool("ReflectEnable", false);
        e->SetBool("CubeEnable", false);
    }
    // The pass may already have begun, and changes made inside a pass reach the device only once
    // committed.
    e->CommitChanges();
    return alpha_func != gpu::kCmpNever;
}

// Keeps the record while normal mapping or shadows need it and releases it when neither does.
// Later calls reuse the effect already held.
void PrepareMaterialShading(bool normal_mapping, bool shadows) {
    FieldRenderState& state = field_render_state();
    if (!normal_mapping && !shadows) {
        state.shading.reset();
        return;
    }
    if (!state.shading) {
        auto record = std::make_unique<FieldShadingRecord>();
        const char* path = CPathTable::Get(path_category::kShader, "NormalMap");
        D3DEffect* effect = path != nullptr ? FindEffectByName(path) : nullptr;
        if (effect != nullptr) {
            // An effect that is already loaded gets a reference of its own here, since the record
            // will hold one; a newly loaded effect is taken as the load returns it.
            effect->AddRef();
        } else if (path == nullptr || *path == '\0' ||
                   gpu::Failed(LoadEffectByName(&effect, path)) || effect == nullptr) {
            // Switches the option off and leaves the record null, so SetMapTechnique fails and
            // MapTechniqueActive stays false.
            state.options &= ~0x100u;
            return;
        }
        record->effect = gpu::Ref<D3DEffect>(effect);
        state.shading = std::move(record);
    }
    // Done on every call, not only when the effect is loaded: SetMaterialParameters does not set
    // mP, so a changed projection reaches the effect only through here.
    gpu::Matrix projection = gpu::MatrixIdentity();
    if (gpu::Device* d = FieldDevice()) d->GetTransform(gpu::kTsProjection, &projection);
    if (gpu::Effect* e = EffectOf(state.shading.get())) e->SetMatrix("mP", &projection);
}
