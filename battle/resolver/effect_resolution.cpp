// The effect resolution, step by step.
#include "battle/resolver/effect_resolution.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "battle/actions/valet_entry.h"
#include "battle/actions/warping.h"
#include "battle/acts/act_action.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/hold_drain.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_classes.h"
#include "battle/resolver/action_factory.h"
#include "battle/resolver/bonus_flags.h"
#include "battle/resolver/effect_list.h"
#include "battle/resolver/forced_reach.h"
#include "battle/resolver/pending_discard.h"
#include "battle/resolver/target_followups.h"
#include "battle/resolver/target_group_choice.h"
#include "battle/resolver/thrown_item.h"
#include "battle/resolver/use_announcement.h"
#include "battle/resolver/use_context.h"
#include "battle/resolver/use_costs.h"
#include "battle/resolver/use_end.h"
#include "battle/resolver/use_evaluation.h"
#include "battle/resolver/use_sharing.h"
#include "battle/resolver/used_item.h"
#include "battle/system/floor_clearing.h"
#include "battle/system/system.h"
#include "battle/units/npc_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_object.h"
#include "battle/view/visibility_emission.h"
#include "data/records/dungeon_record.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// The presentation id that stands for the record's own id.
constexpr std::uint32_t kOwnIdPresentation = 0x23FFFFFF;
// Byte 84, bit 6 of the skill: its range is taken from the user.
constexpr std::uint32_t kRangeFromUserByte = 84 - 76;
constexpr std::uint8_t kRangeFromUserBit = 0x40;
// Byte 33 of an attack row: bit 0 of its first parameter byte (32) asks
// for an added condition; bit 4 of the next byte puts companion targets
// first.
constexpr std::uint8_t kAddsCondition = 0x01;
constexpr std::uint8_t kAddsConditionWhenAllowed = 0x02;
constexpr std::uint8_t kCompanionsFirst = 0x10;
// Byte 72, bit 6 of the user's btUnit record.
constexpr std::uint8_t kUserMayAddCondition = 0x40;
// The passives that give the bad and the hug condition of a use.
constexpr info::passive kBadConditionPassive = 114;
constexpr info::passive kHugConditionPassive = 120;
// The announce-flag bits that together keep the user's follow-up at the
// end from running.
constexpr std::uint8_t kQuietEnd = kFirstUse | kChainedUse;
// The texts of a target that evaded through passive 36 or passive 105.
constexpr std::int32_t kEvadedText = 204;
constexpr std::int32_t kEvadedOtherText = 205;

std::uint8_t byte_at(const info::skillinf_t& record, std::size_t offset) {
    return record.bytes()[offset];
}

std::int32_t act_skill_id(const info::skillinf_t& record) {
    const std::uint32_t shown = record.presentation_id();
    return shown == kOwnIdPresentation ? record.id() : static_cast<std::int32_t>(shown);
}

stratum::rect_t rect_of_area(const unit::area_t& area) {
    return {area.x0, area.y0, area.x1, area.y1};
}

void log_unit_text(act::action_t& act, std::int32_t text, const unit::unit_t& unit) {
    data::text_builder_t builder = data::text_table().plain(text);
    act::text_t line = unit::append_colored_name(builder, unit).to_text();
    if (!line.empty()) push_show_log<0>(act, std::move(line));
}

}  // namespace

resolution_t::resolution_t(resolve_request_t& request) : request(request), user(request.user) {}

resolution_t::~resolution_t() = default;

std::int32_t resolution_t::run() {
    if (!begin()) return 0;
    const use_context_t& use = request.use;
    const bool unaware_line_waits =
        announce_use(*act, {request.flags, use.aux0, use.aux1, static_cast<std::uint8_t>(use.aux2)},
                     skill, *user);
    if (!choose_targets()) return 0;
    make_participants();
    if (unaware_line_waits) announce_unaware_targets(*act, *user, targets);
    begin_sharing();
    build_actions();
    run_targets();
    join_allies();
    run_after_hooks();
    return finish();
}

