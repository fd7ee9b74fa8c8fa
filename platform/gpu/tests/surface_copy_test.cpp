// Copies between surfaces on the recording device: a rectangle stretched
// into a rectangle of another surface and format, point and linear, and an
// update of a system-memory rectangle at a point. Pixels outside the
// destination rectangle keep what they had.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/gpu/tests/recording_device_fixture.h"

namespace gpu {
namespace {

class SurfaceCopyTest : public RecordingDeviceTest {
protected:
    Ref<Surface> Plain(std::uint32_t width, std::uint32_t height, Format format, Pool pool) {
        Ref<Surface> surface;
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(width, height, format, pool, surface.Put(),
                                                       nullptr),
                  kOk);
        return surface;
    }
    // The A8R8G8B8 pixel at (x, y) of a 32-bit surface.
    static std::uint32_t At(Surface& surface, int x, int y) {
        surface.SyncToCpu();
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, surface.pixels().data() + y * surface.pitch() + x * 4, 4);
        return pixel;
    }
    static std::uint16_t At16(Surface& surface, int x, int y) {
        surface.SyncToCpu();
        std::uint16_t pixel = 0;
        std::memcpy(&pixel, surface.pixels().data() + y * surface.pitch() + x * 2, 2);
        return pixel;
    }
};

TEST_F(SurfaceCopyTest, AStretchCopiesTheRectangleIntoTheRectangleAndNothingElse) {
    Ref<Surface> back;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, 0, back.Put()), kOk);
    // Columns 10 and 11 red and green on rows 4 and 5, the rest blue.
    ASSERT_EQ(device_->ColorFill(back.Get(), nullptr, 0x000000FFu), kOk);
    const Rect red{10, 4, 11, 6}, green{11, 4, 12, 6};
    ASSERT_EQ(device_->ColorFill(back.Get(), &red, 0x00FF0000u), kOk);
    ASSERT_EQ(device_->ColorFill(back.Get(), &green, 0x0000FF00u), kOk);

    Ref<Surface> target = Plain(16, 16, kFmtA8R8G8B8, Pool::kDefault);
    ASSERT_EQ(device_->ColorFill(target.Get(), nullptr, 0x12345678u), kOk);
    // Point copy of the 2 x 2 block to (3, 7): the back buffer has no alpha
    // and reads opaque.
    const Rect source{10, 4, 12, 6}, at{3, 7, 5, 9};
    ASSERT_EQ(device_->StretchRect(back.Get(), &source, target.Get(), &at, kTexFPoint), kOk);
    EXPECT_EQ(At(*target, 3, 7), 0xFFFF0000u);
    EXPECT_EQ(At(*target, 4, 8), 0xFF00FF00u);
    for (const auto [x, y] : std::array<std::array<int, 2>, 4>{{{2, 7}, {5, 7}, {3, 6}, {4, 9}}})
        EXPECT_EQ(At(*target, x, y), 0x12345678u) << x << "," << y;

    // Linear halving: one pixel, the mean of red and green.
    const Rect one{0, 0, 1, 1};
    ASSERT_EQ(device_->StretchRect(back.Get(), &source, target.Get(), &one, kTexFLinear), kOk);
    EXPECT_EQ(At(*target, 0, 0), 0xFF808000u);
    EXPECT_EQ(At(*target, 1, 0), 0x12345678u);

    // Linear halving of a column of four rows: each pixel the mean of two.
    for (std::int32_t row = 0; row < 4; ++row) {
        const Rect cell{20, row, 21, row + 1};
        ASSERT_EQ(device_->ColorFill(back.Get(), &cell, std::uint32_t(row * 0x40) << 16), kOk);
    }
    const Rect column{20, 0, 21, 4}, half{8, 0, 9, 2};
    ASSERT_EQ(device_->StretchRect(back.Get(), &column, target.Get(), &half, kTexFLinear), kOk);
    EXPECT_EQ(At(*target, 8, 0), 0xFF200000u);
    EXPECT_EQ(At(*target, 8, 1), 0xFFA00000u);

    // Into a 16-bit surface: red stays pure red.
    Ref<Surface> small = Plain(8, 8, kFmtR5G6B5, Pool::kDefault);
    ASSERT_EQ(device_->ColorFill(small.Get(), nullptr, 0xFF000000u), kOk);
    const Rect to{5, 5, 6, 6};
    ASSERT_EQ(device_->StretchRect(back.Get(), &red, small.Get(), &to, kTexFPoint), kOk);
    EXPECT_EQ(At16(*small, 5, 5), 0xF800u);
    EXPECT_EQ(At16(*small, 4, 5), 0x0000u);

    const Rect outside{60, 0, 70, 4};
    EXPECT_EQ(device_->StretchRect(back.Get(), &outside, target.Get(), nullptr, kTexFPoint),
              kErrInvalidCall);
}

TEST_F(SurfaceCopyTest, AnUpdateCopiesASystemRectangleToAPoint) {
    Ref<Surface> from = Plain(8, 8, kFmtA8R8G8B8, Pool::kSystemMem);
    LockedRect locked{};
    ASSERT_EQ(from->LockRect(&locked, nullptr, 0), kOk);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint32_t pixel = 0xFF000000u | std::uint32_t(y * 16 + x);
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &pixel,
                        4);
        }
    ASSERT_EQ(from->UnlockRect(), kOk);
    Ref<Surface> to = Plain(8, 8, kFmtA8R8G8B8, Pool::kDefault);
    ASSERT_EQ(device_->ColorFill(to.Get(), nullptr, 0u), kOk);
    const Rect cells{2, 3, 4, 5};
    const std::array<std::int32_t, 2> point{5, 1};
    ASSERT_EQ(device_->UpdateSurface(from.Get(), &cells, to.Get(), &point), kOk);
    EXPECT_EQ(At(*to, 5, 1), 0xFF000032u);
    EXPECT_EQ(At(*to, 6, 2), 0xFF000043u);
    EXPECT_EQ(At(*to, 4, 1), 0u);
    EXPECT_EQ(At(*to, 7, 1), 0u);
    EXPECT_EQ(At(*to, 5, 3), 0u);
}

}  // namespace
}  // namespace gpu
