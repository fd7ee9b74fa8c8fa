// The floor grid's cell numbering, world mapping and directions.
#include "dungeon/grid.h"

#include <cmath>
#include <limits>

#include "core/rounding.h"

namespace vessik::stratum {

// Converts between cell numbers, points, rectangles and world positions, and between offsets,
// angles and the eight directions. The world functions form a chain: a number becomes a point, the
// point a float point, and each axis is then scaled on its own. They read the dimensions written
// by set_grid, so results hold only for the current floor. None and NaN are passed along the chain
// rather than rejected.
std::uint32_t grid_width = 0;
std::uint32_t grid_height = 0;
std::uint32_t grid_count = 0;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kCellSize = 5.0f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kHalfPi = 1.57079632679489661923f;

// Clockwise from north; dir_add and dir_from_angle rely on this order.
constexpr point_t kOffsets[8] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                 {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};

// s modulo 8 into 0 to 7: a negative s is lifted by 8 * (1 - trunc(s / 8)).
std::int32_t reduce8(std::int64_t s) {
    // For s = -3 the lift is 8, giving 5; for s = -8 it is 16, giving 8 and then 0.
    if (s < 0) s += 8 * (1 - s / 8);
    return static_cast<std::int32_t>(s % 8);
}

float axis_center(std::int32_t start, std::int32_t end) {
    if (start == grid_none || end == grid_none_end) return kNaN;
    // Cells 2 to 5 (start 2, end 6) have their centre at 2 + 3 * 0.5 = 3.5, between cells 3 and 4.
    const std::int64_t last = std::int64_t{end} - 1;
    if (start == last) return static_cast<float>(start);
    return static_cast<float>(start) + static_cast<float>(last - start) * 0.5f;
}

}  // namespace

void set_grid(std::uint32_t width, std::uint32_t height) {
    grid_width = width;
    grid_height = height;
    grid_count = width * height;
}

grid_no grid_index(point_t point) {
    // As unsigned, negative and none coordinates become huge, so one comparison per axis rejects
    // them.
    const auto x = static_cast<std::uint32_t>(point.x);
    const auto y = static_cast<std::uint32_t>(point.y);
    if (x < grid_width && y < grid_height) return static_cast<grid_no>(x + y * grid_width);
    return -1;
}

point_t grid_from_index(grid_no index) {
    const auto n = static_cast<std::uint32_t>(index);
    // Catches -1 as well, and an empty grid, whose width of 0 must not reach the division.
    if (n >= grid_count) return kNonePoint;
    return {static_cast<std::int32_t>(n % grid_width), static_cast<std::int32_t>(n / grid_width)};
}

float_point_t grid_to_float(point_t point) {
    return {point.x == grid_none ? kNaN : static_cast<float>(point.x),
            point.y == grid_none ? kNaN : static_cast<float>(point.y)};
}

point_t float_to_grid(float_point_t point) {
    const auto axis = [](float v) {
        // Tested first because converting NaN to an integer is undefined.
        if (std::isnan(v)) return grid_none;
        return static_cast<std::int32_t>(round_half_even_float(v));
    };
    return {axis(point.x), axis(point.y)};
}

grid_no float_to_grid_no(float_point_t point) {
    return grid_index(float_to_grid(point));
}

float_point_t grid_rect_center(const rect_t& rect) {
    return {axis_center(rect.x0, rect.x1), axis_center(rect.y0, rect.y1)};
}

float_point_t grid_rects_midpoint(const rect_t& a, const rect_t& b) {
    const float_point_t ca = grid_rect_center(a);
    if (a == b) return ca;
    const float_point_t cb = grid_rect_center(b);
    const auto mid = [](float p, float q) { return p == q ? p : p + (q - p) * 0.5f; };
    return {mid(ca.x, cb.x), mid(ca.y, cb.y)};
}

float grid_axis_to_world(float c, std::int32_t n, bool flip) {
    if (std::isnan(c)) return kNaN;
    // With n = 30 and flip, c = 14 becomes 15 and then (15 - 15) * 5 = 0.
    const float v = flip ? static_cast<float>(n - 1) - c : c;
    return (v - static_cast<float>(n) * 0.5f) * kCellSize;
}

