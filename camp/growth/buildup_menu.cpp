// The build-up list and sub-menu.
#include "camp/growth/buildup_menu.h"

#include <cstdio>

#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/growth/growth_report.h"
#include "camp/lists/row_colours.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "camp/viewers/valet_entry.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/records/price_table.h"
#include "data/records/valet_records.h"
#include "data/save/script_vars.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

constexpr std::int32_t kLook = 20;
constexpr std::int32_t kTitle = 52;
constexpr std::int32_t kTitleRight = 143;
constexpr std::int32_t kCloseText = 41;
constexpr std::int32_t kMoneyVar = 3;
constexpr std::int32_t kMessageFlags = 2;

// Written by a sub-menu's build() and read by buildup_row_t::decide() right after it has made that
// sub-menu. The sub-menus share this one flag, so it tells about the latest build alone.
bool options_shown = false;

// The valet's level, or -1 without a record.
std::int32_t level_of(std::int32_t valet) {
    const data::valet_record_t* record = data::find_valet(valet);
    return record != nullptr ? data::valet_level_from_best(valet, *record) : -1;
}

// Element n is the summed price of n levels and element 0 stands for no level, so a size of two or
// more means that at least one level is on offer.
std::vector<std::int32_t> buildup_costs(std::int32_t valet, bool limited) {
    return data::valet_buildup_info(valet, limited, data::buildup_price_table());
}

}  // namespace

bool buildup_options_shown() {
    return options_shown;
}

// Hands out a reference so that build() can assign the pointer. It is weak and keeps no closed
// sub-menu alive: lock it and test the result before use.
std::weak_ptr<buildup_menu_t>& current_buildup() {
    static std::weak_ptr<buildup_menu_t> menu;
    return menu;
}

void reset_buildup_menus_for_testing() {
    options_shown = false;
    current_buildup().reset();
}

// A level of -1 (no record) is greyed like the maximum level, since neither can rise.
std::uint32_t buildup_row_t::text_colour(bool enabled) const {
    const std::int32_t level = level_of(valet);
    return enabled && level >= 0 && level < data::max_valet_level() ? kWhite : kGrey;
}

void buildup_row_t::show_entry(focus_list_t& focus, balloon_viewer_t* balloon) const {
    valet_row_t::show_entry(focus, balloon);
    const std::int32_t level = level_of(valet);
    const std::vector<std::int32_t>& prices = data::buildup_price_table();
    if (level < 0 || level >= data::max_valet_level() || !system->money_viewer) return;
    // The table is indexed by the level to reach: at level 4 the preview shows -prices[5]. The
    // size is tested too, so a table that ends before the maximum level just gives no price.
    if (static_cast<std::size_t>(level + 1) < prices.size())
        focus.push_back(
            system->money_viewer->preview(-prices[static_cast<std::size_t>(level + 1)]));
}

// Making the sub-menu runs its constructor and build(), which leave their outcome in options_shown
// and current_buildup(). The list's layout is taken before that but stored only on success; if no
// menu came up, the input is not consumed and the list keeps its saved layout.
std::int32_t buildup_row_t::decide(itemlike_menu_t& list, menu_t::item_t& item,
                                   const inputter::state_t& state, bool) const {
    const position_restorer_t::store_t layout = menu_layout(list, list.menu.get());
    const auto made = pre_shared::make<buildup_menu_t>(*system, list, *this);
    if (!made || !made->menu) {
        app::shell_sound().play_system_sound("se003");
        return result::kNothing;
    }
    list.saved = layout;
    state.consume();
    item.SetMarkedColour();
    app::shell_sound().play_system_sound(options_shown ? "se001" : "se003");
    // A sub-menu that holds only a message has no level previews, so the row's own page and price
    // go into its status_list and live as long as it does.
    if (!options_shown)
        if (auto newest = current_buildup().lock())
            show_entry(newest->status_list, system->balloon_viewer.get());
    return result::kStay;
}

std::unique_ptr<itemlike_data_t> buildup_row_t::clone() const {
    return std::make_unique<buildup_row_t>(*system, menu, valet);
}

buildup_plugin_t::buildup_plugin_t(system_t& system)
    : valet_list_plugin_t(system), peak_flag_(std::make_shared<bool>(true)) {
    buildup_flags().push_back(peak_flag_);
}

std::string buildup_plugin_t::title() {
    return fixed_text(kTitle);
}

std::string buildup_plugin_t::title_right() {
    return fixed_text(kTitleRight);
}

// The row gets the menu as a weak pointer, so a row never keeps alive the list it belongs to.
std::unique_ptr<valet_row_t> buildup_plugin_t::make_row(itemlike_menu_t& menu, std::int32_t valet) {
    return std::make_unique<buildup_row_t>(
        *system, std::static_pointer_cast<itemlike_menu_t>(menu.weak_self().lock()), valet);
}

buildup_menu_t::buildup_menu_t(const std::shared_ptr<buildup_menu_t>& self, system_t& system,
                               itemlike_menu_t& list, const buildup_row_t& row)
    : itemlike_submenu_t(self, system, list.path, row) {
    if (system.balloon_viewer)
        status_handle =
            system.balloon_viewer->show_valet(row.valet, valet_row_t::kBuildUpEntry).holder;
    // Has to be worked out before build(), which places the menu with it.
    beside_row = beside_list_row(list, list.menu ? list.menu->visible_row() + 1 : 0);
    build();
}