bool resolution_t::begin() {
    if (!user) return false;
    system = user->system();
    use_context_t& use = request.use;
    skill = use.second_skill ? use.second_skill : use.skill;
    if (system == nullptr || !skill) return false;
    is_active_player = active_player_id(*system) == user->id();
    user_start = {user->area().x0, user->area().y0};
    defeats = std::make_unique<defeat_context_t>(*system);
    bonus = request.bonus != nullptr ? *request.bonus : compute_bonus_flags(*user, use);
    if (bonus.second) {
        auto& engine = data::dungeon_instance().change().stream(kMisdirectStream);
        user->place(user->area(), misdirected_direction(engine, user->direction()));
        request.turned = true;
        forced = true;
        use.link.reset();
    }
    act = std::make_shared<act::action_t>(system, skill, act_skill_id(skill), 0,
                                          act::user_t(*user, false, false), false);
    // The presentation id is also the key of the action's motion.
    act->motion_id = act_skill_id(skill);
    return true;
}

bool resolution_t::choose_targets() {
    const std::int32_t range = skill.target_range_id();
    area_use = forced || range == kAreaRangeA || range == kAreaRangeB || range == kAreaRangeC ||
               request.warping != nullptr;
    const bool from_user = (skill.flag_byte(kRangeFromUserByte) & kRangeFromUserBit) != 0;
    targets_t found = compute_targets(skill, {}, from_user, *user, user->direction(),
                                      request.keep_miss, bonus.first, /*filter_cells=*/false, range,
                                      range_generator_for(range, *user).generator);
    if (skill.effect_kind() == 1) drop_units_off_cell(found.entries);
    const auto aimed = std::static_pointer_cast<unit::unit_t>(request.use.link.lock());
    const bool prefers_real = is_companion(*user) || enemy_side_flags(*user) != 0;
    const std::int32_t chosen =
        choose_target_group(found.entries, rect_of_area(user->area()), aimed.get(), prefers_real);
    if (chosen < 0) {
        act->area_rect = rect_of_area(user->area());
    } else {
        target_entry_t& group = found.entries[static_cast<std::size_t>(chosen)];
        act->area_rect = group.rect;
        act->area_cells = std::move(group.cells);
        target_units = std::move(group.units);
    }
    // The item's own targets of a plain item skill are not built: no
    // record says which units they are.
    if (dynamic_cast<unit::player_unit_t*>(user.get()) != nullptr)
        unit_pc_get(*user).command_flag = target_units.empty();
    if (target_units.empty() && !area_use && !request.keep_miss) return false;
    hand_over_pending_discard(*system, *act, skill);
    return true;
}

void resolution_t::make_participants() {
    targets.reserve(target_units.size());
    for (const auto& unit : target_units) targets.push_back(std::make_unique<participant_t>(unit));
    reach_state = 1;
    user_participant = std::make_unique<participant_t>(user);
    reach_lists =
        make_reach_lists(*user_participant, skill, request.selector_116, request.selector_130);
}

void resolution_t::begin_sharing() {
    shares_use = break_user_conditions(*act, skill, *user_participant);
}

void resolution_t::join_allies() {
    if (shares_use) share_targets(*system, *act, skill, *user, targets);
}

void resolution_t::build_actions() {
    use_context_t& use = request.use;
    const info::skillinf_t plain = skill.effect_kind() == 1 ? skill : info::skillinf_t{};
    bool companions_first = false;
    bool has_attack_row = false;
    for (const info::skillinf_t& row : effect_list(skill)) {
        if (row.effect_kind() == 2) has_attack_row = true;
        if (row.effect_kind() == 2 && !attack_adds_condition) {
            const std::uint8_t asks = byte_at(row, 32);
            const bool allowed = (user->current_record().flags72() & kUserMayAddCondition) != 0 &&
                                 skill_bit(skill, 0x54, 7) && !plain && use.keep_a == nullptr;
            attack_adds_condition = (asks & kAddsCondition) != 0 ||
                                    (allowed && (asks & kAddsConditionWhenAllowed) != 0);
        }
        auto action =
            make_action(act.get(), user_participant.get(), &identified_items, &use, row, plain);
        if (!action) continue;
        if (row.effect_kind() == 2 && (byte_at(row, 33) & kCompanionsFirst) != 0)
            companions_first = true;
        actions.push_back(std::move(action));
    }
    add_own_actions(plain, has_attack_row);
    if (companions_first)
        std::stable_partition(targets.begin(), targets.end(),
                              [](const auto& target) { return is_companion(*target->unit); });
}

