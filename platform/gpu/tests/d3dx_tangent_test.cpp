/*
 * Checks how ComputeNormals and ComputeTangent fill in a mesh's normals, tangents and binormals.
 * Ground builds an indexed square whose corner normals are left zero, the two functions rewrite
 * the vertex data in place, and Vertex copies one vertex back through a read-only lock for
 * comparison. A second mesh, shaped like a roof, shows when adjacency lets normals merge across
 * duplicated vertices, and the last test covers refused calls. Vertices are copied as raw bytes,
 * so the structs and offsets here have to match the declarations.
 */
#include "platform/gpu/d3dx_tangent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gpu/d3dx_mesh.h"
#include "recording_device_fixture.h"

namespace gpu {
namespace {

// Laid out in the order of kTangentDeclaration, 56 bytes in all, so a shorter declaration that
// only drops trailing elements still matches a prefix of it.
struct TangentVertex {
    Vector3 position, normal;
    float u, v;
    Vector3 tangent, binormal;
};

constexpr VertexElement kTangentDeclaration[] = {
    {0, 0, kDeclFloat3, 0, kDeclUsagePosition, 0},  {0, 12, kDeclFloat3, 0, kDeclUsageNormal, 0},
    {0, 24, kDeclFloat2, 0, kDeclUsageTexCoord, 0}, {0, 32, kDeclFloat3, 0, kDeclUsageTangent, 0},
    {0, 44, kDeclFloat3, 0, kDeclUsageBinormal, 0}, kDeclEnd};

void ExpectVector(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

class TangentTest : public RecordingDeviceTest {
protected:
    // A ground square at y = 0: u grows with x, v towards -z (the picture's
    // top lies far), faces clockwise seen from above. A fifth vertex is in
    // no face.
    Ref<Mesh> Ground(const VertexElement* declaration) {
        Ref<Mesh> mesh;
        EXPECT_EQ(Mesh::Create(2, 5, kMeshManaged, declaration, device_.Get(), mesh.Put()), kOk);
        TangentVertex v[5] = {};
        // Each row is x, z, u, v. Face 0, 1, 2 has edges (2, 0, 0) and (0, 0, -2), whose cross
        // product (0, 4, 0) points up.
        const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
        for (int i = 0; i < 4; ++i)
            v[i] = {
                {corners[i][0], 0, corners[i][1]}, {0, 0, 0}, corners[i][2], corners[i][3], {}, {}};
        // A normal unlike the square's upward one lets the test tell a kept normal from a computed
        // one.
        v[4].normal = {0, 0, -1};
        void* data = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(0, &data), kOk);
        // Steps and copies by the mesh's own stride, so a declaration without the binormal takes
        // just the first 44 bytes of each vertex.
        for (int i = 0; i < 5; ++i)
            std::memcpy(static_cast<std::uint8_t*>(data) + i * mesh->GetNumBytesPerVertex(), &v[i],
                        mesh->GetNumBytesPerVertex());
        mesh->UnlockVertexBuffer();
        const std::uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
        EXPECT_EQ(mesh->LockIndexBuffer(0, &data), kOk);
        std::memcpy(data, faces, sizeof faces);
        mesh->UnlockIndexBuffer();
        return mesh;
    }

    // Needs a mesh with the full declaration: it copies a whole TangentVertex whatever the stride,
    // so a shorter vertex would pull in bytes of the next one.
    TangentVertex Vertex(Mesh* mesh, int i) {
        void* data = nullptr;
        TangentVertex v{};
        EXPECT_EQ(mesh->LockVertexBuffer(kLockReadOnly, &data), kOk);
        std::memcpy(&v, static_cast<std::uint8_t*>(data) + i * mesh->GetNumBytesPerVertex(),
                    sizeof v);
        mesh->UnlockVertexBuffer();
        return v;
    }
};

TEST_F(TangentTest, AGroundSquareFacesUpWithTangentsAlongUAndV) {
    Ref<Mesh> mesh = Ground(kTangentDeclaration);
    // The corners were stored with zero normals, so the upward ones expected below can come only
    // from this call.
    ASSERT_EQ(ComputeNormals(mesh.Get(), nullptr), kOk);
    ASSERT_EQ(ComputeTangent(mesh.Get(), 0, 0, 0, true, nullptr), kOk);
    for (int i = 0; i < 4; ++i) {
        const TangentVertex v = Vertex(mesh.Get(), i);
        ExpectVector(v.normal, {0, 1, 0});
        ExpectVector(v.tangent, {1, 0, 0});
        ExpectVector(v.binormal, {0, 0, -1});
    }
    // A vertex of no face keeps its normal and gets a frame across it.
    const TangentVertex loose = Vertex(mesh.Get(), 4);
    ExpectVector(loose.normal, {0, 0, -1});
    EXPECT_NEAR(Vec3Dot(loose.tangent, loose.normal), 0, 1e-5f);
    EXPECT_NEAR(Vec3Length(loose.tangent), 1, 1e-5f);
}

TEST_F(TangentTest, AdjacencyJoinsVerticesSplitAtTheRidgeOfTwoFaces) {
    // A roof of two faces meeting along the ridge x = 0, y = 1; each face has
    // its own copies of the ridge's two points.
    const VertexElement declaration[] = {{0, 0, kDeclFloat3, 0, kDeclUsagePosition, 0},
                                         {0, 12, kDeclFloat3, 0, kDeclUsageNormal, 0},
                                         kDeclEnd};
    // The first face's edges (1, 1, 1) and (1, 1, 0) cross to (-1, 1, 0), or (-s, s, 0) at unit
    // length. The second face mirrors it to (s, s, 0), and equal shares of both add up to straight
    // up.
    const Vector3 positions[6] = {{-1, 0, 0}, {0, 1, 1}, {0, 1, 0},
                                  {0, 1, 0},  {0, 1, 1}, {1, 0, 0}};
    const std::uint16_t faces[6] = {0, 1, 2, 3, 4, 5};
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> adjacency;  // empty: none given
        bool joined;
    };
    // Adjacency holds three entries a face, one for each edge starting at that corner. Edge 1 of
    // face 0 runs between vertices 1 and 2, and edge 0 of face 1 between 3 and 4, so entries 1 and
    // 3 describe the ridge. Both must name the other face for the normals to join.
    const Case cases[] = {
        {"no adjacency", {}, false},
        {"neighbours across the ridge", {kNone, 1, kNone, 0, kNone, kNone}, true},
        {"a neighbour past the faces", {kNone, 7, kNone, 99, kNone, kNone}, false},
        {"a neighbour that does not name the face back",
         {kNone, 1, kNone, kNone, kNone, kNone},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Mesh> mesh;
        ASSERT_EQ(Mesh::Create(2, 6, kMeshManaged, declaration, device_.Get(), mesh.Put()), kOk);
        void* data = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, &data), kOk);
        // A vertex is 24 bytes here, position then normal, so this writes the first 12 bytes and
        // the read below starts 12 further on.
        for (int i = 0; i < 6; ++i)
            std::memcpy(static_cast<std::uint8_t*>(data) + i * 24, &positions[i], 12);
        mesh->UnlockVertexBuffer();
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), kOk);
        std::memcpy(data, faces, sizeof faces);
        mesh->UnlockIndexBuffer();
        ASSERT_EQ(ComputeNormals(mesh.Get(), c.adjacency.empty() ? nullptr : c.adjacency.data()),
                  kOk);
        Vector3 normals[6];
        ASSERT_EQ(mesh->LockVertexBuffer(kLockReadOnly, &data), kOk);
        for (int i = 0; i < 6; ++i)
            std::memcpy(&normals[i], static_cast<std::uint8_t*>(data) + i * 24 + 12, 12);
        mesh->UnlockVertexBuffer();
        // The eaves keep their faces' normals; the ridge is smooth when joined.
        ExpectVector(normals[0], {-s, s, 0});
        ExpectVector(normals[5], {s, s, 0});
        // Vertices 1 and 2 belong to the left face and 3 and 4 to the right, so unjoined copies
        // differ although their positions coincide.
        for (const int ridge : {1, 2})
            ExpectVector(normals[ridge], c.joined ? Vector3{0, 1, 0} : Vector3{-s, s, 0});
        for (const int ridge : {3, 4})
            ExpectVector(normals[ridge], c.joined ? Vector3{0, 1, 0} : Vector3{s, s, 0});
    }
}

TEST_F(TangentTest, MissingElementsAreRefused) {
    VertexElement without_binormal[6];
    std::memcpy(without_binormal, kTangentDeclaration, sizeof without_binormal);
    // Ending the list at the binormal's place leaves the position, normal, texture coordinate and
    // tangent intact.
    without_binormal[4] = kDeclEnd;
    Ref<Mesh> mesh = Ground(without_binormal);
    EXPECT_EQ(ComputeTangent(mesh.Get(), 0, 0, 0, true, nullptr), kErrInvalidCall);
    EXPECT_EQ(ComputeTangent(mesh.Get(), 1, 0, 0, true, nullptr), kErrInvalidCall);
    EXPECT_EQ(ComputeNormals(nullptr, nullptr), kErrInvalidCall);
    const VertexElement positions_only[] = {{0, 0, kDeclFloat3, 0, kDeclUsagePosition, 0},
                                            kDeclEnd};
    Ref<Mesh> bare;
    ASSERT_EQ(Mesh::Create(1, 3, kMeshManaged, positions_only, device_.Get(), bare.Put()), kOk);
    EXPECT_EQ(ComputeNormals(bare.Get(), nullptr), kErrInvalidCall);
}

}  // namespace
}  // namespace gpu
