// Skin information shaped after D3DX's: bones by name with their offset
// matrices and the vertices each moves with what weight, and the software
// skinning pass that poses a mesh's vertices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"
#include "platform/gpu/vertex_declaration.h"

namespace gpu {

class SkinInfo : public Unknown {
public:
    struct Bone {
        std::string name;
        Matrix offset;
        std::vector<std::uint32_t> vertices;
        std::vector<float> weights;
    };

    // For vertices laid out as `declaration` (ending with kDeclEnd).
    SkinInfo(std::uint32_t vertex_count, const VertexElement* declaration, std::vector<Bone> bones);

    std::uint32_t GetNumBones() const { return std::uint32_t(bones_.size()); }
    // Null beyond the last bone.
    const char* GetBoneName(std::uint32_t bone) const;
    const Matrix* GetBoneOffsetMatrix(std::uint32_t bone) const;
    const Bone& bone(std::uint32_t index) const { return bones_[index]; }
    std::uint32_t vertex_count() const { return vertex_count_; }

    Hresult SetDeclaration(const VertexElement* declaration);
    Hresult SetFVF(std::uint32_t fvf);
    std::uint32_t GetFVF() const { return FvfFromDeclaration(elements_); }

    Hresult Clone(SkinInfo** clone) const;

    // Writes every vertex of `dst` as its `src` vertex moved by the weighted
    // bone matrices (positions, and normals, tangents and binormals
    // renormalised); a vertex no bone moves is copied. `bones` holds one
    // matrix per bone; inverse-transpose matrices for the normals are not
    // taken (null).
    Hresult UpdateSkinnedMesh(const Matrix* bones, const Matrix* inverse_transposes,
                              const void* src, void* dst) const;

private:
    std::uint32_t vertex_count_;
    std::vector<VertexElement> elements_;
    std::vector<Bone> bones_;
};

}  // namespace gpu
