// The belongings list and its action menu.
#include "camp/actions/belongings_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/shell_sound.h"
#include "camp/actions/item_heading.h"
#include "camp/actions/item_use_menus.h"
#include "camp/actions/placing_preview.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/row_colours.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/items/item_labels.h"
#include "data/items/item_queries.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

// Builds and runs the menu of actions for one belonging. Deciding a row of the belongings list
// makes a belongings_menu_t, whose build works out codes with enabled flags and turns them into
// menu rows. A chosen row comes back to on_code, which passes it to the io interface or, for
// using, to use, which may open a further list to pick a target. focus_code adds the panels for
// the row under the cursor and relies on the default_action that build left.
constexpr std::int32_t kLook = 20;
constexpr std::int32_t kHelpVariant = 1;
// Master kind of the items the battle only throws, places or drops.
constexpr std::int32_t kThrowOnlyKind = 6;

// The item-use effect of a readable item (kinds 6, 10 and 11), else 0.
std::int32_t readable_effect(const data::item_t& item) {
    const std::int32_t kind = data::master_kind(item);
    if (kind != 6 && kind != 10 && kind != 11) return 0;
    return info::unitinf_t(item.master).subtype();
}

}  // namespace

std::int32_t belongings_menu_t::data_t::decide(itemlike_menu_t& menu, menu_t::item_t& item,
                                               const inputter::state_t& state, bool) const {
    const std::int32_t opening_row = menu.menu ? menu.menu->visible_row() : 0;
    // Taken before the action menu is made but stored in saved only once that menu exists, so a
    // failed opening leaves the list's saved layout as it was.
    const position_restorer_t::store_t layout = menu_layout(menu, menu.menu.get());
    const auto made = pre_shared::make<belongings_menu_t>(*system, menu.path, *this, opening_row,
                                                          beside_list_row(menu, opening_row));
    if (!made || !made->menu) {
        app::shell_sound().play_system_sound("se003");
        return result::kNothing;
    }
    menu.saved = layout;
    state.consume();
    item.SetMarkedColour();
    app::shell_sound().play_system_sound("se001");
    return result::kStay;
}

belongings_menu_t::plugin_t::plugin_t(system_t& system, std::int32_t mode)
    : belongings_plugin_t(system), mode(mode) {
    // Runs before the list asks for its rows, so make_row copies the items as this call leaves
    // them.
    system.io_raw->auto_identify();
}

belongings_menu_t::belongings_menu_t(const std::shared_ptr<belongings_menu_t>& self,
                                     system_t& system, const path_t& parent_path, const data_t& row,
                                     std::int32_t opening_row, position_t anchor)
    : itemlike_submenu_ex(self, system, parent_path, row),
      opening_row(opening_row),
      anchor(anchor) {
    if (system.balloon_viewer)
        item_entry_ = system.balloon_viewer->make_item_entry(belonging().item, 0, 0).holder;
    build();
}

void belongings_menu_t::build() {
    const data::item_t& item = belonging().item;
    const std::int32_t index = belonging().index;
    const bool in_battle = io->in_battle();
    // A change of player can bring the menu back here, so everything derived starts afresh.
    // Without the clear, the old rows would stay in front of the new ones.
    default_action = 0;
    light_refresh = true;
    actions.clear();
    // Inside a battle an item of the throw-only kind gets neither a use nor an equip row, so
    // default_action stays 0 and light_refresh stays true.
    if (!in_battle || data::master_kind(item) != kThrowOnlyKind) {
        if (item.is_equipment()) {
            const std::int32_t owner = item.count_or_owner;
            // For equipment count_or_owner is read as the owner, 0 meaning nobody. Equipment owned
            // by another player id therefore gets the equip row, not the unequip row.
            if (owner != 0 && owner == io->player_id()) {
                const bool enabled = io->can_unequip(index, false);
                actions.emplace_back(kUnequip, enabled);
                if (enabled) default_action = 2;
            } else {
                const bool enabled = io->can_equip(index, false);
                actions.emplace_back(kEquip, enabled);
                if (enabled) default_action = 1;
            }
            light_refresh = false;
        } else {
            const bool enabled = io->is_usable_here(index);
            actions.emplace_back(kUse, enabled);
            if (enabled) default_action = 3;
        }
    }
    if (!in_battle) {
        actions.emplace_back(kClose, true);
    } else {
        const bool placeable = io->can_place(index, false);
        // The rows appear as 84, 86, 85. Their order is free to differ from the throw modes
        // because on_code takes the mode from the code and not from the row's place.
        for (const std::int32_t code : {kThrow, kThrow + 2, kThrow + 1})
            actions.emplace_back(code, placeable);
        actions.emplace_back(kDrop, io->can_drop(index));
    }
    // Opened low in the list, the menu rises so that it stays on screen.
    placed = anchor;
    position_t& at = placed;
    // A default y is left alone, since an offset would turn it into a real position. Otherwise the
    // rise grows with the opening row up to the height of all rows but one. Five rows give h = 4 *
    // 24 = 96: opened at row 7 the menu rises by 96 * 7 / 14 = 48, and from row 14 on by the full
    // 96.
    if (at.y != kDefault) {
        const double h = static_cast<double>(actions.size() - 1) * kRowPitch;
        const double rise =
            std::clamp(-h * (opening_row / static_cast<double>(kLowestRow)), -h, 0.0);
        at.y += static_cast<std::int32_t>(std::trunc(rise));
    }
    const std::string heading = data::item_label_text(item, kItemHeadingLabel);
    menu = make_menu(kLook, at, /*rows=*/-1, /*width=*/-1, /*style=*/0,
                     [this, heading, in_battle](menu_t& widget, position_restorer_t::store_t&) {
                         widget.add_heading(heading, kHeadingColour);
                         // A grey row carries its code negated, so choosing a disabled equip row
                         // sends -82. No case in on_code matches that, and its default branch
                         // refuses it with a sound.
                         for (const auto& [code, enabled] : actions)
                             widget.add_text_item(0, data::text_table().get(0, code).c_str(),
                                                  any::CAny::Int64(enabled ? code : -code),
                                                  enabled ? kWhite : kGrey, 0);
                         // Inside a battle actions holds no close row, so the button supplies the
                         // same kClose code.
                         if (in_battle) widget.add_close_button(any::CAny::Int64(kClose));
                     });
}

