// Reading back what the effect models and world quads would put on screen:
// a model's mesh colours ring by ring, whether every vertex of every listed
// model and world quad is a finite point, and the vertex alphas of a
// field-map model.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "effect/engine/effect_field_model.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/field/field_model.h"

namespace effect_testing {

inline std::vector<SModelVertex> MeshVertices(const C3DModel& mesh) {
    void* data = nullptr;
    EXPECT_TRUE(gpu::Succeeded(mesh.buffers->vertices->Lock(0, 0, &data, gpu::kLockReadOnly)));
    const auto* first = static_cast<const SModelVertex*>(data);
    std::vector<SModelVertex> out(first, first + mesh.buffers->vertexCount);
    mesh.buffers->vertices->Unlock();
    return out;
}

// The diffuse of the first vertex of each ring.
inline std::vector<std::uint32_t> RingColours(const C3DModel& mesh) {
    const std::vector<SModelVertex> vertices = MeshVertices(mesh);
    std::vector<std::uint32_t> out;
    for (std::uint32_t k = 0; k <= mesh.rings; ++k)
        out.push_back(vertices[k * (mesh.segments + 1)].diffuse);
    return out;
}

// Every listed model's mesh placed by its world matrix, and every world quad
// of every layer, lands on finite coordinates.
inline bool AllVerticesFinite() {
    const auto finite = [](float x, float y, float z) {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    };
    for (CEffectModel* model : Listed<CEffectModel>()) {
        const gpu::Matrix world = model->WorldMatrix();
        for (const SModelVertex& v : MeshVertices(model->mesh)) {
            const gpu::Vector3 p = gpu::Vec3TransformCoord({v.x, v.y, v.z}, world);
            if (!finite(p.x, p.y, p.z)) return false;
        }
    }
    for (std::size_t layer = 0; layer < g_vertexMgrs.size(); ++layer) {
        for (CBillboard* b : Particles(static_cast<std::int32_t>(layer))) {
            auto* quad = dynamic_cast<CPrimitive*>(b);
            if (quad == nullptr) continue;
            SWorldVertex out[4];
            if (quad->WriteVertices(reinterpret_cast<std::uint8_t*>(out)) == 0) continue;
            for (const SWorldVertex& v : out)
                if (!finite(v.x, v.y, v.z)) return false;
        }
    }
    return true;
}

// Every vertex's height and colour alpha over the meshes of a field-map
// model, in its own (unplaced) coordinates.
inline std::vector<std::pair<float, std::uint32_t>> FieldModelAlphas(
    const SEffectFieldModel& holder) {
    std::vector<std::pair<float, std::uint32_t>> out;
    const auto collect = [](void*, ObjectFrame*, D3DMesh* container, void* data) {
        auto& alphas = *static_cast<std::vector<std::pair<float, std::uint32_t>>*>(data);
        gpu::Mesh* mesh = container->mesh();
        const std::int32_t colour = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
        const std::int32_t position = FindVertexElementOffset(mesh, gpu::kDeclUsagePosition, 0);
        std::uint8_t* vertices = nullptr;
        if (colour < 0 ||
            gpu::Failed(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices))))
            return 1;
        for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
            const std::uint8_t* vertex = vertices + std::size_t(v) * mesh->GetNumBytesPerVertex();
            float at[3];
            std::uint32_t argb;
            std::memcpy(at, vertex + position, sizeof at);
            std::memcpy(&argb, vertex + colour, 4);
            alphas.emplace_back(at[1], argb >> 24);
        }
        mesh->UnlockVertexBuffer();
        return 1;
    };
    if (holder.fieldMap && holder.fieldMap->model != nullptr &&
        holder.fieldMap->model->object != nullptr)
        EnumMeshContainers(nullptr, holder.fieldMap->model->object->frame_root, collect, &out);
    return out;
}

}  // namespace effect_testing
