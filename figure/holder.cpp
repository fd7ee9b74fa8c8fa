// The part interface's base behaviour, the direction-variant selection, the
// frame trackers and the attached node list.
#include "figure/holder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "core/node.h"
#include "core/random_engine.h"
#include "core/scene_core.h"
#include "graphics/device/d3d_mesh.h"

namespace vessik::puppet {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// x modulo 2π into [0, 2π); NaN stays NaN.
double wrap(double x) {
    double a = std::fmod(x, kTwoPi);
    if (a < 0) a += kTwoPi;
    // A tiny negative remainder can round up to exactly 2π in the addition above: -1e-20 + 2π is
    // 2π in a double. This keeps the upper bound exclusive.
    if (a >= kTwoPi) a = 0;
    return a;
}

const gpu::Matrix& identity() {
    static const gpu::Matrix matrix = gpu::MatrixIdentity();
    return matrix;
}

}  // namespace

// Frame trackers.

const gpu::Matrix* model_locater_t::matrix() {
    // Points at the frame's own matrix, not a copy, so it shows later changes to the frame and
    // must not be kept beyond the frame's life. Without a live frame it points at a static
    // identity, so callers need no null test.
    return alive() ? &frame_->combined : &identity();
}

gpu::Vector3 model_locater_t::position() {
    position_cache_ = gpu::Vec3TransformCoord({0, 0, 0}, *matrix());
    return position_cache_;
}

gpu::Vector3 model_locater_t::forward() {
    // Transformed as a normal, so the frame's translation does not enter. The result is not
    // normalised and carries the frame's scale.
    forward_cache_ = gpu::Vec3TransformNormal({0, 0, -1}, *matrix());
    return forward_cache_;
}

bool model_locater_t::decompose(gpu::Vector3& scale, gpu::Quaternion& rotation,
                                gpu::Vector3& translation) {
    if (alive() && gpu::MatrixDecompose(&scale, &rotation, &translation, frame_->combined))
        return true;
    // Reached both for a dead frame and for a matrix that cannot be decomposed. All three outputs
    // are overwritten, which lets scale(), rotation() and translation() ignore the return value.
    scale = {1, 1, 1};
    rotation = {};
    translation = {};
    return false;
}

gpu::Vector3 model_locater_t::scale() {
    gpu::Quaternion rotation;
    gpu::Vector3 translation;
    decompose(scale_cache_, rotation, translation);
    return scale_cache_;
}

gpu::Quaternion model_locater_t::rotation() {
    gpu::Vector3 scale, translation;
    decompose(scale, rotation_cache_, translation);
    return rotation_cache_;
}

gpu::Vector3 model_locater_t::translation() {
    gpu::Vector3 scale;
    gpu::Quaternion rotation;
    decompose(scale, rotation, translation_cache_);
    return translation_cache_;
}

std::unique_ptr<locater_t> model_locater_t::clone() const {
    return std::make_unique<model_locater_t>(*this);
}

// Attached nodes.

attached_nodes_t::~attached_nodes_t() {
    // Attached nodes outlive the part: those still alive are handed to the core's own advancer
    // list, so they go on being advanced. If the core has gone there is nobody to take them.
    const std::shared_ptr<core::core_t> owner = core_.lock();
    if (!owner) return;
    for (const auto& weak : nodes_)
        if (std::shared_ptr<advancer::node_t> node = weak.lock())
            ptr_container::push_weak(owner->advancers(), node);
}

void attached_nodes_t::add(std::weak_ptr<advancer::node_t> node) {
    nodes_.push_back(std::move(node));
}

void attached_nodes_t::advance(const advance_info_t& info, double dt) {
    // A copy, so the replaced dt reaches the attached nodes only and the caller's record is
    // unchanged.
    advance_info_t step = info;
    step.dt = dt;
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        // The locked pointer keeps the node alive throughout its step. Expired entries are removed
        // here, on the next advance, and erase already yields the following position.
        if (std::shared_ptr<advancer::node_t> node = it->lock()) {
            node->advance(step);
            ++it;
        } else {
            it = nodes_.erase(it);
        }
    }
}

// Direction variants.