std::int32_t belongings_menu_t::on_code(std::int32_t code, const inputter::state_t& state, bool) {
    const std::int32_t index = belonging().index;
    // Of the actions below, only dropping is handed this flag. Equipping, unequipping and throwing
    // leave it true and get the shared sound at the end.
    bool sound = true;
    std::int32_t result = result::kNothing;
    switch (code) {
        case kClose:
            app::shell_sound().play_system_sound("se002");
            return result::kClose;
        case kUse:
            return use(state);
        case kEquip:
            result = io->equip(index, state);
            break;
        case kUnequip:
            result = io->unequip(index);
            break;
        case kThrow:
        case kThrow + 1:
        case kThrow + 2:
            result = io->use_item_in_battle(index, state, code - kThrow);
            break;
        case kDrop:
            result = io->drop_item(index, sound);
            break;
        default:
            app::shell_sound().play_system_sound("se003");
            return result::kNothing;
    }
    if (sound) app::shell_sound().play_system_sound(result != result::kNothing ? "se001" : "se003");
    return result;
}

std::int32_t belongings_menu_t::use(const inputter::state_t& state) {
    const data::item_t& item = belonging().item;
    used_item_t used{item.id, belonging().index, nullptr};
    // An effect that opens no list yields null, and the item is then used directly further down.
    // Once there is a plugin, that direct use is not tried: if the list cannot be opened, the
    // refusal sounds, the item is kept and this menu stays.
    if (auto plugin = make_item_use_plugin(*system, readable_effect(item), std::move(used))) {
        if (make_itemlike_menu(*this, std::move(plugin))) {
            saved = menu_layout(*this, menu.get());
            state.consume();
            app::shell_sound().play_system_sound("se001");
        } else {
            app::shell_sound().play_system_sound("se003");
        }
        return result::kStay;
    }
    // No target was picked here, so there is no state before or after an effect to pass on.
    const std::int32_t result = io->use_item(belonging().index, state, nullptr, nullptr);
    app::shell_sound().play_system_sound(result != result::kNothing ? "se001" : "se003");
    return result;
}

void belongings_menu_t::focus_code(std::int32_t code, focus_list_t& focus) {
    const data_t& row = belonging();
    switch (code) {
        case kUse:
            row.show_info(focus, 3);
            break;
        case kEquip:
            // build sets default_action to 1 only for an enabled equip row, so a grey one adds no
            // panel through this case; the unequip row works the same way with 2.
            if (default_action == 1) row.show_info(focus, 1);
            break;
        case kUnequip:
            if (default_action == 2) row.show_info(focus, 2);
            break;
        case kThrow:
        case kThrow + 1:
        case kThrow + 2:
            add_placing_preview(*system, row.item, code - kThrow, focus);
            break;
        default:
            break;
    }
    // Commands without a help text in this variant get no balloon, which avoids adding an empty
    // one.
    if (system->balloon_viewer && code != 0 &&
        !data::text_table().get_variant(0, code, kHelpVariant).empty())
        focus.push_back(system->balloon_viewer->make_command_entry(code, row.item).holder);
}

void belongings_menu_t::on_switch_player(std::int32_t player) {
    if (!menu) return;
    // Only equipment clears light_refresh: its choice between equip and unequip compares the owner
    // with the current player, so the rows themselves may have to change.
    if (light_refresh)
        menu_node_t::on_switch_player(player);
    else
        rebuild();
}

}  // namespace vessik::camp
