// Matrix products, the shared identity and decomposition.
#include "core/matrix.h"

#include <cmath>

namespace vessik::graphic {

matrix_t matrix_t::identity() {
    matrix_t r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

matrix_t matrix_t::translation(float x, float y, float z) {
    matrix_t r = identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

matrix_t matrix_t::scaling(float x, float y, float z) {
    matrix_t r = identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

matrix_t matrix_t::rotation_z(float angle) {
    matrix_t r = identity();
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

matrix_t operator*(const matrix_t& a, const matrix_t& b) {
    matrix_t r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

const std::shared_ptr<const matrix_t>& identity_matrix() {
    static const matrix_t kIdentity = matrix_t::identity();
    static const std::shared_ptr<const matrix_t> shared(&kIdentity, [](const matrix_t*) {});
    return shared;
}

bool decompose_matrix(const matrix_t& matrix, vector3_t& scale, quaternion_t& rotation,
                      vector3_t& translation) {
    translation = {matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
    float rows[3][3];
    float lengths[3];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = std::sqrt(matrix.m[i][0] * matrix.m[i][0] + matrix.m[i][1] * matrix.m[i][1] +
                               matrix.m[i][2] * matrix.m[i][2]);
        if (lengths[i] == 0.0f) return false;
        for (int j = 0; j < 3; ++j) rows[i][j] = matrix.m[i][j] / lengths[i];
    }
    // A mirrored basis carries its sign in the first scale.
    const float det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                      rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                      rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
    if (det < 0.0f) {
        lengths[0] = -lengths[0];
        for (int j = 0; j < 3; ++j) rows[0][j] = -rows[0][j];
    }
    scale = {lengths[0], lengths[1], lengths[2]};

    const float trace = rows[0][0] + rows[1][1] + rows[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        rotation.w = 0.25f * s;
        rotation.x = (rows[1][2] - rows[2][1]) / s;
        rotation.y = (rows[2][0] - rows[0][2]) / s;
        rotation.z = (rows[0][1] - rows[1][0]) / s;
    } else if (rows[0][0] > rows[1][1] && rows[0][0] > rows[2][2]) {
        const float s = std::sqrt(1.0f + rows[0][0] - rows[1][1] - rows[2][2]) * 2.0f;
        rotation.w = (rows[1][2] - rows[2][1]) / s;
        rotation.x = 0.25f * s;
        rotation.y = (rows[1][0] + rows[0][1]) / s;
        rotation.z = (rows[2][0] + rows[0][2]) / s;
    } else if (rows[1][1] > rows[2][2]) {
        const float s = std::sqrt(1.0f + rows[1][1] - rows[0][0] - rows[2][2]) * 2.0f;
        rotation.w = (rows[2][0] - rows[0][2]) / s;
        rotation.x = (rows[1][0] + rows[0][1]) / s;
        rotation.y = 0.25f * s;
        rotation.z = (rows[2][1] + rows[1][2]) / s;
    } else {
        const float s = std::sqrt(1.0f + rows[2][2] - rows[0][0] - rows[1][1]) * 2.0f;
        rotation.w = (rows[0][1] - rows[1][0]) / s;
        rotation.x = (rows[2][0] + rows[0][2]) / s;
        rotation.y = (rows[2][1] + rows[1][2]) / s;
        rotation.z = 0.25f * s;
    }
    return true;
}

}  // namespace vessik::graphic
