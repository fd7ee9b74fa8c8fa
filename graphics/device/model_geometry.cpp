// Geometry helpers.
#include "graphics/device/model_geometry.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_mesh.h"
#include "platform/gpu/d3dx_mesh.h"

namespace {

constexpr float kPi = 3.1415927f;
// Exactly twice the float kPi, so the fold at a half turn in AngleDistance cannot give more than
// kPi.
constexpr double kTwoPi = 6.2831854820251465;

gpu::Vector3 PositionAt(const std::uint8_t* vertices, std::uint32_t stride, std::uint32_t index) {
    gpu::Vector3 p;
    std::memcpy(&p, vertices + std::size_t(index) * stride, sizeof p);
    return p;
}

// Callers first set min to FLT_MAX and max to -FLT_MAX, so the first point replaces both corners.
void Grow(gpu::Vector3* min, gpu::Vector3* max, const gpu::Vector3& p) {
    min->x = std::min(min->x, p.x);
    min->y = std::min(min->y, p.y);
    min->z = std::min(min->z, p.z);
    max->x = std::max(max->x, p.x);
    max->y = std::max(max->y, p.y);
    max->z = std::max(max->z, p.z);
}

// fmod keeps the sign of its argument, so negative angles are lifted first: -1 becomes 5.2832,
// while 7 becomes 0.7168.
double WrapAngle(double angle) {
    while (angle < 0) angle += kTwoPi;
    return std::fmod(angle, kTwoPi);
}

}  // namespace

// For unit vectors the cross product's length is the sine of the angle; it is capped at 1 because
// rounding could push it outside asin's domain. axis must not refer to a or b, which are read
// again after it is written.
gpu::Vector3* AxisAngleBetween(gpu::Vector3* axis, float* angle, const gpu::Vector3& a,
                               const gpu::Vector3& b) {
    *axis = gpu::Vec3Cross(a, b);
    const float length = gpu::Vec3Length(*axis);
    if (length < 1e-6f) {
        *axis = {a.z, 0, -a.x};
        // The first substitute axis vanishes when a lies along y; this one is then (-1, 0, 0) for
        // a = (0, 1, 0).
        if (gpu::Vec3Length(*axis) < 1e-6f) *axis = {-a.y, a.x, 0};
        *angle = 0;
    } else {
        *angle = std::asin(std::min(length, 1.0f));
    }
    // asin stops at a quarter turn. Vectors 120 degrees apart give sine 0.866 and so 60 degrees,
    // which becomes 180 - 60 = 120; opposite vectors go from 0 to kPi.
    if (gpu::Vec3Dot(a, b) < 0) *angle = kPi - *angle;
    return axis;
}

// The second turn keeps the aligned direction only if both up vectors are perpendicular to their
// directions, because its axis then lies along target_direction.
gpu::Matrix* AlignFrameMatrix(gpu::Matrix* out, const gpu::Vector3& direction,
                              const gpu::Vector3& up, const gpu::Vector3& target_direction,
                              const gpu::Vector3& target_up) {
    gpu::Vector3 axis;
    float angle = 0;
    AxisAngleBetween(&axis, &angle, direction, target_direction);
    const gpu::Matrix first = gpu::MatrixRotationAxis(axis, angle);
    const gpu::Vector3 turned_up = gpu::Vec3TransformNormal(up, first);
    AxisAngleBetween(&axis, &angle, turned_up, target_up);
    // An up turned exactly opposite the target up has no axis of its own:
    // the half turn must go about the aligned direction, or it would undo
    // the first alignment.
    if (gpu::Vec3Length(gpu::Vec3Cross(turned_up, target_up)) < 1e-6f &&
        gpu::Vec3Dot(turned_up, target_up) < 0)
        axis = target_direction;
    *out = gpu::MatrixMultiply(first, gpu::MatrixRotationAxis(axis, angle));
    return out;
}

