// A valet's step: keeping up with the unit it follows (stepping off a cell
// shared with members ahead, onto the cell the followed unit just left),
// catching up along the trails of the units ahead, a skill of the AI choice,
// then repositioning next to the followed unit away from enemies, or the
// chase when it has fallen behind.
#include "battle/logic/valet_turn.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "battle/actions/reserved_position.h"
#include "battle/ai/ai_order.h"
#include "battle/ai/approach.h"
#include "battle/ai/range_area.h"
#include "battle/ai/target_distances.h"
#include "battle/ai/targeting.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/npc_entries.h"
#include "battle/logic/npc_step_base.h"
#include "battle/logic/npc_turn.h"
#include "battle/logic/unit_step.h"
#include "battle/system/floor_records.h"
#include "battle/system/system.h"
#include "battle/units/blocking_cells.h"
#include "battle/units/cell_search.h"
#include "battle/units/companion_line.h"
#include "battle/units/listener_walk.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "battle/units/unit_values.h"
#include "battle/units/valet_unit.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

using stratum::grid_no;
using stratum::point_t;
using stratum::rect_t;

// Passive kinds the valet's step reads.
constexpr std::int32_t kKeepToggle = 28;
// A holder skips reposition in second_stage and goes straight to keep_distance_step, just as it
// does while the sacrifice mark is set.
constexpr std::int32_t kDangerPassive = 52;
// A holder leaves skill_stage before late_ is set, so late_skill finds nothing to do either.
constexpr std::int32_t kNoValetSkill = 161;
// The player's stay command.
constexpr std::uint32_t kStayCommand = 0x10000082;
// Bit 4 of btUnit byte 0x46: the valet keeps its distance when near.
constexpr std::uint8_t kKeepsDistance = 0x10;
// How many cells of each trail the catch-up search reads.
constexpr std::size_t kTrailCells = 6;

point_t top_left(const unit::unit_t& u) {
    return {u.area().x0, u.area().y0};
}

grid_no cell_of(const unit::unit_t& u) {
    return stratum::grid_index(top_left(u));
}

rect_t cell_rect(point_t cell) {
    return {cell.x, cell.y, cell.x + 1, cell.y + 1};
}

bool is_valet(const unit::unit_t* u) {
    return dynamic_cast<const unit::valet_unit_t*>(u) != nullptr;
}

// Any nonzero value in bits 8 to 15 of the flags counts: 0x0100 is enemy side, 0x0003 is not.
bool enemy_side(const unit::unit_t& u) {
    return ((u.flags() >> 8) & 0xFFu) != 0;
}

// Holds the state of one valet step. run fills the flags, keep_up tries the steps that close up
// the line, and second_stage tries skills, repositioning and the chase; the first of them to act
// ends the step. The stages talk through the member flags, so their order matters.
class valet_step_t : npc_step_base_t {
public:
    // Reads through unit and its system at once, so both must be non-null; valet_turn checks that
    // before building the object.
    valet_step_t(act::act_list_t& acts, action_slot_t& slot,
                 const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args)
        : npc_step_base_t(acts, slot, unit, args),
          system_(*unit->system()),
          s_(data::dung2_instance()),
          k_step_(args.mode == 2 ? 3 : 2) {}

