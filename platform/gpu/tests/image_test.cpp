/*
 * Checks that pictures survive encoding, probing, decoding and loading into textures and surfaces,
 * and that damaged input comes back as kErrInvalidData. Most tests start from kPicture, encode it
 * in memory and compare what is read back with the same six values, so no file on disk is needed.
 * The malformed cases are made by cutting or patching bytes of a well-formed file. Tests that need
 * textures or surfaces use the fixture's device, which runs on a RecordingBackend, and Level0
 * turns a texture's stored pixels back into ARGB for comparison.
 */
#include "platform/gpu/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/gpu/dds.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/format.h"
#include "platform/gpu/recording_backend.h"
#include "platform/gpu/texture_loader.h"
#include "platform/win/byte_order.h"

namespace gpu {
namespace {

// Three pixels by two, row by row, as 0xAARRGGBB. The alphas 0xFF, 0x80, 0x40 and 0 show up a
// codec that drops or premultiplies alpha: the third pixel is blue with alpha 0, and its blue must
// still be there after a lossless round trip.
const std::uint32_t kPicture[6] = {0xFFFF0000, 0x8000FF00, 0x000000FF,
                                   0xFF123456, 0xFFFFFFFF, 0x40000000};

// Creates a fresh device for each test. The tests that only encode and decode never touch it; the
// texture and surface tests do.
class ImageTest : public ::testing::Test {
protected:
    // The device needs no window, since its handle is passed as null. A failed ASSERT here is
    // fatal, so googletest skips the test body and device_ is not used empty.
    void SetUp() override {
        backend_ = std::make_shared<RecordingBackend>();
        Direct3D::Create(backend_, d3d_.Put());
        PresentParameters params;
        params.back_buffer_width = 32;
        params.back_buffer_height = 32;
        ASSERT_EQ(d3d_->CreateDeviceEx(0, kDevTypeHal, nullptr, 0, &params, nullptr, device_.Put()),
                  kOk);
    }

    // Reads level 0 through its own format and pitch, so a test can compare an A4R4G4B4 texture
    // with ARGB constants just as it does an A8R8G8B8 one.
    static std::vector<std::uint32_t> Level0(Texture* texture) {
        Surface* s = texture->level(0);
        return ReadArgb(s->desc().format, s->pixels().data(), s->pitch(), s->desc().width,
                        s->desc().height);
    }

