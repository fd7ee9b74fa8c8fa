// The configuration menu.
#include "camp/menus/config_menu.h"

#include "app/pad_in_use.h"
#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/lists/row_colours.h"
#include "camp/menus/any_config_menu.h"
#include "camp/menus/key_config_menus.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/pre_shared.h"
#include "core/shell.h"
#include "data/data_io.h"
#include "data/records/text_table.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

// Lists the configuration entries and acts on the chosen one. Each row uses one code as its text,
// its payload and its balloon caption, and decide() switches on that code. Key settings and battle
// options open as child menus, the system menu is left to the main window, and a request goes
// either to the script that opened the camp or to the io object. The caption helper is shared with
// the battle options menu.
constexpr std::int32_t kLook = 20;

std::string code_text(std::int32_t code) {
    return data::text_table().get(0, code).c_str();
}

}  // namespace

void add_code_caption(system_t& system, const any::CAny* payload,
                      menu_node_t::captions_t& captions) {
    // A row without an integer code, or a system without a balloon viewer, adds no caption and is
    // not an error.
    if (payload == nullptr || payload->kind() != any::CAny::kInt64) return;
    const auto code = static_cast<std::int32_t>(payload->AsInt64());
    if (code == 0 || !system.balloon_viewer) return;
    captions.push_back(system.balloon_viewer->make_caption(code).holder);
}

// The position is set in the initialiser list because build(), called from the body, already needs
// it.
config_menu_t::config_menu_t(const std::shared_ptr<config_menu_t>& self, system_t& system,
                             const path_t& parent_path)
    : menu_node_t(self, system, parent_path), position(child_position(parent_path)) {
    if (system.balloon_viewer) balloon_hold_ = system.balloon_viewer->show();
    build();
}

config_menu_t::~config_menu_t() {
    balloon_hold_.reset();
}

void config_menu_t::build() {
    // Without an io object the menu counts as outside a battle and gets the close row.
    const bool in_battle = io != nullptr && io->in_battle();
    menu = make_menu(
        kLook, position, /*rows=*/-1, /*width=*/-1, /*style=*/0,
        [in_battle](menu_t& widget, position_restorer_t::store_t&) {
            widget.add_heading(code_text(kHeading), kHeadingColour);
            // A code added here also needs a case in decide(), or its row only plays the refusal
            // sound.
            for (const std::int32_t code : {kKeys, kBattleOptions, kSystemMenu, kRequest})
                widget.add_text_item(0, code_text(code), any::CAny::Int64(code), kWhite, 0);
            // In a battle closing is the menu's button, not a row.
            if (in_battle)
                widget.add_close_button(any::CAny::Int64(kClose));
            else
                widget.add_text_item(0, code_text(kClose), any::CAny::Int64(kClose), kWhite, 0);
        });
}

void config_menu_t::decide(menu_t::item_t* item, const any::CAny* payload,
                           const inputter::state_t& state, bool pointer) {
    // A payload that is missing or not an integer becomes 0 and ends in the default case.
    const std::int64_t code =
        payload != nullptr && payload->kind() == any::CAny::kInt64 ? payload->AsInt64() : 0;
    switch (code) {
        case kClose:
            app::shell_sound().play_system_sound("se002");
            state.consume();
            // Comes last, since the node must not be used after it has removed itself.
            node_suicide(this);
            return;
        case kKeys:
        case kBattleOptions: {
            // Taken before the child opens, so that it describes this menu as the player left it,
            // but kept in `saved` only if the child really opened.
            const position_restorer_t::store_t layout = menu_layout(*this, menu.get());
            if (!open_child(static_cast<std::int32_t>(code))) {
                app::shell_sound().play_system_sound("se003");
                return;
            }
            saved = layout;
            state.consume();
            // Marks the row whose child is open; `item` may be null, so it is tested.
            if (item != nullptr) item->SetMarkedColour();
            app::shell_sound().play_system_sound("se001");
            return;
        }
        case kSystemMenu:
            // The system menu belongs to the main window; this menu stays.
            core::shell().post_command(core::kCommandOpenSystemMenu);
            return;
        case kRequest:
            request(state, pointer);
            return;
        default:
            app::shell_sound().play_system_sound("se003");
            return;
    }
}

// Whether a pad is in use is asked at each opening: with one the pad's key menu opens, otherwise
// the target list for the keyboard. A child without a widget counts as not opened.
bool config_menu_t::open_child(std::int32_t code) {
    std::shared_ptr<menu_node_t> made;
    if (code == kBattleOptions)
        made = pre_shared::make<any_config_menu_t>(*system, path);
    else if (app::pad_in_use())
        made = pre_shared::make<key_config_menu_t>(*system, path);
    else
        made = pre_shared::make<kc_targets_menu_t>(*system, path, kc_targets_menu_t::kKeyboard);
    return made && made->menu;
}

void config_menu_t::request(const inputter::state_t& state, bool pointer) {
    auto* camp = dynamic_cast<camp_t*>(system->facility_raw);
    if (camp != nullptr && camp->opened_by_script) {
        // The camp reports the request to its script when it ends.
        camp->pending_request = camp_t::kRequestCommand;
        app::shell_sound().play_system_sound("se001");
        state.consume();
        close();
        return;
    }
    // A missing io object gives the same -1 as a request that was not taken, so both end in the
    // refusal sound; other results go to apply_result() together with the input.
    const std::int32_t result = io != nullptr ? io->request(state, pointer) : -1;
    if (result == -1)
        app::shell_sound().play_system_sound("se003");
    else
        apply_result(result, state);
}

void config_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    add_code_caption(*system, payload, captions);
}

}  // namespace vessik::camp
