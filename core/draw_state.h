// The draw-state record a draw pass hands down the draw tree, the choice of
// texture filter for a transform (point filtering only where a sprite stays
// pixel-aligned) and the scoped guards that switch filter or blend for one
// subtree.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/draw_device.h"
#include "core/matrix.h"

namespace vessik {

struct draw_state_t {
    draw_state_t();

    std::shared_ptr<const graphic::matrix_t> transform;  // shared identity at start
    std::int32_t word1 = 0;
    int filter = core::kFilterLinear;  // 1 point, 2 linear
    int blend = -1;                    // blend preset; -1 keeps the current one
    std::int32_t word2 = 1;
    bool pixel_aligned = false;  // filter below 2
    double factor = 1.0;
    double alpha = 1.0;  // product of the opacities down the tree
};

// The pass's default filter: 1 when the display setting selects point
// filtering, else 2. Read once per process.
int default_filter();
void reset_default_filter_for_testing();

namespace graphic {

// The texture filter of 2D drawing and of a scene's root: point (1) when the
// game area is the design size (unscaled), else linear (2). Decided on first
// use.
int filter_2d();
void reset_filter_2d_for_testing();

}  // namespace graphic

// Identity shortcut: the shared identity gives scale 1, no rotation and no
// translation without computing.
bool decompose_transform(const std::shared_ptr<const graphic::matrix_t>& transform,
                         graphic::vector3_t& scale, graphic::quaternion_t& rotation,
                         graphic::vector3_t& translation);

struct filter_choice_t {
    int default_filter = 0;
    int chosen = 0;
};

// Forced filter (0 = none) first, then linear defaults, then point only for
// pixel-aligned transforms. A transform equal to the identity is replaced by
// the shared identity.
filter_choice_t choose_filter(int forced, int default_filter,
                              std::shared_ptr<const graphic::matrix_t>& transform);

// Saves stage 0's magnification and minification filters and sets both to
// filter; restores each state it could read.
class sampler_state_guard {
public:
    explicit sampler_state_guard(std::uint32_t filter);
    ~sampler_state_guard();
    sampler_state_guard(const sampler_state_guard&) = delete;
    sampler_state_guard& operator=(const sampler_state_guard&) = delete;

private:
    std::optional<std::uint32_t> mag_;
    std::optional<std::uint32_t> min_;
};

// Switches stage 0's filter when the chosen filter differs from the default
// and is not 0.
class filter_guard {
public:
    explicit filter_guard(const filter_choice_t& choice);

private:
    std::optional<sampler_state_guard> guard_;
};

// Applies the requested blend preset when it differs from the current one and
// is not -1 and the device's blend could be captured; restores it at the end.
class blend_guard {
public:
    blend_guard(int current, int requested);
    ~blend_guard();
    blend_guard(const blend_guard&) = delete;
    blend_guard& operator=(const blend_guard&) = delete;

private:
    std::optional<core::blend_state_t> saved_;
};

}  // namespace vessik
