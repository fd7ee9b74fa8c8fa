// The camp's answers of the item and status interface.
#include "camp/io/camp_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "camp/viewers/captions.h"
#include "data/io_status.h"
#include "data/items/equipment_bonus.h"
#include "data/items/item_labels.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::camp {
namespace {

// The "ivalue" entry that holds the maximum of the second gauge.
constexpr std::uint32_t kGaugeMaximumVar = 14;
// Battle configuration: the camp's time scale (real 81).
constexpr std::int32_t kTimeScaleConfig = 81;

data::status_value_t* status_record() {
    return data::sections().status ? &data::sections().status->get() : nullptr;
}

}  // namespace

float camp_io_t::time_scale() {
    return battle_config().get_float(kTimeScaleConfig, 1.0f);
}

hp_t camp_io_t::hp() {
    const data::status_value_t* status = status_record();
    const double stored = status != nullptr ? std::max(status->hp, 0.0) : 0.0;
    return {stored, stored};
}

gauge_t camp_io_t::gauge() {
    const std::int32_t maximum = data::ivalue_at(kGaugeMaximumVar);
    const data::status_value_t* status = status_record();
    const std::int32_t current = status != nullptr ? status->first : 0;
    // In the camp the gauge shows full up to what is stored.
    const std::int32_t shown = std::min(std::max(maximum, 0), std::max(current, 0));
    return {shown, shown};
}

level_info_t camp_io_t::level_info() {
    return data::saved_level_info(player_id());
}

stat_result_t camp_io_t::stats_for(std::int32_t id, const data::item_t* preview, bool flag,
                                   std::uint32_t colour) {
    return data::worn_stats(*this, id, preview, flag, colour);
}

stat_block_t camp_io_t::base_stats_of(std::int32_t unit) {
    const info::unitinf_t record = info::find_unitinf(unit);
    if (!record) return {};
    return data::grow_stats(data::pc_section().level, false, false, false, record);
}

stat_block_t camp_io_t::passive_stats_of(std::int32_t, const stat_block_t&) {
    // The passive tables' stat effects are not summed here yet: the camp
    // shows the stats without them.
    return {};
}

bool camp_io_t::caption(const text_t& text, std::shared_ptr<const void> handle, bool replace) {
    const std::shared_ptr<captions_t> strip = captions_t::get();
    if (!strip) return false;
    strip->show_text(std::string(text.c_str(), static_cast<std::size_t>(text.length())),
                     std::move(handle), replace);
    return true;
}

text_t camp_io_t::label_text(std::int32_t key, std::int32_t) {
    return data::text_table().get(1, key);
}

namespace {

// What the master record's sub-kind (its item use) makes of a belonging in
// the camp: 1 the appraisal menu, 2 a direct use, 3 and 4 the extra menu
// (for 3 only an append effect, 15; for 4 a modifier or an append effect,
// 14 or 15), the other kinds no use.
constexpr std::int32_t kAppraisalUse = 1;
constexpr std::int32_t kDirectUse = 2;
constexpr std::int32_t kAppendUse = 3;
constexpr std::int32_t kExtraUse = 4;
constexpr std::int32_t kModifierEffect = 14;
constexpr std::int32_t kAppendEffect = 15;

// The item's use when it is usable from the camp's belongings, else 0.
std::int32_t camp_use_of(const data::item_t* item) {
    if (item == nullptr || item->master == nullptr || item->is_equipment()) return 0;
    const std::int32_t use = info::unitinf_t(item->master).subtype();
    const info::skillinf_t effect = info::skillinf_by_id(item->id);
    const std::int32_t kind = effect ? effect.effect_kind() : 0;
    switch (use) {
        case kAppraisalUse:
        case kDirectUse:
            return use;
        case kAppendUse:
            return kind == kAppendEffect ? use : 0;
        case kExtraUse:
            return kind == kModifierEffect || kind == kAppendEffect ? use : 0;
        default:
            return 0;
    }
}

}  // namespace

bool camp_io_t::is_usable_here(std::int32_t index) {
    data::item_list_t list(data::sections().items);
    return camp_use_of(list.at(index)) != 0;
}

// Only the item-use sub-menus consume here: they name the target they
// changed, and the item's effect is theirs. A plain use (class 2) has no
// effect in the camp and is refused. The appraisal scroll counts like the
// extra items, since its menu works between floors as well.
std::int32_t camp_io_t::use_item(std::int32_t index, const state_t&, const data::item_t*,
                                 const data::item_t* after) {
    data::item_list_t list(data::sections().items);
    data::item_t* item = list.at(index);
    const std::int32_t use = camp_use_of(item);
    if (after == nullptr || use == 0 || use == kDirectUse) return result::kNothing;
    list.mark_changed();
    if (item->count() > 1) {
        list.erase(item, /*whole=*/false);
        return result::kRebuild;
    }
    list.erase(item, /*whole=*/true);
    return result::kBackToFirstSub;
}

void camp_io_t::identify(data::item_t& item) {
    if (item.id != 0) item.flags = (item.flags & ~data::kItemUnidentified) | data::kItemIdentified;
}

}  // namespace vessik::camp
