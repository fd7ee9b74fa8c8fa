// The geometry helpers, their edge cases and the degenerate inputs.
#include "graphics/device/model_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/device/d3d_object.h"
#include "graphics/tests/graphics_fixture.h"
#include "tools/x_file_models.h"

namespace {

using gpu::Vector3;

constexpr float kPi = 3.1415927f;

// Compares each component with a small tolerance, since the results pass through roots and
// trigonometry; the label tells which case failed.
void ExpectVector(const Vector3& actual, const Vector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST(ModelGeometryTest, VectorHelpersAndTheirEdgeCases) {
    Vector3 axis;
    float angle = -1;
    AxisAngleBetween(&axis, &angle, {1, 0, 0}, {1, 0, 0});
    EXPECT_EQ(angle, 0.0f);
    // Opposite directions have a zero cross product, which gives no axis. Any perpendicular one
    // serves for the half turn, so the test asks for a right angle to x and a usable length, not
    // for one certain vector.
    AxisAngleBetween(&axis, &angle, {1, 0, 0}, {-1, 0, 0});
    EXPECT_FLOAT_EQ(angle, kPi);
    EXPECT_NEAR(gpu::Vec3Dot(axis, {1, 0, 0}), 0, 1e-6f);
    EXPECT_GT(gpu::Vec3Length(axis), 0.5f);
    AxisAngleBetween(&axis, &angle, {0, 1, 0}, {0, -1, 0});  // the second fallback
    ExpectVector(axis, {-1, 0, 0}, "opposite along y");
    AxisAngleBetween(&axis, &angle, {1, 0, 0}, {0, 0, 1});
    EXPECT_FLOAT_EQ(angle, kPi / 2);

    gpu::Matrix m;
    // The first pair is the direction and up to start from, the second pair the ones to reach.
    // Equal pairs must give the identity.
    AlignFrameMatrix(&m, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0});
    EXPECT_TRUE(gpu::MatrixIsIdentity(m));
    AlignFrameMatrix(&m, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0});
    ExpectVector(gpu::Vec3TransformNormal({0, 0, 1}, m), {1, 0, 0}, "aligned direction");
    // The first turn leaves the up opposite its target: the half turn keeps
    // the direction where it was aligned.
    AlignFrameMatrix(&m, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0});
    ExpectVector(gpu::Vec3TransformNormal({0, 1, 0}, m), {0, 0, 1}, "direction after a half turn");
    ExpectVector(gpu::Vec3TransformNormal({0, 0, 1}, m), {0, 1, 0}, "up after a half turn");

    Vector3 out;
    // The result is the part of the second vector at right angles to the first, at length 1: (1,
    // 2, 0) against x leaves (0, 2, 0), so (0, 1, 0). A parallel vector leaves nothing, and a
    // substitute is returned.
    OrthogonalVector(&out, {0, 1, 0}, {0, 3, 0});
    ExpectVector(out, {0, 0, 1}, "parallel to the y axis");
    OrthogonalVector(&out, {1, 0, 0}, {1, 2, 0});
    ExpectVector(out, {0, 1, 0}, "in the plane");

    // Height is ignored, hence the 5 in the first point. Corners and edges count as inside: (0.5,
    // 0.5) lies on the slanted edge.
    const struct {
        Vector3 p;
        int inside;
    } points[] = {{{0.2f, 5, 0.2f}, 1},
                  {{0, 0, 0}, 1},
                  {{0.5f, 0, 0.5f}, 1},
                  {{1, 0, 1}, 0},
                  {{-0.1f, 0, 0.5f}, 0}};
    for (const auto& p : points)
        EXPECT_EQ(PointInTriangleXZ(p.p, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}), p.inside) << p.p.x;
    // The three corners lie on one line, so the triangle has no area and contains nothing, not
    // even its own corner.
    EXPECT_EQ(PointInTriangleXZ({0, 0, 0}, {0, 0, 0}, {1, 0, 1}, {2, 0, 2}), 0);

    EXPECT_FLOAT_EQ(AngleOfVectorXZ({0, 5, 1}), kPi / 2);
    // Angles run from +x towards +z and stay within one positive turn, so a direction just below
    // the x axis gives nearly 2 pi and not a small negative number.
    const float almost = AngleOfVectorXZ({1, 0, -0.0001f});
    EXPECT_LT(almost, 2 * kPi);
    EXPECT_GT(almost, 2 * kPi - 0.001f);
    // The shorter way round is measured: 0.1 and 2 pi - 0.1 lie 0.2 apart across zero.
    EXPECT_NEAR(AngleDistance(0.1f, 2 * kPi - 0.1f), 0.2f, 1e-5f);
    EXPECT_NEAR(AngleDistance(-kPi / 2, kPi / 2), kPi, 1e-5f);
}

