// The facility command menu.
#include "camp/menus/command_menu.h"

#include <cstdlib>

#include "app/shell_sound.h"
#include "battle/system/auto_save.h"
#include "camp/actions/belongings_menu.h"
#include "camp/actions/lower_menu.h"
#include "camp/actions/skill_menus.h"
#include "camp/actions/storage_menus.h"
#include "camp/core/leave.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/growth/buildup_menu.h"
#include "camp/growth/youkon_menu.h"
#include "camp/growth/youriki_menu.h"
#include "camp/lists/buy_menu.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/refine_menu.h"
#include "camp/lists/sell_menu.h"
#include "camp/menus/config_menu.h"
#include "camp/menus/record_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/records/text_table.h"
#include "script/script_hooks.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

// Turns the command list of the current facility into a menu and carries out the row that is
// decided. The sign of a row's payload tells decide() whether the command is enabled, and its
// absolute value is the text code. Most commands open a child screen through open_screen();
// saving, loading, leaving the dungeon and closing have paths of their own. When a script opened
// the camp, saving and loading only leave a request on the camp and close this menu. Input is
// consumed on success, while a refused command leaves it unconsumed.
constexpr std::int32_t kLook = 25;
constexpr menu_node_t::position_t kPosition{70, 133};
constexpr std::int32_t kRefusalVariant = 3;
constexpr std::int32_t kLeaveQuestionText = 30;
constexpr std::int32_t kLeaveQuestionSecondText = 31;
// _SaveMenu and _LoadMenu as the scripts call them.
constexpr int kScriptMenuKind = 1;

// The camp proper a script opened: its save and load requests go back to
// that script through "Result".
camp_t* camp_of_script(facilitator_t* facility) {
    // A null facility or one of another type also gives null here, and save() and load() take null
    // to mean that they open the menus themselves.
    auto* camp = dynamic_cast<camp_t*>(facility);
    return camp != nullptr && camp->opened_by_script ? camp : nullptr;
}

}  // namespace

command_menu_t::command_menu_t(const std::shared_ptr<command_menu_t>& self, system_t& system,
                               const path_t& parent_path)
    : menu_node_t(self, system, parent_path),
      facility_(dynamic_cast<command_facilitator_t*>(system.facility_raw)) {
    // facility_ is null when the system's facility is not a command facilitator, so it is tested
    // before it is asked about balloons.
    if (facility_ != nullptr && facility_->shows_help_balloons() && system.balloon_viewer)
        balloon_hold_ = system.balloon_viewer->show();
    build();
}

void command_menu_t::build() {
    // On a first build this leaves the node without a widget, the state that open_screen() treats
    // as a failure in its own children.
    if (facility_ == nullptr || io == nullptr) return;
    // Done before the commands are listed, on every build. open_screen() later passes the floor
    // lists of the same facility to the floor-object menu.
    facility_->reset_floor_lists();
    menu = make_menu(kLook, kPosition, /*rows=*/-1, /*width=*/-1, /*style=*/0,
                     [this](menu_t& widget, position_restorer_t::store_t&) {
                         for (const auto& row : facility_->list_commands(*io))
                             add_row(widget, row.code, row.enabled, row.colour);
                     });
}

void command_menu_t::add_row(menu_t& widget, std::int32_t code, bool enabled,
                             std::uint32_t colour) {
    // Enabled command 39 is stored as 39 and disabled as -39, so decide() needs no second look at
    // the facility.
    const any::CAny payload = any::CAny::Int64(enabled ? code : -code);
    // Inside a battle leaving is the menu's close button, not a row.
    if (code == kClose && io->in_battle()) {
        // A disabled close command adds nothing in a battle, neither a button nor a grey row.
        if (enabled) widget.add_close_button(payload);
        return;
    }
    widget.add_text_item(0, data::text_table().get(0, code).c_str(), payload,
                         enabled ? colour : kGrey, 0);
}

void command_menu_t::decide(menu_t::item_t*, const any::CAny* payload,
                            const inputter::state_t& state, bool pointer) {
    const bool integer = payload != nullptr && payload->kind() == any::CAny::kInt64;
    // A payload that is missing or not an integer becomes 0 and is refused like a disabled row.
    const std::int64_t value = integer ? payload->AsInt64() : 0;
    // The sign is dropped so that a disabled row, say -39, still finds its refusal text under 39.
    const auto code = static_cast<std::int32_t>(std::llabs(value));
    if (value <= 0) {
        refuse(code);
        return;
    }
    switch (code) {
        case kLoad:
            load(state);
            return;
        case kSave:
            save(state);
            return;
        case kLeaveDungeon:
            ask_to_leave(state);
            return;
        case kClose:
            // Uses the inherited cancel, so that deciding this row and cancelling the menu end the
            // same way.
            cancel(state, pointer);
            return;
        default:
            if (open_screen(code)) {
                // The layout is saved only once the screen is open; a failed attempt leaves the
                // earlier one untouched.
                saved = menu_layout(*this, menu.get());
                state.consume();
                app::shell_sound().play_system_sound("se001");
            } else if (code != kConfiguration && code != kRecords) {
                // Configuration and records that cannot open stay silent.
                app::shell_sound().play_system_sound("se003");
            }
            return;
    }
}

