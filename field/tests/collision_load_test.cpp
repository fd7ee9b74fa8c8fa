#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "field/collision_mesh.h"
#include "graphics/tests/graphics_fixture.h"
#include "tools/x_file_models.h"

namespace {

using namespace ombrel;

// A square floor of two upward faces; with `materials`, face 1 is red.
std::string FloorX(bool materials) {
    std::string text =
        "xof 0303txt 0032\nMesh floor { 4; 0;0;0;, 0;0;10;, 10;0;10;, 10;0;0;; "
        "2; 3; 0, 1, 3;, 3; 1, 2, 3;;";
    if (materials) {
        text +=
            " MeshMaterialList { 2; 2; 0, 1;; Material { 0.5;0.5;0.5;1;; 0; 0;0;0;; 0;0;0;; } "
            "Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } }";
    }
    return text + " }\n";
}

class CollisionLoadTest : public graphics_testing::GraphicsTest {
protected:
    void Add(const std::string& path, const std::string& text) {
        AddFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
};

TEST_F(CollisionLoadTest, LoadsAnXMeshAndMakesItCurrent) {
    Add("mesh\\floorwayB.x", FloorX(true));
    std::shared_ptr<CCollisionMesh> mesh;
    ASSERT_EQ(Collision_Load(&mesh, "mesh\\floorwayB.x"), gpu::kOk);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(CurrentCollisionMesh(), mesh.get());
    EXPECT_EQ(mesh->face_count(), 2u);
    // The two faces share their diagonal; the other four edges are outline.
    int outline_vertices = 0;
    for (const SOutlinePoint& p : mesh->outline()) outline_vertices += p.on_outline ? 1 : 0;
    EXPECT_EQ(outline_vertices, 4);
    SWalker walker;
    walker.radius = 1.0f;
    walker.flags = 1;
    const float at[3] = {8.0f, 0.0f, 5.0f};
    ASSERT_GE(mesh->PlaceWalker(walker, at), 0);
    // Free moves pass the outline over the red face.
    const float move[3] = {10.0f, 0.0f, 0.0f};
    mesh->MoveWalker(walker, move);
    EXPECT_NEAR(walker.position[0], 18.0f, 1e-3f);
    mesh.reset();
    EXPECT_EQ(CurrentCollisionMesh(), nullptr);
}

TEST_F(CollisionLoadTest, MissingFileIsRefusedWithItsName) {
    auto mesh = std::make_shared<CCollisionMesh>();
    EXPECT_TRUE(gpu::Failed(Collision_Load(&mesh, "mesh\\none.x")));
    EXPECT_EQ(mesh, nullptr);
    EXPECT_TRUE(Logged("Collision: Collision_Load: : loading error. mesh\\none.x"));
}

// The X reader gives a file without materials one plain white material, so
// such a file walks like any other (no face is red).
TEST_F(CollisionLoadTest, FileWithoutMaterialsGetsThePlainOne) {
    Add("mesh\\bare.x", FloorX(false));
    std::shared_ptr<CCollisionMesh> mesh;
    ASSERT_EQ(Collision_Load(&mesh, "mesh\\bare.x"), gpu::kOk);
    SWalker walker;
    walker.radius = 1.0f;
    walker.flags = 1;
    const float at[3] = {5.0f, 0.0f, 5.0f};
    ASSERT_GE(mesh->PlaceWalker(walker, at), 0);
    const float move[3] = {10.0f, 0.0f, 0.0f};
    mesh->MoveWalker(walker, move);
    EXPECT_NEAR(walker.position[0], 9.0f, 1e-3f);
}

// The sample field's floor: the walker placed at the origin stands in front
// of the pillar, stops short of the block and may leave the field over the
// red cell with free moves.
TEST_F(CollisionLoadTest, SampleFieldFloorHoldsTheWalkerOffTheBlock) {
    Add("mesh\\map\\samplewayB.x", tools::FieldWayX());
    std::shared_ptr<CCollisionMesh> mesh;
    ASSERT_EQ(Collision_Load(&mesh, "mesh\\map\\samplewayB.x"), gpu::kOk);
    SWalker walker;
    walker.radius = 0.1f;
    walker.height = 4.0f;
    const float origin[3] = {0, 0, 0};
    ASSERT_GE(mesh->PlaceWalker(walker, origin), 0);
    // The pillar's hole: the nearest edge is z -3, and the walker stands its
    // radius off it.
    EXPECT_NEAR(walker.position[0], 0.0f, 1e-3f);
    EXPECT_NEAR(walker.position[2], -3.1f, 1e-3f);
    const float to_block[3] = {30.0f, 0.0f, -10.0f};
    mesh->MoveWalker(walker, to_block);
    const float toward_block[3] = {0.0f, 0.0f, -20.0f};
    mesh->MoveWalker(walker, toward_block);
    EXPECT_NEAR(walker.position[2], -20.0f + 0.1f, 1e-3f);
    walker.flags = 1;
    const float at_red[3] = {-50.0f, 0.0f, 30.0f};
    mesh->PlaceWalker(walker, at_red);
    const float past_edge[3] = {-20.0f, 0.0f, 0.0f};
    mesh->MoveWalker(walker, past_edge);
    EXPECT_LT(walker.position[0], -60.0f);
}

}  // namespace
