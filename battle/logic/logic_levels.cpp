// Level change lines and their emitters.
#include "battle/logic/logic_levels.h"

#include <algorithm>

#include "battle/acts/act_factories.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/value_changes.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kRiseText = 3;
constexpr std::int32_t kFallText = 4;
constexpr std::int32_t kLearntText = 5;
constexpr std::int32_t kLearntSingly = 345;
constexpr double kLearntOffset = 0.1;

constexpr std::uint32_t kPlayerBit = 0x01;  // flag byte 84
constexpr std::uint32_t kValetBit = 0x02;

std::vector<std::int32_t> skill_ids(std::int32_t race, std::int32_t level) {
    std::vector<std::int32_t> ids;
    // Entries without a record are skipped, since there is no id to read from them; an id of 0 can
    // still get through and is dropped by new_skill_lines.
    for (const info::record_entry_t& entry : info::entries_for_level(race, level, 0))
        if (entry.record != nullptr) ids.push_back(info::skillinf_t(entry.record).id());
    return ids;
}

Interface::rs_volume_t volume_of(gameid::UNIT_ID unit, const act::rect_t& rect) {
    return {unit, rect.x0, rect.y0, rect.x1, rect.y1};
}

}  // namespace

// Compares the skill lists of the two levels: with 11 and 12 at the old level and 11, 12 and 15 at
// the new one, only 15 gets a line. Skills missing at the new level are not mentioned, and one
// listed twice there gets two lines.
bool new_skill_lines(level_lines_t& lines, const unit::unit_t& unit, std::int32_t race,
                     std::int32_t from, std::int32_t to) {
    const std::vector<std::int32_t> before = skill_ids(race, from);
    bool added = false;
    for (const std::int32_t id : skill_ids(race, to)) {
        if (id == 0 || std::find(before.begin(), before.end(), id) != before.end()) continue;
        data::text_builder_t builder = data::text_table().plain(kLearntText);
        unit::append_colored_name(builder, unit).set_skill(id);
        lines.lines.push_back(builder.to_text());
        added = true;
    }
    return added;
}

void note_learner(level_lines_t& lines, const unit::unit_t& unit, const stratum::point_t* cell) {
    act::rect_t rect = act::rect_of(unit);
    // Only a companion can be moved to the cell; for other units it is ignored. The size is kept:
    // a rectangle from (4,4) to (5,5) with the cell (10,7) becomes (10,7) to (11,8).
    if (cell != nullptr && (unit.flags() & kValetBit) != 0) {
        const std::int32_t width = rect.x1 - rect.x0, height = rect.y1 - rect.y0;
        rect = {cell->x, cell->y, cell->x + width, cell->y + height};
    }
    lines.learners.emplace(unit.id(), rect);
}

level_lines_t level_change_lines(const unit::unit_t& unit, const level_result_t& result,
                                 std::int32_t level_before, const stratum::point_t* cell) {
    level_lines_t lines;
    // A fall yields its single line and never touches the skills, so no learner is noted.
    if (result.change < 0) {
        lines.lines.push_back(unit_line(kFallText, unit));
        return lines;
    }
    if (result.change == 0) return lines;
    lines.lines.push_back(unit_line(kRiseText, unit));
    const std::int32_t race = unit.base_record().id();
    bool learnt = false;
    if ((unit.flags() & kPlayerBit) != 0) {
        // For the player the range is the best level before and after, not the current level.
        // Climbing back to a level held earlier is kind 1, so it shows the rise line but announces
        // no skill a second time.
        if (result.change >= 2 && result.from < result.to)
            learnt = new_skill_lines(lines, unit, race, result.from, result.to);
    } else if ((unit.flags() & kValetBit) != 0) {
        // A companion is measured by its actual levels, so the caller must pass the level from
        // before the change and call only once the new one is set. Going from 4 to 6 compares the
        // entries of those two levels.
        if (level_before < unit.level())
            learnt = new_skill_lines(lines, unit, race, level_before, unit.level());
    }
    // A learner is noted only if a skill line was really added, so a plain rise gets no extra
    // presentation.
    if (learnt) note_learner(lines, unit, cell);
    return lines;
}

void on_level_result_so(act::action_t& action, const stratum::point_t* cell,
                        const unit::unit_t& unit, const unit::unit_t&, const level_result_t& result,
                        std::int32_t level_before, bool first) {
    if (result.change == 0) return;
    // The level, HP and danger state are copied now, so this must run after the level change has
    // been applied to the unit; later changes do not reach the sub-order.
    auto show = std::make_unique<act::show_levelup_t>();
    show->side = static_cast<std::int32_t>(unit.flags());
    show->unit = unit.id();
    show->rect = act::rect_of(unit);
    show->level = unit.level();
    show->hp_after = unit.hp();
    show->hp_max = unit.max_hp();
    show->footer_arg = unit.is_in_danger() ? 1 : 0;
    show->gained = result.change;
    // Only the call marked as first carries the sound, so several level changes shown together
    // need not each play it.
    show->with_sound = first;
    action.suborders.push_back(std::move(show));
    level_lines_t lines = level_change_lines(unit, result, level_before, cell);
    // The texts are moved out, leaving empty handles in the list; the learners read below are
    // separate and stay intact.
    for (act::text_t& line : lines.lines)
        if (!line.empty()) push_show_log<8>(action, std::move(line));
    for (const auto& [id, rect] : lines.learners) {
        auto singly = std::make_unique<act::singly_so>();
        singly->singly_id = kLearntSingly;
        // Start and end are the same volume, so the presentation stays on the learner's cells.
        singly->from = singly->to = volume_of(id, rect);
        singly->offset = kLearntOffset;
        singly->late = true;
        action.suborders.push_back(std::move(singly));
    }
}

void on_level_result(act::act_list_t& list, const unit::unit_t* source, const unit::unit_t& unit,
                     const unit::unit_t& other, const level_result_t& result,
                     std::int32_t level_before, bool first) {
    if (result.change == 0) return;
    // The orders are built about the unit that earned the change, paired with the source, while
    // the changed unit is passed as the one whose level is shown. The log lines and presentations
    // below use the same pair.
    auto change = make_change_lv(other, source, unit);
    change->gained = result.change;
    change->footer_arg = unit.is_in_danger() ? 1 : 0;
    change->is_pc = (unit.flags() & kPlayerBit) != 0;
    change->is_valet = (unit.flags() & kValetBit) != 0;
    change->with_sound = first;
    change->camera_unit = 0;
    list.push_back(std::move(change));
    // No cell is given here, so a companion's presentation stays on its own cells, unlike in the
    // sub-order flavour.
    const level_lines_t lines = level_change_lines(unit, result, level_before, nullptr);
    for (const act::text_t& line : lines.lines) {
        if (line.empty()) continue;
        auto log = make_unit_log_act(other, source, line);
        list.push_back(std::move(log));
    }
    for (const auto& [id, rect] : lines.learners)
        list.push_back(
            make_singly_od(other, source, kLearntSingly, volume_of(id, rect), volume_of(id, rect)));
}

}  // namespace vessik::battle::logic
