// Drawing into the RGBA canvas.
#include "tools/picture_canvas.h"

#include <algorithm>
#include <cmath>

namespace tools {
namespace {

// Draws shapes into a buffer of four bytes per pixel, stored row by row. Box, Frame and Gradient
// blend whole pixels, while Circle, Ring, Polygon and Outline give Cover a bounding box and an
// inside test, and Cover turns sample hits into partial coverage for smooth edges. Both ways end
// in Blend, which mixes one pixel into the canvas; Fill and Copy overwrite pixels instead. Parts
// of a shape outside the canvas are dropped.
constexpr int kSamplesPerSide = 4;

// Rounds to nearest, then clamps, so a value slightly outside 0 to 255 cannot wrap around in the
// cast.
std::uint8_t Channel(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The subtraction is done in int, so falling ranges work: from 200 to 100 at t = 0.25 gives 175.
std::uint8_t Mix(std::uint8_t from, std::uint8_t to, double t) {
    return Channel(from + (to - from) * t);
}

}  // namespace

// Negative sizes become 0 and give an empty canvas. The buffer is sized from width_ and height_,
// so both must be declared before pixels_ in the class. Pixels start as transparent black.
PictureCanvas::PictureCanvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_ * 4, 0) {}

Rgba PictureCanvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void PictureCanvas::Fill(Rgba colour) {
    for (std::size_t at = 0; at < pixels_.size(); at += 4) {
        pixels_[at] = colour.r;
        pixels_[at + 1] = colour.g;
        pixels_[at + 2] = colour.b;
        pixels_[at + 3] = colour.a;
    }
}

// The column and row limits are offsets within the rectangle, valid for source and target at once.
// On a canvas 10 wide, x = -2, to_x = 5 and width 8 leave offsets 2 to 4: columns 0 to 2 land on 7
// to 9.
void PictureCanvas::Copy(int x, int y, int width, int height, int to_x, int to_y) {
    // Only the part inside the canvas on both sides.
    const int first_column = std::max({0, -x, -to_x});
    const int last_column = std::min({width, width_ - x, width_ - to_x});
    const int first_row = std::max({0, -y, -to_y});
    const int last_row = std::min({height, height_ - y, height_ - to_y});
    // Reading from a snapshot keeps overlapping areas right; otherwise pixels already overwritten
    // would be copied again.
    const std::vector<std::uint8_t> source = pixels_;
    const auto offset = [this](int column, int row) {
        return (static_cast<std::size_t>(row) * width_ + column) * 4;
    };
    for (int row = first_row; row < last_row; ++row) {
        for (int column = first_column; column < last_column; ++column) {
            const auto from = source.begin() + offset(x + column, y + row);
            std::copy(from, from + 4, pixels_.begin() + offset(to_x + column, to_y + row));
        }
    }
}

// Puts the colour over the pixel, with its alpha scaled by coverage. Colours are stored without
// alpha multiplied in, so the weighted sum is divided by the resulting alpha. Opaque red at
// coverage 0.5 on a transparent pixel stays red 255 with alpha 128; on opaque blue it gives red
// 128, blue 128, alpha 255.
void PictureCanvas::Blend(int x, int y, Rgba colour, double coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    const double source = colour.a / 255.0 * coverage;
    const double below = p[3] / 255.0 * (1 - source);
    const double alpha = source + below;
    // With both shares zero there is no colour to compute, and the divisions below would be by
    // zero.
    if (alpha <= 0) return;
    p[0] = Channel((colour.r * source + p[0] * below) / alpha);
    p[1] = Channel((colour.g * source + p[1] * below) / alpha);
    p[2] = Channel((colour.b * source + p[2] * below) / alpha);
    p[3] = Channel(alpha * 255);
}

void PictureCanvas::Box(int x, int y, int width, int height, Rgba colour) {
    // A box is a frame whose border fills it.
    Frame(x, y, width, height, std::max(width, height), colour);
}

// Each pixel is visited once, so a translucent colour is not blended twice at the corners. Borders
// are measured from the unclipped rectangle, so a frame partly off the canvas gets no border along
// the canvas edge.
void PictureCanvas::Frame(int x, int y, int width, int height, int thickness, Rgba colour) {
    const int right = x + width;
    const int bottom = y + height;
    for (int row = std::max(y, 0); row < std::min(bottom, height_); ++row) {
        const bool border_row = row < y + thickness || row >= bottom - thickness;
        for (int column = std::max(x, 0); column < std::min(right, width_); ++column) {
            if (border_row || column < x + thickness || column >= right - thickness) {
                Blend(column, row, colour, 1);
            }
        }
    }
}

void PictureCanvas::Gradient(int x, int y, int width, int height, GradientDirection direction,
                             Rgba from, Rgba to) {
    const bool horizontal = direction == GradientDirection::kHorizontal;
    const int steps = horizontal ? width : height;
    for (int i = 0; i < steps; ++i) {
        // Both end colours are reached: five steps use t = 0, 0.25, 0.5, 0.75 and 1. A single step
        // takes `from` and avoids dividing by zero.
        const double t = steps > 1 ? static_cast<double>(i) / (steps - 1) : 0.0;
        const Rgba colour{Mix(from.r, to.r, t), Mix(from.g, to.g, t), Mix(from.b, to.b, t),
                          Mix(from.a, to.a, t)};
        if (horizontal) {
            Box(x + i, y, 1, height, colour);
        } else {
            Box(x, y + i, width, 1, colour);
        }
    }
}

// Tests 16 points in each pixel of the clipped bounding box and blends by the share that lies
// inside; 4 hits give coverage 0.25. `inside` gets canvas coordinates in which pixel (c, r) spans
// c to c + 1 and r to r + 1. The box must enclose the shape, or the shape is cut off.
template <typename Inside>
void PictureCanvas::Cover(double left, double top, double right, double bottom, Rgba colour,
                          Inside inside) {
    const int first_column = std::max(static_cast<int>(std::floor(left)), 0);
    const int last_column = std::min(static_cast<int>(std::ceil(right)), width_);
    const int first_row = std::max(static_cast<int>(std::floor(top)), 0);
    const int last_row = std::min(static_cast<int>(std::ceil(bottom)), height_);
    constexpr double kStep = 1.0 / kSamplesPerSide;
    for (int row = first_row; row < last_row; ++row) {
        for (int column = first_column; column < last_column; ++column) {
            int hits = 0;
            for (int sy = 0; sy < kSamplesPerSide; ++sy) {
                for (int sx = 0; sx < kSamplesPerSide; ++sx) {
                    // Samples sit at the centres of the sub-cells, at 0.125, 0.375, 0.625 and
                    // 0.875 of the pixel.
                    if (inside(column + (sx + 0.5) * kStep, row + (sy + 0.5) * kStep)) ++hits;
                }
            }
            Blend(column, row, colour,
                  static_cast<double>(hits) / (kSamplesPerSide * kSamplesPerSide));
        }
    }
}

// Whole coordinates are pixel corners, so a circle centred on pixel 10 needs 10.5. Comparing
// squares avoids a square root for each sample.
void PictureCanvas::Circle(double cx, double cy, double radius, Rgba colour) {
    if (radius <= 0) return;
    Cover(cx - radius, cy - radius, cx + radius, cy + radius, colour, [&](double x, double y) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    });
}