void resolution_t::add_own_actions(const info::skillinf_t& plain, bool has_attack_row) {
    use_context_t* use = &request.use;
    participant_t* by = user_participant.get();
    if (attack_adds_condition)
        actions.push_back(std::make_unique<inflict_t>(act.get(), by, &identified_items, use,
                                                      own_effect_record(own_effect_t::inflict),
                                                      plain));
    const bool bad_condition = user->has_passive(kBadConditionPassive) ||
                               std::any_of(targets.begin(), targets.end(), [](const auto& target) {
                                   return target->unit->has_passive(kBadConditionPassive);
                               });
    if (bad_condition)
        actions.push_back(std::make_unique<bad_condition_t>(
            act.get(), by, &identified_items, use, own_effect_record(own_effect_t::bad_condition),
            plain));
    if (user->has_passive(kHugConditionPassive))
        actions.push_back(std::make_unique<hug_condition_t>(
            act.get(), by, &identified_items, use, own_effect_record(own_effect_t::hug_condition),
            plain));
    if (player_side_flags(*user) != 0 && !plain) {
        const bool attacked = has_attack_row && is_player_unit(*user);
        actions.push_back(std::make_unique<auto_capture_t>(
            act.get(), by, &identified_items, use, own_effect_record(own_effect_t::auto_capture),
            plain, static_cast<std::uint8_t>(attacked ? 1 : 0)));
    }
}

void resolution_t::run_targets() {
    followup_scope_t scope{*act, user, *user_participant, request.use, skill, actions, *defeats};
    run_before_hooks(actions, targets, *act);
    act->subjects.reserve(act->subjects.size() + targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        participant_t& target = *targets[i];
        target.shielded =
            user_participant->in_zone() ? target.unit->area() != user->area() : target.in_zone();
        act->subjects.emplace_back(*target.unit);
        const std::size_t at = act->subjects.size() - 1;
        reach_target(i);
        // An evasion mark set by an attack's hit test names the target.
        if (target.flags[3] != 0)
            log_unit_text(*act, kEvadedText, *target.unit);
        else if (target.flags[4] != 0)
            log_unit_text(*act, kEvadedOtherText, *target.unit);
        apply_actions(actions, act->subjects[at], target, targets, *user, *act);
        if (user_participant->step_request) result = 2;
        run_target_followups(scope, act->subjects[at], target);
    }
}

void resolution_t::reach_target(std::size_t index) {
    participant_t& target = *targets[index];
    act::subject_t& subject = act->subjects.back();
    const use_context_t& use = request.use;
    // The forcing object reaches every target by force unless the use's
    // switch turns the forcing off; a zone and the user's condition lists
    // reach it without effect.
    if (forcing_is_on(use)) {
        mark_forced_reach(subject);
        return;
    }
    if (target.shielded || excluded_by_lists(reach_lists, target)) {
        subject.hit_result = 1;
        return;
    }
    reach_state = 2;
    // A thrown item's flight ends at the first target it reached.
    if (!struck_cell)
        struck_cell = stratum::point_t{target.unit->area().x0, target.unit->area().y0};
    if (actions.empty() || shields_against(*target.unit, skill)) return;
    decide_hit(actions, subject, target, *act);
}

void resolution_t::run_after_hooks() {
    // After each hook every target's record is settled again, and so is
    // each unit of its chain of pushed units, in chain order. Then the
    // use's completion callback hears the act order's sub-orders, and the
    // use is weighed when the act order asks for it and the caller gave a
    // place for the evaluation.
    class resettle_t final : public after_hook_step_i {
    public:
        explicit resettle_t(resolution_t& r) : r_(r) {}
        void after_hook() override {
            for (const auto& target : r_.targets) {
                act::subject_t* subject = r_.subject_of(*target->unit);
                if (subject == nullptr) continue;
                settle_target(*target->unit, subject->result);
                for (act::pileup_t* link = subject->next_pileup.get(); link != nullptr;
                     link = link->next_pileup.get())
                    process_result_record(*r_.system, *link);
            }
        }

    private:
        resolution_t& r_;
    } resettle(*this);
    logic::run_after_hooks(actions, targets, reach_state, &resettle);
    if (request.use.on_done) request.use.on_done(act->suborders);
    if (act->asks_evaluation && request.use_evaluation != nullptr && user_participant != nullptr)
        *request.use_evaluation = evaluate_use(*act, request.use, *user_participant, targets);
    if (!defeats->boss_ids.empty()) clear_floor_of_enemies();
}

void resolution_t::clear_floor_of_enemies() {
    unit_id_set_t fallen;
    for (const auto& unit : defeats->removed) fallen.insert(unit->id());
    clear_floor_after_bosses(*act, *user, fallen);
}

act::subject_t* resolution_t::subject_of(const unit::unit_t& unit) {
    for (act::subject_t& subject : act->subjects)
        if (subject.id == unit.id()) return &subject;
    return nullptr;
}

