// The base every draw-node widget shares: three change counters that drive
// lazy re-layout, the property mixins a widget class is assembled from (a
// readable part holding the data, a writable part adding the chaining setter
// that bumps one counter on an effective change), and the drawing rules all
// widgets follow (opacity, transform, pixel snapping, half-pixel offset,
// saved device states).
#pragma once

#include <cstdint>
#include <span>

#include "core/draw_state.h"

namespace gpu {
class BaseTexture;
}

namespace vessik::widget {

class base_t {
public:
    base_t() = default;
    base_t(const base_t&) = delete;
    base_t& operator=(const base_t&) = delete;
    virtual ~base_t() = default;

    // Compared for equality only, so wrapping is harmless.
    std::int32_t geometry_serial = 0;
    std::int32_t content_serial = 0;
    std::int32_t colour_serial = 0;
};

// Fill direction of gauges and gradations: the edge it grows from.
enum class directional_t : std::int32_t { up = 0, right = 1, down = 2, left = 3 };

namespace detail {
// NaN never equals anything, so a NaN value always counts as a change.
template <class T>
bool differs(const T& a, const T& b) {
    return !(a == b);
}
}  // namespace detail

// Defines readable_<name>_t with its fields and writable_<name>_t<Derived>
// whose setter stores all fields and bumps `counter` when any differs.
#define SOLVENK_WIDGET_PROPERTY2(name, setter, type, a, b, counter)                 \
    class readable_##name##_t {                                                     \
    public:                                                                         \
        type a{};                                                                   \
        type b{};                                                                   \
    };                                                                              \
    template <class Derived>                                                        \
    class writable_##name##_t : public readable_##name##_t, public virtual base_t { \
    public:                                                                         \
        Derived& setter(type new_##a, type new_##b) {                               \
            if (detail::differs(a, new_##a) || detail::differs(b, new_##b)) {       \
                a = new_##a;                                                        \
                b = new_##b;                                                        \
                ++counter;                                                          \
            }                                                                       \
            return static_cast<Derived&>(*this);                                    \
        }                                                                           \
    };
#define SOLVENK_WIDGET_PROPERTY1(name, setter, type, a, counter, initial)           \
    class readable_##name##_t {                                                     \
    public:                                                                         \
        type a = initial;                                                           \
    };                                                                              \
    template <class Derived>                                                        \
    class writable_##name##_t : public readable_##name##_t, public virtual base_t { \
    public:                                                                         \
        Derived& setter(type new_##a) {                                             \
            if (detail::differs(a, new_##a)) {                                      \
                a = new_##a;                                                        \
                ++counter;                                                          \
            }                                                                       \
            return static_cast<Derived&>(*this);                                    \
        }                                                                           \
    };

SOLVENK_WIDGET_PROPERTY2(position, set_position, float, x, y, geometry_serial)
SOLVENK_WIDGET_PROPERTY2(scale, set_scale, float, sx, sy, geometry_serial)
SOLVENK_WIDGET_PROPERTY1(uniform_scale, set_scale, float, s, geometry_serial, 1.0f)
SOLVENK_WIDGET_PROPERTY1(dir, set_direction, directional_t, direction, geometry_serial,
                         directional_t::up)
SOLVENK_WIDGET_PROPERTY2(align, set_align, int, horizontal, vertical, content_serial)
SOLVENK_WIDGET_PROPERTY1(alpha, set_alpha, double, alpha, colour_serial, 1.0)
SOLVENK_WIDGET_PROPERTY1(round, set_round, bool, round, geometry_serial, false)
SOLVENK_WIDGET_PROPERTY1(width, set_width, float, width, geometry_serial, 1.0f)
SOLVENK_WIDGET_PROPERTY1(value, set_value, double, value, content_serial, 0.0)
SOLVENK_WIDGET_PROPERTY2(range, set_range, double, minimum, maximum, content_serial)

#undef SOLVENK_WIDGET_PROPERTY1
#undef SOLVENK_WIDGET_PROPERTY2

class readable_rect_t {
public:
    float left = 0, top = 0, right = 0, bottom = 0;
};
template <class Derived>
class writable_rect_t : public readable_rect_t, public virtual base_t {
public:
    Derived& set_rect(float l, float t, float r, float b) {
        if (detail::differs(left, l) || detail::differs(top, t) || detail::differs(right, r) ||
            detail::differs(bottom, b)) {
            left = l;
            top = t;
            right = r;
            bottom = b;
            ++geometry_serial;
        }
        return static_cast<Derived&>(*this);
    }
};

// Colour (ARGB) and alpha together; alpha has its own readable part.
class readable_color_t {
public:
    std::uint32_t colour = 0xFFFFFFFFu;
};
template <class Derived>
class writable_color_t : public readable_color_t,
                         public writable_alpha_t<Derived>,
                         public virtual base_t {
public:
    Derived& set_color(std::uint32_t argb) {
        if (colour != argb) {
            colour = argb;
            ++colour_serial;
        }
        return static_cast<Derived&>(*this);
    }
};

// The counters a widget's layout depends on, as of its last layout. A new
// watch differs from every counter, so the first prepare always lays out.
class serial_watch_t {
public:
    explicit serial_watch_t(const base_t& base)
        : geometry_(base.geometry_serial - 1),
          content_(base.content_serial - 1),
          colour_(base.colour_serial - 1) {}
    // True when a watched counter moved since the last call; takes the
    // current values.
    bool take(const base_t& base, bool geometry, bool content, bool colour);

private:
    std::int32_t geometry_, content_, colour_;
};

// The colour to draw with: the alpha byte scaled by widget alpha × context
// alpha (unchanged when that is exactly 1). Nothing is drawn when the result
// is 0x00FFFFFF or less.
std::uint32_t modulate_colour(std::uint32_t argb, double widget_alpha, double context_alpha);
inline bool visible_colour(std::uint32_t argb) {
    return argb > 0x00FFFFFFu;
}

struct point_t {
    float x = 0, y = 0;
};

// A point carried through an affine 2D transform (row vectors).
point_t transform_point(const graphic::matrix_t& m, float x, float y);

// Carries points through the context's transform (copied unchanged for the
// shared identity), rounds them half to even when the context is pixel
// aligned and `snap` allows it, then moves them by -0.5 onto pixel centres.
void place_points(const draw_state_t& context, std::span<point_t> points, bool snap = true);

// A pre-transformed vertex, untextured (20 bytes) or with one coordinate pair.
struct colour_vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
};
struct texture_vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

// Sets the vertex format and stage 0's texture for a scope and puts back
// what it could read of them.
class scoped_fvf_texture_t {
public:
    scoped_fvf_texture_t(std::uint32_t fvf, gpu::BaseTexture* texture);
    ~scoped_fvf_texture_t();
    scoped_fvf_texture_t(const scoped_fvf_texture_t&) = delete;
    scoped_fvf_texture_t& operator=(const scoped_fvf_texture_t&) = delete;

private:
    std::uint32_t fvf_ = 0;
    bool fvf_read_ = false;
    gpu::BaseTexture* texture_ = nullptr;
    bool texture_read_ = false;
};

// Draws a triangle fan from user memory with the vertex format and stage 0's
// texture set for the call and restored afterwards. False without a device
// or when the draw fails.
bool draw_fan(std::span<const colour_vertex_t> vertices);
bool draw_fan(std::span<const texture_vertex_t> vertices, gpu::BaseTexture* texture);
// Draws untextured lines, each a pair of vertices, the same way.
bool draw_line_list(std::span<const colour_vertex_t> vertices);

}  // namespace vessik::widget
