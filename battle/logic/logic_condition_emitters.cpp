/*
 * Implements the condition-change callbacks twice: once appending orders to an act list, once
 * adding sub-orders and log lines to an action. Each entry point ends in building a callback
 * object on the stack and passing it to apply_condition_change, so the references it holds need to
 * last only for that call. In both forms a changed form yields hit points, then the actor, then
 * the aura, and for the player TP. The order form can hand a unit over to another side's control;
 * the sub-order form declines, so the remaining steps go on there.
 */
#include "battle/logic/logic_condition_emitters.h"

#include <bit>
#include <memory>

#include "battle/acts/act_factories.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/act_unit.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_services.h"
#include "battle/resolver/logic_resolver_entries.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/npc_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/valet_unit.h"
#include "battle/view/logic_view_entries.h"

namespace vessik::battle::logic {

namespace {

// The form aura carries the marker flag of a changed form, the floor aura the value decided by the
// floor; both go through push_aura and differ only in kind and flag.
constexpr std::int32_t kFormAura = 5;
constexpr std::int32_t kFloorAura = 2;
// As the default timing of an action this also makes the actor change immediate.
constexpr std::int32_t kAtOnce = -4;
// Lies just past the timeline's range of -4 to 4, so it can be told from a real moment and from 0,
// the default.
constexpr std::int32_t kNoLine = 5;

std::uint32_t party_byte(const unit::unit_t& unit) {
    return unit.flags() & 0xFFu;
}

std::uint32_t hostile_byte(const unit::unit_t& unit) {
    return unit.flags() >> 8 & 0xFFu;
}

// The footer's danger mark: 1 while the unit is weak enough to show it.
std::int32_t footer_flag(const unit::unit_t& unit) {
    return unit.is_in_danger() ? 1 : 0;
}

// The actor factors are reals; the aura acts carry their bits in ints.
std::pair<std::int32_t, std::int32_t> factor_bits(const unit::unit_t& unit) {
    // The bits are copied, not the number converted: a factor of 1.0 travels as 0x3F800000, so
    // whoever reads the act must cast the bits back.
    const auto [a, b] = unit.actor_factors();
    return {std::bit_cast<std::int32_t>(a), std::bit_cast<std::int32_t>(b)};
}

Interface::rs_volume_t volume_of(const unit::unit_t& unit) {
    const act::rect_t rect = act::rect_of(unit);
    return {unit.id(), rect.x0, rect.y0, rect.x1, rect.y1};
}

// Appends to the list in call order, so the sequence of callbacks is the sequence of orders. The
// source may be null, which modify_actor takes as the sign for a fast change and end_line tests
// before reading its flags.
class order_callbacks_t final : public condition_callbacks_i {
public:
    order_callbacks_t(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* source)
        : acts_(acts), unit_(unit), source_(source) {}

    // The timing is ignored, because a line's place in the list already fixes its moment. A
    // flagged line waits for the actors only when the unit is hostile and the source belongs to
    // the party; with the current texts only 0x24000004 sets that flag.
    void end_line(const act::text_t& text, CL_TIMING, bool flag) override {
        auto line = make_unit_log_act(unit_, source_, text);
        if (flag && hostile_byte(unit_) != 0 && source_ != nullptr && party_byte(*source_) != 0)
            line->wait_for_actors = true;
        acts_.push_back(std::move(line));
    }

