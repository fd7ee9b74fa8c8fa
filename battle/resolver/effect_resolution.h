// The effect resolution: one use of a skill (or of an item through its
// skill) by one unit, decided at once and recorded in one act order that
// joins the turn's act list. It finds the target group, builds one action
// per entry of the skill's effect list, runs their hooks, hit decisions and
// applications, and answers 0 (nothing to act on: no act order is appended),
// 1 (done) or 2 (done, and an action asked for another step of the user).
//
// A target is reached without effect when the user's kind-116 and kind-130
// lists for the skill exclude it; one that shields against the skill
// (passive 139) is reached but not hit. The player's controller notes
// whether its use found a target. A user with passive 160 loses the
// conditions it breaks on the skill before the actions are built; after the
// per-target phase the other units of its side join the target list for
// the after-hooks and lose theirs.
//
// After each after-hook every target is settled again with its chain of
// pushed units; then the use's completion callback receives the act
// order's sub-orders, and when an action asked the act order for the use's
// evaluation and the caller gave a place for it, the evaluation is stored
// there (logic::evaluate_use). Once the act order joined the list, a
// party-side user that changed cell has the enemies note the move and a
// computer user decides again whether it is seen (unless the announce flags
// ask for a quiet end).
//
// Steps whose services are not built yet are left out, each named in the
// code: the item's own targets of a plain item skill (no record says which
// units they are), the pre-chosen cells of a caller and the passive visits
// of kinds 112 and 169 at the start (the records do not say what those
// visits do). A use that goes on to act takes over the battle's pending
// discard; a forcing object reaches its targets by force
// (battle/resolver/forced_reach.h). When a boss fell, the floor is cleared of
// enemies once, after the after-hooks. The thrown item's line, flight and
// landing run only for a use that acted, so that the item of a use without
// effect is never left on the floor unconsumed; its flight ends at the
// first target it reached (the focus cell when none), where the landing
// search starts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/ai/reach_exclusions.h"
#include "battle/resolver/effect_phases.h"
#include "battle/resolver/resolver_defeat.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/target_computation.h"

namespace vessik::battle::logic {

// Range ids that make a use an area use.
inline constexpr std::int32_t kAreaRangeA = 0x220000F6;
inline constexpr std::int32_t kAreaRangeB = 0x220000F7;
inline constexpr std::int32_t kAreaRangeC = 0x220000FD;

// One resolution, step by step. `run` performs them all; the steps are
// public so that each can be driven on its own.
class resolution_t {
public:
    explicit resolution_t(resolve_request_t& request);
    resolution_t(const resolution_t&) = delete;
    resolution_t& operator=(const resolution_t&) = delete;
    ~resolution_t();

    std::int32_t run();

    // The set-up and the act order: false when there is no user, battle or
    // skill to resolve. A misdirected use turns the user (stream 1), counts
    // as forced and forgets the unit it aimed at.
    bool begin();
    // The target group: false when there is no target unit and the use is
    // not an area use; otherwise the act order takes over the battle's
    // pending discard.
    bool choose_targets();
    // One participant per target unit, then the user's.
    void make_participants();
    // A user with passive 160 loses the conditions it breaks on the skill;
    // noted in `shares_use`.
    void begin_sharing();
    // The actions of the effect list, then the resolution's own ones: the
    // added condition an attack row asks for, the bad condition when the
    // user or a target has passive 114, the hug condition for a user with
    // passive 120, and the capture after a kill for a user of the party's
    // side using no plain skill.
    void build_actions();
    // The before-hooks and every target's reach, hit and application.
    void run_targets();
    // When the use is shared, the other units of the user's side join the
    // target list and lose the conditions they break on the skill.
    void join_allies();
    // The after-hooks, the completion callback and the use's evaluation,
    // then the floor's clear-out when a boss fell.
    void run_after_hooks();
    // The end of the use: appends the act order when the use acted and
    // answers the result.
    std::int32_t finish();
    // The item line of a kind-1 use and its thrown item's landing.
    void land_used_item();
    // After the act order joined the list: enemies note a party-side user
    // that changed cell, and a computer user's visibility is decided again.
    void follow_moved_user();
    // The act target record of `unit` in the act order; null when none.
    act::subject_t* subject_of(const unit::unit_t& unit);

    resolve_request_t& request;
    std::shared_ptr<unit::unit_t> user;
    system_t* system = nullptr;
    info::skillinf_t skill;  // the used record (the alternative when present)
    bonus_flags_t bonus;
    bool forced = false;
    bool area_use = false;
    bool shares_use = false;
    std::shared_ptr<act::action_t> act;
    std::vector<std::shared_ptr<unit::unit_t>> target_units;
    std::unique_ptr<participant_t> user_participant;
    // The user's kind-116 and kind-130 lists for the skill, made with the
    // participants.
    reach_lists_t reach_lists;
    target_list_t targets;
    identified_items_t identified_items;
    action_list_t actions;
    // Noted while the actions are built: an attack row asks for an added
    // condition.
    bool attack_adds_condition = false;
    std::int32_t reach_state = 0;
    // The cell of the first target that reached the per-target phase: where
    // a thrown item's flight ends.
    std::optional<stratum::point_t> struck_cell;
    std::int32_t result = 1;
    // The user is the battle's active player.
    bool is_active_player = false;
    // The user's top-left cell when the use began.
    stratum::point_t user_start;
    // The units the use took out of the battle, and the bosses among them.
    std::unique_ptr<defeat_context_t> defeats;

private:
    void clear_floor_of_enemies();
    void add_own_actions(const info::skillinf_t& plain, bool has_attack_row);
    // Whether the target is reached without effect (step of the reach) or,
    // when it is reached, whether the hit decision is left out.
    void reach_target(std::size_t index);
};

// The resolver the composition root registers: the resolution and the
// bonus flags. Companions entering the battle come with their own issue.
class effect_resolver_t final : public skill_resolver_i {
public:
    std::int32_t resolve_effect(resolve_request_t& request) override;
    bonus_flags_t compute_bonus(const unit::unit_t& user, const use_context_t& use) override;
    bool enter_pending_valet(system_t& system, act::act_list_t& acts) override;
    // The damage of the drain's attack row on the held unit (hold_drain.h).
    std::optional<double> apply_hold_drain(unit::unit_t& held, std::int32_t effect_id,
                                           std::int32_t level) override;
    // The floor's clear-out in its order form, with the partner as the
    // killer; the turn logic keeps no time stamp for it.
    void boss_defeated(act::act_list_t& acts, unit::unit_t& boss,
                       const unit::unit_t* partner) override;
};

}  // namespace vessik::battle::logic