std::int32_t resolution_t::finish() {
    // A thrown item leaves the hand whether or not it reaches a unit: its
    // use acts, so the item flies, lands and is taken from where it came.
    const bool throws_item = skill.effect_kind() == 1 && request.use.item;
    const bool acted = area_use || !act->subjects.empty() || throws_item;
    touch_line_of_fire(*act, *user, skill, is_active_player, acted);
    identify_used_items(*system, *act, request.use, skill, identified_items, is_active_player,
                        area_use);
    // A use that did not act keeps its item: only one that acted throws it,
    // so a thrown item never lies on the floor while it stays in the
    // belongings.
    if (!acted) return 0;
    land_used_item();
    pay_use_costs(*act, skill, *user, request.flags);
    consume_used_item(*system, request.use);
    note_use_end(*act, *user, skill, is_active_player);
    if (request.warping) end_use_warp(*request.warping, *user);
    request.acts.push_back(act);
    request.action = act;
    if (request.plan && user_participant->plan) *request.plan = std::move(user_participant->plan);
    if ((request.flags & kQuietEnd) != kQuietEnd) follow_moved_user();
    if (const auto& ai = user->controllers().ai; ai && ai->tracking_used_skills)
        ai->used_skills.insert(skill.id());
    return result;
}

void resolution_t::follow_moved_user() {
    // A unit of the party's sides that changed cell has every enemy note
    // that the party moved; a computer user decides again whether the
    // player sees it.
    const unit::area_t& now = user->area();
    if (player_side_flags(*user) != 0 && (now.x0 != user_start.x || now.y0 != user_start.y))
        mark_player_moved(*system);
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(user.get())) {
        visibility_emitter_t emitter(*act);
        npc->update_visibility_batched(emitter);
    }
}

void resolution_t::land_used_item() {
    const use_context_t& use = request.use;
    log_used_item(*act, skill, use, *user);
    if (skill.effect_kind() != 1 || !use.item) return;
    // An item that reached a target flies to it and comes down on its cell
    // (beside it when an item lies there). One that reached none flies its
    // whole reach, or to the wall before it, and lands where it stopped:
    // the focus of a use that hit nobody is where the target computation
    // put its miss, for most areas the cell nearest the thrower, and an
    // item coming down there would fall at the thrower's feet however far
    // it was thrown.
    const unit::area_t& area = user->area();
    const stratum::point_t from{area.x0, area.y0};
    const stratum::point_t focus{act->area_rect.x0, act->area_rect.y0};
    // The use's first skill is the action that carries the item when the
    // item's own skill is the second; without one the item flies to the
    // focus.
    const std::int32_t reach = struck_cell || !use.second_skill ? 0 : throw_reach(use.skill);
    const item_flight_t flight = thrown_item_flight(*system, from, struck_cell.value_or(focus),
                                                    user->direction(), reach, skill);
    land_thrown_item(*system, *act, *use.item, from, flight, user->direction());
}

std::int32_t effect_resolver_t::resolve_effect(resolve_request_t& request) {
    resolution_t resolution(request);
    return resolution.run();
}

bonus_flags_t effect_resolver_t::compute_bonus(const unit::unit_t& user, const use_context_t& use) {
    return compute_bonus_flags(user, use);
}

bool effect_resolver_t::enter_pending_valet(system_t& system, act::act_list_t& acts) {
    // A companion that left while living on DP is replaced first; its record
    // leaves the expedition's record before the replacement is drawn.
    if (data::dungeon_instance().get().level) {
        const data::dungeon_level_t departed =
            *std::exchange(data::dungeon_instance().change().level, std::nullopt);
        return enter_random_valet(system, acts, departed) != nullptr;
    }
    const auto& pending = data::dungeon_instance().get().pending_valet;
    if (pending == nullptr) return false;
    return enter_valet(system, acts, pending->valet_id, 0, 0) != nullptr;
}

std::optional<double> effect_resolver_t::apply_hold_drain(unit::unit_t& held,
                                                          std::int32_t effect_id,
                                                          std::int32_t level) {
    return hold_drain_amount(held, effect_id, level);
}

void effect_resolver_t::boss_defeated(act::act_list_t& acts, unit::unit_t& boss,
                                      const unit::unit_t* partner) {
    clear_floor_orders(acts, boss, partner, /*time_stamp=*/0.0);
}

}  // namespace vessik::battle::logic