    std::int32_t run() {
        // Setup.
        hugging_ = u_.hug_state() != 0;
        // may_move_ is the plain permission, and free_move_ also asks for a turn toggle of 0. The
        // trail steps of keep_up read neither; both gate the movement in second_stage.
        may_move_ = args_.moves_allowed && !hugging_ && args_.step != 1 && u_.can_act();
        toggle_ = u_.turn_toggle();
        free_move_ = may_move_ && toggle_ == 0;
        if (args_.step == 3) {
            // Step 3 serves only a follow-up behind another valet: the unit directly ahead must be
            // a valet with an entry in the floor states, and the second change counter must have
            // moved since this valet last marked it.
            if (args_.skills_allowed && !args_.after_reaction) {
                ahead_ = companion_before(system_, u_, true, true);
                follow_up_ = ahead_ != nullptr && is_valet(ahead_.get()) &&
                             s_.change_counter2 != k_.second_floor_mark &&
                             s_.states.count(ahead_->current_record().id()) != 0;
            }
            if (!follow_up_) return kStepNothing;
            // A follow-up at step 3 may use a skill but not walk. A hugging valet gets past the
            // return above, but with follow_up_ cleared skill_stage skips it, late_ stays false
            // and the step ends with nothing done.
            may_move_ = free_move_ = false;
            if (hugging_) follow_up_ = false;
        } else {
            follow_up_ = !args_.after_reaction && s_.flag &&
                         s_.change_counter1 != k_.first_floor_mark && !hugging_;
        }
        followed_ = companion_before(system_, u_, false, true);
        // The leader stands in when no companion is found ahead. After the null check below, the
        // later stages use followed_ and leader_ without testing them again.
        if (followed_ == nullptr) followed_ = leader_;
        if (followed_ == nullptr || leader_ == nullptr) return kStepNothing;
        const unit::unit_t& f = *followed_;
        // An anchor cell of -1 means none. Once the followed unit is off the anchor the anchor is
        // dropped, so its coming back to that cell later does not make same_cell_ true again.
        same_cell_ = k_.anchor_cell != -1 && k_.anchor_cell == cell_of(f);
        if (!same_cell_ && k_.anchor_cell != -1) k_.anchor_cell = -1;
        in_corridor_ = is_corridor_cell(floor_, top_left(u_));
        near_ = rects_adjacent(area_rect(f), area_rect(u_));
        // In a corridor, two one-cell-wide units that touch only at a corner do not count as near.
        // With the valet at (5,5), a followed unit at (6,6) is not near, while one at (6,5) still
        // is.
        if (near_ && in_corridor_ && width(f) == 1 && width(u_) == 1 &&
            f.area().x0 != u_.area().x0 && f.area().y1 != u_.area().y1)
            near_ = false;
        collect_stacked_ahead(system_, u_, stacked_);
        // The collection runs in party order, so reversing it puts the closest member ahead first.
        // keep_up tries the trails in this order, with the leader's added at the end.
        std::reverse(stacked_.begin(), stacked_.end());
        if (top_left(*leader_) == top_left(u_)) stacked_.push_back(leader_);

        if (const std::int32_t r = keep_up(); r != 0) return r;
        return second_stage();
    }

private:
    static std::int32_t width(const unit::unit_t& u) { return u.area().x1 - u.area().x0; }

    // Marks both floor changes as answered. run starts a follow-up only while a counter differs
    // from its mark, so one change does not set off a second follow-up after a skill was used.
    void copy_counters() {
        k_.first_floor_mark = s_.change_counter1;
        k_.second_floor_mark = s_.change_counter2;
    }

    // The AI choice of a skill of class 2 with `warp`'s record (null: the
    // default record) and no position guard; a use copies the floor-state
    // change counters.
    std::int32_t choose_skill(std::int32_t forced_dir, warpable_t* warp = nullptr) {
        reserved_position_guard_t no_guard;
        const std::int32_t r = ai_try_skill(acts_, slot_, self_, leader_, args_.mode,
                                            reach_.bounded != 0, no_guard, forced_dir, 2, warp);
        if (r != 0) copy_counters();
        return r;
    }

    // Stages A and B: a step taken, else 0 with the state the second
    // stage reads.
    std::int32_t keep_up() {
        // A fresh follow-up with nobody on the same cell goes to the skill stage before any
        // walking. stage_a_ran_ stays false here, which is how second_stage recognises the case,
        // and saved_move_ keeps the permission so it can be given back if no skill is used.
        if ((stacked_.empty() && follow_up_) || hugging_) {
            saved_move_ = free_move_;
            free_move_ = false;
            return 0;
        }
        stage_a_ran_ = true;
        saved_move_ = free_move_;
        // Drops the toggle condition for now; saved_move_ keeps the stricter value, which
        // second_stage puts back at steps 2 and 3.
        free_move_ = may_move_;
        for (const auto& t : stacked_)
            if (const std::int32_t r = follow_trail_of(*t, true); r != 0) return r;
        if (top_left(*followed_) != top_left(u_))
            if (const std::int32_t r = follow_trail_of(*followed_, false); r != 0) return r;
        // Reached only when no trail gave a step, so following a unit ahead takes priority over
        // merely leaving the shared cell.
        if (!stacked_.empty() && unstack()) return kStepMoved;
        return catch_up();
    }

