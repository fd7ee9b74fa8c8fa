// Normals and tangent frames of meshes.
#include "platform/gpu/d3dx_tangent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/math.h"
#include "platform/gpu/vertex_declaration.h"

namespace gpu {
namespace {

// The offset of a FLOAT3 (or wider, for positions) element; -1 when absent.
std::int32_t ElementOffset(const Mesh& mesh, std::uint8_t usage, std::uint32_t index,
                           std::uint8_t type) {
    for (const VertexElement& e : mesh.GetDeclaration()) {
        // The first element with this usage and index settles the answer: if its type does not
        // fit, the result is -1 and no later element is tried.
        if (e.stream != 0 || e.usage != usage || e.usage_index != index) continue;
        const bool fits = usage == kDeclUsagePosition
                              ? e.type == kDeclFloat3 || e.type == kDeclFloat4
                              : e.type == type;
        return fits ? e.offset : -1;
    }
    return -1;
}

// The mesh's vertices and faces, read and written through one lock each.
class MeshAccess {
public:
    explicit MeshAccess(Mesh* mesh) : mesh_(mesh), stride_(mesh->GetNumBytesPerVertex()) {}
    // Each pointer is set only after its lock succeeded, so this undoes exactly the locks that
    // were taken, also when Lock fails halfway.
    ~MeshAccess() {
        if (indices_ != nullptr) mesh_->UnlockIndexBuffer();
        if (vertices_ != nullptr) mesh_->UnlockVertexBuffer();
    }
    // A copy would unlock the same buffers a second time when it is destroyed.
    MeshAccess(const MeshAccess&) = delete;
    MeshAccess& operator=(const MeshAccess&) = delete;

