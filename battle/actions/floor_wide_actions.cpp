// The floor-wide state actions (see the header).
#include "battle/actions/floor_wide_actions.h"

#include <algorithm>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_services.h"
#include "battle/resolver/use_context.h"
#include "battle/resolver/value_changes.h"
#include "battle/system/floor_queries.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

// Integer parameter 3 of an alert-like effect when it names no text.
constexpr std::int32_t kUnsetParam = static_cast<std::int32_t>(0x80000000u);
// Appended to the act order's user record by a forced use of a party unit.
constexpr std::uint32_t kForcedPartyCue = 13;
// The shown darkness's source number.
constexpr std::int32_t kDarknessSource = 1;

// The extended texts are used when the state is already running, the started texts when its slot
// is empty.
constexpr std::int32_t kWorldExtendedText = 239;
constexpr std::int32_t kWorldStartedText = 240;
constexpr std::int32_t kLossExtendedText = 195;
constexpr std::int32_t kLossStartedText = 196;

// Takes a missing act and an empty line alike as nothing to log, so callers need no test of their
// own.
void push_line(act::action_t* act, const act::text_t& line) {
    if (act != nullptr && !line.empty()) push_show_log_copy<4>(*act, line);
}

}  // namespace

// Works out to level times scale: level 0.8 at scale 0.6 gives 0.3 + 0.3 * 2 * 0.3 = 0.48. Scale 1
// returns the level untouched by rounding, and scale 0 gives 0 through the second test.
float shown_darkness(float level, float scale) {
    if (scale == 1.0f) return level;
    const float half = scale * 0.5f;
    if (half == scale) return half;
    return half + (scale - half) * 2.0f * (level - 0.5f);
}

// Any forcing object refuses the use; flag_a makes no difference here, unlike in
// global_bad_t::refused.
bool dark_kfh_t::global_before_compute(target_list_t& /*targets*/) {
    if (use != nullptr && use->keep_a != nullptr) return false;
    if (system == nullptr) return false;
    const float level = effect.weight(0);
    // Replaces a darkness already there, even a stronger one. The record keeps the unscaled level;
    // the terrain's factor goes only into the shown value.
    system->floor_state.darkness = std::make_shared<darkness_record_t>(darkness_record_t{level});
    float shown = level;
    // The turn logic's factor of the floor's terrain scales the darkness.
    if (system->floor_desc.record)
        shown = shown_darkness(level, terrain_of(system->floor_desc.record).turn_factor);
    if (act != nullptr) {
        auto dark = std::make_unique<act::show_dark_so>();
        dark->level = shown;
        dark->source = kDarknessSource;
        act->suborders.push_back(std::move(dark));
    }
    return true;
}

bool the_world_t::global_before_compute(target_list_t& /*targets*/) {
    if (use != nullptr && use->keep_a != nullptr) return false;
    if (system == nullptr) return false;
    const std::int32_t turns = effect.param(0);
    // A reference, so filling it below starts the state on the floor itself.
    std::shared_ptr<stw_record_t>& slot = system->floor_state.stw;
    std::int32_t text = kWorldStartedText;
    if (slot) {
        // The longer time wins and times are never added: 5 turns running and 3 new stay 5, while
        // 8 new make it 8. The record is changed in place, which keeps its second member.
        slot->level = std::max(slot->level, turns);
        text = kWorldExtendedText;
    } else {
        slot = std::make_shared<stw_record_t>(stw_record_t{turns, nullptr});
    }
    const act::text_t line = unit_line(text, *user->unit);
    if (act != nullptr) {
        auto world = std::make_unique<act::the_world_so>();
        world->system = system;
        act->suborders.push_back(std::move(world));
    }
    push_line(act, line);
    return true;
}

// A forced use is refused unless flag_a is set; a use without a forcing object, or no use at all,
// passes.
bool global_bad_t::refused() const {
    return use != nullptr && use->keep_a != nullptr && !use->flag_a;
}

// Called at the end of a use that took effect, so a refused one leaves no cue. Does nothing for
// unforced uses or for units outside the party.
void global_bad_t::push_party_code() {
    if (use == nullptr || use->keep_a == nullptr || act == nullptr) return;
    if (is_player_unit(*user->unit)) act->user.voices.push_back(kForcedPartyCue);
}

