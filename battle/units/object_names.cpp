// Names of floor objects and units in texts.
#include "battle/units/object_names.h"

#include "battle/units/unit_object.h"
#include "data/items/item_labels.h"

namespace vessik::battle::unit {
namespace {

// Puts the name of a unit or floor object into a text builder, choosing slot and colour by what is
// named. Units are told apart by their flag bytes, floor objects first by type and then by the
// kind of their record.
basic_string_t<char> narrow(const std::string& text) {
    return basic_string_t<char>(text.c_str(), static_cast<std::int32_t>(text.size()));
}

}  // namespace

data::text_builder_t& append_colored_name(data::text_builder_t& builder, const unit_t& unit) {
    const std::uint32_t flags = unit.flags();
    // The low byte wins when both are set: 0x0101 gives the lead colour, 0x0100 the plain unit
    // colour.
    const wchar_t* colour = (flags & 0xFFu) != 0          ? data::kColourLeadUnit
                            : ((flags >> 8) & 0xFFu) != 0 ? data::kColourUnit
                                                          : data::kColourEnd;
    return builder.set_text(data::kSlotUnit, narrow(unit.name_text()), colour);
}

data::text_builder_t& append_lower_name(data::text_builder_t& builder, const lower_t& object) {
    if (const auto* item = dynamic_cast<const litem_t*>(&object))
        return builder.set_slot(data::kSlotItem, data::item_label_with_count(item->item).c_str());
    // An object without a record counts as kind 0, so it ends in the unit slot without colour.
    const std::int32_t kind = object.current_record() ? object.current_record().kind() : 0;
    if (kind == 3 || kind == 4 || kind == 5 || kind == 12)
        return builder.set_text(data::kSlotTrap, narrow(object.name_text()), data::kColourTrap);
    if (kind >= 6 && kind <= 11)
        return builder.set_text(data::kSlotItem, narrow(object.name_text()), data::kColourItem);
    return builder.set_text(data::kSlotUnit, narrow(object.name_text()));
}

}  // namespace vessik::battle::unit
