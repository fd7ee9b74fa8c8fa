// Vector, matrix and quaternion math with Direct3D's conventions: row vectors
// multiplied on the left (v' = v * M), left-handed coordinates, clip-space
// depth from 0 to 1. Element _ij is row i, column j; translation sits in row 4.
#pragma once

#include <cstddef>

namespace gpu {

struct Vector2 {
    float x = 0, y = 0;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

struct Matrix {
    float m[4][4] = {};

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
};

struct Viewport;  // types.h

Vector3 operator+(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a, const Vector3& b);
Vector3 operator*(const Vector3& a, float s);

float Vec3Dot(const Vector3& a, const Vector3& b);
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
float Vec3Length(const Vector3& v);
// A zero vector stays zero.
Vector3 Vec3Normalize(const Vector3& v);
// (x, y, z, 1) * m divided by the resulting w.
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (x, y, z, 0) * m.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
Vector4 Vec3Transform(const Vector3& v, const Matrix& m);
Vector4 Vec4Transform(const Vector4& v, const Matrix& m);
Vector2 Vec2TransformCoord(const Vector2& v, const Matrix& m);
// Object space to viewport pixels and depth through world, view and projection.
Vector3 Vec3Project(const Vector3& v, const Viewport& viewport, const Matrix& projection,
                    const Matrix& view, const Matrix& world);
// Vec3Project over `count` points read and written at byte strides; a null
// matrix is the identity. A NaN coordinate projects to NaN. Returns `out`.
Vector3* Vec3ProjectArray(Vector3* out, std::size_t out_stride, const Vector3* in,
                          std::size_t in_stride, const Viewport& viewport, const Matrix* projection,
                          const Matrix* view, const Matrix* world, std::size_t count);
// The inverse of Vec3Project; a singular combined matrix gives (0, 0, 0).
Vector3 Vec3Unproject(const Vector3& v, const Viewport& viewport, const Matrix& projection,
                      const Matrix& view, const Matrix& world);

Matrix MatrixIdentity();
bool MatrixIsIdentity(const Matrix& m);
// a * b: first a, then b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);
// False (and `out` untouched) when the matrix is singular; `determinant` may
// be null.
bool MatrixInverse(Matrix* out, float* determinant, const Matrix& m);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
// Rotations by `angle` radians, clockwise when looking along the axis towards
// the origin (Direct3D's left-handed sense).
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
// Roll about z, then pitch about x, then yaw about y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix MatrixRotationQuaternion(const Quaternion& q);
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix MatrixPerspectiveFovLH(float fov_y, float aspect, float near_z, float far_z);
Matrix MatrixOrthoLH(float width, float height, float near_z, float far_z);
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float near_z,
                              float far_z);
// scaling * rotation * translation. A stand-in for the full transformation
// builder: it has no scaling centre, scaling rotation or rotation centre.
Matrix MatrixTransformation(const Vector3& scaling, const Quaternion& rotation,
                            const Vector3& translation);
// Splits scale * rotation * translation; false when a scale is zero.
bool MatrixDecompose(Vector3* scale, Quaternion* rotation, Vector3* translation, const Matrix& m);

Quaternion QuaternionIdentity();
Quaternion QuaternionNormalize(const Quaternion& q);
// a * b: the rotation a followed by b (Direct3D's order).
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle);
Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll);
// The rotation part of an orthonormal matrix.
Quaternion QuaternionRotationMatrix(const Matrix& m);
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

// The centre is the mean of the points, the radius the largest distance from
// it. `stride` is the byte distance between positions. False when empty.
bool ComputeBoundingSphere(const void* positions, std::size_t count, std::size_t stride,
                           Vector3* center, float* radius);

}  // namespace gpu