    // Stage B; 0 goes on to the second stage.
    std::int32_t catch_up() {
        const unit::unit_t& f = *followed_;
        if (near_ || args_.step == 1) {
            // Close enough: no member shares the cell and the followed unit's log is not dirty, or
            // mode 2 applies whatever those say. settled_ later keeps reposition from moving the
            // valet in mode 2.
            if ((stacked_.empty() && !unit_log_get(*followed_).dirty) || args_.mode == 2) {
                settled_ = true;
                return 0;
            }
        }
        settled_ = false;
        const std::int32_t room = unit_room(u_);
        // With a negative toggle, a valet more than 2 cells away does not search the trails.
        if (toggle_ < 0 && cell_chebyshev(top_left(u_), top_left(f)) > 2) return 0;
        // A bounded reach rules out walking toward chosen cells; far_movement uses random steps
        // for that case instead.
        if (reach_.bounded != 0) return 0;
        target_floor_ = room != -1 && floor_kind3_target(u_, reach_);
        // A valet touching the followed unit holds its place when its basic attack has a target on
        // a boss floor, or while the followed unit still stands on the anchor cell.
        if ((target_floor_ || same_cell_) && top_left(u_) != top_left(f) &&
            rects_adjacent(area_rect(u_), area_rect(f)))
            return 0;
        return trail_search(room);
    }

    // Steps toward the cells the units ahead last stood on, the nearest
    // by way of the cell first; the leader's cells after all others.
    std::int32_t trail_search(std::int32_t room) {
        std::multimap<std::int32_t, grid_no> ahead_cells, leader_cells;
        std::set<grid_no> seen;
        const point_t own = top_left(u_);
        std::shared_ptr<unit::unit_t> cur = followed_;
        // The walk up the line covers at most one unit more than there are listeners, so it ends
        // even if the chain were to loop.
        for (std::size_t guard = 0; cur != nullptr && guard <= system_.listeners.entries.size();
             ++guard) {
            const std::deque<std::int32_t>& trail = unit_log_get(*cur).trail;
            const std::size_t n = std::min(trail.size(), kTrailCells);
            for (std::size_t i = 0; i < n; ++i) {
                const grid_no c = trail[i];
                // Entries of -1 hold no cell. A cell on several trails is kept only for the first
                // unit reached, the one closest to the valet in the line, and is costed by that
                // unit.
                if (c == -1 || !seen.insert(c).second) continue;
                const point_t p = stratum::grid_from_index(c);
                // The cost is the way to the cell plus the way from there to the unit that left
                // it: a cell 2 away from the valet and 3 from the unit costs 5.
                const std::int32_t cost =
                    cell_chebyshev(own, p) + cell_chebyshev(p, top_left(*cur));
                (cur == leader_ ? leader_cells : ahead_cells).emplace(cost, c);
            }
            cur = unit_ahead_in_chain(*cur);
        }
        // The multimaps give the cheapest cell first. The first approach that succeeds ends the
        // search, so the leader's cells are tried only after all the others have failed.
        for (const auto* cells : {&ahead_cells, &leader_cells})
            for (const auto& [cost, c] : *cells) {
                const point_t p = stratum::grid_from_index(c);
                // Only in a room of a boss floor with a target in reach are cells where the valet
                // cannot be placed dropped beforehand.
                if (room != -1 && target_floor_ &&
                    !can_place(system_, p, u_.current_record().id(), u_.current_record().size(),
                               u_.current_record().kind(), true, 0))
                    continue;
                if (approach(acts_, u_, args_.mode, 0, 0, cell_rect(p)) != 0) return kStepMoved;
            }
        return 0;
    }

    // The unit ahead of `cur` in the line: none for the player's unit and
    // for a unit outside the companions.
    std::shared_ptr<unit::unit_t> unit_ahead_in_chain(const unit::unit_t& cur) {
        if ((cur.flags() & 0x01u) != 0 ||
            dynamic_cast<const unit::ordered_unit_t*>(&cur) == nullptr)
            return nullptr;
        return companion_before(system_, cur, true, true);
    }

