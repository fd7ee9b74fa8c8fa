// The timed steps of a skill action's motion: each "btMotion" step row
// becomes one step object, made once when the table is read and shared by
// every play of its motion, so a step keeps nothing between plays. When an
// action plays, the timeline asks each step first to prepare (move the
// action's time marks) and then to push its commands after the two shared
// waits of its resolved time.
//
// The hit, sound, voice and effect steps push their commands in
// motion_parts.cpp; the step and move steps in motion_move_steps.cpp, the
// warp, rise, fall and blow steps in motion_blow_steps.cpp and the look
// steps in motion_look_steps.cpp. support_t and pause_bogey_t push nothing.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/driver.h"
#include "dungeon/grid.h"
#include "vlib/doc_value.h"

namespace vessik::battle::act {

class act_builder_t;
class action_t;
class subject_t;
struct times_t;
struct motion_t;

// The waits of the action's two timing sequences for one time.
struct wait_pair {
    driver::node_ptr first;
    driver::node_ptr second;
};

class part_t {
public:
    part_t() = default;
    part_t(const part_t&) = delete;
    part_t& operator=(const part_t&) = delete;
    virtual ~part_t() = default;

    virtual bool is_damage() const { return false; }
    virtual bool is_valets_flash() const { return false; }
    // The prepare pass runs for every step of a motion once one answers true.
    virtual bool needs_prepare() const { return false; }
    virtual void prepare(act_builder_t&, action_t&, double /*at*/, times_t&) {}
    // `has_throw`: the action throws an object and found the throw's motion.
    virtual void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
                      times_t& times, const motion_t& motion, bool has_throw) = 0;
};

// The argument cells of one row, read front to back; a missing or unusable
// cell gives the argument's default. `flags` are the row CODE's bits 16-27.
class row_args_t {
public:
    row_args_t(const doc_node_t& row, std::uint32_t flags) : cursor_{row, 1}, flags_(flags) {}

    std::int32_t next_int(std::int32_t fallback);
    float next_float(float fallback);
    double next_double(double fallback);
    bool next_bool(bool fallback);
    std::string next_text();
    bool flag(unsigned bit) const { return (flags_ >> bit & 1u) != 0; }

private:
    doc_node_t next();
    doc_cell_cursor_t cursor_;
    std::uint32_t flags_;
};

// A cell as a signed 32-bit integer: integers of any width and reals
// saturate, text reads its leading decimal digits (saturating), anything
// else gives `fallback`.
std::int32_t doc_cell_int(const doc_node_t& cell, std::int32_t fallback);
// Leading decimal digits with an optional sign, saturated to 32 bits; 0 when
// there are none.
std::int32_t parse_saturated(std::string_view text);

// ---- the steps the row types make ----

// A unit-volume step of the user: out to a point and back.
class step_t final : public part_t {
public:
    explicit step_t(row_args_t& args);
    bool needs_prepare() const override { return true; }
    void prepare(act_builder_t& builder, action_t& action, double at, times_t& times) override;
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    float distance, height;
    double out_time, back_time, lead;
    std::int32_t anchor;
    float reach;
    std::uint32_t flags;
};

// The struck subjects react; holds the presentation until they are done.
class damage_t final : public part_t {
public:
    explicit damage_t(row_args_t& args);
    bool is_damage() const override { return true; }
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    // The reaction motion number: hold + 10 within 10..110.
    std::int32_t reaction_motion() const;
    std::int32_t mode;  // bit 0 reactions and recoil, bit 1 turns, bit 3 no defeat
    std::int32_t hold;
};

class se_t final : public part_t {
public:
    explicit se_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    std::string name;
    float volume;
    bool strong;  // a strong hit plays the strong-hit sound instead
};

class hitmark_t final : public part_t {
public:
    explicit hitmark_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    std::int32_t number;  // btSingly; 0 = nothing
    bool at_user;
};

class effect_t final : public part_t {
public:
    explicit effect_t(row_args_t& args);
    bool needs_prepare() const override { return timed; }
    void prepare(act_builder_t& builder, action_t& action, double at, times_t& times) override;
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    std::int32_t number;
    std::int32_t reference;
    bool timed;
    bool from_start;
    bool follow_user;
};

// The follow mark a timed effect leaves: t2 + 0.5 for an effect at the
// action's start with a non-negative t2, else -t2.
double effect_follow(double at, double t2);

class shake_t final : public part_t {
public:
    explicit shake_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    float amplitude;
    double duration;
};

class warp_t final : public part_t {
public:
    explicit warp_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    std::int32_t kind;
};

