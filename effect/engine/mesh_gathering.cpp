// Effect meshes gathered into a few draws.
#include "effect/engine/mesh_gathering.h"

#include <cstring>
#include <vector>

#include "effect/engine/blend_order.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/device_state_guards.h"

namespace {

// The meshes of one set of states, joined into one triangle list.
struct GatheredMeshes {
    MeshDrawStates states;
    // An effect may drop its texture before the flush; this reference keeps the raw pointer in
    // states valid until then.
    gpu::Ref<D3DTexture> texture;  // holds states.texture while waiting
    std::vector<SModelVertex> vertices;
    std::vector<std::uint32_t> indices;
};

// The lists waiting, in the order they are drawn. Entries past `used` keep
// their storage for later frames.
struct Gathered {
    std::vector<GatheredMeshes> lists;
    std::size_t used = 0;
    // Read when the first mesh waits; the pass's states hold until the flush.
    bool orderFree = false;
};

Gathered& Waiting() {
    static Gathered gathered;
    return gathered;
}

// A count rather than a flag, so that the end of an inner scope leaves the outer one gathering.
int g_gatheringDepth = 0;

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// The list a mesh with `states` joins: the last one when it matches, any
// matching one when order is free, else a new one at the end.
GatheredMeshes& ListFor(const MeshDrawStates& states) {
    Gathered& gathered = Waiting();
    if (gathered.used == 0) gathered.orderFree = BlendOrderFree(Device());
    // Joining the last list is right under any blending, since no other list is drawn after it.
    if (gathered.used > 0 && gathered.lists[gathered.used - 1].states == states)
        return gathered.lists[gathered.used - 1];
    // For meshes with states A, B, A this gives two lists, the third mesh being drawn before B;
    // without free order there are three.
    if (gathered.orderFree)
        for (std::size_t i = 0; i < gathered.used; ++i)
            if (gathered.lists[i].states == states) return gathered.lists[i];
    // Growing the vector may move its entries, so a reference from ListFor holds only until the
    // next call.
    if (gathered.used == gathered.lists.size()) gathered.lists.emplace_back();
    GatheredMeshes& list = gathered.lists[gathered.used++];
    list.states = states;
    list.texture = gpu::Ref<D3DTexture>::Share(states.texture);
    // A reused entry still has the vertices and indices of its last flush; clearing drops them but
    // keeps the storage.
    list.vertices.clear();
    list.indices.clear();
    return list;
}

}  // namespace

MeshGathering::MeshGathering() {
    ++g_gatheringDepth;
}

MeshGathering::~MeshGathering() {
    // Closing a scope draws nothing; the meshes wait until FlushGatheredMeshes is called.
    --g_gatheringDepth;
}

bool GatheringMeshes() {
    return g_gatheringDepth > 0;
}

// Copies the mesh into the list for its states, so the caller's spans need not outlive the call.
// The vertices are transformed here on the CPU because one draw can use only one world and one
// texture matrix.
void GatherMesh(const MeshDrawStates& states, const gpu::Matrix& world,
                const gpu::Matrix& textureMatrix, std::span<const std::uint8_t> vertices,
                std::span<const std::uint8_t> indices) {
    const std::size_t count = vertices.size() / kEffectMeshStride;
    const std::size_t triangles = indices.size() / (3 * sizeof(std::uint16_t));
    // Leaves before ListFor, so an empty mesh neither starts a list nor holds a texture.
    if (count == 0 || triangles == 0) return;
    GatheredMeshes& list = ListFor(states);
    // Where this mesh starts in the joined list: with 24 vertices there already, its index 3
    // becomes 27. The sums are 32-bit because a joined list can outgrow 16-bit indices.
    const auto base = static_cast<std::uint32_t>(list.vertices.size());
    const gpu::Matrix& t = textureMatrix;
    for (std::size_t i = 0; i < count; ++i) {
        SModelVertex v;
        // Copied out because a byte span promises no alignment for the vertex type.
        std::memcpy(&v, vertices.data() + i * kEffectMeshStride, kEffectMeshStride);
        const gpu::Vector3 placed = gpu::Vec3TransformCoord({v.x, v.y, v.z}, world);
        // Both old coordinates are saved first, as v.u is overwritten before v.v is worked out
        // from them. Row 2 of the matrix is the shift: u = 0.5 with scale 2 and shift 0.25 gives
        // 1.25.
        const float u = v.u, w = v.v;
        v.x = placed.x, v.y = placed.y, v.z = placed.z;
        v.u = u * t.m[0][0] + w * t.m[1][0] + t.m[2][0];
        v.v = u * t.m[0][1] + w * t.m[1][1] + t.m[2][1];
        list.vertices.push_back(v);
    }
    for (std::size_t i = 0; i < triangles; ++i) {
        std::uint16_t corner[3];
        std::memcpy(corner, indices.data() + i * sizeof corner, sizeof corner);
        // Checked against this mesh's own count before base is added; afterwards a bad index could
        // land on another mesh's vertices.
        if (corner[0] >= count || corner[1] >= count || corner[2] >= count) continue;
        for (const std::uint16_t index : corner) list.indices.push_back(base + index);
    }
}

