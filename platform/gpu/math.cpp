// Vector, matrix and quaternion math in Direct3D's row-vector convention.
#include "platform/gpu/math.h"

#include <cmath>
#include <cstring>

#include "platform/gpu/types.h"

namespace gpu {

Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 operator*(const Vector3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

float Vec3Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3Length(const Vector3& v) {
    return std::sqrt(Vec3Dot(v, v));
}

// A zero vector has no direction and comes back as zero instead of being divided by 0; callers
// such as MatrixRotationAxis inherit that result.
Vector3 Vec3Normalize(const Vector3& v) {
    const float length = Vec3Length(v);
    if (length == 0.0f) return {};
    return v * (1.0f / length);
}

// The vector is a row on the left, so each result component is the dot product of v with a column
// of m, and row 3 of m, weighted by v.w, holds the translation.
Vector4 Vec4Transform(const Vector4& v, const Matrix& m) {
    Vector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}

// w = 1 lets the translation row take effect; the result is not yet divided by its w.
Vector4 Vec3Transform(const Vector3& v, const Matrix& m) {
    return Vec4Transform({v.x, v.y, v.z, 1.0f}, m);
}

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m) {
    const Vector4 r = Vec3Transform(v, m);
    // A point with w = 0 has no finite position and yields the zero vector.
    const float inv = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    return {r.x * inv, r.y * inv, r.z * inv};
}

// w = 0 cancels the translation row, leaving only the upper 3x3 part. The result is not
// normalised, and under uneven scaling a surface normal keeps its right angle only if m is the
// inverse transpose.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m) {
    const Vector4 r = Vec4Transform({v.x, v.y, v.z, 0.0f}, m);
    return {r.x, r.y, r.z};
}

Vector2 Vec2TransformCoord(const Vector2& v, const Matrix& m) {
    const Vector4 r = Vec4Transform({v.x, v.y, 0.0f, 1.0f}, m);
    const float inv = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    return {r.x * inv, r.y * inv};
}

Vector3 Vec3Project(const Vector3& v, const Viewport& viewport, const Matrix& projection,
                    const Matrix& view, const Matrix& world) {
    // Row vectors meet the leftmost matrix first, so the point goes through world, then view, then
    // projection.
    const Matrix m = MatrixMultiply(MatrixMultiply(world, view), projection);
    const Vector3 p = Vec3TransformCoord(v, m);
    // Maps x and y from -1..1 to the viewport, with y flipped, and z from 0..1 to min_z..max_z.
    // The point (0, 0, 0.5) lands in the middle of the viewport, halfway through its depth range.
    return {float(viewport.x) + (1.0f + p.x) * float(viewport.width) * 0.5f,
            float(viewport.y) + (1.0f - p.y) * float(viewport.height) * 0.5f,
            viewport.min_z + p.z * (viewport.max_z - viewport.min_z)};
}

// Projects `count` points with one combined matrix, built once before the loop. A null matrix
// counts as identity. Strides are in bytes, so positions can sit inside larger vertices, and each
// point is read completely before its target is written, which allows projecting in place with
// equal strides.
Vector3* Vec3ProjectArray(Vector3* out, std::size_t out_stride, const Vector3* in,
                          std::size_t in_stride, const Viewport& viewport, const Matrix* projection,
                          const Matrix* view, const Matrix* world, std::size_t count) {
    const Matrix identity = MatrixIdentity();
    const Matrix m =
        MatrixMultiply(MatrixMultiply(world ? *world : identity, view ? *view : identity),
                       projection ? *projection : identity);
    const float depth = viewport.max_z - viewport.min_z;
    for (std::size_t i = 0; i < count; ++i) {
        const auto* source = reinterpret_cast<const Vector3*>(
            reinterpret_cast<const unsigned char*>(in) + i * in_stride);
        auto* target =
            reinterpret_cast<Vector3*>(reinterpret_cast<unsigned char*>(out) + i * out_stride);
        // Through w so that a NaN coordinate stays NaN instead of the w = 0
        // guard of Vec3TransformCoord.
        const Vector4 r = Vec3Transform(*source, m);
        const Vector3 p{r.x / r.w, r.y / r.w, r.z / r.w};
        *target = {float(viewport.x) + (1.0f + p.x) * float(viewport.width) * 0.5f,
                   float(viewport.y) + (1.0f - p.y) * float(viewport.height) * 0.5f,
                   viewport.min_z + p.z * depth};
    }
    return out;
}