    // Steps U onto the cell that `t` has just left: 0 or -1.
    std::int32_t follow_trail_of(unit::unit_t& t, bool stacked) {
        const rect_t u_area = area_rect(u_), t_area = area_rect(t);
        const bool t_on_u = top_left(t) == top_left(u_);
        if (same_cell_ && !t_on_u && rects_adjacent(t_area, u_area)) return 0;
        const log_t& log = unit_log_get(t);
        if (!log.dirty || log.trail.empty()) return 0;
        grid_no skip = cell_of(t);
        // When both share a cell, the present cell is skipped only if it heads a trail of two or
        // more. With both on cell 40 and a trail of 40, 39 the goal is 39. Otherwise -2 is used,
        // which differs even from an empty entry of -1, so the front entry is taken as it is and a
        // negative one is refused below.
        if (t_on_u && !(log.trail.size() >= 2 && log.trail.front() == skip)) skip = -2;
        const auto found = std::find_if(log.trail.begin(), log.trail.end(),
                                        [&](grid_no cell) { return cell != skip; });
        if (found == log.trail.end()) return 0;
        const point_t c = stratum::grid_from_index(*found);
        if (*found < 0 || !cell_near_rect(u_area, c)) return 0;
        const std::int32_t d =
            dir_toward(stratum::grid_to_float(top_left(u_)), stratum::grid_to_float(c));
        // No direction leads to the cell. In the third round of mode 2, a valet already touching t
        // also gives up its free movement here.
        if (d == -1) {
            if (rects_adjacent(t_area, u_area) && args_.mode == 2 && k_.third_round)
                free_move_ = false;
            return 0;
        }
        if (!can_step(u_, d, k_step_)) return 0;
        // In mode 1 the step is made with mode 0 when the goal cell also borders t; otherwise the
        // mode is passed on unchanged.
        const std::int32_t swap_mode =
            cell_near_rect(t_area, c) && args_.mode == 1 ? 0 : args_.mode;
        // Giving way needs room to the side, so in a corridor the valet steps straight onto the
        // cell.
        if (stacked && !in_corridor_)
            if (make_way(c, d, swap_mode)) return kStepMoved;
        step_unit(acts_, u_, swap_mode, 0, d, true);
        return kStepMoved;
    }

    // A valet ahead in the line standing in the way of the step toward c:
    // U steps aside instead (true). The walk ends at the first such valet.
    bool make_way(point_t c, std::int32_t d, std::int32_t swap_mode) {
        const std::shared_ptr<unit::unit_t> first = companion_before(system_, u_, true, true);
        if (first == nullptr) return false;
        std::vector<std::shared_ptr<unit::unit_t>> line{first};
        // Extends the line only past valets that have flag 0x02, so it ends with the first unit
        // that is not such a valet. The size limit stops a looping chain.
        while (line.size() <= system_.listeners.entries.size() && is_valet(line.back().get()) &&
               (line.back()->flags() & 0x02u) != 0) {
            std::shared_ptr<unit::unit_t> next =
                companion_before(system_, *line.back(), true, true);
            if (next == nullptr) break;
            line.push_back(std::move(next));
        }
        const point_t a1 = top_left(*first);
        // Checks from the far end of the line back toward the valet, and only the first valet
        // found in the way decides the result.
        for (std::size_t i = line.size(); i-- > 0;) {
            const unit::unit_t& v = *line[i];
            // The last unit has nobody beyond it and is measured against itself. Its own distance
            // is then 0, which no cell can beat, so it does not count as in the way.
            const unit::unit_t& beyond = i + 1 < line.size() ? *line[i + 1] : v;
            if (!is_valet(&v)) continue;
            const point_t b = top_left(beyond), vp = top_left(v);
            // A valet ahead is in the way if it can act, stands within one cell of c, and c would
            // bring it closer to the unit beyond. At (5,5) with that unit at (8,5), a goal of
            // (6,5) cuts its distance from 3 to 2, so it is likely to want that cell.
            if (!v.can_act() || !cells_within_one(c, vp) || manhattan(b, c) >= manhattan(b, vp))
                continue;
            const point_t own = top_left(u_);
            // Tries ever wider turns away from d: for d = 4 the pairs are 3 and 5, then 2 and 6,
            // then 1 and 7. Neither d itself nor its opposite is tried.
            for (std::int32_t k = 1; k <= 3; ++k) {
                std::int32_t plus = stratum::dir_add(d, k), minus = stratum::dir_add(d, -k);
                const auto moved_distance = [&](std::int32_t dir) {
                    const point_t off = stratum::dir_offset(dir);
                    return manhattan({own.x + off.x, own.y + off.y}, a1);
                };
                // After the swap, minus is the side that ends closer to the first unit ahead, and
                // it is tried first.
                if (moved_distance(plus) < moved_distance(minus)) std::swap(plus, minus);
                for (const std::int32_t side : {minus, plus})
                    if (can_step(u_, side, k_step_) &&
                        step_unit(acts_, u_, swap_mode, 0, side, true))
                        return true;
            }
            // No side step was possible, so the caller takes the step toward c after all.
            return false;
        }
        return false;
    }

