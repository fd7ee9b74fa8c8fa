// The 4 x 4 matrices of the draw tree: row vectors, left-handed, the product
// a × b applies a first. The shared identity is one process-wide object that
// callers compare by address to skip work.
#pragma once

#include <array>
#include <memory>

namespace vessik::graphic {

struct matrix_t {
    std::array<std::array<float, 4>, 4> m{};

    static matrix_t identity();
    static matrix_t translation(float x, float y, float z);
    static matrix_t scaling(float x, float y, float z);
    static matrix_t rotation_z(float angle);
    bool operator==(const matrix_t&) const = default;
};

struct quaternion_t {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

struct vector3_t {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// a × b: a point is transformed by a, then by b.
matrix_t operator*(const matrix_t& a, const matrix_t& b);

// The shared identity matrix; its deleter frees nothing.
const std::shared_ptr<const matrix_t>& identity_matrix();

// Splits a transform into scale, rotation and translation. False when the
// upper 3 x 3 part has a zero scale (no rotation can be found).
bool decompose_matrix(const matrix_t& matrix, vector3_t& scale, quaternion_t& rotation,
                      vector3_t& translation);

}  // namespace vessik::graphic
