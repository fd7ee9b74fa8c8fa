// Matrix products, the shared identity and decomposition.
#include "core/matrix.h"

#include <cmath>

#include "platform/gpu/math.h"

namespace vessik::graphic {

// Builds and multiplies 4x4 matrices for row vectors: translation sits in the last row, and in a
// product the left factor applies first. The builders start from identity, which sets only the
// diagonal and relies on a new matrix_t being zero elsewhere.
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
    // The angle is in radians; a quarter turn takes (1, 0) to (0, 1).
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
            // Order matters: scaling by 2 times a translation of 3 keeps 3 in the last row, and
            // the reverse gives 6.
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

const std::shared_ptr<const matrix_t>& identity_matrix() {
    static const matrix_t kIdentity = matrix_t::identity();
    // The deleter does nothing because the matrix has static storage; the pointer only lends it
    // out.
    static const std::shared_ptr<const matrix_t> shared(&kIdentity, [](const matrix_t*) {});
    return shared;
}

bool decompose_matrix(const matrix_t& matrix, vector3_t& scale, quaternion_t& rotation,
                      vector3_t& translation) {
    // The device layer's decomposition, so that both give the same results.
    gpu::Matrix m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) m.m[i][j] = matrix.m[i][j];
    }
    gpu::Vector3 s, t;
    gpu::Quaternion q;
    // Results land in locals first, so a failure leaves the caller's three outputs as they were.
    if (!gpu::MatrixDecompose(&s, &q, &t, m)) return false;
    scale = {s.x, s.y, s.z};
    rotation = {q.x, q.y, q.z, q.w};
    translation = {t.x, t.y, t.z};
    return true;
}

}  // namespace vessik::graphic