// The belongings, skill, storage, delivery, shop, refinement and growth
// lists, the floor-object menu and the configuration and record menus open
// here.
bool command_menu_t::open_screen(std::int32_t code) {
    // Success means that the child exists, not that it has finished. A code without a case here
    // returns false, and decide() then plays the refusal sound.
    switch (code) {
        case kFloorObjects: {
            const auto made =
                pre_shared::make<lower_menu_t>(*system, path, facility_->floor_lists());
            // A node can be made and still have no widget, so both are tested. The local pointer
            // ends with this block and is not what keeps the screen open.
            return made && made->menu;
        }
        // Both codes share one plugin, which is given the code to tell them apart.
        case kBelongings:
        case kBelongingsElsewhere:
            return make_itemlike_menu(*this,
                                      std::make_unique<belongings_menu_t::plugin_t>(*system, code));
        case skill_menu_t::kCommand:
            return make_itemlike_menu(*this, std::make_unique<skill_menu_t::plugin_t>(*system, -1));
        case devil_menu_t::kCommand:
            return make_itemlike_menu(*this, std::make_unique<devil_menu_t::plugin_t>(*system, -1));
        case repos_menu_t::kCommand:
            return make_itemlike_menu(*this, std::make_unique<repos_menu_t::plugin_t>(*system, -1));
        case entrust_menu_t::kCommand:
            return make_itemlike_menu(*this, std::make_unique<entrust_menu_t::plugin_t>(*system));
        case withdraw_menu_t::kCommand:
            return make_itemlike_menu(*this, std::make_unique<withdraw_menu_t::plugin_t>(*system));
        case delivery_menu_t::kCommand:
            return make_itemlike_menu(*this, std::make_unique<delivery_menu_t::plugin_t>(*system));
        // The two selling commands differ only in the plugin's second argument.
        case kShopSells:
            return make_itemlike_menu(*this, std::make_unique<sell_plugin_t>(*system, 0));
        case kShopSellsForOther:
            return make_itemlike_menu(*this, std::make_unique<sell_plugin_t>(*system, 2));
        case kShopBuys:
            return make_itemlike_menu(*this, std::make_unique<buy_plugin_t>(*system));
        case kRefine:
            return make_itemlike_menu(*this, std::make_unique<refine_plugin_t>(*system));
        case kYoukon:
            return make_itemlike_menu(*this, std::make_unique<youkon_plugin_t>(*system));
        case kYouriki:
            return make_itemlike_menu(*this, std::make_unique<youriki_plugin_t>(*system));
        case kBuildUp:
            return make_itemlike_menu(*this, std::make_unique<buildup_plugin_t>(*system));
        case kConfiguration: {
            const auto made = pre_shared::make<config_menu_t>(*system, path);
            return made && made->menu;
        }
        case kRecords: {
            const auto made = pre_shared::make<record_menu_t>(*system, path);
            return made && made->menu;
        }
        default:
            return false;
    }
}

// The refusal text is variant 3 of the same text entry that labels the row, so a command that can
// be disabled takes both wordings from one code.
void command_menu_t::refuse(std::int32_t code) {
    app::shell_sound().play_system_sound("se003");
    notice_box().notice(data::text_table().get_variant(0, code, kRefusalVariant).c_str(), nullptr);
}

void command_menu_t::request_of_script(std::int32_t request, const inputter::state_t& state) {
    // The pointer is used untested, so callers must first check that camp_of_script() is not null,
    // as save() and load() do. The request is set before close(), because closing this menu ends
    // the camp.
    camp_of_script(facility_)->pending_request = request;
    app::shell_sound().play_system_sound("se001");
    state.consume();
    close();
}

void command_menu_t::save(const inputter::state_t& state) {
    // The automatic save first (with its caption; it clears the pending
    // flag), so that the save the player makes next starts from it.
    battle::auto_save(/*write=*/true, /*snapshot=*/false, /*with_caption=*/true);
    // Tested after the automatic save, which therefore runs for a camp opened by a script as well.
    if (camp_of_script(facility_) != nullptr) {
        request_of_script(camp_t::kSave, state);
        return;
    }
    // False means that the save menu did not open; the input then stays unconsumed and the refusal
    // sound plays.
    if (script_hooks::save_slots().save_menu(kScriptMenuKind, false)) {
        state.consume();
        app::shell_sound().play_system_sound("se001");
    } else {
        app::shell_sound().play_system_sound("se003");
    }
}

// Follows the same two paths as save() but makes no automatic save first.
void command_menu_t::load(const inputter::state_t& state) {
    if (camp_of_script(facility_) != nullptr) {
        request_of_script(camp_t::kLoad, state);
        return;
    }
    if (script_hooks::save_slots().load_menu(kScriptMenuKind)) {
        state.consume();
        app::shell_sound().play_system_sound("se001");
    } else {
        app::shell_sound().play_system_sound("se003");
    }
}

void command_menu_t::ask_to_leave(const inputter::state_t& state) {
    // The answer comes after this call has returned and the menu may be gone by then, so the
    // callback holds it weakly.
    const std::weak_ptr<node_t> weak = weak_self();
    const bool made = notice_box().query(
        data::text_table().get(0, kLeaveQuestionText).c_str(),
        data::text_table().get(0, kLeaveQuestionSecondText).c_str(), [weak](bool yes) {
            // A no, or a menu that no longer exists, does nothing. The locked pointer keeps the
            // node alive while leave_dungeon() works on it.
            if (auto node = weak.lock(); node && yes) leave_dungeon(node);
        });
    // Tells only whether the question could be shown; the player's answer arrives in the callback.
    if (made) {
        state.consume();
        app::shell_sound().play_system_sound("se001");
    } else {
        app::shell_sound().play_system_sound("se003");
    }
}

}  // namespace vessik::camp
