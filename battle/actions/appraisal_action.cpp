// The appraisal's application: identifying the party's items.
#include <cmath>
#include <vector>

#include "battle/actions/item_identify.h"
#include "battle/damage/hit_tests.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/value_changes.h"
#include "battle/units/object_names.h"
#include "data/items/item.h"
#include "data/items/item_labels.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

// Works on the unidentified items in the saved item list in one of two ways. With a NaN first
// weight in the effect row, a hit identifies all of them; with any other value, one is drawn and a
// hit identifies that one. In both ways the ids go into the use's shared set when there is one,
// and each identification shown gets a log line on the presentation action.
constexpr std::size_t kAppraisalStream = 22;
constexpr std::int32_t kIdentifiedText = 98;
constexpr std::int32_t kNothingToAppraiseText = 147;
constexpr std::int32_t kAppraisalMissedText = 148;

act::text_t item_line(const data::item_t& item) {
    data::text_builder_t line = data::text_table().plain(kIdentifiedText);
    return line.set_slot(data::kSlotItem, data::item_label_with_count(item).c_str()).to_text();
}

// An item with id 0 keeps its flags; for others only the two identification bits change.
void mark_identified(data::item_t& item) {
    if (item.id == 0) return;
    item.flags = (item.flags & ~data::kItemUnidentified) | data::kItemIdentified;
}

}  // namespace

// True means the hit landed, even if the NaN way found nothing to identify.
bool appraise_t::apply(act::subject_t& subject, participant_t& target) {
    std::vector<data::item_t>& items = data::sections().items.change().items;
    if (std::isnan(effect.weight(0))) {
        if (subject.hit_result < 2 || !is_hit(target)) return false;
        for (data::item_t& item : items) {
            if (!item.is_unidentified()) continue;
            if (identified_items != nullptr) identified_items->insert(item.id);
            mark_identified(item);
            // The line is built after the flags change, so it describes the item as identified.
            push_show_log<0>(*act, item_line(item));
        }
        data::invalidate_items();
        return true;
    }
    std::vector<std::size_t> candidates;
    for (std::size_t at = 0; at < items.size(); ++at)
        if (items[at].is_unidentified()) candidates.push_back(at);
    // Returning here also keeps the bound of the draw below from being zero, and leaves the stream
    // untouched.
    if (candidates.empty()) {
        push_show_log<0>(*act, unit_line(kNothingToAppraiseText, *target.unit));
        return false;
    }
    // Drawn before the hit is decided: a miss still uses up the draw.
    const auto bound = static_cast<std::uint32_t>(candidates.size());
    data::item_t& chosen = items[candidates[uniform_below(action_stream(kAppraisalStream), bound)]];
    if (subject.hit_result < 2 || !is_hit(target)) {
        push_show_log<0>(*act, unit_line(kAppraisalMissedText, *target.unit));
        return false;
    }
    if (identified_items != nullptr) identified_items->insert(chosen.id);
    // Every stored item of that id becomes identified with it.
    if (chosen.id != 0) identify_items(chosen.id);
    push_show_log<0>(*act, item_line(chosen));
    return true;
}

}  // namespace vessik::battle::logic
