// Effect textures and models by name, the texture format of a picture, the
// held-resource list and the effects' random services.
#include "effect/engine/effect_resources.h"

#include <cmath>

#include "core/random_engine.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_object.h"
#include "graphics/field/field_scene.h"
#include "platform/gpu/image.h"
#include "vlib/file_access.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

constexpr std::uint32_t kFormatHeadBytes = 2048;
// Pi as rounded to single precision, kept in a double, so the products in RandomDirection are
// formed in double and narrowed to float once.
constexpr double kTwoPi = 2 * 3.1415927410125732;

// A name that is a path already: a leading backslash or a drive letter.
bool IsPath(const char* name) {
    // The test for an empty name comes first so that name[1] is not read past the terminator.
    // "C:x" counts as a path, "spark" does not.
    return name[0] == '\\' || (name[0] != '\0' && name[1] == ':');
}

// Sets the texture loader's reduction for effect loads and puts it back.
class field_reduction_t {
public:
    // The destructor writes 1 rather than the value found here, so these scopes must not nest: the
    // inner one would end the outer one's reduction.
    field_reduction_t() { TextureReduceDivisor = FieldReduceDivisor(); }
    ~field_reduction_t() { TextureReduceDivisor = 1; }
    field_reduction_t(const field_reduction_t&) = delete;
    field_reduction_t& operator=(const field_reduction_t&) = delete;
};

bool FileExistsAnywhere(const char* path) {
    // Only the yes or no of the search is used; the file's details and where it was found are
    // dropped.
    SFileInfoA info;
    bool from_pack = false;
    return FindFile(path, &info, &from_pack);
}

bool IsBackBuffer32(gpu::Format f) {
    return f == gpu::kFmtR8G8B8 || f == gpu::kFmtA8R8G8B8 || f == gpu::kFmtX8R8G8B8 ||
           f == gpu::kFmtA8B8G8R8 || f == gpu::kFmtX8B8G8R8;
}

bool IsBackBuffer16(gpu::Format f) {
    return f == gpu::kFmtR5G6B5 || f == gpu::kFmtX1R5G5B5 || f == gpu::kFmtA1R5G5B5 ||
           f == gpu::kFmtA4R4G4B4 || f == gpu::kFmtX4R4G4B4;
}

}  // namespace

// The texture loop leaves released pointers in its list, so both lists must be emptied before
// anything reads them. A second call then finds nothing to release.
void SEffectResources::Clear() {
    for (D3DTexture* texture : textures)
        if (texture != nullptr) texture->Release();
    for (D3DObject*& object : objects) ReleaseD3DObject(object);
    textures.clear();
    objects.clear();
}

void ReleaseD3DObject(D3DObject*& object) {
    if (object == nullptr) return;
    object->Release();
    object = nullptr;
}

bool GetEffectTexture(gpu::Ref<D3DTexture>& out, const char* name) {
    out.Reset();
    if (name == nullptr) return false;
    const std::string path =
        IsPath(name) ? name : CPathTable::Get(path_category::kEffectPicture, name);
    // The cached pointer gets its own reference before the Ref takes it over, while the fresh
    // texture below is handed over with the reference its load gave. A cache hit also returns
    // before the reduction divisor is touched.
    if (D3DTexture* cached = FindTextureByName(path.c_str(), 0, gpu::kFmtUnknown)) {
        cached->AddRef();
        out = gpu::Ref<D3DTexture>(cached);
        return true;
    }
    field_reduction_t reduction;
    D3DTexture* texture = nullptr;
    if (GetTextureByName(path.c_str(), &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged) < 0 ||
        texture == nullptr)
        return false;
    out = gpu::Ref<D3DTexture>(texture);
    return true;
}

