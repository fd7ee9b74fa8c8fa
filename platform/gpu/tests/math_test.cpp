/*
 * Pins down the conventions of the matrix, quaternion and projection helpers by comparing them
 * with values worked out by hand or with a second route to the same result. Vectors are rows
 * multiplied from the left, so translation sits in the last row and the left factor of a product
 * acts first. The system is left-handed, with view depth along +z and clip depth from 0 to 1.
 * Other tests cover failing input, such as singular matrices and an empty vertex list, and the
 * array form with its strides and NaN.
 */
#include "platform/gpu/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/gpu/types.h"

namespace gpu {
namespace {

// Angles are in radians.
constexpr float kPi = std::numbers::pi_v<float>;

// Taking the expected values as a reference to a 4 x 4 array lets callers write them as a braced
// list. Failures name the element counting from one, so m[3][0] prints as _41.
void ExpectMatrixNear(const Matrix& actual, const float (&expected)[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected[i][j], 1e-5f) << "_" << i + 1 << j + 1;
}

// The eye stands 5 behind the origin and looks along +z, so the axes stay as they are and the
// origin lands at view depth 5.
TEST(MathTest, LookAtFromBehindTheOriginIsATranslation) {
    const Matrix m = MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    ExpectMatrixNear(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}});
}

TEST(MathTest, LookAtAlongXTurnsXIntoDepth) {
    // Looking down +x from (1, 2, 3): x becomes view depth, z becomes view -x.
    const Matrix m = MatrixLookAtLH({1, 2, 3}, {2, 2, 3}, {0, 1, 0});
    // The last row is minus the eye's dot product with each view axis: right (0, 0, -1) gives 3,
    // up gives -2 and forward gives -1.
    ExpectMatrixNear(m, {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {3, -2, -1, 1}});
}

TEST(MathTest, PerspectiveHasUnitThirdRowFourthElement) {
    const Matrix m = MatrixPerspectiveFovLH(kPi / 2, 2.0f, 1.0f, 3.0f);
    // A 90 degree field of view has a y scale of cot(45) = 1, and the aspect of 2 halves it for x.
    // Depth uses 3 / (3 - 1) = 1.5 and -1 x 1.5, so z = 3 becomes (4.5 - 1.5) / 3 = 1.
    ExpectMatrixNear(m, {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.5f, 1}, {0, 0, -1.5f, 0}});
    // The near plane maps to depth 0, the far plane to depth 1.
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 1}, m).z, 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 3}, m).z, 1.0f, 1e-6f);
}

TEST(MathTest, MultiplyAppliesTheLeftMatrixFirst) {
    // The offset (1, 2, 3) is scaled along with everything else and becomes (2, 4, 6). In the
    // other order it would stay (1, 2, 3).
    const Matrix m = MatrixMultiply(MatrixTranslation(1, 2, 3), MatrixScaling(2, 2, 2));
    ExpectMatrixNear(m, {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {2, 4, 6, 1}});
}

TEST(MathTest, RotationsAreLeftHanded) {
    // A positive quarter turn takes x to y, z to x and y to z; a flipped sign in one of the
    // matrices would give -1 instead of 1.
    const Vector3 x_to_y = Vec3TransformCoord({1, 0, 0}, MatrixRotationZ(kPi / 2));
    EXPECT_NEAR(x_to_y.x, 0, 1e-6f);
    EXPECT_NEAR(x_to_y.y, 1, 1e-6f);
    const Vector3 z_to_x = Vec3TransformCoord({0, 0, 1}, MatrixRotationY(kPi / 2));
    EXPECT_NEAR(z_to_x.x, 1, 1e-6f);
    EXPECT_NEAR(z_to_x.z, 0, 1e-6f);
    const Vector3 y_to_z = Vec3TransformCoord({0, 1, 0}, MatrixRotationX(kPi / 2));
    EXPECT_NEAR(y_to_z.z, 1, 1e-6f);
    // The axis has length 2 on purpose of the check: the result must equal a plain z rotation,
    // which holds only if the axis is normalised first.
    const Matrix axis = MatrixRotationAxis({0, 0, 2}, kPi / 2);
    const Matrix z = MatrixRotationZ(kPi / 2);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(axis.m[i][j], z.m[i][j], 1e-6f);
}

