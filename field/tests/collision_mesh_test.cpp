/*
 * Tests the collision mesh on small floors built in code: the outline ring found around the faces,
 * the refusal of bad input, the placing of a walker and its moves against the outline. `MakeFloor`
 * yields shared vertices and triangle indices, `Build` hands them to the fixture's mesh with a
 * single material, and `Walker` places a walker on it, so `Build` has to come first. The last test
 * is a randomised check that the walker keeps its radius from the outline.
 */
#include "field/collision_mesh.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "field/tests/field_fixture.h"

namespace {

using namespace ombrel;
using gpu::Vector3;

constexpr gpu::ColorValue kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr gpu::ColorValue kRed{1.0f, 0.0f, 0.0f, 1.0f};

// A floor of square cells of `size` on y = 0; `open(i, j)` says which cells
// exist. Vertices are shared between cells.
struct Floor {
    std::vector<Vector3> positions;
    std::vector<std::uint32_t> indices;
};

// Vertices are made for the whole grid, even around missing cells, so some may belong to no face.
template <typename Open>
Floor MakeFloor(int columns, int rows, float size, Open open) {
    Floor floor;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) floor.positions.push_back({i * size, 0.0f, j * size});
    }
    // Vertices run row by row, with one more per row than there are cells: with 2 columns, vertex
    // (1, 1) is 1 * 3 + 1 = 4.
    const auto at = [columns](int i, int j) { return std::uint32_t(j * (columns + 1) + i); };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            if (!open(i, j)) continue;
            // Clockwise seen from above, so the faces look up.
            for (std::uint32_t v : {at(i, j), at(i, j + 1), at(i + 1, j), at(i, j + 1),
                                    at(i + 1, j + 1), at(i + 1, j)}) {
                floor.indices.push_back(v);
            }
        }
    }
    return floor;
}

class CollisionTest : public FieldTest {
protected:
    void Build(const Floor& floor, gpu::ColorValue colour = kGrey) {
        // One attribute per triangle, all 0, because the mesh gets exactly one material.
        std::vector<std::uint32_t> attributes(floor.indices.size() / 3, 0);
        ASSERT_EQ(
            mesh_.SetCollisionFromArrays(floor.positions, floor.indices, attributes, {colour}),
            gpu::kOk);
    }
    SWalker Walker(float x, float z, float radius) {
        SWalker walker;
        walker.radius = radius;
        walker.height = 2.0f;
        const float at[3] = {x, 0.0f, z};
        // A negative result means the walker could not be placed. `EXPECT` is used since `ASSERT`
        // cannot return from a function that yields a value.
        EXPECT_GE(mesh_.PlaceWalker(walker, at), 0);
        return walker;
    }
    CCollisionMesh mesh_;
};

TEST_F(CollisionTest, OneTriangleIsOneRingOutlineWithoutWarnings) {
    // Emptied first so that the search for warnings sees only what this build logs.
    FreshFieldLog();
    ASSERT_EQ(
        mesh_.SetCollisionFromArrays({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2}, {0}, {kGrey}),
        gpu::kOk);
    const auto& outline = mesh_.outline();
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(outline[v].on_outline);
        // The ring follows the triangle's winding, 0 to 1 to 2 and back to 0; the vertex before 0
        // is (0 + 2) % 3 = 2.
        EXPECT_EQ(outline[v].next, (v + 1) % 3);
        EXPECT_EQ(outline[v].previous, (v + 2) % 3);
        EXPECT_EQ(outline[v].has_in, 1);
    }
    EXPECT_EQ(FieldLogText().find("warning"), std::string::npos);
}

TEST_F(CollisionTest, VerticalWallCountsAsGround) {
    ASSERT_EQ(mesh_.SetCollisionFromArrays({{0, 0, 0}, {0, 5, 0}, {5, 0, 0}, {0, -1, 0}},
                                           {0, 1, 2, 0, 2, 3}, {0, 0}, {kGrey}),
              gpu::kOk);
    // Face 0 lies in the plane z = 0, so its normal has no height at all. This pins the boundary
    // case: a normal y of exactly zero still counts as ground.
    EXPECT_EQ(mesh_.face_info()[0].normal.y, 0.0f);
    EXPECT_TRUE(mesh_.IsGround(0));
}

TEST_F(CollisionTest, BuildingRefusesMissingMaterialsAndStrayAttributes) {
    struct case_t {
        const char* what;
        std::vector<std::uint32_t> attributes;
        std::vector<gpu::ColorValue> materials;
    };
    // Attribute 1 is out of range because the only material has index 0.
    for (const case_t& c : {case_t{"no materials", {0}, {}}, case_t{"attribute 1", {1}, {kGrey}}}) {
        SCOPED_TRACE(c.what);
        FreshFieldLog();
        EXPECT_TRUE(gpu::Failed(mesh_.SetCollisionFromArrays(
            {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2}, c.attributes, c.materials)));
        EXPECT_NE(FieldLogText().find("Collision: CreateFaceInfo: : error."), std::string::npos);
    }
}