TEST(ModelGeometryTest, ClosestPointsOfCrossingParallelAndPointLines) {
    Vector3 a, b;
    float s = -1, t = -1;
    // Each line is given by two points, and s and t are the fractions from the first to the
    // second. These lines pass each other at their midpoints, so both are 0.5; the result 1 says
    // that the closest pair is unique.
    EXPECT_EQ(ClosestPointsOfLines(&a, &b, &s, &t, {-1, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0, 1, 1}),
              1);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    ExpectVector(b, {0, 1, 0}, "crossing");
    // Parallel lines are equally far apart everywhere, so s is fixed at 0, t is found for that
    // point, and the result is 0.
    EXPECT_EQ(ClosestPointsOfLines(&a, &b, &s, &t, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}), 0);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(t, 0.0f);
    ExpectVector(a, {0, 0, 0}, "parallel: first point");
    ExpectVector(b, {0, 1, 0}, "parallel: second point");
    // A second "line" of no length has only its one point.
    EXPECT_EQ(ClosestPointsOfLines(&a, &b, &s, &t, {0, 0, 0}, {1, 0, 0}, {3, 3, 3}, {3, 3, 3}), 0);
    EXPECT_EQ(t, 0.0f);
    ExpectVector(b, {3, 3, 3}, "point line");
}

class ModelGeometryDeviceTest : public graphics_testing::GraphicsTest {};

TEST_F(ModelGeometryDeviceTest, ScreenRaysAndMeshBoxes) {
    // ComputeScreenRay takes its matrices and the back buffer size from the shared application
    // state, so these must be set first.
    d3d_app->world = gpu::MatrixIdentity();
    d3d_app->view = gpu::MatrixIdentity();
    d3d_app->projection = gpu::MatrixPerspectiveFovLH(kPi / 2, 2.0f, 0.1f, 10.0f);
    Vector3 origin, direction;
    const gpu::Rect empty{5, 5, 5, 5};
    // A missing rectangle and one without area must both fall back to the whole back buffer;
    // dividing by the empty one's width would give no finite ray.
    const gpu::Rect* rects[] = {nullptr, &empty};
    for (const gpu::Rect* rect : rects) {
        // The centre of the 64 x 32 back buffer looks straight ahead.
        EXPECT_EQ(ComputeScreenRay(&origin, &direction, 32, 16, rect), 1);
        ExpectVector(direction, {0, 0, 1}, "centre");
        ExpectVector(origin, {0, 0, 0}, "centre");
        EXPECT_TRUE(std::isfinite(direction.x));
    }
    ComputeScreenRay(&origin, &direction, 64, 0, nullptr);
    // A field of view of pi / 2 has a half height of 1 at depth 1, and the aspect of 2 makes the
    // half width 2. The direction is left unnormalised, with z at 1.
    ExpectVector(direction, {2, 1, 1}, "top right corner");

    const std::string text = tools::CrateModelX();
    AddFile("mesh\\obj\\crate.x", std::vector<std::uint8_t>(text.begin(), text.end()));
    D3DObject* crate = nullptr;
    ASSERT_EQ(CreateD3DObject("mesh\\obj\\crate.x", 0, &crate), gpu::kOk);
    D3DMesh* mesh = static_cast<D3DMesh*>(crate->frame_root->mesh_container);
    Vector3 low, high;
    ASSERT_EQ(ComputeMeshBounds(mesh->mesh(), &low, &high, nullptr), gpu::kOk);
    ExpectVector(low, {-0.5f, 0, -0.5f}, "box");
    const gpu::Matrix up = gpu::MatrixTranslation(0, 2, 0);
    ASSERT_EQ(ComputeMeshBounds(mesh->mesh(), &low, &high, &up), gpu::kOk);
    // The matrix is applied before the box is taken: the crate's top at 1 moves up by 2 to 3.
    ExpectVector(high, {0.5f, 3, 0.5f}, "moved box");
    // The crate's top (attribute 1) is one face of four corners. The model
    // layer copies the table of a container it prepares, as here.
    std::uint32_t ranges = 0;
    // The first call, without a buffer, just reports how many ranges there are, so the table can
    // be sized before the second call fills it.
    mesh->mesh()->GetAttributeTable(nullptr, &ranges);
    mesh->attribute_table.resize(ranges);
    mesh->mesh()->GetAttributeTable(mesh->attribute_table.data(), &ranges);
    std::vector<std::uint16_t> top;
    ASSERT_EQ(CollectSubsetVertices(mesh, 1, &top), gpu::kOk);
    // A face of four corners is drawn as two triangles with six indices, so the repeated corners
    // must be dropped to get 4.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_TRUE(std::is_sorted(top.begin(), top.end()));
    ASSERT_EQ(VertexListBounds(mesh, top, &low, &high), gpu::kOk);
    // The top is flat, so the lowest and highest vertex share the height 1.
    EXPECT_EQ(low.y, 1.0f);
    EXPECT_EQ(high.y, 1.0f);
    crate->Release();
}

}  // namespace