TEST(MathTest, TransformationScalesThenRotatesThenTranslates) {
    const Matrix m =
        MatrixTransformation({2, 2, 2}, QuaternionRotationAxis({0, 1, 0}, kPi / 2), {1, 2, 3});
    // (1, 0, 0) -> (2, 0, 0) -> (0, 0, -2) -> (1, 2, 1).
    const Vector3 moved = Vec3TransformCoord({1, 0, 0}, m);
    EXPECT_NEAR(moved.x, 1, 1e-5f);
    EXPECT_NEAR(moved.y, 2, 1e-5f);
    EXPECT_NEAR(moved.z, 1, 1e-5f);
}

// Roll about z acts first, then pitch about x, then yaw about y. The three angles differ in size
// and sign, so swapped arguments or a changed order cannot pass unnoticed. The quaternion route
// gets a looser tolerance.
TEST(MathTest, YawPitchRollMatchesItsQuaternion) {
    const Matrix m = MatrixRotationYawPitchRoll(0.3f, -0.7f, 1.1f);
    const Matrix expected = MatrixMultiply(
        MatrixMultiply(MatrixRotationZ(1.1f), MatrixRotationX(-0.7f)), MatrixRotationY(0.3f));
    const Matrix from_q =
        MatrixRotationQuaternion(QuaternionRotationYawPitchRoll(0.3f, -0.7f, 1.1f));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(m.m[i][j], expected.m[i][j], 1e-6f);
            EXPECT_NEAR(from_q.m[i][j], expected.m[i][j], 1e-5f);
        }
}

TEST(MathTest, InverseUndoesAndSingularFails) {
    // A rotation followed by a translation keeps volume, hence the determinant of 1 below.
    const Matrix m =
        MatrixMultiply(MatrixRotationYawPitchRoll(0.5f, 0.2f, -0.4f), MatrixTranslation(3, -2, 7));
    Matrix inverse;
    float det = 0;
    ASSERT_TRUE(MatrixInverse(&inverse, &det, m));
    EXPECT_NEAR(det, 1.0f, 1e-5f);
    const Matrix product = MatrixMultiply(m, inverse);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);

    // Scaling y by 0 makes the determinant 0. The call must return false and leave the output
    // matrix as it was, so the 9 is still there.
    Matrix untouched = MatrixTranslation(9, 9, 9);
    EXPECT_FALSE(MatrixInverse(&untouched, &det, MatrixScaling(1, 0, 1)));
    EXPECT_EQ(untouched.m[3][0], 9.0f);
}