void PictureCanvas::Ring(double cx, double cy, double radius, double thickness, Rgba colour) {
    if (radius <= 0 || thickness <= 0) return;
    // The thickness grows inward: radius 10 and thickness 3 cover distances 7 to 10. A thickness
    // of at least the radius gives a full disc.
    const double inner = std::max(radius - thickness, 0.0);
    Cover(cx - radius, cy - radius, cx + radius, cy + radius, colour, [&](double x, double y) {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d2 <= radius * radius && d2 >= inner * inner;
    });
}

// Uses the even-odd rule: a sample is inside when a ray from it towards larger x crosses an odd
// number of edges. Areas that the outline encloses twice therefore stay empty.
void PictureCanvas::Polygon(std::span<const CanvasPoint> points, Rgba colour) {
    if (points.size() < 3) return;
    double left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const CanvasPoint& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    Cover(left, top, right, bottom, colour, [&](double x, double y) {
        bool inside = false;
        // j trails i and starts at the last point, so the closing edge is tested too.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const CanvasPoint& a = points[i];
            const CanvasPoint& b = points[j];
            // The first test passes only edges with ends on different sides of the sample's row.
            // It also keeps horizontal edges from reaching the division, where b.y - a.y would be
            // 0.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
                inside = !inside;
            }
        }
        return inside;
    });
}

// Covers the samples within half the thickness of any edge, the closing one included, which rounds
// the corners. All edges share one Cover call, so translucent joints are not blended twice.
void PictureCanvas::Outline(std::span<const CanvasPoint> points, double thickness, Rgba colour) {
    if (points.size() < 2 || thickness <= 0) return;
    const double half = thickness / 2;
    double left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const CanvasPoint& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    Cover(left - half, top - half, right + half, bottom + half, colour, [&](double x, double y) {
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const CanvasPoint& a = points[j];
            const CanvasPoint& b = points[i];
            // The distance from (x, y) to the segment a-b.
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length2 = dx * dx + dy * dy;
            // t is the nearest point's place along the segment, held to its ends. From (0,0) to
            // (10,0), the sample (13,4) gives 1.3, clamped to 1, and so distance 5 from the end.
            // Coinciding points use t = 0.
            const double t = length2 > 0
                                 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0)
                                 : 0.0;
            const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
            if (ex * ex + ey * ey <= half * half) return true;
        }
        return false;
    });
}

}  // namespace tools
