// The figure part interface: what a figure asks of the sprite, articulated,
// model or effect part that shows it; the direction variants the flat parts
// choose from the figure's facing; the trackers of a part's named frames; and
// the list of advancer nodes that follow a part.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/advance_info.h"
#include "platform/gpu/math.h"

class CModel;
struct ObjectFrame;

namespace vessik {
namespace advancer {
class node_t;
}
namespace core {
class core_t;
}
namespace render {
struct view_record_t;
}
}  // namespace vessik

namespace vessik::puppet {

class implement_t;

// What the draw operation is drawing for: the render phase (the 3D layer's
// layer number) and whether the phase asks the part to leave its main image
// out.
class render_callback_param_t {
public:
    render_callback_param_t(std::int32_t phase, bool skip) : phase(phase), skip(skip) {}
    virtual ~render_callback_param_t() = default;
    std::int32_t phase;
    bool skip;
};

// What a model part's per-material callback passes on to the owner's render
// callback: the owner, whether the phase begins, and the renderer's two
// values.
class model_render_callback_param_t : public render_callback_param_t {
public:
    model_render_callback_param_t(std::int32_t phase, bool begin, std::int32_t first,
                                  std::int32_t second)
        : render_callback_param_t(phase, false), begin(begin), first(first), second(second) {}
    bool begin;
    std::int32_t first, second;
};

using render_callback_t = std::function<bool(const render_callback_param_t&)>;

// Whether a figure draws inverted (white minus its colours).
class check_invert_t {
public:
    virtual ~check_invert_t() = default;
    virtual bool inverted() = 0;
};

// Where the late pass draws a figure when its owner moved it toward the
// camera: the placed position and the two drawing scales.
struct render_params_t {
    gpu::Vector3 position;
    float scale_x = 1, scale_y = 1;
};

class render_param_t : public virtual check_invert_t {
public:
    virtual bool has_render_params() const = 0;
    // False when the figure has none (has_render_params false).
    virtual bool render_params(render_params_t& out) = 0;
};

// Tracks a named frame of a part: its combined matrix and what it gives.
class locater_t {
public:
    virtual ~locater_t() = default;
    // The frame's combined matrix while it lives, else a shared identity.
    virtual const gpu::Matrix* matrix() = 0;
    virtual gpu::Vector3 position() = 0;
    virtual gpu::Vector3 forward() = 0;
    // (1,1,1), (0,0,0,1) and (0,0,0) when the frame is gone or the matrix
    // does not split.
    virtual gpu::Vector3 scale() = 0;
    virtual gpu::Quaternion rotation() = 0;
    virtual gpu::Vector3 translation() = 0;
    virtual bool decompose(gpu::Vector3& scale, gpu::Quaternion& rotation,
                           gpu::Vector3& translation) = 0;
    virtual std::unique_ptr<locater_t> clone() const = 0;
};

// A frame of a model's hierarchy, valid while `owner` lives.
class model_locater_t final : public locater_t {
public:
    model_locater_t(std::weak_ptr<const void> owner, const ObjectFrame* frame)
        : owner_(std::move(owner)), frame_(frame) {}

    const gpu::Matrix* matrix() override;
    gpu::Vector3 position() override;
    gpu::Vector3 forward() override;
    gpu::Vector3 scale() override;
    gpu::Quaternion rotation() override;
    gpu::Vector3 translation() override;
    bool decompose(gpu::Vector3& scale, gpu::Quaternion& rotation,
                   gpu::Vector3& translation) override;
    std::unique_ptr<locater_t> clone() const override;

private:
    bool alive() const { return frame_ != nullptr && owner_.use_count() != 0; }

    std::weak_ptr<const void> owner_;
    const ObjectFrame* frame_;
    gpu::Vector3 position_cache_, forward_cache_, scale_cache_{1, 1, 1};
    gpu::Quaternion rotation_cache_;
    gpu::Vector3 translation_cache_;
};

// Advancer nodes that follow a part (effects started on the figure). When
// the list goes, its live nodes are handed to the advancer list of `core`,
// so that they outlive the part.
class attached_nodes_t {
public:
    explicit attached_nodes_t(std::weak_ptr<core::core_t> core) : core_(std::move(core)) {}
    ~attached_nodes_t();
    attached_nodes_t(const attached_nodes_t&) = delete;
    attached_nodes_t& operator=(const attached_nodes_t&) = delete;

