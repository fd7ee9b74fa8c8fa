// Geometry helpers of the model layer: angles and axes between vectors,
// frame alignment, pick rays, XZ triangle tests, closest points of lines and
// the boxes of mesh vertices. Angles are radians.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

class D3DMesh;
namespace gpu {
class Mesh;
}

// The axis (a x b, not normalised; a perpendicular one for parallel or
// opposite vectors) and angle turning unit vector a onto unit vector b;
// returns the axis.
gpu::Vector3* AxisAngleBetween(gpu::Vector3* axis, float* angle, const gpu::Vector3& a,
                               const gpu::Vector3& b);
// The rotation turning `direction` onto `target_direction`, then the turned
// `up` onto `target_up`.
gpu::Matrix* AlignFrameMatrix(gpu::Matrix* out, const gpu::Vector3& direction,
                              const gpu::Vector3& up, const gpu::Vector3& target_direction,
                              const gpu::Vector3& target_up);
// A unit vector perpendicular to the unit axis, in the plane of axis and v.
gpu::Vector3* OrthogonalVector(gpu::Vector3* out, const gpu::Vector3& axis, const gpu::Vector3& v);
// The ray through screen point (x, y) of the application's camera; the
// rectangle (null or of zero area: the back buffer) gives only the size.
int ComputeScreenRay(gpu::Vector3* origin, gpu::Vector3* direction, int x, int y,
                     const gpu::Rect* rect);
// 1 when p lies in the triangle on the XZ plane (edges included); a
// degenerate triangle holds no point.
int PointInTriangleXZ(const gpu::Vector3& p, const gpu::Vector3& a, const gpu::Vector3& b,
                      const gpu::Vector3& c);
// The closest points of lines p0-p1 and q0-q1 with their parameters; 0 for
// parallel lines (then s = 0 and t is p0's projection onto the second line,
// 0 when that line has no length).
int ClosestPointsOfLines(gpu::Vector3* on_first, gpu::Vector3* on_second, float* s, float* t,
                         const gpu::Vector3& p0, const gpu::Vector3& p1, const gpu::Vector3& q0,
                         const gpu::Vector3& q1);
// The direction of v on the XZ plane, in [0, 2 pi).
float AngleOfVectorXZ(const gpu::Vector3& v);
// The unsigned difference of two angles, in [0, pi].
float AngleDistance(float a, float b);
// The box of the mesh's positions (the first three floats of each vertex),
// transformed as points by the matrix when one is given.
gpu::Hresult ComputeMeshBounds(gpu::Mesh* mesh, gpu::Vector3* min, gpu::Vector3* max,
                               const gpu::Matrix* matrix);
// The distinct vertices the subset's faces use, ascending.
gpu::Hresult CollectSubsetVertices(D3DMesh* container, std::uint32_t attribute,
                                   std::vector<std::uint16_t>* list);
// The box of the listed vertices of the drawn mesh.
gpu::Hresult VertexListBounds(D3DMesh* container, const std::vector<std::uint16_t>& list,
                              gpu::Vector3* min, gpu::Vector3* max);
