// The dispatch of a non-player step and the enemy's decision: back step,
// skill, then movement.
#include "battle/logic/npc_turn.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "battle/actions/reserved_position.h"
#include "battle/acts/act_helpers.h"
#include "battle/ai/ai_traits.h"
#include "battle/ai/approach.h"
#include "battle/ai/range_area.h"
#include "battle/ai/target_relations.h"
#include "battle/ai/targeting.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/npc_entries.h"
#include "battle/logic/npc_step_base.h"
#include "battle/logic/unit_step.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/system/defeat_checks.h"
#include "battle/system/system.h"
#include "battle/units/companion_line.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_values.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

using stratum::grid_no;
using stratum::point_t;
using stratum::rect_t;

// Passive kinds the enemy's decision reads.
constexpr std::int32_t kLateSkillPassive = 27;  // first parameter <= 0: acts in extra rounds
constexpr std::int32_t kBoundedReachPassive = 29;
constexpr std::int32_t kTimidPassive = 52;

constexpr std::int32_t kReachConfig = 95;
constexpr std::int32_t kDefaultReach = 2;
constexpr std::int32_t kBackStepSkill = 0x10000083;
constexpr std::int32_t kBackStepText = 268;
constexpr std::int32_t kSideStepCondition = 0x24000034;
constexpr std::uint32_t kPlainRange = 0x22000001;
// Compared with patrol_count in room_walk. When the count reaches this value it returns to 0 and
// the remembered exits are cleaned.
constexpr std::int32_t kPatrolWrap = 100;

using reach_map_t = std::multimap<std::uint32_t, std::shared_ptr<unit::unit_t>>;

// The room of a corridor unit, -1, becomes 0xFFFFFFFF here, so walks over the reach map take units
// in rooms first, by ascending room number, and units in corridors last.
std::uint32_t room_key(std::int32_t room) {
    return static_cast<std::uint32_t>(room);
}

std::int32_t room_of_cell(const stratum::implement_t* floor, grid_no cell) {
    return floor != nullptr ? floor->room_of(cell) : -1;
}

// The first cell of the area decides, so a unit wider than one cell that straddles a doorway
// belongs to the room of that cell.
std::int32_t room_of_unit(const stratum::implement_t* floor, const unit::unit_t& unit) {
    return room_of_cell(floor, stratum::grid_index({unit.area().x0, unit.area().y0}));
}

// Bold while a boss lives; otherwise unless a kind-52 effect makes it timid:
// one with first parameter 0, or while it carries something (not a boss),
// or while it holds a positive amount.
bool is_bold(unit::unit_t& unit) {
    if (unit.system() != nullptr && any_boss_alive(*unit.system())) return true;
    const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&unit);
    return !unit.visit_passives(kTimidPassive, [&](const info::passiveinf_t& record) {
        if (record.param(0) == 0) return true;
        if (enemy == nullptr) return false;
        const unit::enemy_status_t& status = enemy->status();
        if (!is_boss(unit) && !status.carried.empty()) return true;
        return status.stock_set && std::max(status.stock, 0) > 0;
    });
}

// Takes the strategy's pending unit: the reference and its fresh mark are
// cleared; none without data or when the unit is gone.
std::shared_ptr<unit::unit_t> take_pending(bs_step_t& strategy) {
    bs_step_t::data_t* data = strategy.data();
    if (data == nullptr) return nullptr;
    // The lock comes before the reset, so the caller owns a reference while the strategy forgets
    // its own. The pending unit is used up even when the caller then rejects it, so one
    // observation leads to one attempt.
    std::shared_ptr<unit::unit_t> pending = data->pending.lock();
    data->pending.reset();
    data->fresh = false;
    return pending;
}

// Looks without consuming, unlike take_pending. A reference to a unit that no longer exists counts
// as none.
bool holds_live_pending(const bs_step_t& strategy) {
    return strategy.data() != nullptr && !strategy.data()->pending.expired();
}

// One object decides one step. Its own fields start afresh each time, while the alert, wander,
// patrol and withdrawal counts live outside it, because they run down over several steps.
class enemy_step_t : npc_step_base_t {
public:
    // The unit must not be null, since is_bold dereferences it here; enemy_turn tests that first.
    // A non-empty reserved position guard bars movement for the whole step but not skills, which
    // receive the guard through choose_skill.
    enemy_step_t(act::act_list_t& acts, action_slot_t& slot,
                 const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args)
        : npc_step_base_t(acts, slot, unit, args),
          guard_(reserved_position_guard(unit)),
          moving_allowed_(args.moves_allowed && guard_.empty()),
          bold_(is_bold(*unit)) {}

