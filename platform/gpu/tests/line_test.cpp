// The line drawer: quads of the line's width, feathered edges when
// antialiased, states put back, nothing drawn while the device is lost.
#include "platform/gpu/line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"
#include "platform/gpu/tests/recording_device_fixture.h"

namespace gpu {
namespace {

// Mirrors the line's vertex format, kFvfXyzRhw | kFvfDiffuse. LastVertices copies raw bytes into
// it, so field order and size must match that format.
struct LineVertex {
    float x, y, z, rhw;
    Color colour;
};

// Opens a scene around each test body and closes it in TearDown, so the tests can call Draw
// directly.
class LineTest : public RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        ASSERT_EQ(CreateLine(device_.Get(), line_.Put()), kOk);
        ASSERT_EQ(device_->BeginScene(), kOk);
    }
    void TearDown() override { device_->EndScene(); }

    // Decodes the latest recorded draw; the count is its byte size divided by the vertex size. At
    // least one draw must have been recorded, because back() on an empty list is undefined.
    std::vector<LineVertex> LastVertices() const {
        const RecordedDraw& draw = backend_->draws().back();
        std::vector<LineVertex> v(draw.vertices.size() / sizeof(LineVertex));
        std::memcpy(v.data(), draw.vertices.data(), draw.vertices.size());
        return v;
    }

    Ref<Line> line_;
};

// At y = 10 a width of 4 reaches 2 to each side, so the quad spans y = 8 to 12 in two triangles, 6
// vertices. Antialiasing adds a quad along each side: 3 x 6 = 18.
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
    // A Draw outside Begin and End must hand back the vertex format that was set before it.
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x102u);

    line_->SetAntialias(true);
    ASSERT_EQ(line_->Draw(points, 2, 0xFF00FF00), kOk);
    v = LastVertices();
    ASSERT_EQ(v.size(), 18u);
    int clear = 0;
    // Counts vertices with alpha 0. A feather quad's two triangles touch its outer edge with three
    // vertices, and two feathers make 6.
    for (const LineVertex& vertex : v) clear += (vertex.colour >> 24) == 0;
    EXPECT_EQ(clear, 6);  // the outer edge of both feathers
}

// Three of the four calls must leave the draw count alone or be refused: the one while lost, and
// the one with a single point, which has no segment. Only the call after the reset with two points
// adds a draw.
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

TEST_F(LineTest, ATransformedLineKeepsItsDepthAndTheCallersDepthStates) {
    // x and y scaled onto the 64 x 32 viewport's clip square, z and w from
    // the points' own z so that depth and 1 / w differ per end.
    Matrix m = MatrixIdentity();
    // Vectors are rows multiplied from the left, so column 3 of the matrix forms w; these two
    // entries replace w = 1 with w = z.
    m.m[2][3] = 1.0f;  // w = z
    m.m[3][3] = 0.0f;
    m.m[2][2] = 0.5f;  // z' = z / 2, so depth 0.5 at every end
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZWriteEnable, 0);
    const Vector3 points[3] = {{0, 0, 1}, {0.5f, 0, 2}, {0.5f, 0.5f, 4}};
    ASSERT_EQ(line_->DrawTransform(points, 3, &m, 0xFF102030), kOk);
    const RecordedDraw& draw = backend_->draws().back();
    EXPECT_EQ(draw.state.render[kRsZEnable], 1u);
    EXPECT_EQ(draw.state.render[kRsZWriteEnable], 0u);
    const std::vector<LineVertex> v = LastVertices();
    // Three points make two segments of 6 vertices each.
    ASSERT_EQ(v.size(), 12u);
    // The first segment runs from the centre (32, 16) to x = 32 + 0.25 * 32.
    float left = 1e9f, right = -1e9f;
    // The second point has x = 0.5 and w = 2, hence 0.25 after the divide. This segment is
    // horizontal, so its width spreads in y only and the x extremes are exactly its ends.
    for (int i = 0; i < 6; ++i) {
        left = std::min(left, v[i].x);
        right = std::max(right, v[i].x);
        EXPECT_FLOAT_EQ(v[i].z, 0.5f);
    }
    EXPECT_FLOAT_EQ(left, 32);
    EXPECT_FLOAT_EQ(right, 40);
    // The ends have w = 1 and w = 4. Their reciprocals 1 and 0.25 are exact in binary, so == is
    // good enough here.
    bool near_end = false, far_end = false;
    for (const LineVertex& vertex : v) {
        near_end |= vertex.rhw == 1.0f;
        far_end |= vertex.rhw == 0.25f;
    }
    EXPECT_TRUE(near_end && far_end) << "1 / w of each end";
}