// Runs Vec3Project backwards: pixels to the -1..1 range, then through the inverse of the combined
// matrix, with the divide by w that Vec3TransformCoord does. A combined matrix that cannot be
// inverted gives the zero vector.
Vector3 Vec3Unproject(const Vector3& v, const Viewport& viewport, const Matrix& projection,
                      const Matrix& view, const Matrix& world) {
    Matrix inverse;
    if (!MatrixInverse(&inverse, nullptr,
                       MatrixMultiply(MatrixMultiply(world, view), projection))) {
        return {};
    }
    const float depth = viewport.max_z - viewport.min_z;
    // With a viewport 800 wide at x = 0, pixel 600 becomes 2 * 600 / 800 - 1 = 0.5. An empty depth
    // range cannot be divided by, so z is then taken as 0.
    const Vector3 ndc{2.0f * (v.x - float(viewport.x)) / float(viewport.width) - 1.0f,
                      1.0f - 2.0f * (v.y - float(viewport.y)) / float(viewport.height),
                      depth != 0.0f ? (v.z - viewport.min_z) / depth : 0.0f};
    return Vec3TransformCoord(ndc, inverse);
}

Matrix MatrixIdentity() {
    Matrix m;
    // Only the diagonal is written; here and in the other builders the remaining elements rely on
    // Matrix starting out zeroed.
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Compares exactly, with no tolerance: a product that is identity but for rounding is reported as
// false, and so is a matrix holding a NaN.
bool MatrixIsIdentity(const Matrix& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    return true;
}

// With row vectors, transforming by the result equals transforming by a first and then by b, so
// swapping the arguments changes the order of the steps.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

Matrix MatrixTranspose(const Matrix& m) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    return r;
}

namespace {

// Cofactors of the 4x4 matrix, transposed: the adjugate.
Matrix Adjugate(const Matrix& mat, float* det) {
    // Views the matrix as 16 floats, row by row: m[6] is m.m[1][2]. The storage has to be
    // contiguous for this and for the memcpy at the end.
    const float* m = &mat.m[0][0];
    float inv[16];
    // inv uses the same row-by-row layout. Because of the transpose, inv[0], inv[4], inv[8] and
    // inv[12] are the cofactors of the first row of the input, which is why the determinant is the
    // sum of m[0] to m[3] times these four.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    *det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Matrix r;
    std::memcpy(&r.m[0][0], inv, sizeof inv);
    return r;
}

}  // namespace

// Builds the whole adjugate and keeps just the determinant, so it costs nearly as much as
// MatrixInverse; call that with a determinant pointer when both are needed.
float MatrixDeterminant(const Matrix& m) {
    float det = 0;
    Adjugate(m, &det);
    return det;
}

