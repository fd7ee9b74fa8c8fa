// Pixels of the canvas's shapes: what they cover, how they blend, and that
// they clip at the edges.
#include <gtest/gtest.h>

#include "tools/picture_canvas.h"

namespace {

using tools::CanvasPoint;
using tools::PictureCanvas;
using tools::Rgba;

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

TEST(PictureCanvas, BoxCoversWholePixelsAndClipsAtTheEdges) {
    PictureCanvas canvas(4, 4);
    canvas.Box(-1, 2, 3, 5, kRed);  // columns -1..1, rows 2..6
    EXPECT_EQ(canvas.At(0, 2), kRed);
    EXPECT_EQ(canvas.At(1, 3), kRed);
    EXPECT_EQ(canvas.At(2, 2), kClear);
    EXPECT_EQ(canvas.At(0, 1), kClear);
    canvas.Box(10, 10, 5, 5, kRed);  // wholly outside: nothing, no crash
    canvas.Box(0, 0, -3, 2, kRed);
    EXPECT_EQ(canvas.At(0, 0), kClear);
}

TEST(PictureCanvas, FrameLeavesTheInsideUntouched) {
    PictureCanvas canvas(6, 6);
    canvas.Frame(0, 0, 6, 6, 2, kBlue);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(canvas.At(i, 1), kBlue) << i;
        EXPECT_EQ(canvas.At(4, i), kBlue) << i;
    }
    EXPECT_EQ(canvas.At(2, 2), kClear);
    EXPECT_EQ(canvas.At(3, 3), kClear);
}

TEST(PictureCanvas, CopyReplacesPixelsEvenWhereTheBoxesOverlap) {
    PictureCanvas canvas(4, 1);
    canvas.Box(0, 0, 1, 1, kRed);
    canvas.Box(1, 0, 1, 1, {0, 255, 0, 100});
    canvas.Copy(0, 0, 2, 1, 1, 0);  // shifts right by one over itself
    EXPECT_EQ(canvas.At(1, 0), kRed);
    EXPECT_EQ(canvas.At(2, 0), (Rgba{0, 255, 0, 100}));
    canvas.Copy(3, 0, 1, 1, 0, 0);  // a clear pixel replaces, not blends
    EXPECT_EQ(canvas.At(0, 0), kClear);
    // Now clear, red, green, clear; the box runs past both ends.
    canvas.Copy(1, 0, 4, 1, -1, 0);
    EXPECT_EQ(canvas.At(0, 0), (Rgba{0, 255, 0, 100}));
    EXPECT_EQ(canvas.At(1, 0), kClear);
    EXPECT_EQ(canvas.At(2, 0), (Rgba{0, 255, 0, 100}));
    EXPECT_EQ(canvas.At(3, 0), kClear);
}

TEST(PictureCanvas, TranslucentShapesBlendOverWhatIsThere) {
    PictureCanvas canvas(2, 1);
    canvas.Fill(kBlue);
    canvas.Box(0, 0, 1, 1, {255, 0, 0, 128});
    const Rgba over_blue = canvas.At(0, 0);
    EXPECT_EQ(over_blue.a, 255);
    EXPECT_EQ(over_blue.r, 128);
    EXPECT_EQ(over_blue.b, 127);
    // Over a clear pixel the colour stays and only the alpha is partial.
    PictureCanvas clear(1, 1);
    clear.Box(0, 0, 1, 1, {255, 0, 0, 128});
    EXPECT_EQ(clear.At(0, 0), (Rgba{255, 0, 0, 128}));
}

TEST(PictureCanvas, GradientRunsFromFirstToLastColumnOrRow) {
    PictureCanvas canvas(5, 3);
    canvas.Gradient(0, 0, 5, 2, tools::GradientDirection::kHorizontal, {0, 0, 0, 255},
                    {200, 100, 0, 255});
    EXPECT_EQ(canvas.At(0, 1), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(canvas.At(2, 0), (Rgba{100, 50, 0, 255}));
    EXPECT_EQ(canvas.At(4, 1), (Rgba{200, 100, 0, 255}));
    EXPECT_EQ(canvas.At(4, 2), kClear);
    canvas.Gradient(0, 0, 1, 3, tools::GradientDirection::kVertical, kRed, kBlue);
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(0, 2), kBlue);
}

TEST(PictureCanvas, CircleAndRingCoverByTheirSamplePoints) {
    PictureCanvas canvas(20, 20);
    canvas.Circle(10, 10, 5, kRed);
    EXPECT_EQ(canvas.At(10, 10), kRed);
    EXPECT_EQ(canvas.At(6, 9), kRed);
    EXPECT_EQ(canvas.At(3, 10), kClear);
    EXPECT_EQ(canvas.At(5, 5), kClear);   // outside the disc, inside its box
    const Rgba edge = canvas.At(14, 12);  // the rim passes through this pixel
    EXPECT_GT(edge.a, 0);
    EXPECT_LT(edge.a, 255);

    PictureCanvas ring(20, 20);
    ring.Ring(10, 10, 8, 2, kBlue);
    EXPECT_EQ(ring.At(10, 10), kClear);
    EXPECT_EQ(ring.At(10, 3), kBlue);
    EXPECT_EQ(ring.At(10, 1), kClear);
}

TEST(PictureCanvas, PolygonFillsByTheEvenOddRule) {
    PictureCanvas canvas(10, 10);
    const CanvasPoint triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    canvas.Polygon(triangle, kRed);
    EXPECT_EQ(canvas.At(1, 1), kRed);
    EXPECT_EQ(canvas.At(8, 8), kClear);
    // A star drawn in one stroke leaves its centre out.
    PictureCanvas star(40, 40);
    const CanvasPoint points[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    star.Polygon(points, kBlue);
    EXPECT_EQ(star.At(20, 22), kClear);
    EXPECT_EQ(star.At(20, 4), kBlue);
    // Too few points draw nothing.
    const CanvasPoint line[] = {{0, 0}, {9, 9}};
    PictureCanvas empty(10, 10);
    empty.Polygon(line, kRed);
    EXPECT_EQ(empty.pixels(), PictureCanvas(10, 10).pixels());
}

TEST(PictureCanvas, OutlineFollowsTheClosedPathAndBlendsEachPixelOnce) {
    PictureCanvas canvas(12, 12);
    const CanvasPoint square[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    canvas.Outline(square, 2, {255, 0, 0, 128});
    EXPECT_EQ(canvas.At(5, 1), (Rgba{255, 0, 0, 128}));  // on the top edge
    EXPECT_EQ(canvas.At(2, 1), (Rgba{255, 0, 0, 128}));  // where two edges meet: not doubled
    EXPECT_EQ(canvas.At(9, 5), (Rgba{255, 0, 0, 128}));  // the closing edge's neighbour
    EXPECT_EQ(canvas.At(5, 5), kClear);
    EXPECT_EQ(canvas.At(5, 4), kClear);
    // Two points are a line.
    PictureCanvas line(10, 3);
    const CanvasPoint ends[] = {{1, 1.5}, {9, 1.5}};
    line.Outline(ends, 1, kBlue);
    EXPECT_EQ(line.At(4, 1), kBlue);
    EXPECT_EQ(line.At(4, 0), kClear);
    EXPECT_EQ(line.At(4, 2), kClear);
}

}  // namespace