std::int32_t variant_mode_of(const std::array<bool, 5>& exists) {
    // Tested from the fullest set down, because all five digits also satisfy both tests below.
    // Digits 0, 1, 2 and 3 give mode 2, as 4 is missing; a lone 2 gives mode 0, the plain name.
    if (exists[0] && exists[1] && exists[2] && exists[3] && exists[4]) return 4;
    if (exists[1] && exists[3]) return 2;
    if (exists[0] && exists[2] && exists[4]) return 3;
    if (exists[0]) return 1;
    return 0;
}

std::string variant_name(const std::string& motion, std::int32_t name_style, std::int32_t digit) {
    std::string name = motion;
    // "run" with digit 3 gives "run_03" in style 1 and "run_3" otherwise. Only one character is
    // appended, so the digit must lie in 0..9.
    name += name_style == 1 ? "_0" : "_";
    name += static_cast<char>('0' + digit);
    return name;
}

double holder_t::first_variant_length(const std::string& motion, std::int32_t name_style) const {
    // The first variant found answers for the motion; digit 0 is tried last, and 0 seconds means
    // that none exists.
    for (const std::int32_t digit : {1, 2, 3, 4, 0})
        if (const std::optional<double> seconds =
                named_length(variant_name(motion, name_style, digit)))
            return *seconds;
    return 0.0;
}

std::string holder_t::look_up_variant(const std::string& name, std::int32_t name_style) {
    std::array<bool, 5> exists{};
    for (std::int32_t digit = 0; digit < 5; ++digit)
        exists[digit] = named_length(variant_name(name, name_style, digit)).has_value();
    const std::int32_t mode = variant_mode_of(exists);
    if (mode != variant_mode) {
        variant_mode = mode;
        // A direction from another mode may name a variant this motion lacks, so it is forgotten;
        // select_direction below always sets a new one.
        direction = -1;
    }
    if (motion != name) motion = name;
    select_direction();
    return current_variant(name_style);
}

std::string holder_t::current_variant(std::int32_t name_style) const {
    if (variant_mode == 0) return motion;
    // The clamp covers the unset direction -1, which would otherwise produce a character that is
    // no digit.
    return variant_name(motion, name_style, std::max(0, direction));
}

bool holder_t::reselect_direction() {
    if (!facing_changed()) return false;
    const std::int32_t before = direction;
    select_direction();
    // True only when another variant has to be played. A turn that changes just the mirroring
    // returns false, yet `mirrored` is already up to date.
    return direction != before && !motion.empty();
}

bool holder_t::facing_changed() const {
    return yaw != last_yaw || bias != last_bias || view_yaw != last_view_yaw;
}

void holder_t::select_direction() {
    // Stored first, as facing_changed compares against these to tell whether a new selection is
    // needed.
    last_yaw = yaw;
    last_bias = bias;
    last_view_yaw = view_yaw;
    const double turn = static_cast<double>(yaw) - view_yaw + bias;
    if (variant_mode == 0 || variant_mode == 1) {
        direction = 0;
        // Between the limits the old side is kept: an unmirrored figure at 10° stays so, flips at
        // 20°, and remains mirrored when it returns to 10°, until it passes below 345° or reaches
        // 195°.
        const double a = wrap(turn);
        // Hysteresis: a single image turns mirrored at 15° and back at 195°.
        if (!selector_mirrored)
            selector_mirrored = a >= 0.2617994 && a < 2.8797934;
        else
            selector_mirrored = a >= 6.021386 || a < 3.403392;
    } else {
        int d = 0;
        if (variant_mode == 3) {
            const double a = wrap(turn + kPi / 4);
            d = 2 * ((2 + static_cast<int>(std::floor(a / (kPi / 2)))) % 4);
        } else {
            // The added π/8 centres each 45° sector on its direction. A turn of 0 gives d = 4, a
            // turn of 180° gives 0, and 90° gives 6, which is folded below to variant 2 mirrored.
            // Mode 3 does the same with 90° sectors and even numbers only.
            const double a = wrap(turn + kPi / 8);
            d = (4 + static_cast<int>(std::floor(a / (kPi / 4)))) % 8;
        }
        bool done = false;
        // Only variants 1 and 3 exist here. Straight views 0 and 4 keep the current side, while
        // side views 2 and 6 force it; `done` then protects that choice, since the fold below
        // would clear the mirroring for d = 1.
        if (variant_mode == 2) {
            switch (d) {
                case 0:
                    d = selector_mirrored ? 7 : 1;
                    break;
                case 2:
                    d = 1;
                    selector_mirrored = false;
                    done = true;
                    break;
                case 4:
                    d = selector_mirrored ? 5 : 3;
                    break;
                case 6:
                    d = 1;
                    selector_mirrored = true;
                    done = true;
                    break;
                default:
                    break;
            }
        }
        if (!done) {
            selector_mirrored = d > 4;
            // Directions 5 to 7 are the mirror images of 3 to 1, so no images are needed for them.
            if (d > 4) d = 8 - d;
        }
        direction = d;
    }
    computed_mirror = selector_mirrored;
    // The owner's flip and the computed side cancel each other when both are set.
    mirrored = flip != computed_mirror;
}