// Divides the adjugate by the determinant. A uniform scaling by 2 has determinant 8 and 4 in the
// first diagonal slot, giving 4 / 8 = 0.5. The determinant is reported even on failure, while *out
// is written only on success. The work is done on a local copy, so out may point at m itself.
bool MatrixInverse(Matrix* out, float* determinant, const Matrix& m) {
    float det = 0;
    Matrix adj = Adjugate(m, &det);
    if (determinant) *determinant = det;
    // Refuses an exact zero, an infinity or a NaN; a tiny determinant still counts as invertible.
    if (det == 0.0f || !std::isfinite(det)) return false;
    const float inv = 1.0f / det;
    for (auto& row : adj.m)
        for (float& v : row) v *= inv;
    *out = adj;
    return true;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix m = MatrixIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Matrix MatrixTransformation(const Vector3& scaling, const Quaternion& rotation,
                            const Vector3& translation) {
    // Scale, then rotate, then translate. The translation comes last so that it is neither scaled
    // nor turned. The rotation should be a unit quaternion, as MatrixRotationQuaternion does not
    // normalise it.
    return MatrixMultiply(MatrixMultiply(MatrixScaling(scaling.x, scaling.y, scaling.z),
                                         MatrixRotationQuaternion(rotation)),
                          MatrixTranslation(translation.x, translation.y, translation.z));
}

Matrix MatrixScaling(float x, float y, float z) {
    Matrix m;
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    m.m[3][3] = 1.0f;
    return m;
}

// A quarter turn takes +y to +z, as row 1 becomes (0, 0, 1). Angles are in radians here and in the
// functions below.
Matrix MatrixRotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m = MatrixIdentity();
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

// A quarter turn takes +z to +x; the minus sign therefore sits in row 0, unlike in the X and Z
// rotations.
Matrix MatrixRotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m = MatrixIdentity();
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

// A quarter turn takes +x to +y.
Matrix MatrixRotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m = MatrixIdentity();
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

// Rodrigues' formula in row-vector form; for the axis (0, 0, 1) it reduces to MatrixRotationZ. The
// axis may have any length except zero: a zero axis leaves cos(angle) on the diagonal, which is
// not a rotation.
Matrix MatrixRotationAxis(const Vector3& axis, float angle) {
    const Vector3 v = Vec3Normalize(axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Matrix m = MatrixIdentity();
    m.m[0][0] = t * v.x * v.x + c;
    m.m[0][1] = t * v.x * v.y + s * v.z;
    m.m[0][2] = t * v.x * v.z - s * v.y;
    m.m[1][0] = t * v.x * v.y - s * v.z;
    m.m[1][1] = t * v.y * v.y + c;
    m.m[1][2] = t * v.y * v.z + s * v.x;
    m.m[2][0] = t * v.x * v.z + s * v.y;
    m.m[2][1] = t * v.y * v.z - s * v.x;
    m.m[2][2] = t * v.z * v.z + c;
    return m;
}

// Applies roll about z first, then pitch about x, then yaw about y. QuaternionRotationYawPitchRoll
// uses the same order, and the two must stay in step.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
    return MatrixMultiply(MatrixMultiply(MatrixRotationZ(roll), MatrixRotationX(pitch)),
                          MatrixRotationY(yaw));
}

// Holds for unit quaternions only. A quarter turn about z has z = w = 0.7071, so m[0][0] is 1 - 2
// * 0.5 = 0 and m[0][1] is 2 * 0.5 = 1, as in MatrixRotationZ.
Matrix MatrixRotationQuaternion(const Quaternion& q) {
    Matrix m = MatrixIdentity();
    m.m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    m.m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    m.m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    m.m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    m.m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    m.m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    m.m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    m.m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    m.m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return m;
}

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    // z points from the eye to the target, x to the right and y up. eye and at must differ, and up
    // must not be parallel to the view direction, or the cross product vanishes and the x and y
    // axes become zero.
    const Vector3 z = Vec3Normalize(at - eye);
    const Vector3 x = Vec3Normalize(Vec3Cross(up, z));
    // Needs no normalising, as z and x are already perpendicular unit vectors.
    const Vector3 y = Vec3Cross(z, x);
    Matrix m;
    // The axes go into the columns, which makes this the inverse of the camera's own rotation.
    m.m[0][0] = x.x;
    m.m[0][1] = y.x;
    m.m[0][2] = z.x;
    m.m[1][0] = x.y;
    m.m[1][1] = y.y;
    m.m[1][2] = z.y;
    m.m[2][0] = x.z;
    m.m[2][1] = y.z;
    m.m[2][2] = z.z;
    // Moves the eye to the origin, measured along the new axes. An eye at (0, 0, -5) looking at
    // the origin gives +5 here for z, so the origin ends up 5 units ahead.
    m.m[3][0] = -Vec3Dot(x, eye);
    m.m[3][1] = -Vec3Dot(y, eye);
    m.m[3][2] = -Vec3Dot(z, eye);
    m.m[3][3] = 1.0f;
    return m;
}