    void modify_actor(act::actor_shape_id shape, float size, float shrink, bool marker_flag,
                      bool not_visible, Interface::marker marker,
                      const act::footer_value_t& footer) override {
        auto hp = make<act::change_hp_t>();
        hp->target = unit_.id();
        // The new hit points are already on the unit by now, so the first two fields get the same
        // present value rather than an old and a new one.
        hp->hp = {unit_.hp(), unit_.hp(), unit_.max_hp(), 0.0, false};
        hp->footer_arg = footer_flag(unit_);
        hp->pop_rect = act::rect_of(unit_);
        hp->party_gauge = (party_byte(unit_) & 0x01u) != 0;
        hp->valet_panel = (party_byte(unit_) & 0x02u) != 0;
        acts_.push_back(std::move(hp));

        auto modify = make<act::modify_actor_t>();
        modify->volume = volume_of(unit_);
        modify->force_show = true;
        modify->shape = shape;
        modify->size_a = size;
        modify->size_b = shrink;
        modify->shape_flag = marker_flag;
        modify->skip_show = not_visible;
        // With no source unit behind the change, the actor is switched in the fast way.
        modify->fast = source_ == nullptr;
        modify->marker = marker;
        modify->footer = footer;
        // Taken from the footer so that the order and its footer carry the same figures.
        modify->hp_after = footer.hp;
        modify->hp_max = footer.hp_max;
        modify->footer_arg = footer.flag;
        acts_.push_back(std::move(modify));

        push_aura(kFormAura, marker_flag);

        // TP is not read from the unit but from the shared player values, so this order is made
        // only when the changed unit is the player.
        if (dynamic_cast<unit::player_unit_t*>(&unit_) != nullptr) {
            auto tp = make<act::change_tp_t>();
            tp->target = unit_.id();
            tp->tp = unit::player_tp();
            tp->tp_max = unit::player_tp_max();
            tp->restart_pose = true;
            acts_.push_back(std::move(tp));
        }
    }

    // Setting and clearing are handled alike, because the view is worked out afresh either way.
    // The player has not moved, so the same cell is passed twice; other units need no order here.
    void state6_changed(bool) override {
        if (auto* player = dynamic_cast<unit::player_unit_t*>(&unit_)) {
            const stratum::grid_no cell = cell_index(*player);
            update_view(acts_, *player, cell, cell, false, true);
        }
    }

    void hug_changed(unit::unit_t& other, bool released) override {
        // Runs for a hug that begins as well as one that ends. On a release the unit already
        // stands on its new cell, so the view is updated for that place.
        if (dynamic_cast<unit::npc_unit_t*>(&other) != nullptr)
            update_unit_view(acts_, other, cell_index(other), false);
        if (!released) return;
        // The one order here built with single_waits false; the others use the default of make.
        auto end = make_unit_pair_order<act::end_hug_t>(unit_, source_, /*single_waits=*/false);
        end->target = other.id();
        end->cell = {other.area().x0, other.area().y0};
        end->facing = other.direction();
        acts_.push_back(std::move(end));
    }

    void aura_decided(bool value) override { push_aura(kFloorAura, value); }

    // Returning true makes the caller skip the form, state and level steps. A unit that is neither
    // valet nor enemy cannot be handed over, so its steps go on as usual.
    bool take_over() override {
        if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit_))
            return hand_over_companion(*valet);
        if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&unit_)) return hand_over_enemy(*enemy);
        return false;
    }

    void level_restored(std::int32_t level_result, const act::text_t& text) override {
        auto level = make<act::change_lv_t>();
        level->target = unit_.id();
        level->level = unit_.level();
        level->hp_after = unit_.current_hp();
        level->hp_max = unit_.max_hp();
        level->gained = level_result;
        level->focus_rect = act::rect_of(unit_);
        level->footer_arg = footer_flag(unit_);
        level->is_pc = (party_byte(unit_) & 0x01u) != 0;
        level->is_valet = (party_byte(unit_) & 0x02u) != 0;
        level->with_sound = true;
        // A unit outside any battle system has no active player to follow and gets 0.
        level->camera_unit = unit_.system() != nullptr ? active_player_id(*unit_.system()) : 0;
        acts_.push_back(std::move(level));
        acts_.push_back(make_unit_log_act(unit_, source_, text));
    }

