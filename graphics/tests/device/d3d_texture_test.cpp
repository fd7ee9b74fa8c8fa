/*
 * Exercises textures from request to release: lookup by name, loading with format and memory
 * fallbacks, drawing as quads, and cube textures. A request goes to the registry first and loads
 * the file when no shared texture matches; the references handed out keep a texture registered, so
 * each test releases what it got. Tests steer the loader beforehand, by editing the adapter's
 * format list, the video memory limit or the global shrink divisor, and then inspect fields,
 * pixels, recorded vertices and log lines. A load can succeed and still carry no device texture,
 * so the two are checked apart.
 */
#include "graphics/device/d3d_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/device/file_data_cache.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/dds.h"
#include "platform/gpu/format.h"
#include "platform/gpu/texture_loader.h"

namespace {

using graphics_testing::GraphicsTest;

// A cube DDS whose six faces are `faces` (each one surface of `edge` x `edge`
// in `format`, rows of `pitch` bytes).
std::vector<std::uint8_t> CubeDds(gpu::Format format, std::uint32_t edge, std::int32_t pitch,
                                  const std::vector<std::vector<std::uint8_t>>& faces) {
    // WriteDds makes an ordinary file with one surface, which becomes face 0. The header is then
    // patched to call it a cube and the other five faces are appended. `faces` must hold at least
    // six entries.
    std::vector<std::uint8_t> dds = gpu::WriteDds(format, edge, edge, faces[0].data(), pitch);
    // The header follows a 4-byte magic, and its caps2 field is 108 bytes in.
    constexpr std::size_t kCaps2Offset = 4 + 108;
    // The cube bit together with the six face bits, 0xFE00 in all. The loop below stores it low
    // byte first, as DDS fields are: 00 FE 00 00.
    constexpr std::uint32_t kCubeWithAllFaces = 0x200 | 0xFC00;
    for (int i = 0; i < 4; ++i) dds[kCaps2Offset + i] = std::uint8_t(kCubeWithAllFaces >> (8 * i));
    // The order is the file's face order, with no mip levels between the faces.
    for (std::size_t face = 1; face < 6; ++face)
        dds.insert(dds.end(), faces[face].begin(), faces[face].end());
    return dds;
}

// A 4 x 4 DXT1 block of one colour (R5G6B5).
std::vector<std::uint8_t> Dxt1Block(std::uint16_t colour) {
    // The first colour is stored low byte first, the second is 0, and the index bits are all zero.
    // Index 0 picks the first colour, so the sixteen texels come out alike.
    return {std::uint8_t(colour), std::uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0};
}

class D3DTextureTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Four different pixels, one of them half transparent: red and 0x80000000 above, green and
        // blue below. Tests can tell position and alpha from them.
        AddFile("data\\Face.png", Png({0xFFFF0000, 0x80000000, 0xFF00FF00, 0xFF0000FF}, 2, 2));
    }
};

