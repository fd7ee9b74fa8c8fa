// The alerts of a use and the steps its computer targets note.
#include "battle/resolver/use_alerts.h"

#include <utility>
#include <vector>

#include "battle/ai/ai_candidates.h"
#include "battle/ai/ai_traits.h"
#include "battle/ai/unit_skill_list.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/logic/npc_turn.h"
#include "battle/logic/npc_upkeep.h"
#include "battle/resolver/bonus_flags.h"
#include "battle/resolver/reaction.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/npc_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_object.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// The controller takes the note; false when it held it already.
bool take_note(ai_t& controller, std::uint32_t step, std::uint32_t user) {
    // Only the latest pair is held: after {7, 12} a second call with step 7 and user 12 is
    // refused, while step 7 and user 15 overwrites it, after which user 12 would count as new
    // again.
    auto& note = controller.own_last_valet_skill;
    const auto id = static_cast<std::int32_t>(user);
    if (note.turn == step && note.unit == id) return false;
    note.turn = step;
    note.unit = id;
    return true;
}

// The skill a unit with passive 126, awake and perceiving the user, answers
// with; none when it does not answer.
info::skillinf_t answer_of(unit::unit_t& unit, const unit::unit_t& user) {
    if (!on_different_sides(unit, user) || !unit.has_passive(kAlertAnswerPassive)) return {};
    if (unit.has_passive_id(kNapCondition)) return {};
    // The gap is measured between the two units' areas, and a gap equal to the reach still counts
    // as perceived.
    if (rect_distance(area_rect(unit), area_rect(user)) > perception_reach(unit).reach) return {};
    std::vector<info::skillinf_t> skills;
    // Entries without a record drop out here, so the draw below can only land on a usable skill.
    for (const skill_list_entry_t& entry : unit_skill_list(unit).entries)
        if (const info::skillinf_t record = record_of(entry)) skills.push_back(record);
    // Leaving before the draw keeps its bound at 1 or more, and a unit that does not answer takes
    // no number from the stream, which would shift the later draws.
    if (skills.empty()) return {};
    auto& engine = data::dungeon_instance().change().stream(kMisdirectStream);
    return skills[uniform_below(engine, static_cast<std::uint32_t>(skills.size()))];
}

void announce_answer(act::action_t& act, const unit::unit_t& unit, const info::skillinf_t& skill) {
    data::text_builder_t builder = data::text_table().plain(kAlertAnswerText);
    unit::append_colored_name(builder, unit);
    builder.set_skill(skill.id());
    act::text_t line = builder.to_text();
    // An empty text drops only the line; raise_alert has already queued the reaction by then.
    if (!line.empty()) push_show_log<0>(act, std::move(line));
}

}  // namespace

bool on_different_sides(const unit::unit_t& a, const unit::unit_t& b) {
    // Only zero against non-zero matters: flags 1 and 2 are the same side, 0 and 2 are not.
    return (player_side_flags(a) == 0) != (player_side_flags(b) == 0);
}

std::int32_t raise_alert(act::action_t& act, system_t& system,
                         const std::shared_ptr<unit::unit_t>& user) {
    const std::uint32_t step = system.turn.second_counter;
    // The result is ignored because the user is left out of the walk below and so cannot answer
    // its own alert.
    if (dynamic_cast<const unit::npc_unit_t*>(user.get()) != nullptr)
        take_note(unit_ai_get(*user), step, user->id());
    // Reactions never change the unit map, but a copy keeps the walk safe.
    std::vector<std::shared_ptr<unit::unit_t>> computer_units;
    for (const auto& [id, object] : system.units)
        if (auto unit = std::dynamic_pointer_cast<unit::npc_unit_t>(object); unit && unit != user)
            computer_units.push_back(std::move(unit));
    std::int32_t answers = 0;
    for (const auto& unit : computer_units) {
        // The hp test comes first, so a unit below 1 hp keeps its old note. The note is taken
        // before answer_of, so a unit that gives no answer is not asked again for the same step
        // and user.
        if (unit->hp() < 1.0 || !take_note(unit_ai_get(*unit), step, user->id())) continue;
        const info::skillinf_t skill = answer_of(*unit, *user);
        if (!skill) continue;
        auto reaction = std::make_unique<reaction_t>();
        // The roles turn round: the answering unit becomes the reaction's user and the alert's
        // user its target. The reaction is only queued here, not carried out.
        reaction->user = unit;
        reaction->target = user;
        reaction->skill = skill;
        system.reaction_queue.push_back(std::move(reaction));
        announce_answer(act, *unit, skill);
        ++answers;
    }
    return answers;
}

void note_noticed_step(const unit::unit_t& user, unit::unit_t& target, const use_context_t& use) {
    if (!user.is_present() || use.keep_a || use.item) return;
    if (!on_different_sides(user, target)) return;
    if (dynamic_cast<const unit::npc_unit_t*>(&target) == nullptr) return;
    system_t* system = target.system();
    if (system == nullptr) return;
    ai_t& controller = unit_ai_get(target);
    // Turn and direction belong together; a later use in the same step overwrites both.
    controller.remembered_turn = system->turn.second_counter;
    controller.remembered_target = target.direction();
}

}  // namespace vessik::battle::logic
