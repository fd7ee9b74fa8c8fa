// Item-like rows and the item row.
#include "camp/lists/itemlike_data.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "camp/core/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "data/data_io.h"
#include "data/items/item_labels.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"

namespace vessik::camp {
namespace {

constexpr std::uint32_t kEnabledColour = 0xFFFFFFFFu;
constexpr std::uint32_t kDisabledColour = 0xFF808080u;
constexpr std::int32_t kHighlightFlags = 0x1A;

// Master kinds: a thrown item, the weapon and the armour.
constexpr std::int32_t kThrownKind = 6;
constexpr std::int32_t kWeaponKind = 7;
constexpr std::int32_t kArmourKind = 8;
constexpr std::int32_t kAccessoryKind = 9;
// The use effect that changes the modifier of the player's worn piece: its
// first parameter is the piece's kind, its second the amount.
constexpr std::int32_t kModifierEffect = 14;

// Stat preview modes of show_info.
constexpr std::int32_t kEquipInPlace = 1;
constexpr std::int32_t kWornAsItIs = 2;
constexpr std::int32_t kByOwner = 3;

std::int32_t master_kind(const data::item_t& item) {
    const info::unitinf_t master(item.master);
    return master ? master.kind() : 0;
}

// A whole copy of `item` with another modifier.
data::item_t with_modifier(const data::item_t& item, std::int32_t modifier) {
    data::item_t copy = item;
    copy.append = item.append;
    copy.extra = static_cast<std::uint32_t>(modifier);
    return copy;
}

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

void item_data_t::show_info(focus_list_t& focus, std::int32_t mode) const {
    if (item.id == 0) return;
    if (!item.is_unidentified() && system->io_raw != nullptr) {
        show_use_targets(focus);
        add_use_modifier_preview(*system, item, focus);
        show_equipment_stats(focus, mode);
    }
    if (system->balloon_viewer)
        focus.push_back(
            system->balloon_viewer->make_item_entry(item, /*change=*/0, /*footer=*/0).holder);
}

void item_data_t::show_use_targets(focus_list_t& focus) const {
    if (item.is_equipment()) return;
    const info::skillinf_t use = info::skillinf_by_id(item.id);
    if (!use) return;
    // The battle marks the cells the use reaches while the request is kept;
    // a thrown item's use is previewed as a throw carrying that same use.
    io_t& io = *system->io_raw;
    system->add_caption(
        focus, master_kind(item) == kThrownKind ? io.targets_for(use, &use) : io.targets(use));
}

void add_use_modifier_preview(system_t& system, const data::item_t& item, focus_list_t& focus) {
    if (item.is_equipment() || !system.status_viewer || system.io_raw == nullptr) return;
    const info::skillinf_t use = info::skillinf_by_id(item.id);
    if (!use || use.effect_kind() != kModifierEffect) return;
    const std::int32_t kind = use.param(0);
    if (kind != kWeaponKind && kind != kArmourKind) return;
    const std::int32_t player = system.io_raw->player_id();
    if (player == 0) return;
    const data::item_list_t belongings(data::sections().items);
    for (const data::item_t& worn : belongings.items()) {
        if (!worn.is_equipment() || worn.count_or_owner != player || master_kind(worn) != kind)
            continue;
        const std::int32_t limit = data::modifier_limit();
        const std::int32_t before = worn.modifier();
        const std::int32_t after = std::clamp(before + use.param(1), -limit, limit);
        if (after == before) return;
        const data::item_t changed = with_modifier(worn, after);
        focus.push_back(system.status_viewer->preview(&changed, /*flag=*/true, after - before));
        return;
    }
}

void item_data_t::show_equipment_stats(focus_list_t& focus, std::int32_t mode) const {
    const std::int32_t kind = master_kind(item);
    if (kind < kWeaponKind || kind > kAccessoryKind || !system->status_viewer) return;
    io_t& io = *system->io_raw;
    status_viewer_t& status = *system->status_viewer;
    const std::int32_t player = io.player_id();
    const std::int32_t at = belongings_index();
    data::item_list_t belongings(data::sections().items);
    const data::item_t* entry = at >= 0 ? belongings.at(at) : nullptr;
    if (mode == kByOwner)
        mode = entry != nullptr && entry->is_equipment() && entry->count_or_owner == player
                   ? kWornAsItIs
                   : kEquipInPlace;
    preview_mode(&mode);
    if (mode < 0) {
        const std::int32_t raise = -mode;
        if (item.modifier() < data::modifier_limit()) {
            const data::item_t raised = with_modifier(item, item.modifier() + raise);
            focus.push_back(status.preview(&raised, /*flag=*/true, raise));
            if (system->balloon_viewer)
                focus.push_back(
                    system->balloon_viewer->make_item_entry(item, raise, /*footer=*/0).holder);
            // The plain equip preview would come after it and, being the
            // newest, hide the raise on the panel: the raise stays shown.
            return;
        }
        mode = kEquipInPlace;
    }
    if (mode == kEquipInPlace) {
        const bool wearable =
            at >= 0 ? io.can_equip(at, /*allow_locked=*/true) : item.equip_error(player) == 0;
        if (wearable) focus.push_back(status.preview(&item, /*flag=*/true, /*sign=*/0));
    } else if (mode == kWornAsItIs && entry != nullptr) {
        focus.push_back(status.preview(entry, /*flag=*/false, /*sign=*/0));
    }
}

}  // namespace vessik::camp
