// A picture drawn by code: an RGBA canvas with fills, boxes, gradients,
// circles, rings, polygons and outlines, for the sample content's pictures.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tools {

// Straight (not premultiplied) 8-bit colour.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

struct CanvasPoint {
    double x = 0, y = 0;
};

enum class GradientDirection { kHorizontal, kVertical };

// Shapes are blended over what is there ("source over"). Pixel (x, y) covers
// the square from (x, y) to (x + 1, y + 1): boxes and gradients take whole
// pixels, while circles, rings, polygons and outlines take the share of 4x4 sample
// points inside them, which smooths their edges. Anything outside the canvas
// is clipped.
class PictureCanvas {
public:
    // A transparent canvas; sizes below 0 count as 0.
    PictureCanvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba At(int x, int y) const;
    // Rows top to bottom, 4 bytes R, G, B, A per pixel.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // Every pixel becomes `colour`, without blending.
    void Fill(Rgba colour);
    // Copies the pixels of the box at (x, y) to (to_x, to_y), replacing what
    // is there; parts outside the canvas on either side are left out. The two
    // boxes may overlap.
    void Copy(int x, int y, int width, int height, int to_x, int to_y);
    void Box(int x, int y, int width, int height, Rgba colour);
    // The border of the box, `thickness` pixels wide inside it.
    void Frame(int x, int y, int width, int height, int thickness, Rgba colour);
    // From `from` at the first column (row) to `to` at the last.
    void Gradient(int x, int y, int width, int height, GradientDirection direction, Rgba from,
                  Rgba to);
    void Circle(double cx, double cy, double radius, Rgba colour);
    // The band between `radius` and `radius - thickness`.
    void Ring(double cx, double cy, double radius, double thickness, Rgba colour);
    // Filled by the even-odd rule; fewer than 3 points draw nothing.
    void Polygon(std::span<const CanvasPoint> points, Rgba colour);
    // The closed path through the points, `thickness` wide and centred on
    // it, with round corners; two points draw a line. Each pixel is blended
    // once, so translucent outlines stay even where edges meet.
    void Outline(std::span<const CanvasPoint> points, double thickness, Rgba colour);

private:
    void Blend(int x, int y, Rgba colour, double coverage);
    // Blends `colour` over the pixels of the box (left, top, right, bottom)
    // by the share of their sample points for which `inside(x, y)` holds.
    template <typename Inside>
    void Cover(double left, double top, double right, double bottom, Rgba colour, Inside inside);

    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace tools
