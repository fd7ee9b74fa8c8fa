// A mesh with a declared vertex layout (its colour after the texture
// coordinates, which no vertex format can say) drawn lit and textured on the
// OpenGL back end lands where its centre projects.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/math.h"
#include "platform/gpu/tests/gl_pixel_fixture.h"

namespace gpu {
namespace {

// The square must show the red of its texture. The vertices carry green, so drawing the wrong
// source, or reading the colour from a wrong offset, shows up as a wrong pixel.
TEST_F(GlPixelTest, ADeclaredLitTexturedMeshLandsWhereItProjects) {
    // Offsets follow Vertex below: position at 0, normal at 12, texture coordinates at 24 and
    // colour at 32, which makes 36 bytes a vertex. Change both together.
    const VertexElement declaration[] = {
        {0, 0, kDeclFloat3, 0, kDeclUsagePosition, 0},
        {0, 12, kDeclFloat3, 0, kDeclUsageNormal, 0},
        {0, 24, kDeclFloat2, 0, kDeclUsageTexCoord, 0},
        {0, 32, kDeclD3dColor, 0, kDeclUsageColor, 0},
        kDeclEnd,
    };
    Ref<Mesh> mesh;
    ASSERT_EQ(Mesh::Create(2, 4, kMeshSystemMem, declaration, device_.Get(), mesh.Put()), kOk);
    ASSERT_EQ(mesh->GetFVF(), 0u);
    struct Vertex {
        float x, y, z, nx, ny, nz, u, v;
        Color colour;
    };
    Vertex* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    const float corners[4][2] = {
        {-0.25f, 0.25f}, {0.25f, 0.25f}, {0.25f, -0.25f}, {-0.25f, -0.25f}};
    // The normals point along -z, back at the viewer. The light travels along +z, so it strikes
    // the face head on and diffuse lighting is at full strength.
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i][0], corners[i][1], 0, 0, 0, -1, 0.5f, 0.5f, 0xFF00FF00u};
    mesh->UnlockVertexBuffer();
    std::uint16_t* indices = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&indices));
    const std::uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(faces), std::end(faces), indices);
    mesh->UnlockIndexBuffer();

    const Color red = 0xFFFF0000u;
    Ref<Texture> texture = MakeTexture(1, 1, &red);
    Material material;
    material.diffuse = {1, 1, 1, 1};
    device_->SetMaterial(&material);
    Light light;
    light.type = LightType::kDirectional;
    light.diffuse = {1, 1, 1, 1};
    light.direction[2] = 1;
    device_->SetLight(0, &light);
    device_->LightEnable(0, 1);
    device_->SetRenderState(kRsLighting, 1);
    // With vertex colours off, lighting takes the white material diffuse, and white times the red
    // texel stays red.
    device_->SetRenderState(kRsColorVertex, 0);
    device_->SetTexture(0, texture.Get());
    // At depth 2 with a 90 degree field of view, the centre lands at 0.3 / 2 = 0.15 across and 0.2
    // / 2 = 0.1 up in clip space.
    const Matrix world = MatrixTranslation(0.3f, 0.2f, 2.0f);
    const Matrix projection = MatrixPerspectiveFovLH(float(M_PI) / 2, 1.0f, 0.5f, 10.0f);
    device_->SetTransform(kTsWorld, &world);
    device_->SetTransform(kTsProjection, &projection);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device_->BeginScene(), kOk);
    ASSERT_EQ(mesh->DrawSubset(0), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);

    Viewport viewport;
    device_->GetViewport(&viewport);
    const Vector3 centre = Vec3Project({0, 0, 0}, viewport, projection, MatrixIdentity(), world);
    ExpectNear(Pixel(int(centre.x), int(centre.y)), red);
    // The square spans only about 0.025 to 0.275 across in clip space, so a pixel near the left
    // edge keeps the clear colour.
    ExpectNear(Pixel(1, 14), 0xFF000000u);
}

}  // namespace
}  // namespace gpu
