// The floor grid: how a cell is addressed (a point, a linear cell number, a
// rectangle), what "none" is in each form, how grid coordinates map to world
// positions (5 units a cell, x east, z north against the grid's y), and the
// eight directions clockwise from north. The operations read the current
// floor's dimensions from three process-wide values that every layout build
// and restore writes; before any floor every index query answers none.
#pragma once

#include <cstdint>

#include "platform/gpu/math.h"

namespace vessik::stratum {

// Current grid dimensions (0 at start), written together by a layout build
// or restore.
extern std::uint32_t grid_width;
extern std::uint32_t grid_height;
extern std::uint32_t grid_count;
// Writes width, height and their product.
void set_grid(std::uint32_t width, std::uint32_t height);

// The none coordinate of a point, and the none end of a rectangle.
inline constexpr std::int32_t grid_none = INT32_MIN;
inline constexpr std::int32_t grid_none_end = INT32_MIN + 1;

// A cell point: x east, y south, (0, 0) the north-west corner.
template <typename T>
struct horizontal_t {
    T x = 0;
    T y = 0;
    bool operator==(const horizontal_t&) const = default;
};
using point_t = horizontal_t<std::int32_t>;
// A point in cell units, an integral value being a cell's centre; NaN is none.
using float_point_t = horizontal_t<float>;

inline constexpr point_t kNonePoint{grid_none, grid_none};

// A cell rectangle; x1 and y1 are one past the last column and row.
template <typename T>
struct h_rect_t {
    T x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const h_rect_t&) const = default;
};
using rect_t = h_rect_t<std::int32_t>;

// x + y * width; -1 for none.
using grid_no = std::int32_t;

// x + y * width when x and y (as unsigned) are inside the grid; else -1.
grid_no grid_index(point_t point);
// The point of a cell number below the count, else the none point.
point_t grid_from_index(grid_no index);
// Each coordinate as a float; none becomes NaN.
float_point_t grid_to_float(point_t point);
// Each coordinate rounded half to even; NaN becomes none.
point_t float_to_grid(float_point_t point);
grid_no float_to_grid_no(float_point_t point);

// The centre of a rectangle in cell units; NaN for a none start or end.
float_point_t grid_rect_center(const rect_t& rect);
// The centre of a when the two are equal, else the midpoint of the centres.
float_point_t grid_rects_midpoint(const rect_t& a, const rect_t& b);

// One axis from grid to world and back; n is the axis' cell count and flip
// turns the axis around (the grid's y against world z).
float grid_axis_to_world(float c, std::int32_t n, bool flip);
float world_axis_to_grid(float w, std::int32_t n, bool flip);
// (x, 0, z) of a grid point on the current floor.
gpu::Vector3 grid_point_to_world(float_point_t point);
gpu::Vector3 grid_to_world(const rect_t& rect);
gpu::Vector3 grid_cell_to_world(point_t point);
gpu::Vector3 grid_no_to_world(grid_no index);
// As grid_point_to_world with world y the height, unless it is NaN.
gpu::Vector3 grid_point_to_world_at(float_point_t point, float height);

// Directions 0 (north) to 7 clockwise; -1 is none.
inline constexpr std::int32_t kNoDir = -1;
// The cell step of a direction; (0, 0) outside 0 to 7.
point_t dir_offset(std::int32_t dir);
// The unit vector of a direction in grid axes; (0, 0) outside 0 to 7.
float_point_t dir_unit_vector(std::int32_t dir);
// (dir + step) modulo 8; -1 when dir is outside 0 to 7.
std::int32_t dir_add(std::int32_t dir, std::int32_t step);
// Radians clockwise from north: atan2(dy, dx) + pi/2; NaN for (0, 0).
float offset_to_angle(point_t offset);
// The same angle of a world vector (y ignored); NaN when x and z are 0.
float world_vector_to_angle(const gpu::Vector3& vector);
// The nearest direction of an angle; -1 for NaN.
std::int32_t dir_from_angle(float angle);

// x in [0, period): NaN when x or the period is NaN, 0 for a period of 0 or
// less, NaN for an infinite period; +inf gives the period, -inf 0; a
// negative x is lifted by whole periods first.
float wrap_positive(float x, float period);

// Resets the dimensions to zero (tests).
void reset_grid_for_testing();

}  // namespace vessik::stratum