Matrix MatrixPerspectiveFovLH(float fov_y, float aspect, float near_z, float far_z) {
    const float y_scale = 1.0f / std::tan(fov_y * 0.5f);
    Matrix m;
    m.m[0][0] = y_scale / aspect;
    m.m[1][1] = y_scale;
    // Together with m[3][2] this maps near_z to 0 and far_z to 1 after the divide. With near 1 and
    // far 101 the terms are 1.01 and -1.01: z = 1 gives 0, and z = 101 gives 101, which divided by
    // w = 101 is 1.
    m.m[2][2] = far_z / (far_z - near_z);
    // Copies view-space z into w, which produces the perspective divide; m[3][3] has to stay 0 for
    // that.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -near_z * far_z / (far_z - near_z);
    return m;
}

// Centred on the view axis: with width 800, x = 400 maps to 1. Depth runs linearly from 0 at
// near_z to 1 at far_z, and w stays 1, so size does not change with distance.
Matrix MatrixOrthoLH(float width, float height, float near_z, float far_z) {
    Matrix m;
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = 2.0f / height;
    m.m[2][2] = 1.0f / (far_z - near_z);
    m.m[3][2] = near_z / (near_z - far_z);
    m.m[3][3] = 1.0f;
    return m;
}

Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float near_z,
                              float far_z) {
    Matrix m;
    m.m[0][0] = 2.0f / (right - left);
    m.m[1][1] = 2.0f / (top - bottom);
    m.m[2][2] = 1.0f / (far_z - near_z);
    // The offsets bring left to -1 and right to 1. For 0..800 the scale is 0.0025 and the offset
    // -1. Passing top = 0 and bottom = 600 makes the y scale negative, so y = 0 maps to 1 and y =
    // 600 to -1, as pixel rows need.
    m.m[3][0] = (left + right) / (left - right);
    m.m[3][1] = (top + bottom) / (bottom - top);
    m.m[3][2] = near_z / (near_z - far_z);
    m.m[3][3] = 1.0f;
    return m;
}

// Splits a matrix built as scale, rotation, translation, the order of MatrixTransformation.
// Scaling applied first multiplies whole rows of the rotation, so the row lengths are the scale
// factors. When one is zero the call fails with translation and scale already written and the
// rotation untouched.
bool MatrixDecompose(Vector3* scale, Quaternion* rotation, Vector3* translation, const Matrix& m) {
    translation->x = m.m[3][0];
    translation->y = m.m[3][1];
    translation->z = m.m[3][2];
    Vector3 rows[3] = {{m.m[0][0], m.m[0][1], m.m[0][2]},
                       {m.m[1][0], m.m[1][1], m.m[1][2]},
                       {m.m[2][0], m.m[2][1], m.m[2][2]}};
    scale->x = Vec3Length(rows[0]);
    scale->y = Vec3Length(rows[1]);
    scale->z = Vec3Length(rows[2]);
    if (scale->x == 0.0f || scale->y == 0.0f || scale->z == 0.0f) return false;
    // A mirroring matrix keeps a proper rotation by negating the x scale.
    if (Vec3Dot(Vec3Cross(rows[0], rows[1]), rows[2]) < 0.0f) scale->x = -scale->x;
    Matrix r = MatrixIdentity();
    // Taken after the sign change, so that dividing by it removes the mirroring too. A diagonal of
    // (2, -3, 4) gives the scale (-2, 3, 4) and leaves (-1, -1, 1), a half turn about z.
    const float s[3] = {scale->x, scale->y, scale->z};
    for (int i = 0; i < 3; ++i) {
        // Reads x, y and z as three consecutive floats.
        r.m[i][0] = (&rows[i].x)[0] / s[i];
        r.m[i][1] = (&rows[i].x)[1] / s[i];
        r.m[i][2] = (&rows[i].x)[2] / s[i];
    }
    *rotation = QuaternionRotationMatrix(r);
    return true;
}

Quaternion QuaternionIdentity() {
    return {0, 0, 0, 1};
}