    void add(std::weak_ptr<advancer::node_t> node);
    // Advances every live node with `info`, its step replaced by dt; expired
    // entries are unlinked.
    void advance(const advance_info_t& info, double dt);
    std::size_t size() const { return nodes_.size(); }

private:
    std::list<std::weak_ptr<advancer::node_t>> nodes_;
    std::weak_ptr<core::core_t> core_;
};

// Which direction variants of a motion exist: 4 all five, 2 digits 1 and 3,
// 3 digits 0, 2 and 4, 1 digit 0 only, 0 none (the plain name plays).
std::int32_t variant_mode_of(const std::array<bool, 5>& exists);
// The name of a variant: style 0 "%s_0", style 1 "%s_00" with the digit last.
std::string variant_name(const std::string& motion, std::int32_t name_style, std::int32_t digit);
// The random start point of a looped motion, r in [0, 0.75): the figure
// layer's own engine, seeded on first use.
double random_start_fraction();
// Where a looped play from `start` begins in a motion of `length` seconds:
// 0 when the length is not positive or not finite, `start` modulo the length
// when `start` is below DBL_MAX, else the length itself.
double looped_start(double length, double start);
// Where a looped play begins in a motion of `length` seconds: from `start`
// as looped_start does, or without one at a random point of its first three
// quarters (at 0 when the length is not positive or not finite).
double looped_play_start(double length, std::optional<double> start);
// A counted play's start and count with a motion of `length` seconds: a
// length that is not positive or not finite starts at 0; a start of DBL_MAX
// or more (or not a number) starts at the end with no pass; else whole
// passes are taken off `count` until the start lies within the first. The
// count is at least 0.
void normalise_passes(double length, double& start, std::int32_t& count);

// The part interface. Every part answers every operation; a part whose
// resource did not load does nothing, reports 0.0 lengths and refuses plays.
class holder_t {
public:
    holder_t() = default;
    // A copy takes every field but the attached nodes.
    holder_t(const holder_t& other);
    holder_t& operator=(const holder_t&) = delete;
    virtual ~holder_t();

    // Appends a reference that keeps the part's loaded data alive.
    virtual void keep_alive(std::vector<std::shared_ptr<void>>& list);
    // Forgets the displayed facing so that the next advance snaps to `yaw`.
    virtual void reset_turn() {}
    virtual float displayed_yaw() const { return yaw; }
    // The main image is drawn in phase 5 instead of phase 1.
    virtual bool late_draw() const { return false; }
    virtual void set_late_draw(bool) {}
    virtual void set_render_callback(implement_t&, const render_callback_t&) {}
    // An independent copy, or null for parts that cannot be copied.
    virtual std::unique_ptr<holder_t> clone() const { return nullptr; }
    virtual std::unique_ptr<locater_t> make_frame_locater(std::weak_ptr<const void> owner,
                                                          const std::string& frame_name);
    virtual void apply_alpha(CModel*) {}
    // Seconds of the first existing direction variant (1, 2, 3, 4, 0).
    virtual double motion_length_any(const std::string&) { return 0.0; }
    // Seconds of exactly this motion; 0.0 when unknown.
    virtual double motion_length(const std::string&) { return 0.0; }
    // Looped forever; with random_start the first pass starts anywhere in
    // its first three quarters.
    virtual bool play(const std::string&, bool random_start);
    virtual bool play_from(const std::string&, double start);
    // `count` passes from `start`, then the part stops.
    virtual bool play_times(const std::string&, double start, std::int32_t count);
    virtual void stop() {}
    // Steps per second the part tolerates at most; 0 = any step.
    virtual std::uint32_t step_rate() const { return 0; }
    virtual void advance(double) {}
    // `pass` is null when the figure is placed outside a drawing pass.
    virtual void place(const render::view_record_t* pass, const gpu::Vector3& position,
                       const gpu::Vector3& scale, float tilt, float tilt_pivot, float extra,
                       std::uint32_t colour);
    virtual void draw(const render_callback_param_t& param, std::uint32_t opacity,
                      render_param_t& figure);

    // Chooses `direction` and the mirror from yaw, bias and view_yaw for the
    // current variant_mode (the flat parts' direction variants).
    void select_direction();
    // True when yaw, bias or the view angle moved since the last selection.
    bool facing_changed() const;
    // Motion lookup of the flat parts: records which direction variants of
    // `name` exist in the part's data, updates `variant_mode` (a new mode
    // resets `direction`) and `motion`, and selects the direction; the name
    // to play.
    std::string look_up_variant(const std::string& name, std::int32_t name_style);
    // Seconds of the first existing direction variant of `motion` (digits 1,
    // 2, 3, 4, 0); 0.0 when none exists.
    double first_variant_length(const std::string& motion, std::int32_t name_style) const;
    // The name to play for `motion` in the selected direction (the plain name
    // in mode 0).
    std::string current_variant(std::int32_t name_style) const;
    // Placement: selects the direction again when the facing moved; true when
    // it changed while a motion is current, so that the part shows the new
    // direction's variant at the same time position.
    bool reselect_direction();

    bool playing = false;
    std::int32_t variant_mode = 0;
    float view_yaw = 0.0f;
    std::int32_t direction = -1;
    bool selector_mirrored = false;
    std::string motion;
    float last_view_yaw = -FLT_MAX, last_bias = FLT_MAX, last_yaw = FLT_MAX;
    std::unique_ptr<attached_nodes_t> attached;  // may be null
    float yaw = 0.0f;                            // radians, set by the figure
    float bias = 0.017453292f;                   // π/180, added before the sectors are cut
    bool flip = false;                           // the figure asks for a horizontal flip
    bool computed_mirror = false;
    bool mirrored = false;  // flip XOR computed_mirror

protected:
    // Seconds of a motion of the part's data by its full name; empty when the
    // data has no such motion (the flat parts' variant lookups ask it).
    virtual std::optional<double> named_length(const std::string&) const { return std::nullopt; }
};

}  // namespace vessik::puppet