    // Members are destroyed in reverse order: device_ goes before d3d_, and both go before this
    // handle on the backend.
    std::shared_ptr<RecordingBackend> backend_;
    Ref<Direct3D> d3d_;
    Ref<Device> device_;
};

// The probe and the full decode are checked on the same bytes, so a container whose header reads
// well but whose pixels come out in the wrong order or without alpha still fails. JPEG is left to
// SavedSurfaceReadsBack because it is lossy.
TEST_F(ImageTest, LosslessContainersRoundTripWithAlpha) {
    for (ImageFileFormat format : {ImageFileFormat::kPng, ImageFileFormat::kBmp,
                                   ImageFileFormat::kTga, ImageFileFormat::kDds}) {
        std::vector<std::uint8_t> file;
        ASSERT_EQ(EncodeImage(format, kPicture, 3, 2, true, &file), kOk);
        ImageInfo info;
        ASSERT_EQ(GetImageInfoFromMemory(file.data(), std::uint32_t(file.size()), &info), kOk);
        EXPECT_EQ(info.image_file_format, format);
        EXPECT_EQ(info.width, 3u);
        EXPECT_EQ(info.height, 2u);
        DecodedImage image;
        ASSERT_EQ(DecodeImage(file.data(), std::uint32_t(file.size()), &image), kOk);
        // The size is asserted before the loop, which would otherwise index past a short result.
        const auto argb = image.Argb(0, 0);
        ASSERT_EQ(argb.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(argb[i], kPicture[i]) << "format " << int(format) << " pixel " << i;
    }
}

TEST_F(ImageTest, BrokenFilesAreRefused) {
    std::vector<std::uint8_t> png;
    ASSERT_EQ(EncodeImage(ImageFileFormat::kPng, kPicture, 3, 2, true, &png), kOk);
    // Half the file still begins with the PNG signature, so the format is recognised and the
    // refusal has to come from the cut-off contents. The text below fails earlier, at recognition.
    png.resize(png.size() / 2);
    DecodedImage image;
    EXPECT_EQ(DecodeImage(png.data(), std::uint32_t(png.size()), &image), kErrInvalidData);
    const char text[] = "not a picture at all";
    EXPECT_EQ(DecodeImage(text, sizeof text, &image), kErrInvalidData);

    // Rows of 3 pixels x 4 bytes give the pitch of 12, and two of them 24 bytes of pixels; after
    // the pop_back 23 remain.
    std::vector<std::uint8_t> dds =
        WriteDds(kFmtA8R8G8B8, 3, 2, reinterpret_cast<const std::uint8_t*>(kPicture), 12);
    dds.pop_back();  // one byte short of the last pixel
    EXPECT_EQ(DecodeImage(dds.data(), std::uint32_t(dds.size()), &image), kErrInvalidData);
}

// The picture with a chunk of `length` (claimed) and `data` (stored) in
// front of its first IDAT chunk. The decoder does not check CRCs.
std::vector<std::uint8_t> PngWithChunkBeforeData(const char* type, std::uint32_t length,
                                                 std::size_t data) {
    std::vector<std::uint8_t> png;
    EncodeImage(ImageFileFormat::kPng, kPicture, 3, 2, true, &png);
    const std::size_t at =
        std::search(png.begin(), png.end(), "IDAT", "IDAT" + 4) - png.begin() - 4;
    // A PNG chunk is a big-endian length, a four-letter type, the data and a four-byte CRC. The
    // length counts the data alone, so an empty chunk still takes 12 bytes.
    std::vector<std::uint8_t> chunk = {std::uint8_t(length >> 24), std::uint8_t(length >> 16),
                                       std::uint8_t(length >> 8), std::uint8_t(length)};
    chunk.insert(chunk.end(), type, type + 4);
    // resize appends zeros for the data and the CRC. Because `data` sets the stored size and
    // `length` only the claim, the two can disagree.
    chunk.resize(chunk.size() + data + 4);
    png.insert(png.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
    return png;
}

// A 24-bit BMP of the picture (rows of 9 bytes padded to 12), changed.
std::vector<std::uint8_t> Bmp(void (*change)(std::vector<std::uint8_t>&)) {
    // Encoded without alpha, which gives the 24-bit layout. `change` is a plain function pointer,
    // so the lambdas passed in cannot capture anything.
    std::vector<std::uint8_t> bmp;
    EncodeImage(ImageFileFormat::kBmp, kPicture, 3, 2, false, &bmp);
    change(bmp);
    return bmp;
}

// Pairs files that must be refused with near neighbours that must still decode, so a bounds check
// that is too strict fails as surely as one that is too lax.
TEST_F(ImageTest, HeadersClaimingMoreThanTheFileHoldsAreRefusedBeforeDecoding) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        bool decodes;
    };
    const Case cases[] = {
        {"bmp of 4000 x 4000 in 60 bytes of pixels", Bmp([](std::vector<std::uint8_t>& b) {
             // Bytes 18 and 22 of a BMP hold the little-endian width and height. Only the claim
             // changes; the stored pixels stay those of a 3 x 2 picture.
             win::WriteLe32(b.data() + 18, 4000);
             win::WriteLe32(b.data() + 22, 4000);
         }),
         false},
        {"png with an empty first IDAT", PngWithChunkBeforeData("IDAT", 0, 0), false},
        {"png with an IDAT past the end", PngWithChunkBeforeData("IDAT", 0x7FFFFFF0, 16), false},
        {"bmp one row short",
         Bmp([](std::vector<std::uint8_t>& b) { b.erase(b.end() - 12, b.end()); }), false},
        {"bmp without the last row's padding",
         Bmp([](std::vector<std::uint8_t>& b) { b.erase(b.end() - 3, b.end()); }), true},
        {"png with an empty ancillary chunk", PngWithChunkBeforeData("tEXt", 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        const Hresult hr = DecodeImage(c.file.data(), std::uint32_t(c.file.size()), &image);
        EXPECT_EQ(hr, c.decodes ? kOk : kErrInvalidData);
        if (c.decodes) {
            // Pixel 3 is 0xFF123456. Its alpha is already 255, so the 24-bit BMP, which stores
            // none, and the PNG must both return it exactly. at() throws if the picture comes back
            // too small.
            EXPECT_EQ(image.Argb(0, 0).at(3), kPicture[3]);  // an opaque pixel
        }
    }
}

TEST_F(ImageTest, DxtSurvivesWritingAndReading) {
    // A 4x4 block of two colours compresses without loss.
    std::uint32_t pixels[16];
    // The upper two rows are red and the lower two blue. Both colours are exact in the 5:6:5
    // endpoints of a DXT1 block, so the comparison can be exact.
    for (int i = 0; i < 16; ++i) pixels[i] = i < 8 ? 0xFFFF0000 : 0xFF0000FF;
    // One DXT1 block is 8 bytes, which is also the pitch of an image one block wide.
    std::vector<std::uint8_t> block(8);
    WriteArgb(kFmtDxt1, pixels, 4, 4, block.data(), 8);
    const auto dds = WriteDds(kFmtDxt1, 4, 4, block.data(), 8);
    DecodedImage image;
    ASSERT_EQ(DecodeImage(dds.data(), std::uint32_t(dds.size()), &image), kOk);
    EXPECT_EQ(image.format, kFmtDxt1);
    const auto argb = image.Argb(0, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(argb[i], pixels[i]);
}

TEST_F(ImageTest, TextureFromMemoryTakesThePicturesSizeAndFormat) {
    std::vector<std::uint8_t> png;
    ASSERT_EQ(EncodeImage(ImageFileFormat::kPng, kPicture, 3, 2, true, &png), kOk);
    Ref<Texture> texture;
    ImageInfo info;
    // Width and height 0 and kFmtUnknown leave the size and format to the file: 3 x 2 in A8R8G8B8.
    // With no filter and no colour key the texels must equal kPicture bit for bit.
    ASSERT_EQ(CreateTextureFromFileInMemoryEx(device_.Get(), png.data(), std::uint32_t(png.size()),
                                              0, 0, 1, 0, kFmtUnknown, Pool::kManaged, kFilterNone,
                                              kDefault, 0, &info, nullptr, texture.Put()),
              kOk);
    EXPECT_EQ(info.format, kFmtA8R8G8B8);
    EXPECT_EQ(texture->level(0)->desc().width, 3u);
    EXPECT_EQ(Level0(texture.Get()), std::vector<std::uint32_t>(kPicture, kPicture + 6));

    // Doubled in size with point filtering, in a 16-bit format.
    ASSERT_EQ(CreateTextureFromFileInMemoryEx(
                  device_.Get(), png.data(), std::uint32_t(png.size()), 6, 4, 1, 0, kFmtA4R4G4B4,
                  Pool::kManaged, kFilterPoint, kDefault, 0, nullptr, nullptr, texture.Put()),
              kOk);
    // Each source pixel becomes a 2 x 2 block, so texels 0 and 1 are both the red one. Row 3,
    // column 5 comes from the last pixel, 0x40000000: its alpha is stored as 4 in four bits and
    // widens to 0x44.
    const auto big = Level0(texture.Get());
    EXPECT_EQ(big[0], 0xFFFF0000u);
    EXPECT_EQ(big[1], 0xFFFF0000u);
    EXPECT_EQ(big[6 * 3 + 5], 0x44000000u);
}

TEST_F(ImageTest, LoadingIntoARectangleLeavesTheRestAlone) {
    std::vector<std::uint8_t> bmp;
    ASSERT_EQ(EncodeImage(ImageFileFormat::kBmp, kPicture, 3, 2, true, &bmp), kOk);
    Ref<Texture> texture;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, kFmtA8R8G8B8, Pool::kManaged, texture.Put()), kOk);
    // Left, top, right, bottom, with the last two exclusive: 7 - 4 = 3 wide and 7 - 5 = 2 high,
    // the picture's own size, so nothing is scaled.
    const Rect where{4, 5, 7, 7};
    ASSERT_EQ(
        LoadSurfaceFromFileInMemory(texture->level(0), nullptr, &where, bmp.data(),
                                    std::uint32_t(bmp.size()), nullptr, kFilterNone, 0, nullptr),
        kOk);
    const auto argb = Level0(texture.Get());
    // The rectangle's first texel, its last one at row 6, column 6, and the neighbour just left of
    // it, which must keep its zero.
    EXPECT_EQ(argb[5 * 8 + 4], kPicture[0]);
    EXPECT_EQ(argb[6 * 8 + 6], kPicture[5]);
    EXPECT_EQ(argb[5 * 8 + 3], 0u);
}

TEST_F(ImageTest, SavedSurfaceReadsBack) {
    Ref<Surface> surface;
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(3, 2, kFmtA8R8G8B8, Pool::kSystemMem, surface.Put()),
        kOk);
    // One copy covers both rows, which relies on a pitch of 3 x 4 = 12 bytes with no padding
    // between them.
    std::memcpy(surface->pixels().data(), kPicture, sizeof kPicture);
    std::vector<std::uint8_t> jpg;
    ASSERT_EQ(
        SaveSurfaceToFileInMemory(&jpg, ImageFileFormat::kJpg, surface.Get(), nullptr, nullptr),
        kOk);
    // JPEG does not keep exact colours, so only the type and the width are compared.
    ImageInfo info;
    ASSERT_EQ(GetImageInfoFromMemory(jpg.data(), std::uint32_t(jpg.size()), &info), kOk);
    EXPECT_EQ(info.image_file_format, ImageFileFormat::kJpg);
    EXPECT_EQ(info.width, 3u);
}

}  // namespace
}  // namespace gpu