    // Tries the stages in a fixed order and returns the first result that is not 0. The later
    // exits go through late_skill, so a unit that put its skill off gets it back when it cannot or
    // does not move.
    std::int32_t run() {
        // A unit with bounded reach neither observes attackers nor steps back.
        if (reach_.bounded == 0) {
            if (const std::int32_t r = reactions(); r != 0) return r;
        }
        if (const std::int32_t r = skill_stage(); r != 0) return r;
        if (!moving_allowed_) return late_skill();
        // A toggle kept by a live kind-28 passive holds the unit still.
        if (u_.turn_toggle() != 0) return late_skill();
        if (!u_.can_act()) return late_skill();
        // Movement belongs to step 2. Step 1 ends here without the postponed skill, because the
        // unit still has a chance to move first.
        if (args_.step < 2) return kStepNothing;
        // Movement can itself set late_, when a side step fails, so late_skill has to come after
        // it.
        if (leader_ != nullptr && movement()) return kStepMoved;
        return late_skill();
    }

private:
    std::uint32_t npc_counter() const {
        return u_.system() != nullptr ? u_.system()->turn.second_counter : 0;
    }
    bool alert_on() const {
        return u_.system() != nullptr && u_.system()->floor_state.alert != nullptr;
    }
    bool skill_gate() const {
        return gate_flag_ && !holds_live_pending(k_.side_step) && !holds_live_pending(k_.back_step);
    }

    // The side- and back-step observations, then the back step itself.
    std::int32_t reactions() {
        unit::unit_t* leader = leader_.get();
        // The refresh comes before data() is read, so the observation works on the refreshed
        // strategy. Side steps are observed in step 1 of mode 1 alone.
        if (k_.side_step.dirty()) k_.side_step.refresh(u_);
        if (auto* data = k_.side_step.data(); data != nullptr && args_.step == 1 && args_.mode == 1)
            data->observe(side_step_t::kParameter, u_, leader);
        if (k_.back_step.dirty()) k_.back_step.refresh(u_);
        // A pause follows a back step. One made at counter 10 blocks observation while 10 + 2 <
        // counter is false, that is up to 12, and attackers are noticed again from 13.
        if (auto* data = k_.back_step.data();
            data != nullptr && args_.step == 1 && k_.back_step_turn + 2 < npc_counter())
            data->observe(back_step_t::kParameter, u_, leader);
        return back_step();
    }

    // Returns 0 whenever no back step results, which lets run() go on to the skill stage. The
    // attacker may have been observed earlier, so its life and its contact with the unit are
    // tested again here.
    std::int32_t back_step() {
        const std::shared_ptr<unit::unit_t> attacker = take_pending(k_.back_step);
        if (attacker == nullptr || !act::unit_alive(*attacker)) return 0;
        if (!rects_adjacent(area_rect(u_), area_rect(*attacker))) return 0;
        // The direction runs between the centres of the two areas, so it also works for units
        // covering several cells. A result of -1 gives up before anything has been changed.
        const std::int32_t dir = dir_toward(stratum::grid_rect_center(area_rect(u_)),
                                            stratum::grid_rect_center(area_rect(*attacker)));
        const info::skillinf_t skill = info::skillinf_by_id(kBackStepSkill);
        if (dir == -1 || !skill) return 0;
        // The unit keeps its area and turns to the attacker before the skill is resolved. The new
        // facing stays even when the skill yields 0.
        u_.place(u_.area(), dir);
        use_context_t use(skill, 0, 0, {}, false);
        std::uint8_t flags = kFirstUse | kNoChainFollows;
        resolve_request_t request(acts_, slot_, self_, use, flags);
        request.turned = (skill.flag_byte(11) & 0x40) != 0;
        request.mode_2 = args_.mode == 2;
        const std::int32_t r = resolve_effect(request);
        request.output_a.reset();
        request.output_b.reset();
        // A skill without result writes no log line and leaves back_step_turn alone, so the pause
        // before the next observation does not start.
        if (r == 0) return 0;
        data::text_builder_t builder = data::text_table().plain(kBackStepText);
        const act::text_t text = unit::append_colored_name(builder, u_).to_text();
        if (!text.empty()) acts_.push_back(make_log_act_for(u_, text));
        k_.back_step_turn = npc_counter();
        return r;
    }