    Hresult Lock() {
        void* v = nullptr;
        if (Hresult hr = mesh_->LockVertexBuffer(0, &v); Failed(hr)) return hr;
        vertices_ = static_cast<std::uint8_t*>(v);
        void* i = nullptr;
        // The indices are only read here, while the vertex lock above passes no read-only flag
        // because Write stores results through it.
        if (Hresult hr = mesh_->LockIndexBuffer(kLockReadOnly, &i); Failed(hr)) return hr;
        indices_ = static_cast<const std::uint16_t*>(i);
        return kOk;
    }
    // The face's corners; false when one names no vertex of the mesh.
    bool Corners(std::uint32_t face, std::uint16_t (&corner)[3]) const {
        for (int k = 0; k < 3; ++k) {
            // Indices are 16 bits wide, three in a row per face: face 2 uses entries 6, 7 and 8.
            // When this returns false, the corners after the bad one are left unset, so callers
            // must not use the array.
            corner[k] = indices_[face * 3 + k];
            if (corner[k] >= mesh_->GetNumVertices()) return false;
        }
        return true;
    }
    // Faces whose three indices name vertices of the mesh.
    template <typename Visit>
    void ForEachFace(Visit visit) const {
        for (std::uint32_t f = 0; f < mesh_->GetNumFaces(); ++f) {
            std::uint16_t c[3];
            if (Corners(f, c)) visit(c[0], c[1], c[2]);
        }
    }
    template <typename T>
    T Read(std::uint32_t vertex, std::int32_t offset) const {
        T value;
        // memcpy lets the element sit at any byte offset, whatever alignment T needs. The offset
        // must come from ElementOffset and be checked for -1 first.
        std::memcpy(&value, vertices_ + std::size_t{vertex} * stride_ + offset, sizeof value);
        return value;
    }
    template <typename T>
    void Write(std::uint32_t vertex, std::int32_t offset, const T& value) {
        std::memcpy(vertices_ + std::size_t{vertex} * stride_ + offset, &value, sizeof value);
    }

private:
    Mesh* mesh_;
    std::uint32_t stride_;
    std::uint8_t* vertices_ = nullptr;
    const std::uint16_t* indices_ = nullptr;
};

// v without its part along the unit vector n, normalised; `fallback` when
// nothing is left.
Vector3 Perpendicular(const Vector3& v, const Vector3& n, const Vector3& fallback) {
    // With v = (3, 4, 0) and n = (0, 1, 0) the dot product is 4, which leaves (3, 0, 0) and,
    // normalised, (1, 0, 0).
    const Vector3 p = v - n * Vec3Dot(v, n);
    const float length = Vec3Length(p);
    return length > 1e-12f ? p * (1.0f / length) : fallback;
}

// Each vertex's representative: vertices split at one point (for another
// normal or texture coordinate) whose faces the adjacency joins along an
// edge share one; every other vertex stands for itself. Neighbours that
// name no face, or do not name the face back, join nothing.
std::vector<std::uint32_t> PointRepresentatives(const Mesh& mesh, const MeshAccess& access,
                                                std::int32_t position,
                                                const std::uint32_t* adjacency) {
    std::vector<std::uint32_t> rep(mesh.GetNumVertices());
    for (std::uint32_t v = 0; v < rep.size(); ++v) rep[v] = v;
    // Follows the links to the root, the vertex that names itself, and points each vertex passed
    // at its grandparent so that later searches are shorter.
    const auto find = [&](std::uint32_t v) {
        while (rep[v] != v) v = rep[v] = rep[rep[v]];
        return v;
    };
    const auto join = [&](std::uint16_t a, std::uint16_t b) {
        const Vector3 pa = access.Read<Vector3>(a, position);
        const Vector3 pb = access.Read<Vector3>(b, position);
        // The comparison is exact: positions that differ in the last bit count as different points
        // and stay apart.
        if (pa.x != pb.x || pa.y != pb.y || pa.z != pb.z) return;
        const std::uint32_t ra = find(a), rb = find(b);
        // The larger root is hung below the smaller, so links lead to lower indices and cannot
        // form a loop.
        if (ra != rb) rep[std::max(ra, rb)] = std::min(ra, rb);
    };
    const std::uint32_t faces = mesh.GetNumFaces();
    for (std::uint32_t f = 0; adjacency != nullptr && f < faces; ++f) {
        std::uint16_t cf[3], cg[3];
        if (!access.Corners(f, cf)) continue;
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t g = adjacency[f * 3 + e];
            // The bound also catches 0xFFFFFFFF, the mark for an edge without a neighbour.
            if (g >= faces || g == f || !access.Corners(g, cg)) continue;
            for (int j = 0; j < 3; ++j) {
                // Looks for the neighbour's edge that leads back to f. For faces (0, 1, 2) and (4,
                // 3, 5) that meet at edge 0 of each, e = 0 and j = 0 pair vertex 0 with 3 and
                // vertex 1 with 4.
                if (adjacency[g * 3 + j] != f) continue;
                // The shared edge runs the other way round in the neighbour.
                join(cf[e], cg[(j + 1) % 3]);
                join(cf[(e + 1) % 3], cg[j]);
                break;
            }
        }
    }
    // Flattens the links, so callers can use rep[v] directly as the index of the shared sum.
    for (std::uint32_t v = 0; v < rep.size(); ++v) rep[v] = find(v);
    return rep;
}

}  // namespace

Hresult ComputeNormals(Mesh* mesh, const std::uint32_t* adjacency) {
    if (mesh == nullptr) return kErrInvalidCall;
    const std::int32_t position = ElementOffset(*mesh, kDeclUsagePosition, 0, kDeclFloat3);
    const std::int32_t normal = ElementOffset(*mesh, kDeclUsageNormal, 0, kDeclFloat3);
    if (position < 0 || normal < 0) return kErrInvalidCall;
    MeshAccess access(mesh);
    if (Hresult hr = access.Lock(); Failed(hr)) return hr;
    // This reads positions and indices through the access object, so it has to come after Lock.
    const std::vector<std::uint32_t> rep = PointRepresentatives(*mesh, access, position, adjacency);
    std::vector<Vector3> sums(mesh->GetNumVertices());
    std::vector<bool> used(mesh->GetNumVertices());
    access.ForEachFace([&](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        const Vector3 pa = access.Read<Vector3>(a, position);
        const Vector3 pb = access.Read<Vector3>(b, position);
        const Vector3 pc = access.Read<Vector3>(c, position);
        // The cross product's length is twice the face's area.
        const Vector3 face = Vec3Cross(pb - pa, pc - pa);
        for (const std::uint16_t v : {a, b, c}) {
            // Sums are kept at the representative's slot alone; adding the unnormalised cross
            // product is what gives larger faces more weight.
            sums[rep[v]] = sums[rep[v]] + face;
            used[rep[v]] = true;
        }
    });
    // Every vertex reads its representative's sum, so split vertices receive the same normal. The
    // flag skips vertices that no valid face touched, whose sum is still zero.
    for (std::uint32_t v = 0; v < sums.size(); ++v)
        if (used[rep[v]]) access.Write(v, normal, Vec3Normalize(sums[rep[v]]));
    return kOk;
}

