// The refinement list and sub-menu.
#include "camp/lists/refine_menu.h"

#include <algorithm>
#include <cstdio>

#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/effects/solid_flash.h"
#include "camp/facilities/facilitator.h"
#include "camp/lists/row_colours.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/records/master_tables.h"
#include "data/records/price_table.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

constexpr std::int32_t kWeaponKind = 7;
constexpr std::int32_t kLook = 20;
constexpr std::int32_t kMessageFlags = 2;
constexpr std::int32_t kNoMasterText = 113;
constexpr std::int32_t kAtTopText = 114;
constexpr std::int32_t kShortOfMoneyText = 110;
constexpr std::int32_t kNotWeaponText = 162;
// Bit 6 of the player's flags byte (the camp's reading of the record's
// byte 20): the refinement raises stat row 3.
constexpr std::uint8_t kSecondStatRow = 0x40;

std::string text_of(std::int32_t id) {
    return data::text_table().get(0, id).c_str();
}

// An item whose master record cannot be resolved is simply not a weapon; the kind is read only
// after that test.
bool is_weapon(const data::item_t& item) {
    const info::unitinf_t master(item.master);
    return master && master.kind() == kWeaponKind;
}

// Builds the item the previews show, leaving the original alone. The modifier is written to extra:
// modifier 2 with 3 steps gives 5.
data::item_t raised(const data::item_t& item, std::int32_t steps) {
    data::item_t copy = item;
    copy.extra = static_cast<std::uint32_t>(item.modifier() + steps);
    return copy;
}

}  // namespace

// False means there is no step to take at all, while true with an empty map means that the first
// step is too dear. refine_menu_t::build turns these into different messages. With costs {0, 100,
// 200}, modifier 0 and money 250, step 1 totals 100 and is kept, step 2 totals 300 and ends the
// list.
bool fill_refine_steps(const data::item_t& item, std::int32_t money, bool show_all,
                       refine_steps_t& steps) {
    steps.clear();
    if (item.master == nullptr) return false;
    const std::vector<std::int32_t>& cost = data::buildup_price_table();
    const auto n = static_cast<std::int32_t>(cost.size());
    const std::int32_t v = item.is_equipment() ? item.modifier() : 0;
    // The last index of the price table is the highest modifier: with 3 prices, an item at 2 has
    // nowhere to go.
    if (v + 1 >= n) return false;
    std::int32_t k = 1;
    std::int64_t total = 0;
    // Prices add up from step to step, and the total is stored negated so that it can be added
    // straight to the player's money. The first step beyond the money ends the whole list, unless
    // show_all is set.
    const auto add = [&](std::int32_t level, std::int32_t price) {
        total += price;
        if (!show_all && total > money) return false;
        steps[k++] = {level, static_cast<std::int32_t>(-total)};
        return true;
    };
    // A modifier of -2 takes two passes here, so +1 is only reached with step 3.
    if (item.is_equipment() && v < 0) {
        // Toward 0 each step costs what +1 does.
        const std::int32_t step = cost[0] == 0 && n > 1 ? cost[1] : cost[0];
        for (std::int32_t level = v; level <= -1; ++level)
            if (!add(level, step)) return true;
    }
    // Starts at 1 at the lowest, because the loop above has already covered the way up to 0; a
    // modifier of 2 starts at 3.
    for (std::int32_t i = std::max(v + 1, 1); i <= n - 1; ++i)
        if (!add(i, cost[static_cast<std::size_t>(i)])) return true;
    return true;
}

// The list is mutable so that this const method can pass its address to the io, which has the last
// word. Without an io nothing can rise.
bool refine_row_t::can_rise() const {
    return is_weapon(item) && system->io_raw != nullptr &&
           system->io_raw->can_adjust_modifier(&list, index, +1);
}

// Grey is only a hint: enabled() is true for each row, so a grey one can still be decided on and
// its sub-menu then tells why it cannot be refined.
std::uint32_t refine_row_t::text_colour(bool enabled) const {
    return enabled && can_rise() ? kWhite : kGrey;
}

void refine_row_t::show_info(focus_list_t& focus, std::int32_t mode) const {
    if (!is_weapon(item) || !can_rise()) {
        item_data_t::show_info(focus, mode);
        return;
    }
    const data::item_t next = raised(item, 1);
    if (system->status_viewer) focus.push_back(system->status_viewer->preview(&next, false, +1));
    // The balloon gets the unraised item and the step count separately, unlike the status preview,
    // which needs the raised copy.
    if (system->balloon_viewer)
        focus.push_back(system->balloon_viewer->make_item_entry(item, 1, 0).holder);
    if (system->money_viewer) {
        refine_steps_t all;
        // With show_all the money argument has no effect, so the price appears even when the
        // player cannot pay it. The first map entry is step 1; a price of 100 is previewed as
        // -100.
        fill_refine_steps(item, 0, /*show_all=*/true, all);
        if (!all.empty())
            focus.push_back(system->money_viewer->preview(all.begin()->second.second));
    }
}