    // forced_dir is -1 for an ordinary choice and the remembered target for the second try in
    // skill_stage.
    std::int32_t choose_skill(std::int32_t skill_class, std::int32_t forced_dir) {
        return ai_try_skill(acts_, slot_, self_, leader_, args_.mode, reach_.bounded != 0, guard_,
                            forced_dir, skill_class);
    }

    std::int32_t skill_stage() {
        if (!args_.skills_allowed || args_.step < 1 || !u_.can_use_any_skill()) return 0;
        // In mode 2 with third_round set, the stage is closed unless a late-skill passive with a
        // first parameter of 0 or less opens it.
        if (args_.mode == 2 && k_.third_round &&
            !u_.visit_passives(kLateSkillPassive, [](const info::passiveinf_t& record) {
                return record.param(0) <= 0;
            }))
            return 0;
        // Set once the permission tests have passed, so a skill granted after a failed side step
        // cannot get round them.
        gate_flag_ = true;
        // A pending attacker takes precedence over the skill: the unit is to try its side step
        // during movement. If that fails, pursue hands the skill back through late_.
        if (holds_live_pending(k_.side_step) || holds_live_pending(k_.back_step)) return 0;
        // A timid unit puts its skill off, so that it tries to get away before it uses one.
        if (!bold_) {
            late_ = true;
            return 0;
        }
        // Class 3 needs step 2 and either a boss or the record's 0x20 bit; otherwise the class is
        // 2. A boss therefore asks for 2 in step 1 and for 3 in step 2.
        const bool strong = is_boss(u_) || (u_.current_record().flags74() & 0x20) != 0;
        const std::int32_t skill_class = args_.step == 2 && strong ? 3 : 2;
        if (const std::int32_t r = choose_skill(skill_class, -1); r != 0) return r;
        // A second try in step 2, at a target remembered during this same counter value; an older
        // memory is ignored.
        if (args_.step == 2 && k_.remembered_target != -1 && k_.remembered_turn == npc_counter()) {
            // The object needs a name: it then lives until choose_skill has returned, whereas an
            // unnamed one would be destroyed before the call.
            const auto treatment = enter_normal_treatment();
            return choose_skill(skill_class, k_.remembered_target);
        }
        return 0;
    }

    std::int32_t late_skill() {
        if (!late_) return kStepNothing;
        return choose_skill(is_boss(u_) && args_.step == 2 ? 3 : 2, -1);
    }

    // Steps 9 to 19: true when the unit moved (or kept its place as its
    // chosen move).
    bool movement() {
        // Must come first, since the reach tests below and the later movement routines read room_.
        room_ = room_of_unit(floor_, u_);
        const unit::unit_t& leader = *leader_;
        const bool near = !is_meddling(leader) && in_reach(u_, leader, room_, reach_);
        std::vector<std::shared_ptr<unit::unit_t>> party;
        if (u_.system() != nullptr) collect_live_companions(*u_.system(), party);
        for (const auto& p : party)
            if (!is_meddling(*p) && in_reach(u_, *p, room_, reach_))
                reached_.emplace(room_key(room_of_unit(floor_, *p)), p);
        const bool met = !reached_.empty();
        if (!met) reached_.emplace(room_key(room_of_unit(floor_, leader)), leader_);
        engaged_ = met || near;
        // The old count is kept for room_walk. Contact sets 2; the following movements without
        // contact see 2, then 1, then 0, so the unit may follow the leader out during two of them.
        const std::int32_t e0 = k_.engaged_count;
        if (engaged_)
            k_.engaged_count = 2;
        else if (k_.engaged_count > 0)
            --k_.engaged_count;

        // A bounded unit skips threat, pursuit and patrol. When its own walk fails it still falls
        // through to the corridor or room walk at the end.
        if (reach_.bounded != 0) {
            if (bounded_walk()) return true;
        } else {
            if ((engaged_ || alert_on()) && threat_and_withdrawal(party)) return true;
            // Has to run before pursue, which takes one from the alert count and does nothing when
            // the count is 0 or less.
            update_alert();
            if (pursue(near, met)) return true;
            if (patrol()) return true;
        }
        return room_ == -1 ? corridor_walk() : room_walk(near, met, e0);
    }