private:
    // For the unit, waiting for its actor; or over the pair, not waiting.
    template <typename Order>
    std::shared_ptr<Order> make() const {
        return make_unit_pair_order<Order>(unit_, source_);
    }

    void push_aura(std::int32_t kind, bool set_values) {
        auto aura = make<act::change_aura_t>();
        aura->target = unit_.id();
        aura->aura_kind = kind;
        // Assigns both halves of the pair to the two fields in one go, keeping their order.
        std::tie(aura->aura_a, aura->aura_b) = factor_bits(unit_);
        aura->set_values = set_values;
        acts_.push_back(std::move(aura));
    }

    act::act_list_t& acts_;
    unit::unit_t& unit_;
    const unit::unit_t* source_;
};

// Adds to an action that belongs to the caller and may also alter its warp, subjects and user. The
// default timing steers the end lines and decides whether the actor changes at once.
class suborder_callbacks_t final : public condition_callbacks_i {
public:
    suborder_callbacks_t(act::action_t& action, unit::unit_t& unit, std::int32_t default_timing)
        : action_(action), unit_(unit), default_timing_(default_timing) {}

    void end_line(const act::text_t& text, CL_TIMING timing, bool) override {
        // The slot is the timing plus 4: the late condition's 2 goes to slot 6, and a 0 with a
        // default of -4 goes to slot 0. The slot is a template argument and must be a constant,
        // hence one case for each value.
        const std::int32_t k = timing != 0 ? timing : default_timing_;
        switch (k) {
            case -4:
                push_show_log_copy<0>(action_, text);
                break;
            case -3:
                push_show_log_copy<1>(action_, text);
                break;
            case -2:
                push_show_log_copy<2>(action_, text);
                break;
            case -1:
                push_show_log_copy<3>(action_, text);
                break;
            case 1:
                push_show_log_copy<5>(action_, text);
                break;
            case 2:
                push_show_log_copy<6>(action_, text);
                break;
            case 3:
                push_show_log_copy<7>(action_, text);
                break;
            case 4:
                push_show_log_copy<8>(action_, text);
                break;
            case kNoLine:
                break;
            // Reached by 0 when the default is 0 too, giving the middle slot 4; a value outside
            // the known range lands there as well.
            default:
                push_show_log_copy<4>(action_, text);
                break;
        }
    }

    void modify_actor(act::actor_shape_id shape, float size, float shrink, bool marker_flag,
                      bool not_visible, Interface::marker marker,
                      const act::footer_value_t& footer) override {
        push_show_hp(action_, unit_, unit_.hp(), unit_.max_hp(), footer_flag(unit_),
                     /*immediate=*/false);

        auto modify = std::make_unique<act::modify_actor_s>();
        modify->volume = volume_of(unit_);
        modify->shape = shape;
        modify->size_a = size;
        modify->size_b = shrink;
        modify->shape_flag = marker_flag;
        modify->skip_show = not_visible;
        modify->marker = marker;
        modify->footer = footer;
        modify->hp_after = footer.hp;
        modify->hp_max = footer.hp_max;
        modify->footer_arg = footer.flag;
        // Only the default timing counts here, because a form change brings no timing of its own.
        modify->immediate = default_timing_ == kAtOnce;
        action_.suborders.push_back(std::move(modify));

        push_aura(kFormAura, marker_flag);

        if (dynamic_cast<unit::player_unit_t*>(&unit_) != nullptr) {
            auto tp = std::make_unique<act::show_tp_t>();
            tp->unit = unit_.id();
            tp->tp = unit::player_tp();
            tp->tp_max = unit::player_tp_max();
            tp->restart_pose = true;
            action_.suborders.push_back(std::move(tp));
        }
    }

    void state6_changed(bool) override { note_refresh(self()); }

