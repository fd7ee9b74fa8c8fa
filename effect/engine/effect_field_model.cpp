// Field-map models of the effects and their alpha fades.
#include "effect/engine/effect_field_model.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_model.h"

namespace {

constexpr std::uint32_t kEffectMapLoadFlags = 0x110;

// Null when any link from the holder to the frame tree is missing; callers then skip their walk
// over the meshes.
ObjectFrame* RootFrame(const SEffectFieldModel& holder) {
    if (!holder.fieldMap || holder.fieldMap->model == nullptr) return nullptr;
    const D3DObject* object = holder.fieldMap->model->object;
    return object != nullptr ? object->frame_root : nullptr;
}

float Component(const gpu::Vector3& v, std::int32_t axis) {
    return axis == 0 ? v.x : axis == 2 ? v.z : v.y;
}

// The mesh whose vertices carry the colours: the skinned source, or the mesh.
gpu::Mesh* ColouredMesh(D3DMesh* container) {
    return container->skin_info != nullptr ? container->skin_source.Get() : container->mesh();
}

// Writes every vertex's alpha from its first colour (kept in the container's
// saved colours) times the holder's gradient at that vertex.
int FadeContainer(void*, ObjectFrame*, D3DMesh* container, void* data) {
    // SetModelAlphaGradient passes its holder as the walk's data, so the range, curve and axis
    // must be stored there before the walk starts.
    const SEffectFieldModel& h = *static_cast<const SEffectFieldModel*>(data);
    // Must come before the offsets and the vertex lock, because the clone decides the mesh and
    // vertex layout they refer to. Every exit returns 1, so the walk gets the same answer whether
    // or not this container was faded.
    if (gpu::Failed(CloneMeshWithColour(container))) return 1;
    gpu::Mesh* mesh = ColouredMesh(container);
    const std::int32_t colour = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
    const std::int32_t position = FindVertexElementOffset(mesh, gpu::kDeclUsagePosition, 0);
    if (colour < 0 || position < 0) return 1;
    std::uint8_t* vertices = nullptr;
    if (gpu::Failed(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices)))) return 1;
    const std::uint32_t count = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    // Colours are saved only when the count differs, normally at the first fade. Later fades start
    // from these and not from faded vertices: alpha 200 at factor 0.5 gives 100 however often it
    // is applied, not 100 and then 50.
    if (container->saved_colours.size() != count) {
        container->saved_colours.resize(count);
        for (std::uint32_t v = 0; v < count; ++v)
            std::memcpy(&container->saved_colours[v], vertices + std::size_t(v) * stride + colour,
                        4);
    }
    const float low = Component(h.boundsMin, h.gradientAxis);
    const float span = Component(h.boundsMax, h.gradientAxis) - low;
    bool faded = false;
    for (std::uint32_t v = 0; v < count; ++v) {
        std::uint8_t* vertex = vertices + std::size_t(v) * stride;
        gpu::Vector3 at;
        std::memcpy(&at, vertex + position, sizeof at);
        // A flat box has no height to spread the fade over: t = 0.
        const float t = span > 0 ? (Component(at, h.gradientAxis) - low) / span : 0.0f;
        const float curve = h.alphaCurve != nullptr ? h.alphaCurve(t) : t;
        // With a linear curve, alphaFrom 1 and alphaTo 0, a vertex at height 1 in a box from 0 to
        // 4 has t = 0.25 and factor 0.25 x (0 - 1) + 1 = 0.75, so a first alpha of 200 becomes
        // 150.
        const float factor =
            std::clamp(curve * (h.alphaTo - h.alphaFrom) + h.alphaFrom, 0.0f, 1.0f);
        const std::uint32_t first = container->saved_colours[v];
        const auto alpha = static_cast<std::uint32_t>(static_cast<float>(first >> 24) * factor);
        // Alpha sits in the top byte; the lower 24 bits keep the saved colour unchanged.
        const std::uint32_t written = (first & 0x00FFFFFFu) | alpha << 24;
        std::memcpy(vertex + colour, &written, 4);
        // One vertex with a factor below 1 marks the whole container as faded; when all factors
        // are 1 the mark is cleared again.
        faded = faded || factor < 1;
    }
    mesh->UnlockVertexBuffer();
    container->faded = faded;
    return 1;
}

}  // namespace

bool CreateEffectFieldMap(SEffectFieldModel& holder, const char* name, path_category category,
                          bool loadAnew) {
    // Dropped before anything can fail, so a false return leaves the holder empty and not with its
    // former map.
    holder.fieldMap.Reset();
    if (name == nullptr) return false;
    const std::string path = CPathTable::Get(category, name);
    if (!loadAnew) {
        if (CFieldMap* loaded = FindFieldMapByModelPath(path.c_str()))
            holder.fieldMap = gpu::Ref<CFieldMap>::Share(loaded);
    }
    // Reached with no map either because loadAnew skipped the search or because no loaded map had
    // this path.
    if (!holder.fieldMap) {
        gpu::Ref<CFieldMap> map(new CFieldMap);
        const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend(path.c_str());
        if (map->Load(path.c_str(), extend.get(), nullptr, nullptr, loadAnew,
                      kEffectMapLoadFlags) == nullptr)
            return false;
        holder.fieldMap = map;
    }
    // The box starts inside out so that measured points can replace both corners. Without a root
    // frame nothing is measured and it stays that way, though the result is still true.
    constexpr float kLargest = std::numeric_limits<float>::max();
    holder.boundsMin = {kLargest, kLargest, kLargest};
    holder.boundsMax = {-kLargest, -kLargest, -kLargest};
    if (ObjectFrame* root = RootFrame(holder))
        ComputeBoundingBoxMesh(root, &holder.boundsMin, &holder.boundsMax);
    return true;
}

void SetModelAlpha(SEffectFieldModel& holder, float alpha) {
    // Both ends must match: after a gradient from 1 to 0, a call with alpha 1 still goes through
    // because alphaTo is 0.
    if (alpha == holder.alphaFrom && alpha == holder.alphaTo) return;
    holder.alphaFrom = holder.alphaTo = alpha;
    holder.alphaCurve = nullptr;
    if (ObjectFrame* root = RootFrame(holder)) {
        // The cast drops the fraction, so alpha 0.5 gives 127.5 and then 127.
        ApplyAlphaData data{static_cast<std::int32_t>(std::clamp(alpha * 255, 0.0f, 255.0f))};
        EnumMeshContainers(nullptr, root, ApplyMeshAlpha, &data);
    }
}

void SetModelAlphaGradient(SEffectFieldModel& holder, float from, float to) {
    if (from == holder.alphaFrom && to == holder.alphaTo) return;
    // Stored before the walk, since FadeContainer reads them back from the holder.
    holder.alphaFrom = from;
    holder.alphaTo = to;
    holder.alphaCurve = EaseLinear;
    holder.gradientAxis = 1;
    if (ObjectFrame* root = RootFrame(holder))
        EnumMeshContainers(nullptr, root, FadeContainer, &holder);
}