    bool bounded_walk() {
        std::vector<step_choice_t> choices;
        const point_t cell{u_.area().x0, u_.area().y0};
        if (room_ == -1) {
            choices.push_back(make_step_choice(cell, u_.direction()));
        } else {
            choices = random_step_choices(u_);
            // Steps that keep the present facing come first and the rest keep their random order:
            // facing 2, the directions 5, 2, 7 become 2, 5, 7. In a corridor the present direction
            // is the sole choice.
            std::stable_partition(choices.begin(), choices.end(),
                                  [&](const step_choice_t& c) { return c.dir == u_.direction(); });
        }
        return try_steps_any(acts_, u_, args_.mode, 0, choices);
    }

    // The party threat visit, then the withdrawal of a timid unit.
    bool threat_and_withdrawal(const std::vector<std::shared_ptr<unit::unit_t>>& party) {
        if ((u_.current_record().flags70() & 0x10) != 0) {
            // A companion in reach appears both in reached_ and in party; the set has it tested
            // once.
            std::set<const unit::unit_t*> seen;
            const auto visit = [&](const unit::unit_t& other) {
                if (!bold_ || !seen.insert(&other).second) return;
                if (static_cast<std::uint32_t>(basic_attack_query(other).id) != kPlainRange) return;
                // A plain-range basic attack that could hit the unit makes it timid for the rest
                // of the step, so pursue flees instead of chasing. The visits after it then return
                // at once.
                bold_ = !can_hit_with_cells(other, u_, 2, true, basic_attack_area(other));
            };
            for (const auto& [room, other] : reached_) visit(*other);
            for (const auto& other : party) visit(*other);
        }
        if (bold_) {
            k_.withdraw_count = 0;
        } else if (k_.withdraw_count > 0) {
            --k_.withdraw_count;
            // Raises the alert count to at least 2, so that pursue still flees when no exit can be
            // taken: 0 becomes 2, while 15 stays 15.
            k_.alert_count = std::max(k_.alert_count, 2);
            if (room_ == -1)
                k_.withdraw_count = 0;
            else if (escape_by_exit(acts_, u_, args_.mode, room_, *leader_))
                return true;
        }
        return false;
    }

    void update_alert() {
        if (alert_on()) {
            // During a floor alert a count of -1 or 0 becomes 1 and 5 stays 5 while someone is in
            // reach; without contact it drops to 0.
            k_.alert_count = engaged_ ? std::max(std::abs(k_.alert_count), 1) : 0;
        } else if (k_.alert_count == 0 && k_.wander_count == 0) {
            set_alert(engaged_ ? 1 : -1, 1);
        } else if (k_.player_moved && engaged_) {
            set_alert(1, 1);
        } else if (bold_ && k_.alert_count < 3) {
            if (room_ != -1 && reached_.count(room_key(room_)) != 0)
                k_.alert_count = 15;
            else if (engaged_)
                k_.alert_count = 1;
        }
    }

    // Sharing a room with someone in reached_ gives 15 whatever the sign, except for a bounded
    // unit. Otherwise a positive sign stores the value outright, 0 stores it if someone is in
    // reach, and a negative sign does not store it.
    void set_alert(std::int32_t sign, std::int32_t value) {
        k_.player_moved = false;
        if (room_ != -1 && reached_.count(room_key(room_)) != 0 && reach_.bounded == 0) {
            k_.alert_count = 15;
            return;
        }
        if (sign > 0) {
            k_.alert_count = value;
            return;
        }
        if (sign == 0) {
            for (const auto& [room, other] : reached_)
                if (!is_meddling(*other) && in_reach(u_, *other, room_, reach_)) {
                    k_.alert_count = value;
                    return;
                }
        }
        // With nobody in reach, a unit in a corridor whose newest trail cell lies in a room has
        // just come out, and its alert ends.
        if (room_ == -1 && !k_.trail.empty() && room_of_cell(floor_, k_.trail.front()) != -1)
            k_.alert_count = 0;
    }

