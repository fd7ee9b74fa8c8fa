// The timed steps of a skill action's motion: each "btMotion" step row
// becomes one step object, made once when the table is read and shared by
// every play of its motion, so a step keeps nothing between plays. When an
// action plays, the timeline asks each step first to prepare (move the
// action's time marks) and then to push its commands after the two shared
// waits of its resolved time.
//
// The hit steps (damage_t, hitmark_t) and the sound, voice and effect steps
// push their commands here. The step, move, look, warp, rise, fall and blow
// steps, and toss_t and recipro_t, keep their row values; their prepare and
// push come with the presentation of those steps and attach nothing yet.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/driver.h"
#include "vlib/doc_value.h"

namespace vessik::battle::act {

class act_builder_t;
class action_t;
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
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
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
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
    float amplitude;
    double duration;
};

class warp_t final : public part_t {
public:
    explicit warp_t(row_args_t& args);
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
    std::int32_t kind;
};

class user_move_t final : public part_t {
public:
    explicit user_move_t(row_args_t& args);
    bool needs_prepare() const override { return true; }
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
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
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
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
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
    double alpha, duration, fade_in, fade_out;
    std::uint32_t flags;
};

class valets_flash_t final : public part_t {
public:
    bool is_valets_flash() const override { return true; }
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
};

class recipro_t final : public part_t {
public:
    explicit recipro_t(row_args_t& args);
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
    std::int32_t mode;
    double time_a, time_b, time_c;
    float offset_x, offset_y;
};

class scale_t final : public part_t {
public:
    explicit scale_t(row_args_t& args);
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
    float scale;
    double duration, grow, shrink;
    std::uint32_t flags;
};

class end_regard_t final : public part_t {
public:
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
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
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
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
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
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
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
    double duration;
};

class fall_t final : public part_t {
public:
    explicit fall_t(row_args_t& args);
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
    double duration, delay, bounce;
    float scale;
};

class toss_t final : public part_t {
public:
    explicit toss_t(row_args_t& args);
    void push(const wait_pair&, act_builder_t&, action_t&, double, times_t&, const motion_t&,
              bool) override {}
    float arc;
    double duration, end_value;
    float start_height, drop;
};

class preload_t final : public part_t {
public:
    void push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
              times_t& times, const motion_t& motion, bool has_throw) override;
};

// The step of a row type; null for a type that makes none.
std::shared_ptr<part_t> make_step(std::int32_t type, row_args_t& args);

}  // namespace vessik::battle::act