    static std::int32_t manhattan(point_t a, point_t b) {
        return std::abs(a.x - b.x) + std::abs(a.y - b.y);
    }

    // Off a shared cell: the neighbours next to the most of the leader,
    // the unit ahead and the unit behind first.
    bool unstack() {
        const std::shared_ptr<unit::unit_t> ahead = companion_before(system_, u_, true, true);
        const std::shared_ptr<unit::unit_t> behind = companion_after(system_, u_, true);
        const point_t own = top_left(u_), lead = top_left(*leader_);
        std::array<std::vector<std::int32_t>, 4> groups;
        for (std::int32_t d = 0; d < 8; ++d) {
            if (!can_step(u_, d, k_step_)) continue;
            const point_t off = stratum::dir_offset(d);
            const point_t n{own.x + off.x, own.y + off.y};
            // One point each for bordering the leader, the unit ahead and the unit behind, giving
            // 0 to 3, which indexes the four groups. A missing neighbour in the line gives no
            // point.
            const std::size_t score = (cells_within_one(n, lead) ? 1 : 0) +
                                      (ahead && cell_near_rect(area_rect(*ahead), n) ? 1 : 0) +
                                      (behind && cell_near_rect(area_rect(*behind), n) ? 1 : 0);
            groups[score].push_back(d);
        }
        for (std::size_t g = groups.size(); g-- > 0;) {
            std::vector<std::int32_t>& group = groups[g];
            if (group.size() >= 2) {
                // The shuffle settles the order within a group at random, then the odd directions
                // go first. If the leader faces an even direction, the reversal puts the even ones
                // first: 4, 1, 3 becomes 1, 3, 4 and then 4, 3, 1.
                shuffle_forward(k_.ai_engine, group.begin(), group.end());
                std::stable_partition(group.begin(), group.end(),
                                      [](std::int32_t d) { return d % 2 == 1; });
                if (leader_->direction() % 2 == 0) std::reverse(group.begin(), group.end());
            }
            for (const std::int32_t d : group)
                if (step_unit(acts_, u_, args_.mode, 0, d, false)) return true;
        }
        return false;
    }

    // Tries a skill, then the steps near the followed unit, then the movement from afar, and last
    // the skill that was put off. Each part runs only if those before it did nothing, and a
    // negative toggle ends the step at once.
    std::int32_t second_stage() {
        const std::int32_t toggle = u_.turn_toggle();
        if (toggle > 0) free_move_ = false;
        if (toggle < 0) return kStepNothing;
        const bool fresh_follow_up = follow_up_ && !stage_a_ran_;
        if (const std::int32_t r = skill_stage(fresh_follow_up); r != 0) return r;
        if (!free_move_ && (args_.step == 2 || args_.step == 3)) free_move_ = saved_move_;
        // A valet on a shared cell may go on with only may_move_, so that keep_distance_step can
        // still part it from the others. far_movement asks for free_move_ again.
        if (!free_move_ && !(may_move_ && !stacked_.empty())) return late_skill();
        if (reach_.bounded == 0 && near_) {
            const bool danger = u_.has_passive(kDangerPassive) || sacrifice();
            const std::int32_t k2 = args_.mode == 2 || follow_up_ ? 3 : 0;
            if (!danger && reposition(k2)) return kStepMoved;
            const bool keeps = (u_.current_record().flags70() & kKeepsDistance) != 0;
            if (danger || keeps || !stacked_.empty())
                if (keep_distance_step(k2)) return kStepMoved;
        }
        if (const std::int32_t r = far_movement(); r != 0) return r;
        return late_skill();
    }

    bool sacrifice() const { return system_.floor_state.sacrifice_mark != 0; }

