// Skin information and the software skinning pass.
#include "platform/gpu/d3dx_skin.h"

#include <algorithm>
#include <cstring>

namespace gpu {

// Poses a mesh's vertices on the CPU from a list of bones, each with the vertices it moves and
// their weights. The vertex layout is kept as an element list without its end marker and can be
// replaced at any time, since UpdateSkinnedMesh works out stride and offsets from it on each call.
// That pass copies the source, sums the weighted transforms of each bone into scratch arrays, then
// writes the sums over the copy.
SkinInfo::SkinInfo(std::uint32_t vertex_count, const VertexElement* declaration,
                   std::vector<Bone> bones)
    : vertex_count_(vertex_count),
      elements_(DeclarationElements(declaration)),
      bones_(std::move(bones)) {}

const char* SkinInfo::GetBoneName(std::uint32_t bone) const {
    return bone < bones_.size() ? bones_[bone].name.c_str() : nullptr;
}

const Matrix* SkinInfo::GetBoneOffsetMatrix(std::uint32_t bone) const {
    return bone < bones_.size() ? &bones_[bone].offset : nullptr;
}

Hresult SkinInfo::SetDeclaration(const VertexElement* declaration) {
    if (!declaration) return kErrInvalidCall;
    elements_ = DeclarationElements(declaration);
    return kOk;
}

Hresult SkinInfo::SetFVF(std::uint32_t fvf) {
    std::vector<VertexElement> elements = DeclarationFromFvf(fvf);
    if (elements.empty()) return kErrInvalidCall;
    elements_ = std::move(elements);
    return kOk;
}

Hresult SkinInfo::Clone(SkinInfo** clone) const {
    if (!clone) return kErrInvalidCall;
    // The constructor expects a list that ends with kDeclEnd, so the marker is put back on a copy
    // before it is passed on.
    std::vector<VertexElement> declaration = elements_;
    declaration.push_back(kDeclEnd);
    *clone = new SkinInfo(vertex_count_, declaration.data(), bones_);
    return kOk;
}

Hresult SkinInfo::UpdateSkinnedMesh(const Matrix* bones, const Matrix*, const void* src,
                                    void* dst) const {
    if (!bones || !src || !dst) return kErrInvalidCall;
    const std::uint32_t stride = DeclarationVertexSize(elements_);
    std::int32_t position = -1;
    // Directions turn with the bones: the normal and the tangent frame.
    std::vector<std::int32_t> directions;
    for (const VertexElement& e : elements_) {
        if (e.stream != 0 || e.usage_index != 0) continue;
        // A FLOAT4 position qualifies too, but just its first three floats are transformed; the
        // fourth keeps the source's value.
        if (e.usage == kDeclUsagePosition && e.type >= kDeclFloat3 && e.type <= kDeclFloat4)
            position = e.offset;
        if ((e.usage == kDeclUsageNormal || e.usage == kDeclUsageTangent ||
             e.usage == kDeclUsageBinormal) &&
            e.type == kDeclFloat3)
            directions.push_back(e.offset);
    }
    if (position < 0 || stride == 0) return kErrInvalidCall;
    const auto* in = static_cast<const std::uint8_t*>(src);
    auto* out = static_cast<std::uint8_t*>(dst);
    // Copying everything first carries over texture coordinates, colours and vertices without
    // weights, which the loops below leave alone.
    std::memcpy(out, in, std::size_t(stride) * vertex_count_);
    std::vector<Vector3> positions(vertex_count_);
    std::vector<Vector3> turned(std::size_t(vertex_count_) * directions.size());
    std::vector<float> total(vertex_count_);
    for (std::size_t b = 0; b < bones_.size(); ++b) {
        const Bone& bone = bones_[b];
        // If the two lists differ in length, the unpaired tail of the longer one is ignored.
        const std::size_t n = std::min(bone.vertices.size(), bone.weights.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t v = bone.vertices[i];
            if (v >= vertex_count_) continue;
            const float w = bone.weights[i];
            const std::uint8_t* vertex = in + std::size_t(v) * stride;
            Vector3 p;
            std::memcpy(&p, vertex + position, sizeof p);
            // Each bone transforms the source position, not the running sum. With weights 0.25 and
            // 0.75 and transformed x values 4 and 8, the sum is 1 + 6 = 7. The sum is not divided
            // by the total weight, so weights are expected to add up to 1.
            positions[v] = positions[v] + Vec3TransformCoord(p, bones[b]) * w;
            for (std::size_t k = 0; k < directions.size(); ++k) {
                Vector3 d;
                std::memcpy(&d, vertex + directions[k], sizeof d);
                Vector3& sum = turned[std::size_t(v) * directions.size() + k];
                sum = sum + Vec3TransformNormal(d, bones[b]) * w;
            }
            total[v] += w;
        }
    }
    for (std::uint32_t v = 0; v < vertex_count_; ++v) {
        if (total[v] == 0) continue;
        std::uint8_t* vertex = out + std::size_t(v) * stride;
        std::memcpy(vertex + position, &positions[v], sizeof(Vector3));
        for (std::size_t k = 0; k < directions.size(); ++k) {
            const Vector3 d = Vec3Normalize(turned[std::size_t(v) * directions.size() + k]);
            std::memcpy(vertex + directions[k], &d, sizeof d);
        }
    }
    return kOk;
}

}  // namespace gpu