void FlushGatheredMeshes() {
    Gathered& gathered = Waiting();
    if (gathered.used == 0) return;
    // Without a device the waiting meshes are dropped undrawn, since the emptying below runs
    // either way.
    if (gpu::Device* device = Device()) {
        gpu::Matrix world, texture;
        // Each saved flag records whether its read worked, so that a value never read is not
        // written back.
        const bool worldSaved = gpu::Succeeded(device->GetTransform(gpu::kTsWorld, &world));
        const bool textureSaved = gpu::Succeeded(device->GetTransform(gpu::kTsTexture0, &texture));
        std::uint32_t flags = 0;
        const bool flagsSaved =
            gpu::Succeeded(device->GetTextureStageState(0, gpu::kTssTextureTransformFlags, &flags));
        gpu::Ref<gpu::VertexBuffer> stream;
        std::uint32_t offset = 0, stride = 0;
        const bool streamSaved =
            gpu::Succeeded(device->GetStreamSource(0, stream.Put(), &offset, &stride));
        gpu::Ref<gpu::IndexBuffer> indexBuffer;
        const bool indicesSaved = gpu::Succeeded(device->GetIndices(indexBuffer.Put()));
        const gpu::Matrix identity = gpu::MatrixIdentity();
        // The vertices are already in world space and their texture coordinates moved; the
        // matrices left on the device would apply a second time.
        device->SetTransform(gpu::kTsWorld, &identity);
        device->SetTransform(gpu::kTsTexture0, &identity);
        device->SetTextureStageState(0, gpu::kTssTextureTransformFlags, 2);
        device->SetFVF(kEffectMeshFvf);
        {
            device_guard::LightingGuard lighting;
            for (std::size_t i = 0; i < gathered.used; ++i) {
                const GatheredMeshes& list = gathered.lists[i];
                // A list can have vertices but no indices when every triangle in it was dropped.
                if (list.indices.empty()) continue;
                const MeshDrawStates& s = list.states;
                gpu::BaseTexture* bound = s.texture != nullptr ? s.texture->texture.Get() : nullptr;
                // The guards live for one pass of the loop, so each list's states are undone
                // before the next list sets its own.
                device_guard::TextureGuard textureGuard(bound);
                if (const gpu::Hresult hr = device->SetTexture(0, bound); gpu::Failed(hr))
                    LogDeviceResult("D3D_SetTexture", hr);
                device_guard::CullModeGuard cull(s.cullMode);
                device_guard::ZEnableGuard depth(s.zEnable);
                device_guard::AddressUGuard addressU(s.addressU);
                device_guard::AddressVGuard addressV(s.addressV);
                device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::kTriangleList, 0,
                                               static_cast<std::uint32_t>(list.vertices.size()),
                                               static_cast<std::uint32_t>(list.indices.size() / 3),
                                               list.indices.data(), gpu::kFmtIndex32,
                                               list.vertices.data(), kEffectMeshStride);
            }
        }
        if (worldSaved) {
            device->SetTransform(gpu::kTsWorld, &world);
            // Keeps the application's copy of the world matrix equal to what the device now has.
            d3d_app->world = world;
        }
        if (textureSaved) device->SetTransform(gpu::kTsTexture0, &texture);
        if (flagsSaved) device->SetTextureStageState(0, gpu::kTssTextureTransformFlags, flags);
        if (streamSaved) device->SetStreamSource(0, stream.Get(), offset, stride);
        if (indicesSaved) device->SetIndices(indexBuffer.Get());
    }
    // Lets go of the textures but keeps the entries and their storage. The old states left in them
    // are not compared again, as ListFor looks only below used.
    for (std::size_t i = 0; i < gathered.used; ++i) gathered.lists[i].texture.Reset();
    gathered.used = 0;
}