// Play times.

double random_start_fraction() {
    static core::xorshift128_t engine = [] {
        std::random_device device;
        core::xorshift128_t seeded{device(), device(), device(), device()};
        // A xorshift generator whose state is all zero produces zeros for ever, so that seed is
        // replaced by the type's default state.
        if ((seeded.x | seeded.y | seeded.z | seeded.w) == 0) seeded = {};
        return seeded;
    }();
    return engine.next() / 4294967296.0 * 0.75;
}

double looped_start(double length, double start) {
    if (!(length > 0) || !std::isfinite(length)) return 0.0;
    // Wraps a start into one pass: length 2 and start 5 give 1. DBL_MAX stands for the end of the
    // motion and gives the length itself.
    return start < DBL_MAX ? std::fmod(start, length) : length;
}

double looped_play_start(double length, std::optional<double> start) {
    if (start) return looped_start(length, *start);
    const bool anywhere = length > 0 && std::isfinite(length);
    // With no start given, play begins at random within the first three quarters; a motion without
    // a finite positive length begins at 0.
    return anywhere ? random_start_fraction() * length : 0.0;
}

void normalise_passes(double length, double& start, std::int32_t& count) {
    if (!(length > 0) || !std::isfinite(length)) {
        start = 0.0;
    } else if (!(start < DBL_MAX)) {
        start = length;
        count = 0;
    } else {
        // Whole passes inside `start` are paid for from `count`: length 2, start 5 and count 3 end
        // as start 1 and count 1. When the count runs out first, start may stay at or beyond the
        // length.
        while (start >= length && count > 0) {
            start -= length;
            count -= 1;
        }
    }
    count = std::max(count, 0);
}

// The base part.

holder_t::holder_t(const holder_t& other)
    : playing(other.playing),
      variant_mode(other.variant_mode),
      view_yaw(other.view_yaw),
      direction(other.direction),
      selector_mirrored(other.selector_mirrored),
      motion(other.motion),
      last_view_yaw(other.last_view_yaw),
      last_bias(other.last_bias),
      last_yaw(other.last_yaw),
      yaw(other.yaw),
      bias(other.bias),
      flip(other.flip),
      computed_mirror(other.computed_mirror),
      mirrored(other.mirrored) {}

holder_t::~holder_t() = default;

void holder_t::keep_alive(std::vector<std::shared_ptr<void>>&) {}

std::unique_ptr<locater_t> holder_t::make_frame_locater(std::weak_ptr<const void>,
                                                        const std::string&) {
    return nullptr;
}

bool holder_t::play(const std::string&, bool) {
    // The base part plays nothing: the three play forms report false and leave the playing state
    // untouched.
    return false;
}
bool holder_t::play_from(const std::string&, double) {
    return false;
}
bool holder_t::play_times(const std::string&, double, std::int32_t) {
    return false;
}

void holder_t::place(const render::view_record_t*, const gpu::Vector3&, const gpu::Vector3&, float,
                     float, float, std::uint32_t) {}

void holder_t::draw(const render_callback_param_t&, std::uint32_t, render_param_t&) {}

}  // namespace vessik::puppet