TEST_F(CollisionTest, WalkerOutsideEveryFaceLandsInsideTheNearestEdge) {
    Build(MakeFloor(1, 1, 10.0f, [](int, int) { return true; }));
    // The nearest point of the floor is (0, 5) on the edge x = 0; the walker is then set its
    // radius of 1 inside, at x = 1.
    const SWalker walker = Walker(-5.0f, 5.0f, 1.0f);
    EXPECT_NEAR(walker.position[0], 1.0f, 1e-4f);
    EXPECT_NEAR(walker.position[2], 5.0f, 1e-4f);
    EXPECT_GE(walker.face, 0);
}

TEST_F(CollisionTest, LongMovesAreCutIntoNineTenthsOfTheRadius) {
    struct case_t {
        float length, radius;
        std::vector<float> steps;
    };
    // With radius 2.5 a step is at most 2.25, so 7.875 gives three full steps, 6.75 in all, and a
    // rest of 1.125. A move shorter than one step stays whole, and a radius of zero or below turns
    // cutting off.
    for (const case_t& c :
         {case_t{7.875f, 2.5f, {2.25f, 2.25f, 2.25f, 1.125f}},
          // 3.15 / 0.9 falls just short of 3 in floats.
          case_t{3.15f, 1.0f, {0.9f, 0.9f, 0.9f, 0.45f}}, case_t{0.5f, 1.0f, {0.5f}},
          case_t{4.0f, 0.0f, {4.0f}}, case_t{4.0f, -1.0f, {4.0f}}}) {
        SCOPED_TRACE(c.length);
        const std::vector<float> steps = SplitMove(c.length, c.radius);
        ASSERT_EQ(steps.size(), c.steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], c.steps[i], 1e-4f);
    }
}

TEST_F(CollisionTest, WalkerStopsAtTheWallUnlessItStandsOnRedWithFreeMoves) {
    struct case_t {
        gpu::ColorValue colour;
        std::uint32_t flags;
        float x;
    };
    // The free move would end at x = 15, while the wall at 10 holds a walker of radius 1 at 9.
    // Only the red material together with flag 1 lets it through; either alone does not.
    for (const case_t c :
         {case_t{kGrey, 0, 9.0f}, {kGrey, 1, 9.0f}, {kRed, 0, 9.0f}, {kRed, 1, 15.0f}}) {
        // Gives each case its own number in a failure: 0, 10, 1 and 11, the last digit marking
        // red.
        SCOPED_TRACE(c.flags * 10 + (c.colour.g == 0 ? 1 : 0));
        Build(MakeFloor(1, 1, 10.0f, [](int, int) { return true; }), c.colour);
        SWalker walker = Walker(5.0f, 5.0f, 1.0f);
        walker.flags = c.flags;
        const float move[3] = {10.0f, 0.0f, 0.0f};
        mesh_.MoveWalker(walker, move);
        EXPECT_NEAR(walker.position[0], c.x, 1e-3f);
        EXPECT_NEAR(walker.position[2], 5.0f, 1e-3f);
    }
}

// Horizontal distance from p to the segment a-b.
float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    // The projection of p along the segment, 0 at a and 1 at b. Clamping measures to the nearer
    // end when p lies beyond it: for a segment from x 0 to 4 and p at x 5 on its line, t is 1.25,
    // becomes 1, and the distance is 1. The ends must differ in x or z, or the division has a zero
    // divisor.
    float t = ((p.x - a.x) * dx + (p.z - a.z) * dz) / (dx * dx + dz * dz);
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

TEST_F(CollisionTest, RandomMovesKeepTheWalkerItsRadiusInsideTheOutline) {
    // An L of three cells: the missing corner cell makes an inner corner.
    const Floor floor = MakeFloor(2, 2, 4.0f, [](int i, int j) { return !(i == 1 && j == 1); });
    Build(floor);
    constexpr float kRadius = 0.5f;
    SWalker walker = Walker(2.0f, 2.0f, kRadius);
    // The fixed seed repeats the same moves on each run, so a failing move number can be
    // reproduced.
    std::mt19937 random(69);
    // Lengths reach 2 while one step is at most 0.9 * 0.5 = 0.45, so the long moves are cut into
    // as many as five steps.
    std::uniform_real_distribution<float> angle(0.0f, 6.2831855f), length(0.0f, 2.0f);
    const auto& outline = mesh_.outline();
    for (int move = 0; move < 1000; ++move) {
        const float a = angle(random), l = length(random);
        const float step[3] = {l * std::cos(a), 0.0f, l * std::sin(a)};
        mesh_.MoveWalker(walker, step);
        const Vector3 p{walker.position[0], walker.position[1], walker.position[2]};
        for (std::size_t v = 0; v < outline.size(); ++v) {
            // The far corner of the missing cell belongs to no face, so it has no outline edge to
            // measure.
            if (!outline[v].on_outline) continue;
            const Vector3 next = floor.positions[static_cast<std::size_t>(outline[v].next)];
            // Each outline vertex stands for the edge to its `next`, so the loop covers the whole
            // ring after every move. The small allowance absorbs float rounding.
            ASSERT_GE(SegmentDistance(p, floor.positions[v], next), kRadius - 2e-3f)
                << "move " << move << " at " << p.x << ", " << p.z;
        }
    }
}

}  // namespace
