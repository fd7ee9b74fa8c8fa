// Item-like rows and the item row.
#include "camp/lists/itemlike_data.h"

#include <cstdio>

#include "camp/core/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "data/item_labels.h"
#include "data/unit_record.h"

namespace vessik::camp {
namespace {

constexpr std::uint32_t kEnabledColour = 0xFFFFFFFFu;
constexpr std::uint32_t kDisabledColour = 0xFF808080u;
constexpr std::int32_t kHighlightFlags = 0x1A;

// The label as the lists show it: name, appends and plus value, with the
// item's icon in front.
constexpr data::item_label_options_t kListLabel{
    /*name_index=*/0,    /*first_kind7=*/3,
    /*first_kind8=*/8,   /*next_kind7=*/3,
    /*next_kind8=*/8,    /*with_colour=*/true,
    /*with_bonus=*/true, /*as_identified=*/false};

}  // namespace

std::uint32_t itemlike_data_t::text_colour(bool enabled) const {
    return enabled ? kEnabledColour : kDisabledColour;
}

void itemlike_data_t::preview_mode(std::int32_t*) const {}

const row_payload_t* row_of(const any::CAny* payload) {
    return payload != nullptr ? payload->BodyValue<row_payload_t>() : nullptr;
}

void add_item_row(widget::menu::menu_t& menu, std::unique_ptr<itemlike_data_t> row) {
    const std::string label = row->label();
    const std::string right = row->right_text();
    const bool enabled = row->enabled();
    const bool highlighted = row->highlighted();
    const std::uint32_t colour = row->text_colour(enabled);
    row_payload_t payload{std::shared_ptr<const itemlike_data_t>(std::move(row)), enabled};
    const std::int32_t flags = highlighted ? kHighlightFlags : 0;
    menu.add_item(widget::menu::menu_t::item_t(flags, menu.text_prefix + label, colour, {}),
                  widget::menu::menu_t::item_t(flags, right, colour, {}),
                  any::CAny::Body(std::move(payload)));
}

item_data_t::item_data_t(system_t& system, const data::item_t& item) : system(&system), item(item) {
    // The item's own copy skips the words its kind does not use; a row
    // keeps the record whole.
    this->item.append = item.append;
}

item_data_t::item_data_t(const item_data_t& other)
    : itemlike_data_t(other), system(other.system), item(other.item) {
    item.append = other.item.append;
}

std::pair<std::int32_t, std::int32_t> item_data_t::shortcut_key() const {
    return item.shortcut_key();
}

std::string item_data_t::label() const {
    // The owner's icon would come from the picture table's record of the
    // owner; that record carries no icon number yet, so the column shows
    // the blank icon for every row.
    return "{00}" + data::item_label_text(item, kListLabel);
}

std::string item_data_t::right_text() const {
    if (item.is_equipment()) return {};
    const info::unitinf_t master(item.master);
    const bool stacks = master && master.quantity() > 1;
    if (item.count_or_owner <= 1 && !stacks) return {};
    char text[32];
    std::snprintf(text, sizeof text, "x%d", item.count_or_owner);
    return text;
}

bool item_data_t::can_register_shortcut() const {
    const info::unitinf_t master(item.master);
    return master && master.kind() >= 6 && master.kind() <= 10 && item.id != 0 &&
           !item.is_unidentified();
}

void item_data_t::show_info(focus_list_t& focus, std::int32_t) const {
    // The balloon describes the item. Not shown yet: the status panel's
    // previews of a row (the use targets, a modifier change, the equipment
    // change), which wait for the interface's target previews.
    if (!system->balloon_viewer || item.id == 0) return;
    focus.push_back(
        system->balloon_viewer->make_item_entry(item, /*change=*/0, /*footer=*/0).holder);
}

}  // namespace vessik::camp