std::int32_t refine_row_t::decide(itemlike_menu_t& list, menu_t::item_t& item,
                                  const inputter::state_t& state, bool) const {
    // Taken before the sub-menu is made, but stored in the list only once that has succeeded, so a
    // failure leaves the list as it was.
    const position_restorer_t::store_t layout = menu_layout(list, list.menu.get());
    menu_node_t::position_t at;
    if (list.menu) {
        at.x = list.position().x + list.plugin().menu_width();
        // Places the sub-menu at the list's right edge, one row further down than the visible row
        // number: for visible row 2 and a row height of 24, that is 72 below the list's top.
        at.y = list.position().y + (list.menu->visible_row() + 1) * list.menu->row_height();
    }
    const auto made = pre_shared::make<refine_menu_t>(*system, list.path, *this, at);
    if (!made || !made->menu) {
        app::shell_sound().play_system_sound("se003");
        return result::kNothing;
    }
    list.saved = layout;
    state.consume();
    item.SetMarkedColour();
    // A sub-menu that only carries a message still opens, but with the refusal sound. Both fields
    // are needed, as listed stays true when only the money is short.
    app::shell_sound().play_system_sound(made->listed && made->message == 0 ? "se001" : "se003");
    return result::kStay;
}

// Must return a refine_row_t: the sub-menu keeps this clone, and refine_row() casts it back
// without a check.
std::unique_ptr<itemlike_data_t> refine_row_t::clone() const {
    return std::make_unique<refine_row_t>(*system, item, list, index);
}

refine_plugin_t::refine_plugin_t(system_t& system)
    : trade_plugin_t(system), belongings_(data::sections().items) {
    // Done in the constructor, before build_rows copies any item into a row.
    if (system.io_raw != nullptr) system.io_raw->auto_identify();
    if (system.status_viewer && system.io_raw != nullptr) {
        const info::unitinf_t player = info::find_unitinf(system.io_raw->player_id());
        // Without a valid player record no stat is marked. Otherwise mark_ holds on to the mark
        // for as long as the plugin lives.
        if (player)
            mark_ =
                system.status_viewer->remark((player.icon_flags() & kSecondStatRow) != 0 ? 3 : 1);
    }
}

std::string refine_plugin_t::title() {
    char text[256];
    std::snprintf(text, sizeof text, "%s %u/%u", text_of(kTitleText).c_str(),
                  static_cast<unsigned>(belongings_.items().size()), belongings_.limit());
    return text;
}

// Each row gets its index in the whole belongings rather than on the page, since can_rise and the
// sub-menu hand it to the io to name the item.
void refine_plugin_t::build_rows(menu_t& widget, itemlike_menu_t&) {
    const auto [first, end] = page_range(belongings_.items().size());
    for (std::size_t index = first; index < end; ++index)
        add_item_row(
            widget, std::make_unique<refine_row_t>(*system, belongings_.items()[index], belongings_,
                                                   static_cast<std::int32_t>(index)));
}

// build() comes last because it reads the cloned row and the position, which the initialisers have
// set by then. The balloon entry is kept in a member so that it lasts as long as the menu.
refine_menu_t::refine_menu_t(const std::shared_ptr<refine_menu_t>& self, system_t& system,
                             const path_t& parent_path, const refine_row_t& row,
                             position_t position)
    : itemlike_submenu_t(self, system, parent_path, row), position(position) {
    if (system.balloon_viewer)
        item_entry = system.balloon_viewer->make_item_entry(row.item, 0, 0).holder;
    build();
}

void refine_menu_t::build() {
    // Without a money viewer the money counts as 0, so a step with a price is out of reach.
    const std::int32_t money = system->money_viewer ? system->money_viewer->amount() : 0;
    const data::item_list_t& belongings = refine_row().list;
    const auto index = static_cast<std::size_t>(refine_row().index);
    // Prefers the entry now in the list over the row's copy, so a build after a refinement starts
    // from the new modifier. The copy serves only when the list has become shorter than the index.
    const data::item_t entry =
        index < belongings.items().size() ? belongings.items()[index] : refine_row().item;
    // Both are reset because build can run again on the same menu with a different outcome.
    message = 0;
    listed = false;
    if (entry.master == nullptr) {
        message = kNoMasterText;
    } else if (is_weapon(entry)) {
        if (!fill_refine_steps(entry, money, false, steps)) {
            message = kAtTopText;
        } else {
            listed = true;
            if (steps.empty()) message = kShortOfMoneyText;
        }
    } else {
        message = kNotWeaponText;
    }
    // The rows are made from a copy of the entry captured by value, so they do not depend on this
    // function's local variable. A message menu ignores the place beside the row and uses the
    // default position.
    menu =
        make_menu(kLook, message == 0 ? position : position_t{}, kVisibleRows, /*width=*/-1,
                  /*style=*/1, [this, entry](menu_t& widget, position_restorer_t::store_t&) {
                      if (message != 0) {
                          // The steps stay known for the previews.
                          if (listed) fill_refine_steps(entry, 0, /*show_all=*/true, steps);
                          widget.add_text_item(2, text_of(message), {}, kWhite, kMessageFlags);
                          return;
                      }
                      const std::string format = text_of(kStepsText);
                      // The map is ordered, so the rows run from one step upwards, and each
                      // carries its step count as the integer that decide passes to the io.
                      for (const auto& [k, step] : steps) {
                          char text[256];
                          std::snprintf(text, sizeof text, format.c_str(), k);
                          widget.add_text_item(1, text, any::CAny::Int64(k), kWhite, 0);
                      }
                      // The boolean payload is what lets decide and row_captions tell the back row
                      // from a step count.
                      widget.add_text_item(1, text_of(kBackText), any::CAny::Bool(true), kWhite, 0);
                      // Puts the cursor on the largest affordable refinement, not on the back row:
                      // with 3 steps in rows 0 to 2 and back in row 3, it is row 2. The steps
                      // cannot be empty here, as that case has a message and returned earlier.
                      widget.pending_cursor_row = static_cast<std::int32_t>(steps.size()) - 1;
                  });
}