TEST(MathTest, DecomposeSplitsScaleRotationTranslation) {
    // Three different scale factors show up swapped axes. The factors are multiplied in the order
    // that the decomposition has to undo: scale, rotation, translation.
    const Matrix m =
        MatrixMultiply(MatrixMultiply(MatrixScaling(2, 3, 4), MatrixRotationZ(kPi / 2)),
                       MatrixTranslation(5, 6, 7));
    Vector3 scale, translation;
    Quaternion rotation;
    ASSERT_TRUE(MatrixDecompose(&scale, &rotation, &translation, m));
    EXPECT_NEAR(scale.x, 2, 1e-5f);
    EXPECT_NEAR(scale.y, 3, 1e-5f);
    EXPECT_NEAR(scale.z, 4, 1e-5f);
    EXPECT_NEAR(rotation.x, 0, 1e-5f);
    EXPECT_NEAR(rotation.y, 0, 1e-5f);
    // A quaternion holds half the angle: a quarter turn about z has z = sin(45) and w = cos(45),
    // both the square root of 0.5.
    EXPECT_NEAR(rotation.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(rotation.w, std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(translation.x, 5);
    EXPECT_EQ(translation.z, 7);
    // A zero scale leaves no direction to recover for that axis, so the split must report failure.
    EXPECT_FALSE(MatrixDecompose(&scale, &rotation, &translation, MatrixScaling(1, 1, 0)));
}

TEST(MathTest, SlerpHalfwayBetweenZeroAndRightAngle) {
    const Quaternion q =
        QuaternionSlerp(QuaternionIdentity(), QuaternionRotationAxis({0, 1, 0}, kPi / 2), 0.5f);
    // Halfway to 90 degrees is a 45 degree turn, whose quaternion uses half of that, pi / 8.
    EXPECT_NEAR(q.y, std::sin(kPi / 8), 1e-5f);
    EXPECT_NEAR(q.w, std::cos(kPi / 8), 1e-5f);
}

TEST(MathTest, ProjectAndUnprojectThroughTheViewport) {
    // Origin (10, 20), size 640 x 480, depth range 0 to 1. The clip-space centre lands at 10 + 320
    // = 330 and 20 + 240 = 260.
    const Viewport viewport{10, 20, 640, 480, 0.0f, 1.0f};
    const Matrix identity = MatrixIdentity();
    const Vector3 centre = Vec3Project({0, 0, 0.5f}, viewport, identity, identity, identity);
    EXPECT_FLOAT_EQ(centre.x, 330.0f);
    EXPECT_FLOAT_EQ(centre.y, 260.0f);
    EXPECT_FLOAT_EQ(centre.z, 0.5f);
    // Clip y points up and screen y down, so y = 1 maps to the top edge at 20, while x = 1 maps to
    // the right edge at 10 + 640.
    const Vector3 corner = Vec3Project({1, 1, 0}, viewport, identity, identity, identity);
    EXPECT_FLOAT_EQ(corner.x, 650.0f);
    EXPECT_FLOAT_EQ(corner.y, 20.0f);

    // An off-axis camera with real perspective: Vec3Unproject has to undo the viewport, the
    // projection and the view together to get back to the point.
    const Matrix view = MatrixLookAtLH({0, 3, -10}, {0, 0, 0}, {0, 1, 0});
    const Matrix projection = MatrixPerspectiveFovLH(kPi / 3, 4.0f / 3.0f, 1.0f, 100.0f);
    const Vector3 point{1.5f, -2.0f, 4.0f};
    const Vector3 screen = Vec3Project(point, viewport, projection, view, identity);
    const Vector3 back = Vec3Unproject(screen, viewport, projection, view, identity);
    EXPECT_NEAR(back.x, point.x, 1e-3f);
    EXPECT_NEAR(back.y, point.y, 1e-3f);
    EXPECT_NEAR(back.z, point.z, 1e-3f);
}

TEST(MathTest, ProjectArrayMatchesProjectAtItsStridesAndKeepsNaN) {
    const Viewport viewport{10, 20, 640, 480, 0.0f, 1.0f};
    const Matrix view = MatrixLookAtLH({0, 3, -10}, {0, 0, 0}, {0, 1, 0});
    const Matrix projection = MatrixPerspectiveFovLH(kPi / 3, 4.0f / 3.0f, 1.0f, 100.0f);
    const Matrix view_projection = MatrixMultiply(view, projection);
    const float nan = std::nanf("");
    // Points four floats apart in, written two vectors apart out.
    const float in[3][4] = {{1.5f, -2.0f, 4.0f, 99}, {nan, 0, 0, 99}, {-3, 1, 2, 99}};
    Vector3 out[6];
    // Marks the slots between the results, so a write that ignores the output stride is noticed.
    out[1] = out[3] = out[5] = {7, 7, 7};
    // The null matrices count as identities, so the combined matrix alone must match the separate
    // view and projection used below. The input stride of 16 bytes steps over the 99 after each
    // point.
    Vec3ProjectArray(out, 2 * sizeof(Vector3), reinterpret_cast<const Vector3*>(in), sizeof(in[0]),
                     viewport, nullptr, nullptr, &view_projection, 3);
    for (int i : {0, 2}) {
        const Vector3 expected = Vec3Project({in[i][0], in[i][1], in[i][2]}, viewport, projection,
                                             view, MatrixIdentity());
        EXPECT_NEAR(out[2 * i].x, expected.x, 1e-3f);
        EXPECT_NEAR(out[2 * i].y, expected.y, 1e-3f);
        EXPECT_NEAR(out[2 * i].z, expected.z, 1e-5f);
    }
    // The second input has NaN in x only, yet all three result components must be NaN, so a caller
    // can test whichever one it likes.
    EXPECT_TRUE(std::isnan(out[2].x) && std::isnan(out[2].y) && std::isnan(out[2].z));
    EXPECT_EQ(out[1].x, 7.0f) << "the stride's gap is not written";
}

TEST(MathTest, BoundingSphereOfStridedPositions) {
    struct Vertex {
        float x, y, z;
        std::uint32_t colour;
    };
    // The points lie on a line from x = 0 to x = 2, so the sphere is centred at 1 with radius 1.
    // With a wrong stride the colour values would be read as coordinates.
    const Vertex vertices[] = {{0, 0, 0, 1}, {2, 0, 0, 2}, {1, 0, 0, 3}};
    Vector3 centre;
    float radius = 0;
    ASSERT_TRUE(ComputeBoundingSphere(vertices, 3, sizeof(Vertex), &centre, &radius));
    EXPECT_FLOAT_EQ(centre.x, 1.0f);
    EXPECT_FLOAT_EQ(radius, 1.0f);
    // With no vertices there is no sphere, and the call reports that by returning false.
    EXPECT_FALSE(ComputeBoundingSphere(vertices, 0, sizeof(Vertex), &centre, &radius));
}

}  // namespace
}  // namespace gpu
