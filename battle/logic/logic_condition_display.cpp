// Condition display emitters.
#include "battle/logic/logic_condition_display.h"

#include <algorithm>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_services.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kHeadingText = 229;

act::text_t heading(const unit::unit_t& affected) {
    data::text_builder_t builder = data::text_table().plain(kHeadingText);
    return unit::append_colored_name(builder, affected).to_text();
}

bool contains(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::binary_search(ids.begin(), ids.end(), id);
}

// The non-empty condition lines in report order.
std::vector<act::text_t> condition_lines(const condition_report_t& report) {
    std::vector<act::text_t> lines;
    for (const info::conditioninf_t& condition : report.changed) {
        // An empty record is looked up as id 0 in both lists instead of being dereferenced.
        const std::int32_t id = condition ? condition.id() : 0;
        act::text_t text =
            condition_message(condition, *report.affected, report.before,
                              contains(report.after, id), contains(report.before, id), 1)
                .text;
        // Conditions without a message are dropped here, so neither emitter produces a blank log
        // line.
        if (!text.empty()) lines.push_back(std::move(text));
    }
    return lines;
}

// The shared pointer takes ownership of the new log act at once. The line belongs to the acting
// unit, even though the heading names the affected one.
std::shared_ptr<act::log_t> acting_line(const unit::unit_t& acting, const act::text_t& text) {
    std::shared_ptr<act::log_t> line(make_log_act(text));
    line->unit = acting.id();
    return line;
}

}  // namespace

// Both unit pointers of the report must be set, as they are dereferenced unchecked. The heading
// has to be appended first and the icons last, since the list keeps this order.
void condition_orders(act::act_list_t& list, const condition_report_t& report) {
    const unit::unit_t& acting = *report.acting;
    const unit::unit_t& affected = *report.affected;
    list.push_back(acting_line(acting, heading(affected)));
    for (const act::text_t& text : condition_lines(report))
        list.push_back(acting_line(acting, text));
    auto icons = std::make_shared<act::actor_condition_t>();
    icons->unit = acting.id();
    icons->chain_by_unit = false;
    icons->wait_for_actors = false;
    icons->lane = 0;
    icons->target = affected.id();
    // The old and new marks come from the affected unit at the time of the call, not from the
    // report's id lists, which serve only the messages.
    icons->old_conditions = affected.condition_marks();
    icons->new_conditions = affected.effect_marks();
    list.push_back(std::move(icons));
}

// Unlike the order form this never reads the acting unit, so only the affected one must be set.
// All texts go to log slot 8, the slot that timing 4 maps to in the condition-change emitter.
void condition_suborders(act::action_t& action, const condition_report_t& report) {
    const unit::unit_t& affected = *report.affected;
    push_show_log_copy<8>(action, heading(affected));
    for (act::text_t& text : condition_lines(report)) push_show_log<8>(action, std::move(text));
    auto icons = std::make_unique<act::actor_condition_so>();
    icons->unit = affected.id();
    icons->old_conditions = affected.condition_marks();
    icons->new_conditions = affected.effect_marks();
    icons->late = true;
    icons->last = true;
    action.suborders.push_back(std::move(icons));
}

}  // namespace vessik::battle::logic
