// Plane and adjacency helpers.
#include "platform/gpu/d3dx_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace gpu {

// Builds planes, meets them with lines and finds the face across each edge of a triangle list.
// PlaneFromPoints sets d so that p1 satisfies the plane equation, and PlaneIntersectLine solves
// that same equation for a point along the line. GenerateAdjacency first has MergeVertices map
// each vertex to a representative, then walks the faces once, joining each edge to an earlier open
// edge that runs the opposite way. Nothing is kept between calls.
Plane PlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    const Vector3 u{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const Vector3 v{p3.x - p1.x, p3.y - p1.y, p3.z - p1.z};
    const Vector3 n = Vec3Normalize(Vec3Cross(u, v));
    return Plane{n.x, n.y, n.z, -(n.x * p1.x + n.y * p1.y + n.z * p1.z)};
}

bool PlaneIntersectLine(Vector3* out, const Plane& plane, const Vector3& p1, const Vector3& p2) {
    const Vector3 d{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const float denominator = plane.a * d.x + plane.b * d.y + plane.c * d.z;
    // Only an exact zero counts as parallel, and `out` is then left unwritten.
    if (denominator == 0.0f) return false;
    // t is not limited to the stretch between the points: for the plane y = 0 with p1.y = 2 and
    // p2.y = 1, t is 2 and the point lies beyond p2.
    const float t = -(plane.a * p1.x + plane.b * p1.y + plane.c * p1.z + plane.d) / denominator;
    *out = Vector3{p1.x + t * d.x, p1.y + t * d.y, p1.z + t * d.z};
    return true;
}

namespace {

// The vertex that stands for every vertex at the same place (within
// epsilon), so that edges of split vertices still join.
std::vector<std::uint32_t> MergeVertices(const std::vector<Vector3>& positions, float epsilon) {
    std::vector<std::uint32_t> representative(positions.size());
    if (epsilon == 0.0f) {
        std::map<std::tuple<float, float, float>, std::uint32_t> first;
        for (std::uint32_t i = 0; i < positions.size(); ++i) {
            const auto key = std::make_tuple(positions[i].x, positions[i].y, positions[i].z);
            // emplace keeps the entry already there, so the lowest index at a position stands for
            // the later ones.
            representative[i] = first.emplace(key, i).first->second;
        }
        return representative;
    }
    for (std::uint32_t i = 0; i < positions.size(); ++i) {
        representative[i] = i;
        for (std::uint32_t j = 0; j < i; ++j) {
            // Only representatives are compared, so merging does not chain: with epsilon 1 and x
            // at 0, 1 and 2, the second vertex joins the first but the third stands for itself.
            if (representative[j] == j && std::fabs(positions[i].x - positions[j].x) <= epsilon &&
                std::fabs(positions[i].y - positions[j].y) <= epsilon &&
                std::fabs(positions[i].z - positions[j].z) <= epsilon) {
                representative[i] = j;
                break;
            }
        }
    }
    return representative;
}

}  // namespace

std::vector<std::uint32_t> GenerateAdjacency(const std::vector<Vector3>& positions,
                                             const std::vector<std::uint32_t>& indices,
                                             float epsilon) {
    const std::size_t faces = indices.size() / 3;
    const std::size_t vertices = positions.size();
    const std::vector<std::uint32_t> same = MergeVertices(positions, epsilon);
    // Open edges by (from, to) of representative vertices: face * 3 + edge.
    std::multimap<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> open;
    std::vector<std::uint32_t> adjacency(faces * 3, 0xFFFFFFFFu);
    for (std::uint32_t f = 0; f < faces; ++f) {
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t a = indices[f * 3 + e];
            const std::uint32_t b = indices[f * 3 + (e + 1) % 3];
            if (a >= vertices || b >= vertices) continue;
            const auto reverse = open.find({same[b], same[a]});
            if (reverse != open.end()) {
                const std::uint32_t other = reverse->second;
                adjacency[f * 3 + e] = other / 3;
                adjacency[other] = f;
                // A joined edge leaves the table, so a third face on the same edge cannot
                // overwrite the pair; its own edge waits open instead.
                open.erase(reverse);
            } else {
                open.emplace(std::make_pair(same[a], same[b]), f * 3 + e);
            }
        }
    }
    return adjacency;
}

}  // namespace gpu
