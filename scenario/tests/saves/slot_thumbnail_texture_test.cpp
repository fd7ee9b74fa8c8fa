// Save-slot thumbnails written from a texture and read back as one.
#include "scenario/saves/slot_thumbnail_texture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/product.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/format.h"
#include "platform/gpu/resource.h"
#include "platform/gpu/texture_loader.h"
#include "platform/win/file.h"
#include "platform/win/folders.h"
#include "scenario/saves/save_slot_file.h"
#include "vlib/path_table.h"

namespace {

// Writes a two-coloured texture as a slot's thumbnail and reads it back, checking pixels, size,
// flag and text, and then the cases where reading or writing gives no picture. The textures are
// reference counted, so a test releases both the one it draws and the one it reads. The thumbnails
// are real files in slots 3 and 4, which TearDown deletes.
class SlotThumbnailTextureTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(product::kKeyPathW);
    }
    void TearDown() override {
        for (int slot : {3, 4}) DeleteSlotThumbnail(slot);
        reset_save_slots_for_testing();
        GraphicsTest::TearDown();
    }
    // A 64 x 32 picture: the left half red, the right half blue.
    static D3DTexture* Picture() {
        D3DTexture* texture = nullptr;
        EXPECT_EQ(CreateEmptyTexture(&texture, 64, 32, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kDefault),
                  gpu::kOk);
        // Right and bottom edges are exclusive, so the halves meet at x = 32 without overlapping.
        // The caller owns the returned texture and must release it.
        const gpu::Rect left{0, 0, 32, 32}, right{32, 0, 64, 32};
        EXPECT_EQ(texture->ColorFill(&left, 0xFFFF0000), gpu::kOk);
        EXPECT_EQ(texture->ColorFill(&right, 0xFF0000FF), gpu::kOk);
        return texture;
    }
    static std::uint32_t Pixel(D3DTexture* texture, int x, int y) {
        gpu::Ref<gpu::Surface> level;
        EXPECT_EQ(
            static_cast<gpu::Texture*>(texture->texture.Get())->GetSurfaceLevel(0, level.Put()),
            gpu::kOk);
        // The colours were filled on the device, so the surface is synchronised before its pixels
        // are read on the CPU. The mask drops alpha, leaving only red, green and blue to compare.
        level->SyncToCpu();
        const std::vector<std::uint32_t> argb =
            gpu::ReadArgb(level->desc().format, level->pixels().data(), level->pitch(),
                          level->desc().width, level->desc().height);
        return argb[std::size_t(y) * level->desc().width + std::size_t(x)] & 0xFFFFFF;
    }
};

TEST_F(SlotThumbnailTextureTest, PictureRoundTripsThroughTheSlotThumbnail) {
    D3DTexture* picture = Picture();
    ASSERT_EQ(WriteSlotThumbnail(3, picture, true, "{漢字/かんじ}[#f00]です"), 0);
    picture->Release();

    slot_thumbnail_picture_t read;
    ASSERT_EQ(ReadSlotThumbnailPicture(3, read), 0);
    ASSERT_NE(read.texture, nullptr);
    EXPECT_EQ(read.texture->content_width, 64u);
    EXPECT_EQ(read.texture->content_height, 32u);
    EXPECT_EQ(Pixel(read.texture, 0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(read.texture, 63, 31), 0x0000FFu);
    // 32 rows at 1280 : 720 allow 56.9 columns, rounded down to 56. Only the reported width is
    // cut; the texture keeps all 64 columns.
    EXPECT_EQ(read.width, 56) << "cut to 1280 : 720";
    EXPECT_EQ(read.height, 32);
    EXPECT_TRUE(read.flag);
    // The reading after the slash and the colour tag are dropped, leaving the plain text.
    EXPECT_EQ(read.text, "漢字です");
    EXPECT_EQ(read.texture->filter, gpu::kFilterLinear) << "loaded with the linear filter";
    // Loading sets this shared filter for its own use and has to put it back, or later texture
    // loads would inherit it.
    EXPECT_EQ(TextureLoadFilter, 0u) << "the loader's own choice again";
    read.texture->Release();

    EXPECT_EQ(ReadSlotThumbnailPicture(4, read), 1) << "no thumbnail";
    // A plain file copy keeps the record that names slot 3, so the picture is refused for slot 4.
    // The result must also come back empty, since the same variable held slot 3's picture and text
    // earlier.
    std::filesystem::copy_file(win::ToHostPath(SaveSlotPath(3, L".bmp")),
                               win::ToHostPath(SaveSlotPath(4, L".bmp")));
    EXPECT_EQ(ReadSlotThumbnailPicture(4, read), 1) << "a copy naming slot 3";
    EXPECT_EQ(read.texture, nullptr);
    EXPECT_TRUE(read.text.empty());
}

TEST_F(SlotThumbnailTextureTest, NoPictureDeletesTheThumbnail) {
    D3DTexture* picture = Picture();
    ASSERT_EQ(WriteSlotThumbnail(3, picture, false, "x"), 0);
    picture->Release();
    // Without a picture the call returns 2 and removes the existing file, so the slot does not go
    // on showing an outdated thumbnail.
    EXPECT_EQ(WriteSlotThumbnail(3, nullptr, false, "x"), 2);
    EXPECT_EQ(win::GetFileAttributes(SaveSlotPath(3, L".bmp")), win::kInvalidFileAttributes);
}

}  // namespace
