// The skill action order: one resolved skill use as the presentation plays
// it, with its user and target views, the records of thrown and scattered
// objects, the sub-orders scheduled in its timeline and the timing record
// the timeline builds. The turn logic constructs it and the emitters fill it.
//
// Playing the order lays the action out on its timeline
// (battle/acts/action_timeline.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "battle/acts/act_order.h"
#include "battle/acts/act_unit.h"
#include "core/basic_string.h"
#include "data/records/held_record.h"
#include "data/records/skill_record.h"
#include "interface/act_records.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::act {

// Serials the timeline hands out to warps and motions.
extern std::int32_t g_warp_serial;
extern std::int32_t g_motion_serial;

// The motion key that has no key times.
inline constexpr std::int32_t kNoMotionId = 0x23000005;

// The lead motion a timed step sets during the prepare pass.
struct lead_motion_t {
    double lead_time = 0.0;
    double main_end = 0.0;
    std::string lead_name;
    std::int32_t lead_mode = 0;
};

// The moments of an action in seconds from its start, from the five key
// times K1..K5 of the user's motion: hit K1, hit_end K2, follow K3, end and
// motion_end K4, after_hit max(K3, K2), follow_span after_hit - K2.
struct times_t {
    times_t() = default;
    times_t(double k1, double k2, double k3, double k4, std::uint64_t k5);

    double hit = 0.0;
    double hit_end = 0.0;
    double follow = 0.0;
    double end = 0.0;
    std::uint64_t extra = 0;
    double release = 0.0;
    double after_hit = 0.0;
    double settle = 0.0;
    double motion_end = 0.0;
    double follow_span = 0.0;
    double flight = 0.0;
    bool hold_pose = false;
    std::shared_ptr<lead_motion_t> lead;
};

// One unit that falls or leaves during an action.
struct fallen_t {
    const unit_t* view = nullptr;  // null when made from a crash record
    gameid::UNIT_ID id = 0;
    std::int32_t kind = 0;
    data::held_record_t<info::unitinf_t> info;
    rect_t cell;
    std::uint32_t flags = 0;
    std::int32_t fate = 0;
    std::int32_t fate2 = 0;
    std::int32_t carry = 0;
    bool late = false;
};

// None in a cell coordinate of the object records.
inline constexpr std::int32_t kNoCell = INT32_MIN;

// An object thrown from the user to a target cell.
struct throw_record_t {
    gameid::UNIT_ID object = 0;  // the thrown object's actor
    float distance = 0.0f;       // in cells
    stratum::point_t from;
    stratum::point_t to;
    stratum::point_t rest_cell{kNoCell, kNoCell};  // where it stays; none
    std::shared_ptr<void> carried;                 // kept alive until the first steps ran
    float arc = 0.0f;                              // 0.01 or less = no arc
    float speed = 0.0f;                            // flight-time factor
    double bounce = 0.0;                           // below 0.99 the object falls at the end
    // 0 stays on the floor, 3 lands with a sound and vanishes, else vanishes.
    std::int32_t landing = 0;
    bool trail = false;
    basic_string_t<char> log_line;  // shown when the throw ends; empty = none
};

// Objects scattered from one point to several cells.
struct scatter_entry_t {
    gameid::UNIT_ID object = 0;
    std::weak_ptr<void> watch;  // the entry waits until it has expired
    std::shared_ptr<void> carried;
    stratum::point_t cell{kNoCell, kNoCell};
    std::int32_t kind = 0;
    basic_string_t<char> log_line;
};

struct scatter_record_t {
    std::vector<scatter_entry_t> entries;
    stratum::float_point_t origin;  // in cells
};

// What a caller of the condition adding does after each no-effect report.
class pending_log_i {
public:
    virtual ~pending_log_i() = default;
    virtual void no_effect_reported() = 0;
};