    // Closes a successful movement. The room and the reached units are those gathered before the
    // step, not the ones at the new cell.
    bool moved() {
        set_alert(0, 2);
        return true;
    }

    // Side step, chase or flight while the alert count lasts.
    bool pursue(bool near, bool met) {
        k_.player_moved = false;
        if (k_.alert_count <= 0) return false;
        --k_.alert_count;
        if (!bold_) return flee_from(acts_, u_, args_.mode, *leader_) && moved();
        if (const std::shared_ptr<unit::unit_t> other = take_pending(k_.side_step)) {
            if (side_step(*other)) return moved();
            // The pending unit has been taken by now, so skill_gate can open again and run() tries
            // the skill after movement. The patrol is skipped, but the final corridor or room walk
            // may still move the unit.
            late_ = skill_gate();
            k_.wander_count = 0;
            skip_patrol_ = true;
            return false;
        }
        return chase_leader(near, near || (alert_on() && !is_meddling(*leader_))) ||
               (met && chase_reached());
    }

    bool side_step(const unit::unit_t& other) {
        const rect_t other_area = area_rect(other);
        if (!act::unit_alive(other) || !rects_adjacent(area_rect(u_), other_area)) return false;
        std::vector<step_choice_t> choices = random_step_choices(u_);
        const rect_t area = area_rect(u_);
        // Keeps the steps after which both areas still touch, so the unit moves around the other
        // one and not away from it.
        std::erase_if(choices, [&](const step_choice_t& c) {
            return !rects_adjacent(moved_rect(area, stratum::dir_offset(c.dir)), other_area);
        });
        if (choices.empty() ||
            try_steps(acts_, u_, kStepModeSteady, 1, choices, kBlockAllUnits) == 0)
            return false;
        // The step is already made here, so a missing condition record does not turn it into a
        // failure.
        if (args_.mode == 1)
            if (const info::conditioninf_t condition = info::conditioninf_by_id(kSideStepCondition))
                u_.add_passive(condition, 1);
        return true;
    }

    // The first part of the chase: toward the leader when `allowed`; a
    // unit that keeps its place where its basic attack reaches the leader
    // counts as moved.
    bool chase_leader(bool local, bool allowed) {
        if (!allowed) return false;
        const std::int32_t r =
            chase(acts_, u_, args_.mode, 0, 0, local, room_, area_rect(*leader_), nullptr);
        if (r > 0) return moved();
        // The chase kept the unit in place. That counts as a move if its basic attack can reach
        // the leader from here; otherwise the caller goes on to other movement.
        if (r < 0) {
            const unit::basic_attack_t& attack = u_.basic_attack();
            if (attack.skill) {
                // Bits 4 and 5 of the byte are the targeting value and bit 0x40 is the
                // line-of-fire flag: 0x60 gives the value 2 with the flag set.
                const std::uint8_t targeting = attack.skill.flag_byte(8);
                if (can_target(u_, *leader_, (targeting >> 4) & 3) &&
                    in_line_of_fire(u_, area_rect(*leader_), (targeting & 0x40) != 0,
                                    basic_attack_area(u_)))
                    return moved();
            }
        }
        return false;
    }

    // Tries the reached units in room order and stops at the first chase that answers. Keeping the
    // place counts as well, without the attack test chase_leader makes.
    bool chase_reached() {
        for (const auto& [room, other] : reached_)
            if (chase(acts_, u_, args_.mode, 0, 0, true, room_, area_rect(*other), nullptr) != 0)
                return moved();
        return false;
    }