    void hug_changed(unit::unit_t& other, bool released) override {
        // Noted before the early return, so a hug that begins refreshes the unit just as one that
        // ends.
        note_refresh(self());
        if (!released) {
            // A hug that begins adds no sub-order; it only clears this field, and only when the
            // action has a warp.
            if (action_.warp) action_.warp->returns = 0;
            return;
        }
        auto end = std::make_unique<act::end_hug_so>();
        end->unit = other.id();
        end->cell = {other.area().x0, other.area().y0};
        end->facing = other.direction();
        action_.suborders.push_back(std::move(end));
        // The action's own records of the released unit follow it.
        const act::rect_t home = act::rect_of(other);
        // Every matching subject is updated, not just the first, and the user as well, since the
        // freed unit may be the one acting. Otherwise they would keep the rectangle from before
        // the release.
        for (act::subject_t& subject : action_.subjects)
            if (subject.id == other.id()) subject.home = home;
        if (action_.user.id == other.id()) action_.user.home = home;
    }

    void aura_decided(bool value) override { push_aura(kFloorAura, value); }

    // No hand-over happens inside an action, so the form, state and level steps always follow
    // here.
    bool take_over() override { return false; }

    void level_restored(std::int32_t level_result, const act::text_t& text) override {
        auto level = std::make_unique<act::show_levelup_t>();
        // Takes the whole flags word, party and hostile bytes together, where the order form
        // passes separate player and valet flags.
        level->side = static_cast<std::int32_t>(unit_.flags());
        level->unit = unit_.id();
        level->rect = act::rect_of(unit_);
        level->level = unit_.level();
        level->hp_after = unit_.current_hp();
        level->hp_max = unit_.max_hp();
        level->footer_arg = footer_flag(unit_);
        level->gained = level_result;
        level->with_sound = true;
        action_.suborders.push_back(std::move(level));
        // An empty text adds no line. Slot 8 is the last one used here, the same as for timing 4.
        if (!text.empty()) push_show_log_copy<8>(action_, text);
    }

private:
    std::shared_ptr<unit::unit_t> self() const {
        // The unit's weak pointer is to its base type, so it has to be cast back. The result is
        // null when no shared pointer owns the unit.
        return std::dynamic_pointer_cast<unit::unit_t>(unit_.weak_from_this().lock());
    }

    void push_aura(std::int32_t kind, bool set_values) {
        auto aura = std::make_unique<act::change_aura_so>();
        aura->unit = unit_.id();
        aura->aura_kind = kind;
        std::tie(aura->aura_a, aura->aura_b) = factor_bits(unit_);
        aura->set_values = set_values;
        action_.suborders.push_back(std::move(aura));
    }

    act::action_t& action_;
    unit::unit_t& unit_;
    std::int32_t default_timing_;
};

}  // namespace

// The source may be null when no unit caused the change; the low byte of hug_variant matters only
// if a hug ends.
void emit_condition_change(act::act_list_t& acts, unit::unit_t& unit, const condition_ids_t& before,
                           const condition_ids_t& after, const quiet_set_t& quiet,
                           const unit::unit_t* source, std::int32_t hug_variant) {
    order_callbacks_t callbacks(acts, unit, source);
    apply_condition_change(unit, before, after, quiet, hug_variant, callbacks);
}

// The default timing applies to end lines whose condition sets none: with -4 they go to slot 0 and
// the actor changes immediately, with 5 they are left out.
void emit_condition_change_so(act::action_t& action, unit::unit_t& unit,
                              const condition_ids_t& before, const condition_ids_t& after,
                              const quiet_set_t& quiet, std::int32_t hug_variant,
                              std::int32_t default_timing) {
    suborder_callbacks_t callbacks(action, unit, default_timing);
    apply_condition_change(unit, before, after, quiet, hug_variant, callbacks);
}

void emit_condition_change_for_target(act::action_t& action, target_record_t& record,
                                      const condition_ids_t& before, const condition_ids_t& after,
                                      const quiet_set_t& quiet) {
    // Set before the null test, so a record without a unit is marked too.
    record.flags[1] = 1;
    if (record.unit == nullptr) return;
    // Variant 0 gives an ended hug text 154, and default timing 0 puts ordinary end lines in slot
    // 4.
    emit_condition_change_so(action, *record.unit, before, after, quiet, 0, 0);
}

}  // namespace vessik::battle::logic