bool loss_t::global_before_compute(target_list_t& /*targets*/) {
    if (refused() || system == nullptr) return false;
    const std::int32_t turns = effect.param(0);
    std::shared_ptr<const loss_record_t>& slot = system->floor_state.loss;
    std::int32_t text = kLossStartedText;
    if (slot) {
        // The slot holds a const record, so extending means putting a new one in its place;
        // whoever still holds the old record sees no change.
        slot = std::make_shared<loss_record_t>(loss_record_t{std::max(slot->level, turns)});
        text = kLossExtendedText;
    } else {
        slot = std::make_shared<loss_record_t>(loss_record_t{turns});
    }
    const act::text_t line = unit_line(text, *user->unit);
    if (act != nullptr) {
        auto shown = std::make_unique<act::show_loss_so>();
        shown->on = true;
        act->suborders.push_back(std::move(shown));
    }
    push_line(act, line);
    push_party_code();
    return true;
}

// Hands out the slot itself, so that the shared alert code can fill, replace or empty it without
// knowing which state it works on.
std::shared_ptr<const indicator_record_t>& alert_traits_t::state_slot(system_t& system) const {
    return system.floor_state.alert;
}

void alert_traits_t::push_mark(act::action_t& act, bool shown) const {
    auto mark = std::make_unique<act::show_alert_so>();
    mark->on = shown;
    act.suborders.push_back(std::move(mark));
}

// One object without state of its own, built at the first call and shared by all callers.
const alert_traits_t& alert_traits_t::instance() {
    static const alert_traits_t traits;
    return traits;
}

std::shared_ptr<const indicator_record_t>& anacoustic_traits_t::state_slot(system_t& system) const {
    return system.floor_state.anacoustic;
}

void anacoustic_traits_t::push_mark(act::action_t& act, bool shown) const {
    auto mark = std::make_unique<act::show_anacoustic_so>();
    mark->on = shown;
    act.suborders.push_back(std::move(mark));
}

const anacoustic_traits_t& anacoustic_traits_t::instance() {
    static const anacoustic_traits_t traits;
    return traits;
}

// Runs both indicator states; the traits choose the slot, the mark and the default texts. An
// effect's own text replaces the started and the extended text alike.
bool alert_like_t::global_before_compute(target_list_t& /*targets*/) {
    if (refused() || system == nullptr) return false;
    act::text_t line;
    const std::int32_t own_text = effect.param(2);
    if (own_text != kUnsetParam) line = data::text_table().plain(own_text).to_text();
    std::shared_ptr<const indicator_record_t>& slot = traits->state_slot(*system);
    const std::int32_t turns = effect.param(0);
    const float rate = effect.weight(0);
    const std::int32_t value = effect.param(1);
    if (slot) {
        // Only the turns keep the larger value; rate and value come from the new effect. {5, 0.2,
        // 1} met by {3, 0.5, 2} becomes {5, 0.5, 2}.
        slot = std::make_shared<indicator_record_t>(
            indicator_record_t{std::max(slot->level, turns), rate, value});
        if (own_text == kUnsetParam)
            line = data::text_table().plain(traits->extended_text()).to_text();
    } else {
        slot = std::make_shared<indicator_record_t>(indicator_record_t{turns, rate, value});
        if (own_text == kUnsetParam)
            line = data::text_table().plain(traits->started_text()).to_text();
    }
    if (act != nullptr) traits->push_mark(*act, true);
    push_line(act, line);
    push_party_code();
    return true;
}

// The condition marks are refreshed after the slot has changed, and also when the use was refused;
// the result is still that of the base call.
bool anacoustic_t::global_before_compute(target_list_t& targets) {
    const bool done = alert_like_t::global_before_compute(targets);
    if (system != nullptr && act != nullptr) refresh_condition_marks(*system, *act);
    return done;
}

// False when the state isn't running, so no mark order is sent for it. Forced uses are not refused
// here.
bool dealert_like_t::global_before_compute(target_list_t& /*targets*/) {
    if (system == nullptr) return false;
    std::shared_ptr<const indicator_record_t>& slot = traits->state_slot(*system);
    if (!slot) return false;
    slot.reset();
    if (act != nullptr) traits->push_mark(*act, false);
    return true;
}

// Same order as in anacoustic_t: the slot is emptied first, then the condition marks are
// refreshed, even if there was nothing to end.
bool deanacoustic_t::global_before_compute(target_list_t& targets) {
    const bool done = dealert_like_t::global_before_compute(targets);
    if (system != nullptr && act != nullptr) refresh_condition_marks(*system, *act);
    return done;
}

}  // namespace vessik::battle::logic