void refine_menu_t::decide(menu_t::item_t*, const any::CAny* payload,
                           const inputter::state_t& state, bool) {
    if (payload != nullptr && payload->kind() == any::CAny::kBool) {
        if (!payload->AsBool()) return;
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
        return;
    }
    // A message row has no positive step count, so deciding on it just closes the menu, without a
    // sound.
    if (payload == nullptr || payload->kind() != any::CAny::kInt64 || payload->AsInt64() <= 0) {
        state.consume();
        node_suicide(this);
        return;
    }
    if (!system->money_viewer || system->io_raw == nullptr) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    // Capped before narrowing, so an oversized value cannot wrap to a negative count.
    const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(payload->AsInt64(), INT32_MAX));
    const adjusted_t adjusted =
        system->io_raw->adjust_modifier(&refine_row().list, refine_row().index, k);
    // The price is looked up by the change the io reports, not by the count chosen. If 3 steps
    // were asked for and 2 made at 100 and 200, the entry for 2 holds -300 and 1000 becomes 700. A
    // change that is not in the map costs nothing and does not mark the refinery used.
    if (const auto step = steps.find(adjusted.change); step != steps.end()) {
        system->money_viewer->set_amount(system->money_viewer->amount() + step->second.second);
        system->money_viewer->refresh();
        if (auto* refinery = dynamic_cast<refinery_t*>(system->facility_raw)) refinery->used = true;
    }
    // The flash and sounds follow the result alone, apart from whether a price was paid above.
    if (adjusted.result != result::kNothing) {
        make_solid_flash(*system);
        app::shell_sound().play_system_sound("ef014");
        app::shell_sound().play_system_sound("ef228");
    } else {
        app::shell_sound().play_system_sound("se003");
    }
    // Comes last because applying the result may close this menu, and the steps and the row are
    // needed before that.
    apply_result(adjusted.result, state);
}

void refine_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (payload != nullptr && payload->kind() == any::CAny::kBool) {
        // Going back costs nothing, so the preview shows a change of 0.
        if (system->money_viewer) captions.push_back(system->money_viewer->preview(0));
        if (payload->AsBool() && system->balloon_viewer)
            captions.push_back(system->balloon_viewer->make_caption(kBackText).holder);
        return;
    }
    // A row without an integer, such as a message, counts as 0, while a negative count shows
    // nothing.
    const std::int64_t k =
        payload != nullptr && payload->kind() == any::CAny::kInt64 ? payload->AsInt64() : 0;
    if (k < 0 || !system->money_viewer) return;
    // For a message row step 1 is looked up, so a player short of money still sees what the first
    // step would cost; build filled in all the steps for this.
    const auto step = steps.find(k == 0 ? 1 : static_cast<std::int32_t>(k));
    // No steps are known at the top modifier or for an item that is no weapon, so the row's
    // ordinary previews are shown instead.
    if (step == steps.end()) {
        refine_row().focus(captions);
        return;
    }
    captions.push_back(system->money_viewer->preview(step->second.second));
    const data::item_t& item = refine_row().item;
    // Only a real step count gets the raised preview, showing the weapon as it would be after all
    // k steps. Message rows, and items the io no longer lets rise, take the other branch.
    if (is_weapon(item) && system->status_viewer && k != 0 && refine_row().can_rise()) {
        const data::item_t next = raised(item, static_cast<std::int32_t>(k));
        captions.push_back(system->status_viewer->preview(&next, false, +1));
        if (system->balloon_viewer)
            captions.push_back(
                system->balloon_viewer->make_item_entry(item, static_cast<std::int32_t>(k), 0)
                    .holder);
    } else {
        refine_row().show_info(captions, 1);
    }
}

}  // namespace vessik::camp