    // The quadrant patrol of a room: true when the unit stepped.
    bool patrol() {
        if (skip_patrol_) return false;
        if (room_ == -1 || alert_on()) {
            k_.wander_count = 0;
            return false;
        }
        if (starts_patrol()) {
            // The size of the count is the length of the patrol, 1 or between 10 and 30, and its
            // sign is the direction of the round, turned in half the cases.
            k_.wander_count = (u_.current_record().flags72() & 0x01) != 0
                                  ? 1
                                  : 10 + Xorshift::pick(k_.ai_engine, 0, 20);
            if (Xorshift::chance(k_.ai_engine, 0.5)) k_.wander_count = -k_.wander_count;
        }
        if (k_.wander_count == 0) return false;
        if (k_.waypoint != -1) {
            const point_t w = stratum::grid_from_index(k_.waypoint);
            const unit::area_t& a = u_.area();
            // The margin is one cell around the area, whose upper bounds are exclusive: a unit
            // with x0 = 5 and x1 = 6 is close to waypoints at x = 4, 5 and 6.
            const bool close =
                w.x >= a.x0 - 1 && w.x < a.x1 + 1 && w.y >= a.y0 - 1 && w.y < a.y1 + 1;
            if (room_of_cell(floor_, k_.waypoint) != room_ || close) k_.waypoint = -1;
        }
        // Must precede the change of the count, because quarter_point reads its sign and the last
        // leg brings it to 0.
        if (k_.waypoint == -1) k_.waypoint = quarter_point();
        // Moves the count one nearer to 0 from either side: 12 becomes 11 and -12 becomes -11.
        k_.wander_count += k_.wander_count <= 0 ? 1 : -1;
        if (k_.waypoint != -1) {
            // The last leg clears the waypoint and the visited exits but still has to walk, hence
            // the copy. keep is written back after the approach, so whatever waypoint that call
            // leaves is replaced.
            const grid_no target = k_.waypoint;
            grid_no keep = target;
            if (k_.wander_count == 0) {
                k_.waypoint = -1;
                k_.patrol_count = 0;
                k_.visited_exits.clear();
                keep = -1;
            }
            const bool stepped =
                approach_cell(acts_, u_, args_.mode, 0, 1, stratum::grid_from_index(target));
            k_.waypoint = keep;
            if (stepped) {
                moved();
                ++k_.patrol_count;
                return true;
            }
        }
        // The patrol's end updates the alert count even without a step; false lets the room walk
        // follow.
        if (k_.wander_count == 0) moved();
        return false;
    }

    bool starts_patrol() const {
        // A room without exits starts a new patrol whenever the last one has run out.
        if (k_.wander_count == 0 && floor_ != nullptr && floor_->room_cells(room_).empty())
            return true;
        if (k_.trail.size() >= 2) {
            // True when the unit has just entered: if the newest trail cell is already in this
            // room, the one before it decides. In room 3, a trail of room 3 then corridor starts a
            // patrol, while two cells of room 3 do not.
            const std::int32_t newest = room_of_cell(floor_, k_.trail[0]);
            return (newest == room_ ? room_of_cell(floor_, k_.trail[1]) : newest) == -1;
        }
        return k_.trail.empty() && k_.wander_count == 0;
    }

    // The next quarter point of the room: a positive wander count walks
    // them clockwise (y down), a negative one counter-clockwise.
    grid_no quarter_point() {
        const rect_t box = floor_ != nullptr ? floor_->room_rect(room_) : rect_t{};
        const std::int32_t w = box.x1 - box.x0, h = box.y1 - box.y0;
        const std::int32_t cx = box.x0 + w / 2, cy = box.y0 + h / 2;
        // sx and sy tell the unit's half. With a box of 12 by 8 at the origin and the unit at (2,
        // 2), both are -1. A positive count flips sy and gives (9, 2), the upper right; a negative
        // one flips sx and gives (3, 6), the lower left, before the random shift.
        std::int32_t sx = u_.area().x0 >= cx ? 1 : -1;
        std::int32_t sy = u_.area().y0 >= cy ? 1 : -1;
        if (k_.wander_count > 0)
            sy = -sy;
        else
            sx = -sx;
        std::int32_t tx = box.x0 + (sy >= 0 ? 3 * w : w) / 4 + Xorshift::pick(k_.ai_engine, -1, 1);
        std::int32_t ty = box.y0 + (sx >= 0 ? 3 * h : h) / 4 + Xorshift::pick(k_.ai_engine, -1, 1);
        // The shift may lead out of a small room, so the point is brought back into the box, whose
        // upper edges are exclusive.
        tx = tx < cx ? std::max(tx, box.x0) : std::min(tx, box.x1 - 1);
        ty = ty < cy ? std::max(ty, box.y0) : std::min(ty, box.y1 - 1);
        return stratum::grid_index({tx, ty});
    }

