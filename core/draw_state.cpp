// Draw-state record, filter choice and the filter and blend guards.
#include "core/draw_state.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/shell.h"

namespace vessik {
namespace {

// Both stay empty until first asked for and then keep their answer, so a later change of the
// display setting or game area has no effect until the matching reset runs.
std::optional<int> cached_default_filter;
std::optional<int> cached_filter_2d;

}  // namespace

int default_filter() {
    if (!cached_default_filter) {
        cached_default_filter =
            core::shell().point_filter_setting() == 1 ? core::kFilterPoint : core::kFilterLinear;
    }
    return *cached_default_filter;
}

void reset_default_filter_for_testing() {
    cached_default_filter.reset();
}

int graphic::filter_2d() {
    if (!cached_filter_2d) {
        const core::game_area_t area = core::shell().game_area();
        const double sx = (area.right - area.left) / 1280.0;
        const double sy = (area.bottom - area.top) / 720.0;
        // The smaller ratio decides. An area of 1280 by 720 gives 1.0 and point filtering, as does
        // 1280 by 800; 1920 by 1080 gives 1.5 and linear. The exact comparison works because 1280
        // / 1280.0 is exactly 1.
        cached_filter_2d = std::min(sx, sy) == 1.0 ? core::kFilterPoint : core::kFilterLinear;
    }
    return *cached_filter_2d;
}

void graphic::reset_filter_2d_for_testing() {
    cached_filter_2d.reset();
}

// pixel_aligned reads filter, so filter must stay declared before it in the class.
draw_state_t::draw_state_t()
    : transform(graphic::identity_matrix()),
      filter(default_filter()),
      pixel_aligned(filter < core::kFilterLinear) {}

bool decompose_transform(const std::shared_ptr<const graphic::matrix_t>& transform,
                         graphic::vector3_t& scale, graphic::quaternion_t& rotation,
                         graphic::vector3_t& translation) {
    // Compares pointers, not values: an equal matrix held elsewhere takes the full path below.
    // Null counts as the identity.
    if (transform == graphic::identity_matrix() || transform == nullptr) {
        scale = {1.0f, 1.0f, 1.0f};
        rotation = {};
        translation = {};
        return true;
    }
    return graphic::decompose_matrix(*transform, scale, rotation, translation);
}

filter_choice_t choose_filter(int forced, int default_filter,
                              std::shared_ptr<const graphic::matrix_t>& transform) {
    if (forced != 0) return {default_filter, forced};
    if (default_filter >= core::kFilterLinear) return {default_filter, default_filter};
    if (transform == graphic::identity_matrix()) return {default_filter, core::kFilterPoint};
    if (transform != nullptr && *transform == graphic::matrix_t::identity()) {
        // Changes the caller's pointer, so later checks against the shared identity succeed
        // without comparing values.
        transform = graphic::identity_matrix();
        return {default_filter, core::kFilterPoint};
    }
    graphic::vector3_t scale, translation;
    graphic::quaternion_t rotation;
    if (!decompose_transform(transform, scale, rotation, translation)) {
        return {default_filter, core::kFilterLinear};
    }
    if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) {
        return {default_filter, core::kFilterLinear};
    }
    if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f || rotation.w != 1.0f) {
        const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                       rotation.z * rotation.z + rotation.w * rotation.w);
        // Only w is used from here on, so the other components stay unscaled. A zero quaternion
        // skips the division.
        if (length > 0.0f) rotation.w /= length;
    }
    // Rounding can leave w just outside -1 to 1, where acos would give NaN.
    const float w = std::fmin(1.0f, std::fmax(-1.0f, rotation.w));
    const float angle = 2.0f * std::acos(w);
    const float turns = angle / 6.2831855f;
    // Whole turns count as unrotated: w = 1 gives angle 0, and w = -1 gives one full turn. A
    // quarter turn has w near 0.707 and turns near 0.25, so it gets linear.
    if (angle == 0.0f || turns == std::floor(turns)) return {default_filter, core::kFilterPoint};
    return {default_filter, core::kFilterLinear};
}

sampler_state_guard::sampler_state_guard(std::uint32_t filter) {
    core::draw_device_i& device = core::draw_device();
    std::uint32_t value = 0;
    // Both reads must come before the writes below, or the new filter would be saved as the old
    // one. A state that cannot be read is still set, but not restored.
    if (device.get_sampler_state(0, core::kSamplerMagFilter, value)) mag_ = value;
    if (device.get_sampler_state(0, core::kSamplerMinFilter, value)) min_ = value;
    device.set_sampler_state(0, core::kSamplerMagFilter, filter);
    device.set_sampler_state(0, core::kSamplerMinFilter, filter);
}

sampler_state_guard::~sampler_state_guard() {
    core::draw_device_i& device = core::draw_device();
    if (mag_) device.set_sampler_state(0, core::kSamplerMagFilter, *mag_);
    if (min_) device.set_sampler_state(0, core::kSamplerMinFilter, *min_);
}

filter_guard::filter_guard(const filter_choice_t& choice) {
    // With default 1 and chosen 2 the guard switches to linear; with equal values the device is
    // left alone.
    if (choice.chosen != choice.default_filter && choice.chosen != 0) {
        guard_.emplace(static_cast<std::uint32_t>(choice.chosen));
    }
}

blend_guard::blend_guard(int current, int requested) {
    if (requested == current || requested == -1) return;
    core::blend_state_t state;
    // Without a captured state there would be nothing to restore, so the blend is left unchanged.
    // A filled saved_ also tells the destructor that a preset was applied.
    if (!core::draw_device().capture_blend(state)) return;
    saved_ = state;
    core::draw_device().apply_blend_preset(requested);
}

blend_guard::~blend_guard() {
    if (saved_) core::draw_device().restore_blend(*saved_);
}

}  // namespace vessik