// Removes from v its part along the axis: axis (1, 0, 0) and v (3, 4, 0) leave (0, 4, 0), scaled
// to (0, 1, 0). If v is parallel to the axis, the y axis takes its place, or the z axis when the
// axis itself is along y.
gpu::Vector3* OrthogonalVector(gpu::Vector3* out, const gpu::Vector3& axis, const gpu::Vector3& v) {
    *out = v - axis * gpu::Vec3Dot(v, axis);
    if (gpu::Vec3Length(*out) < 1e-6f) {
        *out = gpu::Vector3{0, 1, 0} - axis * axis.y;
        if (gpu::Vec3Length(*out) < 1e-6f) *out = gpu::Vector3{0, 0, 1} - axis * axis.z;
    }
    const float length = gpu::Vec3Length(*out);
    if (length > 0) *out = *out * (1.0f / length);
    return out;
}

int ComputeScreenRay(gpu::Vector3* origin, gpu::Vector3* direction, int x, int y,
                     const gpu::Rect* rect) {
    const gpu::PresentParameters& pp = d3d_app->present_parameters;
    gpu::Rect area{0, 0, std::int32_t(pp.back_buffer_width), std::int32_t(pp.back_buffer_height)};
    // A rectangle without area would divide by zero: the back buffer stands in.
    if (rect && rect->right != rect->left && rect->bottom != rect->top) area = *rect;
    const float width = float(area.right - area.left), height = float(area.bottom - area.top);
    const gpu::Matrix& p = d3d_app->projection;
    // Maps the pixel to -1..1, with y flipped because screen y grows downwards, and undoes the
    // projection scale at view depth 1. With width 800, x = 600 gives 0.5 before that division.
    // The direction is not normalised.
    const gpu::Vector3 n{(2.0f * float(x) / width - 1.0f) / p(0, 0),
                         -(2.0f * float(y) / height - 1.0f) / p(1, 1), 1.0f};
    gpu::Matrix m;
    // Inverting world times view puts the ray in the space before the world matrix; the inverse's
    // last row is the eye there.
    if (!gpu::MatrixInverse(&m, nullptr, gpu::MatrixMultiply(d3d_app->world, d3d_app->view)))
        m = gpu::MatrixIdentity();
    *direction = gpu::Vec3TransformNormal(n, m);
    *origin = {m(3, 0), m(3, 1), m(3, 2)};
    return 1;
}

// u and v are the weights of b and c; dividing by the signed area l makes either winding work.
// With (x, z) corners (0, 0), (4, 0), (0, 4), point (1, 1) gives 0.25 and 0.25 and is inside,
// while (3, 3) sums to 1.5 and is outside.
int PointInTriangleXZ(const gpu::Vector3& p, const gpu::Vector3& a, const gpu::Vector3& b,
                      const gpu::Vector3& c) {
    const float l = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
    if (l == 0) return 0;
    const float u = ((p.x - a.x) * (c.z - a.z) - (c.x - a.x) * (p.z - a.z)) / l;
    const float v = ((p.x - a.x) * (b.z - a.z) - (b.x - a.x) * (p.z - a.z)) / -l;
    return u >= 0 && v >= 0 && u + v <= 1 ? 1 : 0;
}

// s and t are not clamped, so the points may lie beyond the given ends. A first line of no length
// also makes det 0 and takes the parallel branch.
int ClosestPointsOfLines(gpu::Vector3* on_first, gpu::Vector3* on_second, float* s, float* t,
                         const gpu::Vector3& p0, const gpu::Vector3& p1, const gpu::Vector3& q0,
                         const gpu::Vector3& q1) {
    const gpu::Vector3 u = p1 - p0, v = q1 - q0, w = p0 - q0;
    const float a = gpu::Vec3Dot(u, u), b = gpu::Vec3Dot(u, v), c = gpu::Vec3Dot(v, v);
    const float d = gpu::Vec3Dot(u, w), e = gpu::Vec3Dot(v, w);
    const float det = a * c - b * b;
    int result = 1;
    if (std::fabs(det) > FLT_MIN) {
        *s = (b * e - c * d) / det;
        *t = (a * e - b * d) / det;
    } else {
        // Parallel: p0 against its projection onto the second line; a second
        // line of no length has only q0.
        *s = 0;
        *t = c != 0 ? e / c : 0;
        result = 0;
    }
    *on_first = p0 + u * *s;
    *on_second = q0 + v * *t;
    return result;
}