TEST_F(D3DTextureTest, OneNameInTwoCasesIsOneTextureWithTwoReferences) {
    D3DTexture* first = nullptr;
    D3DTexture* second = nullptr;
    ASSERT_EQ(
        GetTextureByName("data\\Face.png", &first, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
        gpu::kOk);
    ASSERT_EQ(
        GetTextureByName("DATA\\FACE.PNG", &second, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
        gpu::kOk);
    // The registry compares names without regard to case, so the second request adds a reference
    // instead of loading again.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->references, 2);
    EXPECT_EQ(first->display_name, "Face.png");
    EXPECT_EQ(first->image_width, 2u);
    EXPECT_EQ(first->pool, gpu::Pool::kDefault);  // managed requests live in the default pool
    EXPECT_EQ(FindTextureByDisplayName("FACE.PNG"), first);
    // Flag bit 0 always loads anew.
    D3DTexture* third = nullptr;
    ASSERT_EQ(
        GetTextureByName("data\\Face.png", &third, 1, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
        gpu::kOk);
    EXPECT_NE(third, first);
    third->Release();
    second->Release();
    first->Release();
    // The registry holds no reference of its own: once the three handed out are gone, it is empty.
    EXPECT_EQ(texture_registry_size(), 0u);
}

// Code page 932 names: "\x83\x5C" (U+30BD) ends in a backslash's byte;
// "\x83\x41" (U+30A2) and "\x83\x61" (U+30C2) differ only in a trail byte
// that is a letter.
TEST_F(D3DTextureTest, DoubleByteNamesKeepTheirTrailBytes) {
    AddFile("data\\\x83\x5C.png", Png({0xFFFF0000}, 1, 1));
    AddFile("data\\\x83\x41.png", Png({0xFF00FF00}, 1, 1));
    // This picture is 2 wide and the one before it 1, so the width shows which file was really
    // loaded. Folding case byte by byte would turn 0x41 and 0x61 into the same name.
    AddFile("data\\\x83\x61.png", Png({0xFF0000FF, 0xFF0000FF}, 2, 1));
    struct Case {
        const char* path;
        const char* display_name;
        std::uint32_t width;
    };
    const Case cases[] = {
        {"data\\\x83\x5C.png", "\x83\x5C.png", 1},
        {"data\\\x83\x41.png", "\x83\x41.png", 1},
        {"data\\\x83\x61.png", "\x83\x61.png", 2},
    };
    // The textures stay loaded together until the loop has ended. Otherwise a lookup that mixed up
    // two names would find nothing to confuse.
    std::vector<D3DTexture*> loaded;
    for (const Case& c : cases) {
        D3DTexture* texture = nullptr;
        ASSERT_EQ(GetTextureByName(c.path, &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
                  gpu::kOk)
            << c.display_name;
        loaded.push_back(texture);
        // Cutting at the last 0x5C byte would leave just \".png\" for the first case; the split
        // has to skip trail bytes.
        EXPECT_EQ(texture->display_name, c.display_name);
        EXPECT_EQ(texture->image_width, c.width) << c.display_name;
        EXPECT_EQ(FindTextureByName(c.path, 0, gpu::kFmtUnknown), texture) << c.display_name;
        EXPECT_EQ(FindTextureByDisplayName(c.display_name), texture) << c.display_name;
    }
    for (D3DTexture* texture : loaded) texture->Release();
}

TEST_F(D3DTextureTest, PrivateTexturesAreNeverReturnedByName) {
    D3DTexture* blank = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&blank, 4, 4, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged),
              gpu::kOk);
    blank->SetName("data\\Face.png");
    // A texture made empty stays private even when it is given a file's name. A second argument of
    // 1 leaves such textures out, while 0 finds them.
    EXPECT_EQ(FindTextureByName("data\\face.png", 1, gpu::kFmtUnknown), nullptr);
    EXPECT_EQ(FindTextureByName("data\\face.png", 0, gpu::kFmtUnknown), blank);
    D3DTexture* loaded = nullptr;
    ASSERT_EQ(
        GetTextureByName("data\\Face.png", &loaded, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
        gpu::kOk);
    // The request by name must load the file: handing out the blank one would let its owner draw
    // into a picture that others share.
    EXPECT_NE(loaded, blank);
    loaded->Release();
    blank->Release();
}

TEST_F(D3DTextureTest, AnUndecodableFileGivesANamedTextureWithoutDeviceTexture) {
    AddFile("data\\broken.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    D3DTexture* texture = nullptr;
    ASSERT_EQ(
        GetTextureByName("data\\broken.png", &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
        gpu::kOk);
    ASSERT_NE(texture, nullptr);
    // The request succeeds with a texture that has its name but nothing behind it, so callers have
    // to test this member before using it.
    EXPECT_FALSE(texture->texture);
    EXPECT_TRUE(Logged("D3DTexture::Create(memory): D3DXERR_INVALIDDATA \"data\\broken.png\""));
    D3DTexture* again = nullptr;
    GetTextureByName("data\\broken.png", &again, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged);
    // The broken texture is registered like a good one, so asking again returns it with one more
    // reference; hence two releases below.
    EXPECT_EQ(again, texture);
    // Drawing it is safe and draws untextured.
    d3d_app->device->BeginScene();
    const gpu::Rect dest{0, 0, 8, 8};
    EXPECT_EQ(texture->DrawQuadRect(dest, nullptr, 0xFFFFFFFF, 0.0f), gpu::kOk);
    d3d_app->device->EndScene();
    again->Release();
    texture->Release();

    D3DTexture* missing = nullptr;
    // A file that is not there differs from one that does not decode: the call fails and the
    // pointer stays null. Both the file lookup and the creation log it.
    EXPECT_EQ(
        GetTextureByName("data\\none.png", &missing, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
        gpu::kErrFail);
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(Logged("File not found. \"data\\none.png\""));
    EXPECT_TRUE(Logged("D3DTexture::Create(file): E_FAIL \"data\\none.png\""));
}

TEST_F(D3DTextureTest, UnsupportedFormatsFallBackAndVideoMemoryToSystemMemory) {
    auto& formats = backend_->mutable_adapter().texture_formats;
    formats.erase(std::find(formats.begin(), formats.end(), gpu::kFmtA8R8G8B8));
    D3DTexture* texture = nullptr;
    ASSERT_EQ(
        GetTextureByName("data\\Face.png", &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
        gpu::kOk);
    // The substitute keeps an alpha channel, at 4 bits a channel instead of 8.
    EXPECT_EQ(texture->format, gpu::kFmtA4R4G4B4);
    // A request for A8R8G8B8 never matches the substituted copy.
    EXPECT_EQ(FindTextureByName("data\\Face.png", 1, gpu::kFmtA8R8G8B8), nullptr);
    EXPECT_EQ(FindTextureByName("data\\Face.png", 1, gpu::kFmtA4R4G4B4), texture);
    // Released before the memory limit changes. If it stayed registered, the next request would
    // return this copy and never try to create one.
    texture->Release();

    backend_->set_video_memory(0);
    ASSERT_EQ(
        GetTextureByName("data\\Face.png", &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
        gpu::kOk);
    // The managed request becomes a default-pool one, which finds no video memory and ends in
    // system memory. The pool member reports where the texture really is.
    EXPECT_EQ(texture->pool, gpu::Pool::kSystemMem);
    EXPECT_TRUE(texture->texture);
    texture->Release();

    D3DTexture* blank = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&blank, 4, 4, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kDefault),
              gpu::kOk);
    EXPECT_EQ(blank->pool, gpu::Pool::kSystemMem);
    blank->Release();
}

TEST_F(D3DTextureTest, ShrinkDividesThePictureAndContentTracksIt) {
    // The divisor is read while a picture loads, so it has to be set before the request.
    TextureReduceDivisor = 2;
    D3DTexture* texture = nullptr;
    ASSERT_EQ(
        GetTextureByName("data\\Face.png", &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged),
        gpu::kOk);
    // The texture is 2 / 2 = 1 texel wide, while image_width keeps the file's 2. Code that works
    // in picture coordinates needs the latter.
    EXPECT_EQ(texture->texture_width, 1u);
    EXPECT_EQ(texture->image_width, 2u);
    EXPECT_EQ(texture->content_width, 1u);
    EXPECT_EQ(texture->filter, 3u);
    texture->Release();
}

TEST_F(D3DTextureTest, ColorFillClampsItsRectangle) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&texture, 4, 4, gpu::kUsageRenderTarget, gpu::kFmtA8R8G8B8,
                                 gpu::Pool::kDefault),
              gpu::kOk);
    // On a 4 x 4 texture this is cut to columns 2 to 3 and rows 0 to 1, since the right and bottom
    // edges are exclusive.
    const gpu::Rect past{2, -5, 10, 2};
    ASSERT_EQ(texture->ColorFill(&past, 0xFF112233), gpu::kOk);
    gpu::Surface* s = static_cast<gpu::Texture*>(texture->texture.Get())->level(0);
    const auto argb = gpu::ReadArgb(s->desc().format, s->pixels().data(), s->pitch(), 4, 4);
    EXPECT_EQ(argb[0 * 4 + 2], 0xFF112233u);
    EXPECT_EQ(argb[1 * 4 + 3], 0xFF112233u);
    // The neighbours just left of and just below the cut rectangle must still be 0, which catches
    // an edge that is off by one.
    EXPECT_EQ(argb[0 * 4 + 1], 0u);
    EXPECT_EQ(argb[2 * 4 + 2], 0u);
    texture->Release();
}

TEST_F(D3DTextureTest, DrawQuadUsesTheHalfPixelRuleAndRotatesAboutTheCentre) {
    D3DTexture* texture = nullptr;
    GetTextureByName("data\\Face.png", &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged);
    D3D_QuadDepth = 0.25f;
    d3d_app->device->BeginScene();
    const D3DTexture::FRect dest{10, 20, 30, 40};
    // Source coordinates are in texels: columns 1 to 2 of a picture 2 wide give u from 1 / 2 = 0.5
    // to 2 / 2 = 1.
    const D3DTexture::FRect source{1, 0, 2, 1};
    ASSERT_EQ(texture->DrawQuad(dest, &source, 0xFFFFFFFF, 0.0f), gpu::kOk);
    ASSERT_EQ(texture->DrawQuad(dest, nullptr, 0xFFFFFFFF, 3.14159265f), gpu::kOk);
    d3d_app->device->EndScene();
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 2u);
    // A vertex is 28 bytes: x, y, z, a fourth float, the colour's bits, then u and v. Slot 4 is
    // not a float and must not be compared as one.
    float v[7];
    std::memcpy(v, draws[0].vertices.data(), 28);
    EXPECT_EQ(v[0], 9.5f);
    EXPECT_EQ(v[1], 19.5f);
    EXPECT_EQ(v[2], 0.25f);
    EXPECT_EQ(v[5], 0.5f);  // u of source x 1 in a 2-texel texture
    // Vertex 3 is the bottom-right corner, at 30 - 0.5 = 29.5.
    std::memcpy(v, draws[0].vertices.data() + 3 * 28, 28);
    EXPECT_EQ(v[0], 29.5f);
    EXPECT_EQ(v[5], 1.0f);
    EXPECT_EQ(draws[0].call.primitive_count, 2u);
    EXPECT_EQ(draws[0].state.textures[0], texture->texture.Get());
    // Half a turn puts the top-left corner where the bottom-right one was.
    std::memcpy(v, draws[1].vertices.data(), 28);
    // The turn is about the centre of dest as given, (20, 30), after the half pixel is taken off:
    // 40 - 9.5 = 30.5 and 60 - 19.5 = 40.5. The tolerance covers the rounded angle.
    EXPECT_NEAR(v[0], 30.5f, 1e-4f);
    EXPECT_NEAR(v[1], 40.5f, 1e-4f);
    texture->Release();
}

// A negative source width mirrors the picture over the same rectangle,
// whichever way the destination's edges come; a positive one keeps the
// edges as given.
TEST_F(D3DTextureTest, DrawQuadRectFlipsANegativeSourceWidthInPlace) {
    D3DTexture* texture = nullptr;
    GetTextureByName("data\\Face.png", &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged);
    // One draw, with the position and u expected at the first two vertices of the strip.
    struct Case {
        const char* what;
        gpu::Rect dest, source;
        float leftX, leftU, rightX, rightU;  // the top edge's two corners
    };
    // A negative width is measured to the right of the left edge and then flipped. For source {1,
    // 0, 0, 2} the width is -1, so the texels are columns 1 to 2 and u runs from 1 down to 0.5.
    // The destination edges are sorted only in that case, so {30, 20, 10, 40} with a positive
    // width still starts at 29.5.
    const Case cases[] = {
        {"plain", {10, 20, 30, 40}, {0, 0, 2, 2}, 9.5f, 0, 29.5f, 1},
        {"mirrored pair", {30, 20, 10, 40}, {0, 0, -2, 2}, 9.5f, 1, 29.5f, 0},
        {"negative width alone", {10, 20, 30, 40}, {0, 0, -2, 2}, 9.5f, 1, 29.5f, 0},
        {"half from column 1", {10, 20, 30, 40}, {1, 0, 0, 2}, 9.5f, 1, 29.5f, 0.5f},
        {"swapped edges alone", {30, 20, 10, 40}, {0, 0, 2, 2}, 29.5f, 0, 9.5f, 1},
    };
    d3d_app->device->BeginScene();
    for (const Case& c : cases)
        ASSERT_EQ(texture->DrawQuadRect(c.dest, &c.source, 0xFFFFFFFF, 0.0f), gpu::kOk) << c.what;
    d3d_app->device->EndScene();
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The top edge is the first two vertices of the strip, so 56 bytes are enough.
        float corner[2][7];
        std::memcpy(corner, draws[i].vertices.data(), sizeof corner);
        EXPECT_EQ(corner[0][0], cases[i].leftX);
        EXPECT_EQ(corner[0][5], cases[i].leftU);
        EXPECT_EQ(corner[1][0], cases[i].rightX);
        EXPECT_EQ(corner[1][5], cases[i].rightU);
        EXPECT_EQ(corner[0][1], 19.5f);
    }
    texture->Release();
}

TEST_F(D3DTextureTest, LoadAtAndPreloadedPages) {
    D3DTexture* canvas = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&canvas, 8, 8, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged),
              gpu::kOk);
    ASSERT_EQ(canvas->LoadAt("data\\Face.png", 5, 6), gpu::kOk);
    gpu::Surface* s = static_cast<gpu::Texture*>(canvas->texture.Get())->level(0);
    const auto argb = gpu::ReadArgb(s->desc().format, s->pixels().data(), s->pitch(), 8, 8);
    // The picture's corner lands at (5, 6), so its last pixel, blue, is at (6, 7). The index is
    // row times 8 plus column.
    EXPECT_EQ(argb[6 * 8 + 5], 0xFFFF0000u);
    EXPECT_EQ(argb[7 * 8 + 6], 0xFF0000FFu);
    ASSERT_EQ(canvas->PreloadPage("data\\Face.png", 1, 2), gpu::kOk);
    ASSERT_EQ(canvas->pages.size(), 1u);
    // The page's rectangle is the position plus the picture's size: 1 + 2 = 3.
    EXPECT_EQ(canvas->pages[0].rect.right, 3);
    EXPECT_EQ(canvas->LoadAt("data\\none.png", 0, 0), gpu::kErrFail);
    canvas->Release();
}

