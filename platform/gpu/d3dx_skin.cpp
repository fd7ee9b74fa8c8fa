// Skin information and the software skinning pass.
#include "platform/gpu/d3dx_skin.h"

#include <algorithm>
#include <cstring>

namespace gpu {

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
    std::vector<VertexElement> declaration = elements_;
    declaration.push_back(kDeclEnd);
    *clone = new SkinInfo(vertex_count_, declaration.data(), bones_);
    return kOk;
}

Hresult SkinInfo::UpdateSkinnedMesh(const Matrix* bones, const Matrix*, const void* src,
                                    void* dst) const {
    if (!bones || !src || !dst) return kErrInvalidCall;
    const std::uint32_t stride = DeclarationVertexSize(elements_);
    std::int32_t position = -1, normal = -1;
    for (const VertexElement& e : elements_) {
        if (e.stream != 0 || e.usage_index != 0) continue;
        if (e.usage == kDeclUsagePosition && e.type >= kDeclFloat3 && e.type <= kDeclFloat4)
            position = e.offset;
        if (e.usage == kDeclUsageNormal && e.type == kDeclFloat3) normal = e.offset;
    }
    if (position < 0 || stride == 0) return kErrInvalidCall;
    const auto* in = static_cast<const std::uint8_t*>(src);
    auto* out = static_cast<std::uint8_t*>(dst);
    std::memcpy(out, in, std::size_t(stride) * vertex_count_);
    std::vector<Vector3> positions(vertex_count_), normals(vertex_count_);
    std::vector<float> total(vertex_count_);
    for (std::size_t b = 0; b < bones_.size(); ++b) {
        const Bone& bone = bones_[b];
        const std::size_t n = std::min(bone.vertices.size(), bone.weights.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t v = bone.vertices[i];
            if (v >= vertex_count_) continue;
            const float w = bone.weights[i];
            Vector3 p;
            std::memcpy(&p, in + std::size_t(v) * stride + position, sizeof p);
            positions[v] = positions[v] + Vec3TransformCoord(p, bones[b]) * w;
            if (normal >= 0) {
                Vector3 n;
                std::memcpy(&n, in + std::size_t(v) * stride + normal, sizeof n);
                normals[v] = normals[v] + Vec3TransformNormal(n, bones[b]) * w;
            }
            total[v] += w;
        }
    }
    for (std::uint32_t v = 0; v < vertex_count_; ++v) {
        if (total[v] == 0) continue;
        std::memcpy(out + std::size_t(v) * stride + position, &positions[v], sizeof(Vector3));
        if (normal >= 0) {
            const Vector3 n = Vec3Normalize(normals[v]);
            std::memcpy(out + std::size_t(v) * stride + normal, &n, sizeof n);
        }
    }
    return kOk;
}

}  // namespace gpu