    // Tries the AI skill choice, or puts it off for late_skill. late_ tells the two apart: it
    // stays false when the skill is ruled out or was already tried in vain, and true when it still
    // has to wait.
    std::int32_t skill_stage(bool fresh_follow_up) {
        const bool skip =
            (args_.step < 2 && !fresh_follow_up && !near_ && !floor_kind3_target(u_, reach_)) ||
            ((!args_.skills_allowed || args_.mode == 2) && k_.third_round) ||
            (args_.step == 3 && !follow_up_) || sacrifice() || u_.has_passive(kNoValetSkill);
        if (skip) return 0;
        late_ = true;
        // On a shared cell the valet should move first, so the method leaves with late_ set and
        // late_skill makes the choice once the movement has failed.
        if (!stacked_.empty() || args_.step < 1 || !u_.can_use_any_skill()) return 0;
        {
            const auto treatment =
                follow_up_ ? enter_normal_treatment() : register_deque_snapshot(k_.target_cells);
            // Step 3 warps to the unit ahead and a fresh follow-up at step 1 to the stored
            // position; any other call passes an empty warp.
            warpable_t warp = args_.step == 3 ? warpable_t(ahead_, self_)
                              : args_.step == 1 && fresh_follow_up
                                  ? warp_to_stored_position(leader_, self_)
                                  : warpable_t{};
            if (const std::int32_t r = choose_skill(-1, &warp); r != 0) return r;
            // The remembered target is good only for the turn right after it was stored: one
            // remembered at turn 41 is tried when the counter reads 42. This second try passes no
            // warp.
            if (args_.step == 2 && k_.remembered_target != -1 &&
                k_.remembered_turn + 1 == system_.turn.second_counter) {
                const auto normal = enter_normal_treatment();
                if (const std::int32_t r = choose_skill(k_.remembered_target); r != 0) return r;
            }
        }
        late_ = false;
        return 0;
    }

    std::int32_t late_skill() {
        if (!late_ || args_.step < 1 || !u_.can_use_any_skill()) return kStepNothing;
        const auto treatment = register_deque_snapshot(k_.target_cells);
        return choose_skill(-1);
    }

    // Outside a room only the even directions are offered.
    std::vector<std::int32_t> directions() const {
        if (unit_room(u_) == -1) return {0, 2, 4, 6};
        return {0, 1, 2, 3, 4, 5, 6, 7};
    }

    // Near and out of danger, with no enemy in reach of the basic attack:
    // a neighbouring cell next to the followed unit from which the basic
    // attack finds someone.
    bool reposition(std::int32_t k2) {
        if (settled_ && args_.mode == 2) return false;
        // A stay command or a pending command record of the player's controller keeps the valet
        // from changing its place to attack.
        if (const auto& pc = leader_->controllers().pc;
            pc != nullptr && (pc->command_kind == kStayCommand || pc->command_record))
            return false;
        if (first_basic_attack_enemy(u_) != nullptr) return false;
        const point_t own = top_left(u_), f = top_left(*followed_);
        std::vector<point_t> cells;
        {
            const unit::area_t saved = u_.area();
            const std::int32_t size = u_.size();
            for (const std::int32_t d : directions()) {
                if (!can_step(u_, d, k2)) continue;
                const point_t off = stratum::dir_offset(d);
                const point_t n{own.x + off.x, own.y + off.y};
                if (!cells_within_one(n, f)) continue;
                // The enemy test reads the valet's own area, so the valet is put on each candidate
                // cell for the test and moved back straight after. Leaving between the two place
                // calls would strand it on a cell it had not stepped to.
                u_.place({n.x, n.y, n.x + size, n.y + size}, u_.direction());
                const bool finds = first_basic_attack_enemy(u_) != nullptr;
                u_.place(saved, u_.direction());
                if (finds) cells.push_back(n);
            }
        }
        if (cells.empty()) return false;
        // A valet that keeps its distance picks the attack cell farthest from enemies. It falls
        // through to the shuffled approach only if no direction remains, as staying is not among
        // these choices.
        if ((u_.current_record().flags70() & kKeepsDistance) != 0) {
            std::vector<distance_choice_t> choices;
            for (const point_t n : cells) {
                const std::int32_t d =
                    dir_toward(stratum::grid_to_float(own), stratum::grid_to_float(n));
                if (d != -1 && can_step(u_, d, k2))
                    choices.push_back(
                        {d, FLT_MAX, static_cast<float>(n.x), static_cast<float>(n.y)});
            }
            if (keep_distance(choices)) return true;
        }
        shuffle_forward(k_.ai_engine, cells.begin(), cells.end());
        std::stable_partition(cells.begin(), cells.end(),
                              [&](point_t n) { return cells_within_one(n, own); });
        for (const point_t n : cells)
            if (approach(acts_, u_, args_.mode, 0, 0, cell_rect(n)) != 0) return true;
        return false;
    }