Quaternion QuaternionNormalize(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Zero stays zero; it does not turn into the identity rotation.
    if (length == 0.0f) return {0, 0, 0, 0};
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b) {
    // Hamilton product b * a, so that a is applied first.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
            b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
            b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

// Uses half the angle, because a quaternion acts twice when it rotates a vector: 90 degrees about
// z gives (0, 0, 0.7071, 0.7071). The axis is normalised here, so its length does not matter
// unless it is zero.
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle) {
    const Vector3 v = Vec3Normalize(axis);
    const float s = std::sin(angle * 0.5f);
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll) {
    const Quaternion q_roll = QuaternionRotationAxis({0, 0, 1}, roll);
    const Quaternion q_pitch = QuaternionRotationAxis({1, 0, 0}, pitch);
    const Quaternion q_yaw = QuaternionRotationAxis({0, 1, 0}, yaw);
    return QuaternionMultiply(QuaternionMultiply(q_roll, q_pitch), q_yaw);
}

// Expects a pure rotation, which is why MatrixDecompose divides the scale out first. Each branch
// gets one component from a square root and the others by dividing by s, four times that
// component. The branches pick a component that is large enough to keep the division accurate.
Quaternion QuaternionRotationMatrix(const Matrix& m) {
    Quaternion q;
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0.0f) {
        // For a rotation, trace + 1 equals 4 * w * w, so s is 4 * w. The identity has trace 3,
        // giving s = 4 and w = 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m.m[1][2] - m.m[2][1]) / s;
        q.y = (m.m[2][0] - m.m[0][2]) / s;
        q.z = (m.m[0][1] - m.m[1][0]) / s;
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        // Taken for a half turn about x, for example: the diagonal (1, -1, -1) has trace -1, s is
        // 4, x is 1 and w is 0.
        const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
        q.x = 0.25f * s;
        q.w = (m.m[1][2] - m.m[2][1]) / s;
        q.y = (m.m[0][1] + m.m[1][0]) / s;
        q.z = (m.m[0][2] + m.m[2][0]) / s;
    } else if (m.m[1][1] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
        q.y = 0.25f * s;
        q.w = (m.m[2][0] - m.m[0][2]) / s;
        q.x = (m.m[0][1] + m.m[1][0]) / s;
        q.z = (m.m[1][2] + m.m[2][1]) / s;
    } else {
        const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
        q.z = 0.25f * s;
        q.w = (m.m[0][1] - m.m[1][0]) / s;
        q.x = (m.m[0][2] + m.m[2][0]) / s;
        q.y = (m.m[1][2] + m.m[2][1]) / s;
    }
    return q;
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    // q and -q are the same rotation. Flipping the sign of b when the dot product is negative
    // makes the blend take the shorter way round.
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // Nearly equal inputs keep the linear weights, since sin(theta) would be close to 0. The limit
    // also keeps a dot product rounded above 1 out of acos. For perpendicular inputs at t = 0.5
    // both weights are 0.7071.
    if (dot < 0.9999f) {
        const float theta = std::acos(dot);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    wb *= sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// Centres the sphere on the average of the points and reaches to the farthest one, in two passes.
// It holds all points but need not be the smallest sphere: x = 0, 0 and 3 give centre 1 and radius
// 2, where 1.5 would do. With no points it fails and leaves the outputs alone.
bool ComputeBoundingSphere(const void* positions, std::size_t count, std::size_t stride,
                           Vector3* center, float* radius) {
    if (count == 0 || positions == nullptr) return false;
    const auto* bytes = static_cast<const unsigned char*>(positions);
    auto at = [&](std::size_t i) {
        Vector3 v;
        // stride is in bytes and the position comes first in each element; copying avoids any
        // demand on alignment.
        std::memcpy(&v, bytes + i * stride, sizeof v);
        return v;
    };
    Vector3 sum;
    for (std::size_t i = 0; i < count; ++i) sum = sum + at(i);
    *center = sum * (1.0f / float(count));
    float largest = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float d = Vec3Length(at(i) - *center);
        if (d > largest) largest = d;
    }
    *radius = largest;
    return true;
}

}  // namespace gpu
