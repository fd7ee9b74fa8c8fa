#include "platform/gpu/d3dx_geometry.h"

#include <gtest/gtest.h>

namespace {

using gpu::Vector3;

TEST(D3dxGeometryTest, PlaneThroughPointsAndLineHits) {
    const gpu::Plane floor = gpu::PlaneFromPoints({0, 2, 0}, {0, 2, 1}, {1, 2, 0});
    EXPECT_FLOAT_EQ(floor.a, 0.0f);
    EXPECT_FLOAT_EQ(floor.b, 1.0f);  // (p2 - p1) x (p3 - p1)
    EXPECT_FLOAT_EQ(floor.d, -2.0f);
    Vector3 hit;
    ASSERT_TRUE(gpu::PlaneIntersectLine(&hit, floor, {3, 10, 4}, {3, 11, 4}));
    EXPECT_FLOAT_EQ(hit.x, 3.0f);
    EXPECT_FLOAT_EQ(hit.y, 2.0f);
    EXPECT_FLOAT_EQ(hit.z, 4.0f);
    EXPECT_FALSE(gpu::PlaneIntersectLine(&hit, floor, {0, 5, 0}, {1, 5, 0}));
}

TEST(D3dxGeometryTest, AdjacencyJoinsOppositeEdgesOfEqualPoints) {
    // Two triangles over a square; the second repeats two corners as
    // vertices of its own, which join at epsilon 0 all the same.
    const std::vector<Vector3> positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                            {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4, 5};
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    EXPECT_EQ(gpu::GenerateAdjacency(positions, indices, 0.0f),
              (std::vector<std::uint32_t>{kNone, 1, kNone, kNone, kNone, 0}));
    // A corner off by 0.01 joins only within that epsilon.
    std::vector<Vector3> moved = positions;
    moved[5].x = 1.01f;
    EXPECT_EQ(gpu::GenerateAdjacency(moved, indices, 0.0f)[1], kNone);
    EXPECT_EQ(gpu::GenerateAdjacency(moved, indices, 0.02f)[1], 1u);
    // Indices past the positions join nothing.
    EXPECT_EQ(gpu::GenerateAdjacency(positions, {0, 1, 9}, 0.0f),
              (std::vector<std::uint32_t>{kNone, kNone, kNone}));
}

}  // namespace
