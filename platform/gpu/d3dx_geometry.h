// Plane and adjacency helpers shaped after D3DX's: a plane through three
// points, where a line meets a plane, and the face adjacency of a mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

namespace gpu {

// a·x + b·y + c·z + d = 0.
struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
};

// The plane through the three points, its normal (p2 − p1) × (p3 − p1)
// normalised (zero for collinear points).
Plane PlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3);
// Where the line through p1 and p2 meets the plane; false when it runs
// parallel to it.
bool PlaneIntersectLine(Vector3* out, const Plane& plane, const Vector3& p1, const Vector3& p2);

// Three entries per face (three indices each, 32-bit): the face across
// edge i (corner i to corner i + 1), or 0xFFFFFFFF. Two edges join when
// their ends coincide within `epsilon` in every axis (0: equal positions),
// run in opposite directions, and no other face has taken either edge
// first. Indices past the positions join nothing.
std::vector<std::uint32_t> GenerateAdjacency(const std::vector<Vector3>& positions,
                                             const std::vector<std::uint32_t>& indices,
                                             float epsilon);

}  // namespace gpu
