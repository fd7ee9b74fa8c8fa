// The status bodies the camp's and the battle's interfaces share.
#include "data/io_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "data/items/equipment_bonus.h"
#include "data/items/item_labels.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"

namespace vessik::data {
namespace {

// Battle configuration integer 6: the level cap.
constexpr std::int32_t kLevelCapConfig = 6;
// The passive kind whose records carry the bonus of worn equipment as a set
// (the battle's player reads the same kind).
constexpr info::passive kEquipmentSetBonus = 88;

// Rounds toward zero, so 12.9 gives 12 and -12.9 gives -12. The value must fit 32 bits, because
// the cast is undefined beyond that.
std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(std::trunc(value));
}

}  // namespace

camp::level_info_t saved_level_info(std::int32_t player) {
    camp::level_info_t info;
    const data::pc_record_t& pc = data::pc_section();
    info.player = player;
    info.level = pc.level;
    info.best_level = pc.best_level;
    // At or above the cap, experience and still_needed keep the defaults of level_info_t.
    if (pc.level < battle_config().get_int(kLevelCapConfig, 1)) {
        info.experience = pc.experience;
        // Record n of the level table holds level n.
        std::int32_t needed = 0, at = 0;
        // Walks the records by position: at level 4 it takes the experience of record 5. If the
        // table ends earlier, needed stays 0 and still_needed becomes 1.
        for (const info::levelinf_t record : info::level_table().records())
            if (at++ == pc.level + 1) needed = record.exp();
        info.still_needed = std::max(needed - pc.experience, 1);
    }
    return info;
}

camp::stat_result_t worn_stats(io_t& io, std::int32_t id, const item_t* preview, bool flag,
                               std::uint32_t colour) {
    camp::stat_result_t result;
    const camp::stat_block_t base = io.base_stats_of(id);
    const camp::stat_block_t passive = io.passive_stats_of(id, base);
    item_list_t list(sections().items);
    const std::vector<item_t>& items = list.items();
    const stats4_t worn =
        equipment_bonus(base[1], id, items, nullptr, /*replace=*/true, kEquipmentSetBonus);
    for (std::size_t i = 0; i < 4; ++i) result.value[i] = truncated(base[i] + worn[i] + passive[i]);
    if (preview != nullptr) {
        const stats4_t tried =
            equipment_bonus(base[1], id, items, preview, flag, kEquipmentSetBonus);
        // Subtracts the truncated totals, so value plus change equals the total shown after the
        // swap: going from 10.6 to 11.2 reports 1, though the real gain is 0.6.
        for (std::size_t i = 0; i < 4; ++i)
            result.change[i] = truncated(base[i] + tried[i] + passive[i]) - result.value[i];
    }
    // From here on a colour of 0 means that no label shows the preview's modifier.
    if (preview == nullptr || !flag || !preview->is_equipment()) colour = 0;
    // Owner 0 marks equipment nobody wears, so without this return unit 0 would be given labels of
    // unworn pieces.
    if (id == 0) return result;
    for (const item_t& item : items) {
        if (item.master == nullptr || !item.is_equipment() || item.count_or_owner != id) continue;
        const std::int32_t kind = info::unitinf_t(item.master).kind();
        if (kind < 7 || kind > 9) continue;
        item_label_options_t options;
        options.with_bonus = true;
        std::string label;
        // Matches by id and not by address. The label then ends with the preview's modifier in
        // place of the item's own, which is why with_bonus is off: colour 0xff8000 and modifier 3
        // append " [ff8000]+3[]".
        if (colour != 0 && preview != nullptr && item.id == preview->id) {
            char suffix[64];
            std::snprintf(suffix, sizeof suffix, " [%02x%02x%02x]%+d[]", (colour >> 16) & 0xFF,
                          (colour >> 8) & 0xFF, colour & 0xFF, preview->modifier());
            options.with_bonus = false;
            label = item_label_text(item, options) + suffix;
        } else {
            options.with_colour = true;
            label = item_label_text(item, options);
        }
        // Kinds 7, 8 and 9 fill slots 0, 1 and 2; a later worn piece of the same kind overwrites
        // an earlier one.
        result.equipment[static_cast<std::size_t>(kind - 7)] =
            camp::text_t(label.c_str(), static_cast<std::int32_t>(label.size()));
    }
    return result;
}

}  // namespace vessik::data