float AngleOfVectorXZ(const gpu::Vector3& v) {
    return float(WrapAngle(std::atan2(v.z, v.x)));
}

float AngleDistance(float a, float b) {
    const double na = WrapAngle(a);
    double nb = WrapAngle(b);
    // Makes the difference run forwards: from 6 to 0.5 it is 6.7832 - 6 = 0.7832. The other way
    // round it is 5.5, which folds to the same value.
    if (na > nb) nb += kTwoPi;
    const double d = nb - na;
    return float(d > kPi ? kTwoPi - d : d);
}

// A failed lock leaves min and max untouched. With a matrix, each vertex is transformed rather
// than the box's corners, which keeps the box tight after a rotation.
gpu::Hresult ComputeMeshBounds(gpu::Mesh* mesh, gpu::Vector3* min, gpu::Vector3* max,
                               const gpu::Matrix* matrix) {
    std::uint8_t* vertices = nullptr;
    gpu::Hresult hr =
        mesh->LockVertexBuffer(gpu::kLockReadOnly, reinterpret_cast<void**>(&vertices));
    if (gpu::Failed(hr)) return hr;
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    if (!matrix) {
        hr = gpu::ComputeBoundingBox(reinterpret_cast<const gpu::Vector3*>(vertices),
                                     mesh->GetNumVertices(), stride, min, max);
    } else {
        *min = {FLT_MAX, FLT_MAX, FLT_MAX};
        *max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (std::uint32_t i = 0; i < mesh->GetNumVertices(); ++i)
            Grow(min, max, gpu::Vec3TransformCoord(PositionAt(vertices, stride, i), *matrix));
    }
    mesh->UnlockVertexBuffer();
    return hr;
}

// Reads the indices as 16-bit, so the mesh must store them that way. The list is cleared first and
// stays empty if the lock fails.
gpu::Hresult CollectSubsetVertices(D3DMesh* container, std::uint32_t attribute,
                                   std::vector<std::uint16_t>* list) {
    list->clear();
    gpu::Mesh* mesh = container->mesh();
    std::uint16_t* indices = nullptr;
    const gpu::Hresult hr =
        mesh->LockIndexBuffer(gpu::kLockReadOnly, reinterpret_cast<void**>(&indices));
    if (gpu::Failed(hr)) return hr;
    std::set<std::uint16_t> used;
    const std::size_t count = std::size_t(mesh->GetNumFaces()) * 3;
    for (const gpu::AttributeRange& r : container->attribute_table) {
        if (r.attrib_id != attribute) continue;
        // Faces become index positions, three each: start 2 and count 3 cover 6 to 14. The test
        // against count stops a range that runs past the mesh.
        for (std::size_t i = std::size_t(r.face_start) * 3;
             i < std::size_t(r.face_start + r.face_count) * 3 && i < count; ++i)
            used.insert(indices[i]);
    }
    mesh->UnlockIndexBuffer();
    list->assign(used.begin(), used.end());
    return gpu::kOk;
}

// An empty list or a failed lock leaves the box inverted, with min above max, so callers must
// allow for that.
gpu::Hresult VertexListBounds(D3DMesh* container, const std::vector<std::uint16_t>& list,
                              gpu::Vector3* min, gpu::Vector3* max) {
    *min = {FLT_MAX, FLT_MAX, FLT_MAX};
    *max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    gpu::Mesh* mesh = container->mesh();
    std::uint8_t* vertices = nullptr;
    const gpu::Hresult hr =
        mesh->LockVertexBuffer(gpu::kLockReadOnly, reinterpret_cast<void**>(&vertices));
    if (gpu::Failed(hr)) return hr;
    for (std::uint16_t index : list)
        if (index < mesh->GetNumVertices())
            Grow(min, max, PositionAt(vertices, mesh->GetNumBytesPerVertex(), index));
    mesh->UnlockVertexBuffer();
    return gpu::kOk;
}
