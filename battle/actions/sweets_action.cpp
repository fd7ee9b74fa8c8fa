// Sweets (see the header).
#include "battle/actions/sweets_action.h"

#include <vector>

#include "battle/actions/item_identify.h"
#include "battle/acts/act_action.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/use_context.h"
#include "data/items/item_labels.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

constexpr std::size_t kSweetsStream = 26;
constexpr std::uint8_t kSweetsBit = 0x02;  // unit record byte 74
constexpr std::int32_t kNewItemText = 248;
constexpr std::int32_t kTurnedItemText = 249;

bool identified_or_plain(const data::item_t& item) {
    if ((item.flags & data::kItemIdentified) != 0) return true;
    // The master's always-identified bit counts only for an entry with neither flag; an explicit
    // unidentified flag overrides it.
    const bool marked = (item.flags & (data::kItemIdentified | data::kItemUnidentified)) != 0;
    return !marked && item.master != nullptr &&
           (item.master[data::kMasterFlagByte] & data::kMasterAlwaysIdentified) != 0;
}

// The used entry: the one at `index` when it still holds the id; else the
// first of the id that is known, else the first of the id.
data::item_t* find_entry(std::vector<data::item_t>& items, std::int32_t id, std::int32_t index) {
    // The index is believed only while that place still holds the id, since the list may have
    // changed since the item was chosen.
    if (index >= 0 && static_cast<std::size_t>(index) < items.size() && items[index].id == id)
        return &items[static_cast<std::size_t>(index)];
    data::item_t* first = nullptr;
    for (data::item_t& item : items) {
        if (item.id != id) continue;
        if (identified_or_plain(item)) return &item;
        if (first == nullptr) first = &item;
    }
    return first;
}

// Keeps the order of the unit table, so the same drawn number leads to the same record as long as
// the table is unchanged.
std::vector<info::unitinf_t> sweets_group() {
    std::vector<info::unitinf_t> group;
    for (const info::unitinf_t record : info::unit_table().records())
        if ((record.flags74() & kSweetsBit) != 0) group.push_back(record);
    return group;
}

}  // namespace

bool sweets_t::global_before_compute(target_list_t& /*targets*/) {
    if (use == nullptr || use->item_id == 0) return false;
    std::vector<data::item_t>& items = data::sections().items.change().items;
    // Points into the live item list, so nothing may resize that list until the log line is built.
    data::item_t* entry = find_entry(items, use->item_id, use->entry_index);
    if (entry == nullptr) return false;
    const std::vector<info::unitinf_t> group = sweets_group();
    if (group.empty()) return false;
    // Drawn only after all refusals, so a use that fails leaves the stream untouched. The
    // remainder picks the record: 17 drawn with a group of 5 gives index 2.
    const std::uint32_t drawn = action_stream(kSweetsStream).next() >> 1;
    const info::unitinf_t record = group[drawn % group.size()];

    // Both are saved before the entry is overwritten, because the log line still needs the old
    // name and the choice of text depends on the old master record.
    const std::int32_t old_id = entry->id;
    const bool had_record = entry->master != nullptr;
    entry->flags = (entry->flags & ~data::kItemUnidentified) | data::kItemIdentified;
    const auto identify = [&](std::int32_t id) {
        if (id != 0 && identify_item_id(id) && identified_items != nullptr)
            identified_items->insert(static_cast<gameid::ITEM_ID>(id));
    };
    identify(old_id);
    identify(record.id());
    // Record and id must change together, and before the label below is made from the entry, or
    // the line would name the old item. The count is left alone.
    entry->master = record.bytes();
    entry->id = record.id();

    data::text_builder_t line =
        data::text_table().plain(had_record ? kTurnedItemText : kNewItemText);
    // The old name fills "<item>", the new label the next item slot.
    if (had_record) line.set_text(data::kSlotItem, data::text_table().get(1, old_id));
    line.set_slot(data::kSlotItem, data::item_label_with_count(*entry).c_str());
    push_show_log<4>(*act, line.to_text());
    return true;
}

}  // namespace vessik::battle::logic