    // A neighbouring cell touching the followed unit, or staying, whichever
    // lies farthest from the nearest living enemy.
    bool keep_distance_step(std::int32_t k2) {
        const rect_t area = area_rect(u_), f = area_rect(*followed_);
        const bool check_stops = has_stop_cells(system_);
        std::vector<distance_choice_t> choices;
        choices.reserve(9);
        for (const std::int32_t d : directions()) {
            const rect_t moved = moved_rect(area, stratum::dir_offset(d));
            if (!rects_adjacent(moved, f) || moved == f) continue;
            // In a corridor only cells in the same row or column as the followed unit are kept,
            // matching the corner rule for near_ in run.
            if (in_corridor_ && moved.x0 != f.x0 && moved.y0 != f.y0) continue;
            if (!can_step(u_, d, k2)) continue;
            if (check_stops && rect_has_stop(system_, moved)) continue;
            choices.push_back(
                {d, FLT_MAX, static_cast<float>(moved.x0), static_cast<float>(moved.y0)});
        }
        // Staying is a choice like the others, so the valet moves only when some cell is ranked
        // above its present one; it also means the list is not empty.
        choices.push_back({-1, FLT_MAX, static_cast<float>(area.x0), static_cast<float>(area.y0)});
        return keep_distance(choices);
    }

    // Steps to the choice whose nearest living enemy-side unit is farthest;
    // false when staying is best or the list is empty.
    bool keep_distance(std::vector<distance_choice_t>& choices) {
        if (choices.empty()) return false;
        // Lowers each choice to its nearest enemy. Squared distances rank the same as real ones
        // and save the root: a choice at (3,4) with an enemy centre at (6,8) gets 9 + 16 = 25.
        for (const auto& [id, object] : system_.units) {
            const auto* other = dynamic_cast<const unit::unit_t*>(object.get());
            if (other == nullptr || other->hp() < 1.0 || !enemy_side(*other)) continue;
            const stratum::float_point_t p = stratum::grid_rect_center(area_rect(*other));
            for (distance_choice_t& c : choices) {
                const float dx = c.x - p.x, dy = c.y - p.y;
                const float d = dx * dx + dy * dy;
                if (d < c.distance) c.distance = d;
            }
        }
        // Shuffled before the search so that ties fall at random. With no living enemy each choice
        // still holds FLT_MAX, and the front of the shuffled list wins, which may mean staying.
        shuffle_forward(k_.ai_engine, choices.begin(), choices.end());
        const distance_choice_t* best = &choices.front();
        for (const distance_choice_t& c : choices)
            if (greater_nan_last(c.distance, best->distance)) best = &c;
        if (best->dir == -1) return false;
        // step_unit answers true in every case, so the walk down the rest of
        // the ranking after a failed step never runs.
        return step_unit(acts_, u_, args_.mode, 0, best->dir, false);
    }

    std::int32_t far_movement() {
        if (!free_move_ || args_.step < 2 || near_) return 0;
        if (reach_.bounded != 0) {
            std::vector<step_choice_t> choices = random_step_choices(u_);
            // Keeps the random order but moves the present facing to the front, so the valet walks
            // straight on while it can.
            std::stable_partition(choices.begin(), choices.end(),
                                  [&](const step_choice_t& c) { return c.dir == u_.direction(); });
            return try_steps_any(acts_, u_, args_.mode, 0, choices) ? kStepMoved : 0;
        }
        if (in_corridor_) return 0;
        return approach_follow();
    }