Hresult ComputeTangent(Mesh* mesh, std::uint32_t tex_stage, std::uint32_t tangent_index,
                       std::uint32_t binormal_index, bool, const std::uint32_t* adjacency) {
    if (mesh == nullptr) return kErrInvalidCall;
    const std::int32_t position = ElementOffset(*mesh, kDeclUsagePosition, 0, kDeclFloat3);
    const std::int32_t normal = ElementOffset(*mesh, kDeclUsageNormal, 0, kDeclFloat3);
    const std::int32_t uv = ElementOffset(*mesh, kDeclUsageTexCoord, tex_stage, kDeclFloat2);
    const std::int32_t tangent =
        ElementOffset(*mesh, kDeclUsageTangent, tangent_index, kDeclFloat3);
    const std::int32_t binormal =
        ElementOffset(*mesh, kDeclUsageBinormal, binormal_index, kDeclFloat3);
    if (position < 0 || normal < 0 || uv < 0 || tangent < 0 || binormal < 0) return kErrInvalidCall;
    MeshAccess access(mesh);
    if (Hresult hr = access.Lock(); Failed(hr)) return hr;
    const std::vector<std::uint32_t> rep = PointRepresentatives(*mesh, access, position, adjacency);
    // These sums gather, at each representative, the directions in which the first and second
    // texture coordinate grow across the surface.
    std::vector<Vector3> along_u(mesh->GetNumVertices()), along_v(mesh->GetNumVertices());
    access.ForEachFace([&](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        const Vector3 pa = access.Read<Vector3>(a, position);
        const Vector3 e1 = access.Read<Vector3>(b, position) - pa;
        const Vector3 e2 = access.Read<Vector3>(c, position) - pa;
        const Vector2 ta = access.Read<Vector2>(a, uv);
        const Vector2 tb = access.Read<Vector2>(b, uv);
        const Vector2 tc = access.Read<Vector2>(c, uv);
        const float du1 = tb.x - ta.x, dv1 = tb.y - ta.y, du2 = tc.x - ta.x, dv2 = tc.y - ta.y;
        // Solves e1 = u * du1 + v * dv1 and e2 = u * du2 + v * dv2 for u and v. With coordinates
        // (0, 0), (1, 0) and (0, 1) the determinant is 1, u is e1 and v is e2.
        const float det = du1 * dv2 - du2 * dv1;
        // A face whose coordinates do not span the picture gives no direction.
        if (std::fabs(det) < 1e-12f || !std::isfinite(det)) return;
        const float r = 1.0f / det;
        const Vector3 u = (e1 * dv2 - e2 * dv1) * r;
        const Vector3 v = (e2 * du1 - e1 * du2) * r;
        for (const std::uint16_t i : {a, b, c}) {
            along_u[rep[i]] = along_u[rep[i]] + u;
            along_v[rep[i]] = along_v[rep[i]] + v;
        }
    });
    for (std::uint32_t i = 0; i < along_u.size(); ++i) {
        // The normals are taken from the mesh as they stand, so they must be filled in, for
        // instance by ComputeNormals, before tangents are computed.
        const Vector3 n = Vec3Normalize(access.Read<Vector3>(i, normal));
        // Any direction across the normal serves a vertex of no textured face.
        const Vector3 across = std::fabs(n.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        // The inner call prepares the fallback: the chosen axis with its part along n removed. It
        // is used when the summed direction is zero or runs along the normal.
        const Vector3 t = Perpendicular(along_u[rep[i]], n, Perpendicular(across, n, across));
        // The binormal is made perpendicular to the normal but not to the tangent, so a skewed
        // texture mapping keeps its skew. Only without a usable sum does the cross product supply
        // it.
        const Vector3 b = Perpendicular(along_v[rep[i]], n, Vec3Cross(n, t));
        access.Write(i, tangent, t);
        access.Write(i, binormal, b);
    }
    return kOk;
}

}  // namespace gpu