TEST_F(LineTest, TransformedSegmentsBehindTheNearPlaneAreCutAndNaNIsSkipped) {
    Matrix m = MatrixIdentity();
    m.m[2][3] = 1.0f;
    m.m[3][3] = 0.0f;
    m.m[3][2] = -0.5f;  // w = z, z' = z - 0.5: the near plane is z = 0.5
    const float nan = std::nanf("");
    const std::size_t before = backend_->draws().size();
    // Both points have a negative w. Dividing by it would mirror them back onto the screen, so the
    // segment must be dropped before the divide.
    const Vector3 hidden[2] = {{0, 0, -1}, {0.5f, 0, -2}};
    const Vector3 with_nan[2] = {{0, 0, 1}, {nan, 0, 1}};
    EXPECT_EQ(line_->DrawTransform(hidden, 2, &m, 0xFFFFFFFF), kOk);
    EXPECT_EQ(line_->DrawTransform(with_nan, 2, &m, 0xFFFFFFFF), kOk);
    EXPECT_EQ(backend_->draws().size(), before) << "nothing left to draw";

    // Runs from z = -1 to z = 1 and meets the near plane three quarters of the way, at y = 0.375.
    // The cut end has depth 0 and the far end (1 - 0.5) / 1 = 0.5, so no vertex may fall below 0.
    const Vector3 crossing[2] = {{0, 0, -1}, {0, 0.5f, 1}};
    ASSERT_EQ(line_->DrawTransform(crossing, 2, &m, 0xFFFFFFFF), kOk);
    ASSERT_EQ(backend_->draws().size(), before + 1) << "the part in front is drawn";
    for (const LineVertex& vertex : LastVertices()) EXPECT_GE(vertex.z, 0.0f);
}

// Begin and End must pair up: a second Begin or a second End is an invalid call. Draws in between
// share the line's states, and the caller's come back at End rather than after each Draw.
TEST_F(LineTest, BeginSetsTheLineStatesOnceAndEndPutsThemBack) {
    device_->SetFVF(0x102);
    device_->SetRenderState(kRsAlphaBlendEnable, 0);
    const Vector2 points[2] = {{1, 1}, {9, 9}};
    ASSERT_EQ(line_->Begin(), kOk);
    EXPECT_EQ(line_->Begin(), kErrInvalidCall);
    ASSERT_EQ(line_->Draw(points, 2, 0xFFFFFFFF), kOk);
    ASSERT_EQ(line_->Draw(points, 2, 0xFFFFFFFF), kOk);
    std::uint32_t fvf = 0, blend = 0;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, kFvfXyzRhw | kFvfDiffuse) << "still the line's inside the bracket";
    // The recorded state shows blending on at the time of the draw, although the caller had turned
    // it off.
    EXPECT_EQ(backend_->draws().back().state.render[kRsAlphaBlendEnable], 1u);
    ASSERT_EQ(line_->End(), kOk);
    EXPECT_EQ(line_->End(), kErrInvalidCall);
    device_->GetFVF(&fvf);
    device_->GetRenderState(kRsAlphaBlendEnable, &blend);
    EXPECT_EQ(fvf, 0x102u);
    EXPECT_EQ(blend, 0u);
}

}  // namespace
}  // namespace gpu