class action_t : public busiable_t {
public:
    // The skill use of `user`: `skill` is copied (zeros without a record);
    // the focus falls back to the system's active player; the log serial is
    // the show-log counter now.
    action_t(system_t* system, const info::skillinf_t& skill, std::int32_t value,
             std::uint8_t voice_timing, const user_t& user, bool voice_always);
    ~action_t() override;

    void play(act_builder_t& builder) override;
    // hit_level 2 or more.
    bool has_hit() const { return hit_level >= 2; }
    // The skill copy read as a record.
    info::skillinf_t skill_record() const { return info::skillinf_t(skill.data()); }
    // Bit `bit` of the skill's 64-bit flag word.
    bool skill_flag(unsigned bit) const { return (skill_record().flag_word() >> bit & 1u) != 0; }

    system_t* system = nullptr;  // not read by the timeline
    gameid::UNIT_ID default_focus_unit = 0;
    rect_t default_focus_rect{kNoCell, kNoCell, kNoCell, kNoCell};
    const rect_t* focus_rect_ref = &default_focus_rect;
    std::uint64_t log_serial = 0;
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> skill{};
    std::int32_t value = 0;
    // Bit 0: reaction voices 12 and 13 at hit_end; bit 1: voices 33 and 34
    // at motion_end, and `follow` is not clipped.
    std::uint8_t voice_timing = 0;
    user_t user;
    std::vector<subject_t> subjects;
    std::map<std::int32_t, pre_unit_t> co_movers;
    std::vector<subject_t*> struck;
    std::vector<subject_t*> marked;
    std::vector<fallen_t> fallen;
    std::vector<gameid::UNIT_ID> flash_valets;
    std::map<std::int32_t, unit_t> bystanders;
    std::shared_ptr<Interface::warp_t> warp;
    std::int32_t motion_id = 0;  // a "btMotion" key, 0x23xxxxxx
    rect_t area_rect;
    std::unique_ptr<throw_record_t> throw_rec;
    std::unique_ptr<scatter_record_t> scatter_rec;
    // 1 an attempt without a hit, 2 a target hit, 3 a target hit strongly.
    std::int32_t hit_level = 0;
    // Set when a target evaded an attack by its first evasion mark.
    std::uint8_t evaded = 0;
    bool voice_always = false;
    suborder_list_t suborders;
    double linger = 0.0;  // seconds of extra hold after the motion
    std::set<Interface::rs_volume_t> chained;
    std::unique_ptr<std::vector<gameid::UNIT_ID>> preload;
    bool unread = false;
    bool camera_moves = true;
    bool results_at_user = false;
    std::unique_ptr<std::vector<std::int32_t>> popups;  // unit kinds
    std::vector<std::uint64_t> effect_extra;
    // The ids of the living units, filled while the action is built when its
    // flags ask for them; empty when constructed.
    std::vector<std::uint32_t> living_units;
    std::int32_t motion_serial = 0;
    // The (unit id, cell x, cell y) of the targets whose no-effect line was
    // written in this act.
    std::set<std::tuple<std::uint32_t, std::int32_t, std::int32_t>> no_effect_reported;
    // Told after each no-effect report of the condition adding while set;
    // not owned.
    pending_log_i* pending_log = nullptr;
    // Set by an action of the use that wants the use weighed once it is
    // done: the resolution then stores the use's evaluation in the place
    // its caller gave for it (logic::evaluate_use).
    bool asks_evaluation = false;
    // Set when an action of the use moved its user to another cell (a
    // swap), beside the user record's new rectangle and facing.
    bool user_moved = false;
    // A dash of the use stops on the cell before this rectangle (x0 <= x <
    // x1, y0 <= y < y1). Empty, stopping nothing, unless the builder of the
    // order sets it.
    rect_t stop_rect;
    // The cells of the use's area: the cells of the chosen target group, in
    // the order the target computation gave them. Traps laid on the use's
    // area go to these cells.
    std::vector<stratum::point_t> area_cells;
};

}  // namespace vessik::battle::act
