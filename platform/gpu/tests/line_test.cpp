// The line drawer: quads of the line's width, feathered edges when
// antialiased, states put back, nothing drawn while the device is lost.
#include "platform/gpu/line.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"
#include "platform/gpu/tests/recording_device_fixture.h"

namespace gpu {
namespace {

struct LineVertex {
    float x, y, z, rhw;
    Color colour;
};

class LineTest : public RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        ASSERT_EQ(CreateLine(device_.Get(), line_.Put()), kOk);
        ASSERT_EQ(device_->BeginScene(), kOk);
    }
    void TearDown() override { device_->EndScene(); }

    std::vector<LineVertex> LastVertices() const {
        const RecordedDraw& draw = backend_->draws().back();
        std::vector<LineVertex> v(draw.vertices.size() / sizeof(LineVertex));
        std::memcpy(v.data(), draw.vertices.data(), draw.vertices.size());
        return v;
    }

    Ref<Line> line_;
};

TEST_F(LineTest, AWideLineIsAQuadAndAntialiasingFeathersItsSides) {
    const Vector2 points[2] = {{10, 10}, {30, 10}};
    line_->SetWidth(4);
    device_->SetFVF(0x102);
    ASSERT_EQ(line_->Draw(points, 2, 0xFF00FF00), kOk);
    std::vector<LineVertex> v = LastVertices();
    ASSERT_EQ(v.size(), 6u);
    float top = 1e9f, bottom = -1e9f;
    for (const LineVertex& vertex : v) {
        top = std::min(top, vertex.y);
        bottom = std::max(bottom, vertex.y);
        EXPECT_EQ(vertex.colour, 0xFF00FF00u);
    }
    EXPECT_FLOAT_EQ(top, 8);
    EXPECT_FLOAT_EQ(bottom, 12);
    std::uint32_t fvf = 0;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x102u);

    line_->SetAntialias(true);
    ASSERT_EQ(line_->Draw(points, 2, 0xFF00FF00), kOk);
    v = LastVertices();
    ASSERT_EQ(v.size(), 18u);
    int clear = 0;
    for (const LineVertex& vertex : v) clear += (vertex.colour >> 24) == 0;
    EXPECT_EQ(clear, 6);  // the outer edge of both feathers
}

TEST_F(LineTest, NothingIsDrawnWhileTheDeviceIsLost) {
    const Vector2 points[2] = {{0, 0}, {5, 5}};
    const std::size_t before = backend_->draws().size();
    line_->OnLostDevice();
    EXPECT_EQ(line_->Draw(points, 2, 0xFFFFFFFF), kErrInvalidCall);
    line_->OnResetDevice();
    EXPECT_EQ(line_->Draw(points, 2, 0xFFFFFFFF), kOk);
    EXPECT_EQ(line_->Draw(points, 1, 0xFFFFFFFF), kErrInvalidCall);
    EXPECT_EQ(backend_->draws().size(), before + 1);
}

}  // namespace
}  // namespace gpu
