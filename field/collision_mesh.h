// A walkable collision mesh built from an X-file triangle mesh: per-face
// normals, planes and edge normals, the traced outlines (boundary edges)
// with their corner records, and the walker that is placed on the mesh and
// slides along its outline, kept its radius inside it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/d3dx_geometry.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

namespace gpu {
class Mesh;
struct XMaterial;
}  // namespace gpu

namespace ombrel {

// One record per outline vertex (zero for the others).
struct SOutlinePoint {
    float corner = 0;                   // negative: a corner that pushes the walker out
    float angle_in = 0, angle_out = 0;  // [0, 2π), of the edge normals
    gpu::Vector3 in_reversed;           // toward the previous outline vertex
    gpu::Vector3 out_direction;         // toward the next outline vertex
    std::int32_t previous = -1, next = -1;
    std::int32_t face = 0;  // face of the outgoing edge
    std::int32_t has_in = 0;
    std::int32_t edge = 0;  // outgoing edge within its face
    gpu::Vector3 in_normal, out_normal;
    bool on_outline = false;
};

// Face normal and the three edge normals (horizontal, into an upward face).
struct SFaceInfo {
    gpu::Vector3 normal;
    gpu::Vector3 edge_normal[3];
};

struct SWalker {
    float position[3] = {0, 0, 0};
    std::uint32_t reserved_a[3] = {0, 0, 0};
    float radius = 0;
    float height = 0;
    std::int32_t face = -1;  // the face it stands on; -1 none
    std::uint32_t reserved_b[5] = {0, 0, 0, 0, 0};
    std::uint32_t flags = 0;  // bit 0: the free-move test runs
    // Filled for one step from the end point.
    float radius_squared = 0;
    float half_height = 0;
    float end[3] = {0, 0, 0};
    float move[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float length = 0;
    float length_squared = 0;
    float reach = 0;
};

class CCollisionMesh {
public:
    CCollisionMesh();
    ~CCollisionMesh();
    CCollisionMesh(const CCollisionMesh&) = delete;
    CCollisionMesh& operator=(const CCollisionMesh&) = delete;

    // Rebuilds every derived record from the mesh; materials may be null.
    gpu::Hresult SetCollisionFromMesh(gpu::Mesh* mesh, const gpu::XMaterial* materials,
                                      std::uint32_t material_count);
    // The same from plain arrays: three 32-bit indices and one attribute per
    // face, one diffuse colour per material.
    gpu::Hresult SetCollisionFromArrays(std::vector<gpu::Vector3> positions,
                                        std::vector<std::uint32_t> indices,
                                        std::vector<std::uint32_t> attributes,
                                        std::vector<gpu::ColorValue> diffuse);

    // The face the walker stands on after placing it at `position`, or -1.
    std::int32_t PlaceWalker(SWalker& walker, const float* position);
    // Moves in steps of 0.9 × radius; the walker's new face or -1.
    std::int32_t MoveWalker(SWalker& walker, const float* move);

    // Queries (-1 for none).
    std::int32_t GroundFaceUnder(const gpu::Vector3& point, gpu::Vector3* hit = nullptr) const;
    std::int32_t NearestOutlinePoint(const gpu::Vector3& point, float radius,
                                     gpu::Vector3* out) const;
    std::int32_t Resolve(const gpu::Vector3& point, float radius, gpu::Vector3* out) const;

    std::size_t face_count() const { return face_info_.size(); }
    // Ground faces do not face downward (vertical walls are ground too).
    bool IsGround(std::uint32_t face) const;
    const std::vector<SOutlinePoint>& outline() const { return outline_; }
    const std::vector<SFaceInfo>& face_info() const { return face_info_; }
    const std::vector<std::uint32_t>& adjacency() const { return adjacency_; }
    // Faces the flood searches looked at since the counter was last read.
    std::size_t TakeVisitedCount();

    std::string name;
    int reference_count = 1;

private:
    bool CreateFaceInfo();
    bool CreatePointInfo();
    bool ContainsHorizontally(std::uint32_t face, const gpu::Vector3& p) const;
    bool VerticalHit(std::uint32_t face, const gpu::Vector3& p, gpu::Vector3* hit) const;
    gpu::Vector3 Corner(std::uint32_t face, int corner) const;
    std::int32_t NextOutlineEdge(std::uint32_t face, int leave_out, std::uint32_t vertex,
                                 int* edge_out) const;
    // Visits the faces reachable from `start` (depth first, adjacency
    // order, each once) that lie within reach of the walker's end point.
    template <typename Visit>
    void Flood(std::uint32_t start, const SWalker& walker, Visit visit);
    std::int32_t FloodGroundBelow(std::uint32_t start, const SWalker& walker, gpu::Vector3* hit);
    std::int32_t FloodNearestGroundPlane(std::uint32_t start, const SWalker& walker,
                                         gpu::Vector3* hit);
    std::int32_t FloodEdgeCrossed(std::uint32_t start, const SWalker& walker,
                                  const gpu::Vector3& from, const gpu::Vector3& to, int* edge);
    std::int32_t FloodCornerPassed(std::uint32_t start, const SWalker& walker,
                                   const gpu::Vector3& from, const gpu::Vector3& to,
                                   std::uint32_t* vertex);
    std::int32_t MoveStep(SWalker& walker, const float* move);
    bool IsRedFace(std::int32_t face) const;
    void ClearMarks();

    std::vector<gpu::Vector3> positions_;
    std::vector<gpu::Vector3> normals_;
    std::vector<std::uint32_t> indices_;
    std::vector<std::uint32_t> adjacency_;
    std::vector<std::uint32_t> attributes_;
    std::vector<gpu::ColorValue> diffuse_;
    std::vector<std::uint8_t> face_marks_;
    std::vector<std::uint8_t> edge_marks_;
    std::vector<gpu::Vector3> centroids_;
    std::vector<gpu::Vector3> box_centres_;
    std::vector<float> reach_;
    std::vector<SFaceInfo> face_info_;
    std::vector<gpu::Plane> planes_;
    std::vector<SOutlinePoint> outline_;
    std::vector<std::vector<std::uint32_t>> ground_by_attribute_;
    std::vector<std::vector<std::uint32_t>> faces_by_attribute_;
    std::size_t visited_count_ = 0;
};

// Loads "name" through the file layer; S_OK stores the mesh and makes it
// the current collision mesh, a failure stores null and logs.
gpu::Hresult Collision_Load(std::shared_ptr<CCollisionMesh>* out, const char* name);
// The last mesh loaded; null before any.
CCollisionMesh* CurrentCollisionMesh();
// Every live collision mesh.
std::vector<CCollisionMesh*>& CollisionMeshes();
// Forgets the current mesh (the scene's end).
void ClearCurrentCollisionMesh();

// The lengths a move of `length` is cut into for a walker of `radius`.
std::vector<float> SplitMove(float length, float radius);

}  // namespace ombrel