TEST_F(D3DTextureTest, CubeTexturesSurviveAReset) {
    auto* cube = new D3DTexture();
    ASSERT_EQ(cube->CreateCubeTexFromFile("data\\Face.png"), gpu::kOk);
    ASSERT_TRUE(cube->is_cube());
    ASSERT_TRUE(cube->texture);
    EXPECT_EQ(cube->display_name, "Face.png");
    // The device texture is fetched anew on each call, because the reset may replace it and a
    // pointer kept from before could be stale.
    auto face_pixels = [&](gpu::CubeFace face) {
        gpu::Surface* s = static_cast<gpu::CubeTexture*>(cube->texture.Get())->face(face, 0);
        return gpu::ReadArgb(s->desc().format, s->pixels().data(), s->pitch(), 2, 2);
    };
    const std::vector<std::uint32_t> picture = {0xFFFF0000, 0x80000000, 0xFF00FF00, 0xFF0000FF};
    // A flat picture is copied to the faces of the cube. Different faces are read before and after
    // the reset, so neither check rests on a single one.
    EXPECT_EQ(face_pixels(gpu::CubeFace::kNegativeZ), picture);
    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    EXPECT_EQ(face_pixels(gpu::CubeFace::kPositiveY), picture);
    cube->Release();
}

TEST_F(D3DTextureTest, CubeDdsThroughTheCacheKeepsSixFacesAndItsFormat) {
    // Face f is one colour: 0xFF000000 + 0x10 * (f + 1) in A8R8G8B8, and a distinct
    // R5G6B5 colour in DXT1.
    std::vector<std::vector<std::uint8_t>> argb_faces, dxt_faces;
    for (std::uint32_t face = 0; face < 6; ++face) {
        // Face 5 gets 0x10 * 6 = 0x60 in the blue byte, the 0xFF000060 expected below.
        const std::uint32_t colour = 0xFF000000u | 0x10u * (face + 1);
        std::vector<std::uint8_t> bits;
        for (int pixel = 0; pixel < 4; ++pixel)
            for (int i = 0; i < 4; ++i) bits.push_back(std::uint8_t(colour >> (8 * i)));
        argb_faces.push_back(bits);
        // The factor adds 1 to red, 2 to green and 1 to blue for each face. At face 5 that is 6,
        // 12 and 6, so no field spills into the next.
        dxt_faces.push_back(Dxt1Block(std::uint16_t(0x0841 * (face + 1))));
    }
    // The pitch is 8 in both files: two pixels of 4 bytes here, one DXT1 block of 8 bytes below.
    AddFile("data\\sky.dds", CubeDds(gpu::kFmtA8R8G8B8, 2, 8, argb_faces));
    AddFile("data\\sky_dxt.dds", CubeDds(gpu::kFmtDxt1, 4, 8, dxt_faces));
    struct Case {
        const char* file;
        gpu::Format format;
        std::uint32_t edge;
    } cases[] = {{"data\\sky.dds", gpu::kFmtA8R8G8B8, 2}, {"data\\sky_dxt.dds", gpu::kFmtDxt1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto* cube = new D3DTexture();
        ASSERT_EQ(cube->CreateCubeTexFromFile(c.file), gpu::kOk);
        ASSERT_TRUE(cube->texture);
        EXPECT_EQ(cube->format, c.format);
        auto* faces = static_cast<gpu::CubeTexture*>(cube->texture.Get());
        std::vector<std::uint32_t> corners;
        for (std::uint32_t face = 0; face < 6; ++face) {
            gpu::Surface* s = faces->face(gpu::CubeFace(face), 0);
            corners.push_back(
                gpu::ReadArgb(s->desc().format, s->pixels().data(), s->pitch(), c.edge, c.edge)[0]);
        }
        std::vector<std::uint32_t> distinct = corners;
        std::sort(distinct.begin(), distinct.end());
        // unique removes only neighbours that are equal, hence the sort. Six values left means
        // that no face was lost or loaded twice.
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(distinct.size(), 6u);
        // Exact values are checked for the uncompressed file alone, where the bytes should come
        // through unchanged. The last face being right also shows that the order was kept.
        if (c.format == gpu::kFmtA8R8G8B8) {
            EXPECT_EQ(corners[5], 0xFF000060u);
        }
        cube->Release();
    }
    // One entry for each file, still there after the cubes have been released.
    EXPECT_EQ(file_data_cache_entries(), 2u);
}

TEST_F(D3DTextureTest, CubeFormatsAreCheckedAndTheFilterFollowsTheShrink) {
    std::vector<std::vector<std::uint8_t>> faces(6, Dxt1Block(0xF800));
    AddFile("data\\sky.dds", CubeDds(gpu::kFmtDxt1, 4, 8, faces));
    auto& formats = backend_->mutable_adapter().texture_formats;
    formats.erase(std::find(formats.begin(), formats.end(), gpu::kFmtDxt1));
    auto* cube = new D3DTexture();
    ASSERT_EQ(cube->CreateCubeTexFromFile("data\\sky.dds"), gpu::kOk);
    ASSERT_TRUE(cube->texture);
    // DXT1 is off the adapter's list, so the faces are unpacked to 32 bits. The size stays 4, so
    // no filter is needed to scale them.
    EXPECT_EQ(cube->format, gpu::kFmtX8R8G8B8);
    EXPECT_EQ(cube->filter, gpu::kFilterNone);
    EXPECT_EQ(cube->texture_width, 4u);
    cube->Release();

    TextureReduceDivisor = 2;
    cube = new D3DTexture();
    ASSERT_EQ(cube->CreateCubeTexFromFile("data\\Face.png"), gpu::kOk);
    // Here the picture is halved from 2 to 1, so the loader has to filter.
    EXPECT_EQ(cube->filter, gpu::kFilterLinear);
    EXPECT_EQ(cube->texture_width, 1u);
    cube->Release();

    // Nothing down to R5G6B5 is taken: the creation fails and says so.
    formats = {gpu::kFmtA8};
    cube = new D3DTexture();
    // As with flat textures, the call itself returns kOk; the failure shows in the empty texture
    // member and in the log.
    ASSERT_EQ(cube->CreateCubeTexFromFile("data\\Face.png"), gpu::kOk);
    EXPECT_FALSE(cube->texture);
    EXPECT_TRUE(Logged("D3DTexture::CreateCubeTex(memory): D3DERR_NOTAVAILABLE"));
    cube->Release();
}

}  // namespace