    bool corridor_walk() {
        const std::int32_t r = wander_off_trail(acts_, u_, args_.mode);
        if (r > 0) return moved();
        // A negative answer ends the walk; 0 leaves the choice between flight and chase below.
        if (r < 0) return false;
        // A timid unit flees without a random draw. A bold one draws, and flees in half the cases.
        // A failed flight is not followed by a chase.
        if (!bold_ || !Xorshift::chance(k_.ai_engine, 0.5))
            return flee_from(acts_, u_, args_.mode, *leader_) && moved();
        return chase(acts_, u_, args_.mode, 1, 0, engaged_, room_, area_rect(*leader_), nullptr) !=
                   0 &&
               moved();
    }

    bool room_walk(bool near, bool met, std::int32_t e0) {
        if (bold_) {
            // Under a floor alert a bold unit chases or stays; it does not go on to look for an
            // exit.
            if (alert_on()) return chase_leader(near, true) || (met && chase_reached());
            if (e0 > 0) follow_leader_out();
        }
        if (++k_.patrol_count == kPatrolWrap) {
            k_.patrol_count = 0;
            clean_visited_exits();
        }
        return head_for_exit(acts_, u_, args_.mode, room_) && moved();
    }

    void follow_leader_out() {
        const auto& pc = leader_->controllers().pc;
        if (pc == nullptr || floor_ == nullptr) return;
        const grid_no exit = pc->exit_cell;
        const std::vector<grid_no>& exits = floor_->room_cells(room_);
        // The leader's exit becomes the waypoint if it belongs to this room. The binary search
        // needs room_cells in ascending order.
        if (exit != k_.waypoint && std::binary_search(exits.begin(), exits.end(), exit))
            k_.waypoint = exit;
    }

    void clean_visited_exits() {
        if (floor_ == nullptr) return;
        const std::vector<grid_no>& exits = floor_->room_cells(room_);
        const auto is_exit = [&](grid_no cell) {
            return std::binary_search(exits.begin(), exits.end(), cell);
        };
        if (k_.waypoint != -1 && !is_exit(k_.waypoint)) k_.waypoint = -1;
        // Without a waypoint, the exits of this room stay remembered and foreign cells are
        // dropped. With one, which is an exit by now, the whole memory is cleared.
        if (k_.waypoint == -1)
            std::erase_if(k_.visited_exits, [&](grid_no cell) { return !is_exit(cell); });
        else
            k_.visited_exits.clear();
    }

    // Has to stay declared before moving_allowed_, since members are initialised in declaration
    // order and that one reads the guard.
    reserved_position_guard_t guard_;
    const bool moving_allowed_;
    // Within a step this can turn from true to false, in the threat test, but not back.
    bool bold_;
    bool gate_flag_ = false;
    bool late_ = false;
    bool engaged_ = false;
    // Set when a side step failed: the patrol is skipped for this stage.
    bool skip_patrol_ = false;
    std::int32_t room_ = -1;
    reach_map_t reached_;
};

}  // namespace

reach_t perception_reach(unit::unit_t& unit) {
    // Tested on every call and ahead of the stored value, so gaining or losing the passive takes
    // effect at once.
    if (unit.has_passive(kBoundedReachPassive)) return {0, 1};
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
    if (npc == nullptr) return {::battle_config().get_int(kReachConfig, kDefaultReach), 0};
    if (!npc->perception_reach)
        npc->perception_reach = ::battle_config().get_int(kReachConfig, kDefaultReach);
    return {*npc->perception_reach, 0};
}

std::int32_t enemy_turn(act::act_list_t& acts, action_slot_t& slot,
                        const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args) {
    if (unit == nullptr) return kStepNothing;
    enemy_step_t step(acts, slot, unit, args);
    return step.run();
}

std::int32_t npc_turn(act::act_list_t& acts, action_slot_t& slot,
                      const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args) {
    if (dynamic_cast<unit::enemy_unit_t*>(unit.get()) != nullptr) {
        const std::int32_t result = enemy_turn(acts, slot, unit, args);
        // The pending units age when the enemy did something; an idle step leaves them as they
        // are. The caller's pointer keeps the unit valid here whatever the step did to it.
        if (result != kStepNothing) {
            ai_t& ai = unit_ai_get(*unit);
            ai.side_step.age();
            ai.back_step.age();
        }
        return result;
    }
    if (dynamic_cast<unit::valet_unit_t*>(unit.get()) != nullptr)
        return valet_turn(acts, slot, unit, args);
    return kStepNothing;
}

}  // namespace vessik::battle::logic