class user_move_t final : public part_t {
public:
    explicit user_move_t(row_args_t& args);
    bool needs_prepare() const override { return true; }
    void prepare(act_builder_t& builder, action_t& action, double at, times_t& times) override;
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    std::int32_t mode;
    double duration;
    float distance;
    bool back;
};

class voice_t final : public part_t {
public:
    explicit voice_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    std::int32_t category;
    std::int32_t speaker;  // 0 = the user's kind
};

class blow_t final : public part_t {
public:
    explicit blow_t(row_args_t& args);
    void prepare(act_builder_t& builder, action_t& action, double at, times_t& times) override;
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    double speed;
    bool turn;
    bool cube_root;
    double bump = 0.9;
    double tail = 0.15;
};

class singly_t final : public part_t {
public:
    explicit singly_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    std::int32_t number;  // 0 = nothing
};

// alpha_t and scale_t share their layout: a value, a duration and two fades.
class alpha_t final : public part_t {
public:
    explicit alpha_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    double alpha, duration, fade_in, fade_out;
    std::uint32_t flags;
};

class valets_flash_t final : public part_t {
public:
    bool is_valets_flash() const override { return true; }
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
};

class recipro_t final : public part_t {
public:
    explicit recipro_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    // The point the user travels to: the centre of the action's area with
    // mode 1, else the first corner of the user's home; each offset added
    // unless NaN.
    stratum::float_point_t point(const action_t& action) const;
    std::int32_t mode;
    double time_a, time_b, time_c;
    float offset_x, offset_y;
};

class scale_t final : public part_t {
public:
    explicit scale_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    // Seconds of the growth and of the shrink back; a negative value is a
    // fraction of the duration.
    double grow_time() const;
    double shrink_time() const;
    float scale;
    double duration, grow, shrink;
    std::uint32_t flags;
};

class end_regard_t final : public part_t {
public:
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
};

class resume_music_t final : public part_t {
public:
    explicit resume_music_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    std::int32_t mode;  // 1 fades the floor music out, 2 stops it
};

class dark_t final : public part_t {
public:
    explicit dark_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    double level, duration;
};

class support_t final : public part_t {
public:
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
};

class passive_anime_t final : public part_t {
public:
    explicit passive_anime_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    std::int32_t motion;
    double hold;
};

// Its one optional cell has no effect.
class pause_bogey_t final : public part_t {
public:
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
};

class rise_t final : public part_t {
public:
    explicit rise_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    double duration;
};

class fall_t final : public part_t {
public:
    explicit fall_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    double duration, delay, bounce;
    float scale;
};

class toss_t final : public part_t {
public:
    explicit toss_t(row_args_t& args);
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
    float arc;
    double duration, end_value;
    float start_height, drop;
};

class preload_t final : public part_t {
public:
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
};

// ---- rules the steps share ----

// Which units a step or a look applies to, from its row's CODE bits: the
// user (21), subjects neither struck nor marked (22), marked subjects (26
// with 22), struck subjects (16 with 22).
struct unit_selection_t {
    bool user = false, other = false, marked = false, struck = false;
    bool any_subject() const { return other || marked || struck; }
};
// A step: the user also when bit 22 is clear.
unit_selection_t step_selection(std::uint32_t flags);
// A look: every unit when none of the four is set.
unit_selection_t look_selection(std::uint32_t flags);
// A struck subject (hit with its exempt byte clear) by `struck`, else a
// marked one by `marked`, else by `other`.
bool selects(const unit_selection_t& selection, const subject_t& subject);

// The mark that ends a step: 1 follow_span + hit_end, 2 after_hit, 3
// follow, any other motion_end.
double step_anchor(const times_t& times, std::int32_t anchor);
// How long a step holds its point: up to `lead` after its anchor (not past
// motion_end), counted from `at`; never below 0.
double step_stay(const times_t& times, std::int32_t anchor, double lead, double at);

// A unit's lunge: its length, hop and reach.
struct unit_step_t {
    float distance = 0.0f;
    float height = 0.0f;
    float reach = 0.0f;
};
// A unit larger than one cell steps √size farther and higher, reaches
// |reach| + size - 1.5 (keeping the sign; x 2^(1/3) when the user faces a
// diagonal) unless the reach is fixed or the step has a target point; a
// one-cell unit with flag bit 2, 3 or 10 steps √2 farther and higher.
unit_step_t unit_step(float distance, float height, float reach, std::int32_t size,
                      std::uint32_t unit_flags, bool fixed_reach, bool has_target,
                      std::int32_t user_dir);

// The step of a row type; null for a type that makes none.
std::shared_ptr<part_t> make_step(std::int32_t type, row_args_t& args);

}  // namespace vessik::battle::act