    // Catching up with the followed unit by the chase.
    std::int32_t approach_follow() {
        const std::int32_t room = unit_room(u_);
        const rect_t target = area_rect(*followed_);
        const bool reach = in_reach(u_, *followed_, room, reach_);
        // Inside a room a single chase decides; the other ways below are for a valet outside one.
        if (room != -1)
            return chase(acts_, u_, args_.mode, 1, 0, reach, room, target, nullptr) != 0
                       ? kStepMoved
                       : 0;
        bool blocked = false;
        if (chase(acts_, u_, args_.mode, 1, 1, reach, -1, target, &blocked) != 0) return kStepMoved;
        // A put-off skill gets its turn here if the chase reported being blocked, before the valet
        // wanders off the trail.
        if (blocked && late_ && args_.step >= 1 && u_.can_use_any_skill()) {
            const auto treatment = register_deque_snapshot(k_.target_cells);
            if (const std::int32_t r = choose_skill(-1); r != 0) return r;
        }
        const std::int32_t r = wander_off_trail(acts_, u_, args_.mode);
        if (r > 0) return kStepMoved;
        // A negative answer ends the movement without a step, while 0 goes on to the last chase.
        if (r < 0) return 0;
        return chase(acts_, u_, args_.mode, 0, 0, reach, -1, target, nullptr) != 0 ? kStepMoved : 0;
    }

    system_t& system_;
    data::dung2_value_t& s_;
    // The can_step mode of the keeping-up steps.
    const std::int32_t k_step_;

    bool hugging_ = false;
    bool may_move_ = false;
    bool free_move_ = false;
    bool saved_move_ = false;
    std::int32_t toggle_ = 0;
    bool follow_up_ = false;
    // Stays false when keep_up left before trying any trail.
    bool stage_a_ran_ = false;
    bool settled_ = false;
    bool same_cell_ = false;
    bool in_corridor_ = false;
    bool near_ = false;
    bool target_floor_ = false;
    bool late_ = false;
    std::shared_ptr<unit::unit_t> ahead_;
    std::shared_ptr<unit::unit_t> followed_;
    std::vector<std::shared_ptr<unit::unit_t>> stacked_;
};

}  // namespace

void collect_stacked_ahead(system_t& system, const unit::unit_t& unit,
                           std::vector<std::shared_ptr<unit::unit_t>>& list) {
    const point_t own = top_left(unit);
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        if (&object == &unit) return true;
        auto member = std::dynamic_pointer_cast<unit::unit_t>(object.shared_from_this());
        // Hit points are fractional, so a member with 0.5 left counts as dead. Matches are added
        // to the list, which is not cleared first.
        if (member != nullptr && member->hp() >= 1.0 && top_left(*member) == own)
            list.push_back(std::move(member));
        return false;
    });
}

bool cells_within_one(point_t a, point_t b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

// The upper edges of r are exclusive: a one-cell rect from (4,4) to (5,5) accepts x and y from 3
// to 5.
bool cell_near_rect(const rect_t& r, point_t c) {
    return r.x0 - 1 <= c.x && c.x < r.x1 + 1 && r.y0 - 1 <= c.y && c.y < r.y1 + 1;
}

bool floor_kind3_target(const unit::unit_t& unit, const reach_t& reach) {
    const system_t* system = unit.system();
    if (system == nullptr || floor_type(system->floor_desc.word) != kBossFloor) return false;
    const info::skillinf_t& skill = unit.basic_attack().skill;
    if (!skill) return false;
    // Bits 4 and 5 of the byte choose the target relation and bit 6 is passed as a flag: 0x52
    // gives 1 and true.
    const std::uint8_t targeting = skill.flag_byte(8);
    // True only for a unit that hugs another and is not itself being hugged.
    const bool follow = unit.hug_target() != nullptr && unit.hugged_by() == nullptr;
    return first_target(unit, (targeting >> 4) & 3, (targeting & 0x40) != 0,
                        basic_attack_area(unit), reach, follow) != nullptr;
}

warpable_t warp_to_stored_position(const std::shared_ptr<unit::unit_t>& leader,
                                   const std::shared_ptr<unit::unit_t>& user) {
    const data::dung2_value_t& floor = data::dung2_instance();
    // The stored position: field 2 holds its grid index, field 3 its facing.
    const warp_end_t to = warp_end_at(static_cast<std::uint32_t>(floor.field2), floor.field3);
    return warpable_t({warp_origin_of(*user), to}, leader, user);
}

std::int32_t valet_turn(act::act_list_t& acts, action_slot_t& slot,
                        const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args) {
    if (unit == nullptr || unit->system() == nullptr) return kStepNothing;
    valet_step_t step(acts, slot, unit, args);
    return step.run();
}

}  // namespace vessik::battle::logic