float world_axis_to_grid(float w, std::int32_t n, bool flip) {
    if (std::isnan(w)) return kNaN;
    const float v = w / kCellSize + static_cast<float>(n) * 0.5f;
    // The shift and scale are undone first and the flip last, the reverse of grid_axis_to_world.
    return flip ? static_cast<float>(n - 1) - v : v;
}

gpu::Vector3 grid_point_to_world(float_point_t point) {
    return {grid_axis_to_world(point.x, static_cast<std::int32_t>(grid_width), false), 0.0f,
            grid_axis_to_world(point.y, static_cast<std::int32_t>(grid_height), true)};
}

gpu::Vector3 grid_to_world(const rect_t& rect) {
    return grid_point_to_world(grid_rect_center(rect));
}

gpu::Vector3 grid_cell_to_world(point_t point) {
    return grid_point_to_world(grid_to_float(point));
}

gpu::Vector3 grid_no_to_world(grid_no index) {
    return grid_cell_to_world(grid_from_index(index));
}

gpu::Vector3 grid_point_to_world_at(float_point_t point, float height) {
    gpu::Vector3 world = grid_point_to_world(point);
    if (!std::isnan(height)) world.y = height;
    return world;
}

point_t dir_offset(std::int32_t dir) {
    if (static_cast<std::uint32_t>(dir) >= 8) return {0, 0};
    return kOffsets[dir];
}

float_point_t dir_unit_vector(std::int32_t dir) {
    if (static_cast<std::uint32_t>(dir) >= 8) return {0.0f, 0.0f};
    static const float diagonal = 1.0f / std::sqrt(2.0f);
    const point_t step = kOffsets[dir];
    // Diagonal steps are shortened so that each direction has length 1.
    const float scale = (step.x != 0 && step.y != 0) ? diagonal : 1.0f;
    return {static_cast<float>(step.x) * scale, static_cast<float>(step.y) * scale};
}

std::int32_t dir_add(std::int32_t dir, std::int32_t step) {
    if (static_cast<std::uint32_t>(dir) >= 8) return kNoDir;
    // Added in 64 bits, so a large step cannot overflow.
    return reduce8(std::int64_t{dir} + step);
}

float offset_to_angle(point_t offset) {
    if (offset.x == 0 && offset.y == 0) return kNaN;
    // North (0, -1) gives -pi/2 + pi/2 = 0. North-west gives -pi/4, a negative angle that
    // dir_from_angle wraps.
    return std::atan2(static_cast<float>(offset.y), static_cast<float>(offset.x)) + kHalfPi;
}

float world_vector_to_angle(const gpu::Vector3& vector) {
    if (vector.x == 0.0f && vector.z == 0.0f) return kNaN;
    // World z runs against the grid's y, hence the minus sign.
    return std::atan2(-vector.z, vector.x) + kHalfPi;
}

std::int32_t dir_from_angle(float angle) {
    if (std::isnan(angle)) return kNoDir;
    const float steps = wrap_positive(angle, kTwoPi) * 8.0f / kTwoPi;
    // An angle just short of a full turn, say 7.6 steps, rounds to 8, which reduce8 turns back to
    // north.
    return reduce8(static_cast<std::int64_t>(round_half_even_float(steps)));
}

float wrap_positive(float x, float period) {
    if (std::isnan(x) || std::isnan(period)) return kNaN;
    if (period <= 0.0f) return 0.0f;
    if (std::isinf(period)) return kNaN;
    if (std::isinf(x)) return x > 0.0f ? period : 0.0f;
    if (x >= 0.0f) return static_cast<float>(std::fmod(double{x}, double{period}));
    const float k = std::floor(-x / period);
    // With period 6, x = -7 gives k = 1 and 12 - 7 = 5. For x = -6 the sum is 6, the period
    // itself, which the last fmod brings to 0.
    const float lifted = (k * period + period) + x;
    return static_cast<float>(std::fmod(double{lifted}, double{period}));
}

void reset_grid_for_testing() {
    set_grid(0, 0);
}

}  // namespace vessik::stratum