// The downcast relies on the constructor taking nothing but a buildup_row_t and on clone() making
// that same type again.
std::int32_t buildup_menu_t::valet() const {
    return static_cast<const buildup_row_t&>(row()).valet;
}

void buildup_menu_t::build() {
    // Cleared first, so that a true left by an earlier sub-menu cannot outlast a build that offers
    // no levels.
    options_shown = false;
    current_buildup() = std::static_pointer_cast<buildup_menu_t>(weak_self().lock());
    costs = buildup_costs(valet(), /*limited=*/true);
    const std::int32_t valet = this->valet();
    const std::vector<std::int32_t>& offered = costs;
    menu = make_menu(
        kLook, offered.size() >= 2 ? beside_row : position_t{}, /*rows=*/1, /*width=*/-1,
        /*style=*/0, [&offered, valet](menu_t& widget, position_restorer_t::store_t&) {
            if (offered.size() < 2) {
                // Asks again without the money limit to pick the message: if levels turn up now,
                // money was the obstacle, otherwise no level is left to gain.
                const bool could_grow = buildup_costs(valet, /*limited=*/false).size() >= 2;
                widget.add_text_item(2, fixed_text(could_grow ? kShortOfMoneyText : kNoLevelText),
                                     {}, kWhite, kMessageFlags);
                return;
            }
            const std::string format = fixed_text(kLevelsText);
            // With four costs the rows read 3, 2, 1 and then the closing entry. The cursor row 4 -
            // 2 = 2 is therefore the entry for a single level, the cheapest one.
            for (auto n = static_cast<std::int32_t>(offered.size()) - 1; n >= 1; --n) {
                char text[256];
                std::snprintf(text, sizeof text, format.c_str(), n);
                widget.add_text_item(2, text, any::CAny::Int64(n), kWhite, 0);
            }
            widget.add_text_item(2, fixed_text(kCloseText), any::CAny::Bool(true), kWhite, 0);
            widget.pending_cursor_row = static_cast<std::int32_t>(offered.size()) - 2;
            options_shown = true;
        });
}

// Tells the rows apart by payload kind: Bool is the closing entry, whose money preview of 0 shows
// no change, and Int64 is a number of levels that indexes costs. The message row has neither and
// gets no captions.
void buildup_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (payload == nullptr) return;
    if (payload->kind() == any::CAny::kBool && payload->AsBool()) {
        if (system->money_viewer) captions.push_back(system->money_viewer->preview(0));
        if (system->balloon_viewer)
            captions.push_back(system->balloon_viewer->make_caption(kCloseText).holder);
        return;
    }
    if (payload->kind() != any::CAny::kInt64) return;
    const std::int64_t n = payload->AsInt64();
    if (n <= 0 || n >= static_cast<std::int64_t>(costs.size())) return;
    if (system->money_viewer)
        captions.push_back(system->money_viewer->preview(-costs[static_cast<std::size_t>(n)]));
    if (system->balloon_viewer)
        captions.push_back(system->balloon_viewer
                               ->show_valet_levels(valet(), static_cast<std::int32_t>(n),
                                                   valet_row_t::kBuildUpEntry)
                               .holder);
}

// Follows the same payload kinds as row_captions(). The closing entry closes with a sound, a row
// without a number (the message) closes silently, and a number buys that many levels. A refused
// purchase leaves the menu open and the input unconsumed.
void buildup_menu_t::decide(menu_t::item_t*, const any::CAny* payload,
                            const inputter::state_t& state, bool) {
    if (payload != nullptr && payload->kind() == any::CAny::kBool) {
        if (!payload->AsBool()) return;
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
        return;
    }
    if (payload == nullptr || payload->kind() != any::CAny::kInt64) {
        state.consume();
        node_suicide(this);
        return;
    }
    const std::int64_t n = payload->AsInt64();
    if (n <= 0 || n >= static_cast<std::int64_t>(costs.size())) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    const std::int32_t valet = this->valet();
    // Must be taken before the levels are applied, because growth_report() is given it as the
    // state before the growth.
    growth_snapshot_t before(valet);
    if (!data::build_up_valet(valet, static_cast<std::int32_t>(n), data::buildup_price_table())
             .applied) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    if (system->money_viewer) {
        // The amount is read back from the script variable after the purchase rather than worked
        // out here, so the viewer shows what was really stored.
        system->money_viewer->set_amount(data::ivalue_at(kMoneyVar));
        system->money_viewer->refresh();
    }
    play_growth_effect(*system);
    // Holds the valet's page with the new level up while the report is started; it is released
    // when this method returns.
    std::shared_ptr<const void> shown;
    if (system->balloon_viewer)
        shown = system->balloon_viewer->show_valet(valet, valet_row_t::kBuildUpEntry).holder;
    growth_report(before, nullptr);
    state.consume();
    // Comes last, since nothing of this node should be used once it has been told to close.
    node_suicide(this);
}

}  // namespace vessik::camp