bool GetEffectObject(D3DObject*& out, const char* name, const char* key) {
    out = nullptr;
    // The key is tried before the name is looked at, so a null name still succeeds when a model of
    // that key is loaded.
    if (key != nullptr) {
        if (D3DObject* loaded = FindObjectByName(key)) {
            loaded->AddRef();
            out = loaded;
            return true;
        }
    }
    if (name == nullptr) return false;
    std::string path = CPathTable::Get(path_category::kObjectMesh, name);
    // The second path is not tested; if that file is missing too, the load below fails and the
    // caller gets false.
    if (!FileExistsAnywhere(path.c_str())) path = CPathTable::Get(path_category::kEnemyMesh, name);
    field_reduction_t reduction;
    D3DObject* object = nullptr;
    if (CreateD3DObject(path.c_str(), 0, &object) < 0 || object == nullptr) return false;
    // The key set here is what a later call's FindObjectByName looks for. Without a key that
    // lookup is skipped and the call goes on to load by name.
    if (key != nullptr) object->SetName(key);
    out = object;
    return true;
}

gpu::Format ChooseTextureFormatFor(gpu::Format picture, gpu::Format back_buffer) {
    using namespace gpu;
    if (IsBackBuffer32(back_buffer)) {
        // Palette, 10-bit and 16-bit-per-channel pictures become 8-bit ARGB; other formats load as
        // they are.
        if (picture == kFmtA2B10G10R10 || picture == kFmtA2R10G10B10 ||
            picture == kFmtA16B16G16R16 || picture == kFmtA8P8 || picture == kFmtP8)
            return kFmtA8R8G8B8;
        return picture;
    }
    if (IsBackBuffer16(back_buffer)) {
        // Pictures without alpha keep more colour bits, those with alpha get four bits a channel:
        // X8R8G8B8 becomes R5G6B5, A8R8G8B8 becomes A4R4G4B4.
        if (picture == kFmtR8G8B8 || picture == kFmtX8R8G8B8 || picture == kFmtX8B8G8R8)
            return kFmtR5G6B5;
        if (picture == kFmtA8R8G8B8 || picture == kFmtA2B10G10R10 || picture == kFmtA8B8G8R8 ||
            picture == kFmtA2R10G10B10 || picture == kFmtA16B16G16R16 || picture == kFmtA8P8)
            return kFmtA4R4G4B4;
        if (picture == kFmtP8) return kFmtA1R5G5B5;
        return picture;
    }
    // Reached for a back buffer in neither group, such as the unknown format used when there is no
    // d3d_app. Only palette pictures change here, so A2R10G10B10 stays as it is.
    if (picture == kFmtA8P8 || picture == kFmtP8) return kFmtA8R8G8B8;
    return picture;
}

gpu::Format ChooseTextureFormat(const char* path) {
    gpu::Format picture = gpu::kFmtUnknown;
    // A null path, an unreadable file or an unrecognised header leaves the format unknown, which
    // the mapping returns unchanged.
    if (path != nullptr) {
        if (const auto head = LoadWholeFile(path, kFormatHeadBytes)) {
            gpu::ImageInfo info;
            if (gpu::GetImageInfoFromMemory(head->data(), static_cast<std::uint32_t>(head->size()),
                                            &info) >= 0)
                picture = info.format;
        }
    }
    const gpu::Format back_buffer =
        d3d_app != nullptr ? d3d_app->present_parameters.back_buffer_format : gpu::kFmtUnknown;
    return ChooseTextureFormatFor(picture, back_buffer);
}

double RandomUnit() {
    return vessik::core::random_uniform_double({0.0, 1.0});
}

void RandomDirection(float out[3]) {
    // Two statements fix the order of the draws; as arguments of one call their order would be
    // unspecified and the same engine state could give another direction.
    const float r1 = vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
    const float r2 = vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
    DirectionFromAngles(static_cast<float>(kTwoPi * r1), static_cast<float>(kTwoPi * r2), out);
}

// Angle a lifts the vector towards +y and b turns it about the y axis: a = 0, b = 0 gives (1, 0,
// 0), and b = pi/2 gives about (0, 0, 1).
void DirectionFromAngles(float a, float b, float out[3]) {
    out[0] = std::cos(b) * std::cos(a);
    out[1] = std::sin(a);
    out[2] = std::sin(b) * std::cos(a);
}
