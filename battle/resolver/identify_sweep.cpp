// The identification of items in bulk (see the header).
#include "battle/resolver/identify_sweep.h"

#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_object.h"
#include "data/items/item_labels.h"

namespace vessik::battle::logic {
namespace {

// The label of a footer: name alternative 0, append alternatives 3 and 8
// for the first and the following appends, no colour, no plus value, as
// the item stands.
constexpr data::item_label_options_t kFooterLabel{0, 3, 8, 3, 8, false, false, false};

// Appends a footer with the item's label for each identified floor item.
class footer_appender_t final : public identified_floor_item_i {
public:
    explicit footer_appender_t(act::suborder_list_t& list) : list_(list) {}
    void identified(const unit::litem_t& floor_item, const data::item_t& item) override {
        const std::string label = data::item_label_text(item, kFooterLabel);
        auto footer = std::make_unique<act::footer_so>();
        footer->unit = floor_item.id();
        footer->footer.name = act::text_t(label.c_str(), static_cast<std::int32_t>(label.size()));
        list_.push_back(std::move(footer));
    }

private:
    act::suborder_list_t& list_;
};

// Offers an unidentified item to the rule; an accepted item with an id
// becomes identified. Whether the rule accepted it.
bool identify_if_matching(data::item_t& item, const identify_rule_i& rule) {
    if (!item.is_unidentified() || !rule.identifies(item.id)) return false;
    if (item.id != 0) item.flags = (item.flags & ~data::kItemUnidentified) | data::kItemIdentified;
    return true;
}

}  // namespace

void identify_matching_items(system_t& system, identified_floor_item_i& handler,
                             const identify_rule_i& rule) {
    // A copy, so that the handler may change the floor.
    std::vector<std::shared_ptr<unit::lower_t>> objects;
    objects.reserve(system.lowers.size());
    for (const auto& entry : system.lowers.entries()) objects.push_back(entry.second);
    for (const auto& object : objects) {
        auto* floor_item = dynamic_cast<unit::litem_t*>(object.get());
        if (floor_item != nullptr && identify_if_matching(floor_item->item, rule))
            handler.identified(*floor_item, floor_item->item);
    }
    for (const auto& [id, object] : system.units) {
        auto* enemy = dynamic_cast<unit::enemy_unit_t*>(object.get());
        if (enemy == nullptr) continue;
        enemy->visit_carried([&](data::item_t& item) {
            identify_if_matching(item, rule);
            return false;
        });
    }
}

void identify_matching_items_so(system_t& system, act::action_t& action,
                                const identify_rule_i& rule) {
    identify_matching_items_into(system, action.suborders, rule);
}

void identify_matching_items_into(system_t& system, act::suborder_list_t& list,
                                  const identify_rule_i& rule) {
    footer_appender_t footers(list);
    identify_matching_items(system, footers, rule);
}

}  // namespace vessik::battle::logic
