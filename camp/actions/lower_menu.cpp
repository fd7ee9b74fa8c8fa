// The floor-object menu.
#include "camp/actions/lower_menu.h"

#include <cstdlib>
#include <cstring>

#include "app/shell_sound.h"
#include "battle/system/auto_save.h"
#include "camp/actions/belongings_menu.h"
#include "camp/actions/item_heading.h"
#include "camp/actions/item_use_menus.h"
#include "camp/actions/placing_preview.h"
#include "camp/actions/storage_menus.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/itemlike_submenu.h"
#include "camp/lists/row_colours.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "data/data_io.h"
#include "data/items/item_labels.h"
#include "data/items/item_queries.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

constexpr std::int32_t kLook = 25;
// The constructor uses this as the y of the menu's place and leaves x at kDefault.
constexpr std::int32_t kChildY = 133;
// The text variant row_captions looks up for a row's code; a row whose text in this variant is
// empty gets no help balloon.
constexpr std::int32_t kHelpVariant = 1;
// Master kind of the items that are only thrown, picked up or exchanged.
constexpr std::int32_t kThrowOnlyKind = 6;

// Copies the leading 32 bits out instead of casting the pointer, so the record needs no particular
// type or alignment. The pointer must not be null; build() calls this only after checking
// floor_object.
std::int32_t object_kind(const void* object) {
    std::int32_t kind = 0;
    std::memcpy(&kind, object, sizeof kind);
    return kind;
}

}  // namespace

// Picks one target for the life of the menu: the first item wins, and another object counts only
// when the item list is empty. With null or two empty lists both targets stay unset, and build()
// then makes a menu with just the close row.
lower_menu_t::lower_menu_t(const std::shared_ptr<lower_menu_t>& self, system_t& system,
                           const path_t& parent_path, const floor_lists_t* lists)
    : menu_node_t(self, system, parent_path) {
    if (lists != nullptr && !lists->first.empty()) {
        // The menu works on its own copy, so the caller's list may change or go away while the
        // menu is open. floor_object below is only a borrowed pointer, so that record has to
        // outlive the menu.
        floor_item = std::make_shared<const data::item_t>(lists->first.front());
        if (system.balloon_viewer) {
            // Both holders are kept as members because the item's balloon has to last as long as
            // the menu, not just this constructor.
            balloon_hold_ = system.balloon_viewer->show();
            item_entry_ = system.balloon_viewer->make_item_entry(*floor_item, 0, 0).holder;
        }
    } else if (lists != nullptr && !lists->second.empty()) {
        floor_object = lists->second.front();
    }
    // Beside the command menu, at the height of the facility's menus.
    position = {kDefault, kChildY};
    // Comes last because build() reads floor_item, floor_object and position. Called from a
    // constructor, it runs this class's build(), not an override in a derived class.
    build();
}

// Lets go of the item's entry before the hold on the balloon viewer, the reverse of the order in
// which the constructor took them.
lower_menu_t::~lower_menu_t() {
    item_entry_.reset();
    balloon_hold_.reset();
}

void lower_menu_t::build() {
    // Decided anew on each build: it starts true and only the equip row below turns it off, which
    // makes on_switch_player rebuild the rows.
    light_refresh = true;
    // The rows: (code, enabled), and the heading above them.
    std::vector<std::pair<std::int32_t, bool>> rows;
    // Stays empty when there is neither item nor object; the heading is then not added at all.
    std::string heading;
    if (floor_item) {
        const data::item_t& item = *floor_item;
        heading = data::item_label_text(item, kItemHeadingLabel);
        // Use and equip exclude each other: equipment gets the equip row, other items the use row,
        // and the throw-only kind neither.
        if (data::master_kind(item) != kThrowOnlyKind) {
            if (!item.is_equipment()) {
                rows.emplace_back(kUse, io->can_use_floor_item(item));
            } else {
                rows.emplace_back(kEquip, io->can_pick_up_and_equip(item));
                light_refresh = false;
            }
        }
        // One answer enables or greys all three throw rows. They are listed as modes 0, 2, 1, that
        // is codes 84, 86, 85, so a row's place in the menu does not give its mode; decide() works
        // it out from the code.
        const bool throwable = io->can_throw_floor_item(item);
        for (const std::int32_t code : {kThrow, kThrow + 2, kThrow + 1})
            rows.emplace_back(code, throwable);
        rows.emplace_back(kPickUp, io->can_pick_up(item));
        rows.emplace_back(kExchange, io->can_exchange_floor_item(item));
    } else if (floor_object != nullptr) {
        heading = data::text_table().get(1, object_kind(floor_object)).c_str();
        rows.emplace_back(kActOn, io->can_act_on_object(floor_object));
    }
    // The callback holds copies of the rows and the heading, so it does not depend on the locals
    // of build(). The sign of a payload carries the row's state: an enabled use row holds 81, a
    // greyed one -81, which matches no case in decide().
    menu = make_menu(kLook, position, /*rows=*/-1, /*width=*/-1, /*style=*/0,
                     [rows, heading, this](menu_t& widget, position_restorer_t::store_t&) {
                         if (floor_item || floor_object != nullptr)
                             widget.add_heading(heading, kHeadingColour);
                         for (const auto& [code, enabled] : rows)
                             widget.add_text_item(0, data::text_table().get(0, code).c_str(),
                                                  any::CAny::Int64(enabled ? code : -code),
                                                  enabled ? kWhite : kGrey, 0);
                         widget.add_close_button(any::CAny::Int64(kClose));
                     });
}

// Turns the chosen row into a call on the battle and then handles sound, saving and refusal in one
// place. A greyed row's negative code, or a missing or non-integer payload read as 0, runs no
// action and arrives there with kNothing.
void lower_menu_t::decide(menu_t::item_t*, const any::CAny* payload, const inputter::state_t& state,
                          bool pointer) {
    const std::int32_t code = payload != nullptr && payload->kind() == any::CAny::kInt64
                                  ? static_cast<std::int32_t>(payload->AsInt64())
                                  : 0;
    if (code == kClose) {
        cancel(state, pointer);
        return;
    }
    // Keeps this node alive until the function returns, since an action or apply_result may drop
    // the last other reference while members are still needed.
    const std::shared_ptr<node_t> alive = weak_self().lock();
    std::int32_t result = result::kNothing;
    bool sound = true;
    bool ran = false;
    // Opens a list over the belongings for the floor item; the decide ends
    // there.
    const auto open_list = [&](std::unique_ptr<itemlike_plugin_t> plugin) {
        // The layout is saved and the input consumed only once the child list has really opened;
        // on failure this menu stays as it was.
        if (make_itemlike_menu(*this, std::move(plugin))) {
            saved = menu_layout(*this, menu.get());
            state.consume();
            app::shell_sound().play_system_sound("se001");
        } else {
            app::shell_sound().play_system_sound("se003");
        }
    };
    if (floor_item) {
        const data::item_t& item = *floor_item;
        const std::int32_t kind = data::master_kind(item);
        // The subtype counts as an effect only for these three kinds. For other kinds it is
        // replaced by 0, so that their subtype is not mistaken for one of the item-use lists.
        const std::int32_t effect =
            kind == 6 || kind == 10 || kind == 11 ? info::unitinf_t(item.master).subtype() : 0;
        switch (code) {
            case kUse:
                if (effect == appraise_menu_t::kEffect || effect == extra_menu_t::kEffect ||
                    effect == transfer_menu_t::kEffect) {
                    // The floor item has no place in the belongings, so id and index are 0 and the
                    // item itself is handed over.
                    open_list(make_item_use_plugin(*system, effect, used_item_t{0, 0, floor_item}));
                    return;
                }
                result = io->use_from_menu(item, state, nullptr, nullptr);
                ran = true;
                break;
            case kEquip:
                result = io->pick_up_and_equip(item, sound, state);
                ran = true;
                break;
            case kThrow:
            case kThrow + 1:
            case kThrow + 2:
                // The difference of the codes is the throw mode: row 86 gives 86 - 84 = 2.
                result = io->throw_from_menu(item, sound, state, code - kThrow);
                ran = true;
                break;
            case kPickUp:
                result = io->pick_up(item, sound);
                ran = true;
                break;
            case kExchange:
                open_list(std::make_unique<swap_menu_t::plugin_t>(*system, floor_item));
                return;
            default:
                break;
        }
    } else if (floor_object != nullptr && code == kActOn) {
        result = io->act_on_object(floor_object);
        // Acting on an object plays neither of the two sounds below.
        sound = false;
        ran = true;
    }
    // Saves only after an action really ran and reported at least kStay. The rows that open a list
    // have returned before this point, so opening one does not save.
    if (ran && result >= result::kStay)
        battle::auto_save(/*write=*/true, /*snapshot=*/false, /*with_caption=*/false);
    if (sound) app::shell_sound().play_system_sound(result != result::kNothing ? "se001" : "se003");
    // When the result is not applied, the player is told why; the text is chosen by the signed
    // code, so a greyed row asks for it with its negative code.
    if (!apply_result(result, state)) notice_box().notice(refusal_text(code).c_str(), nullptr);
}

// Works for greyed rows too: the sign is kept for the first caption and dropped for the previews
// and the help text, so -84 still previews the throw.
void lower_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (payload == nullptr || payload->kind() != any::CAny::kInt64 || payload->AsInt64() == 0)
        return;
    const auto signed_code = static_cast<std::int32_t>(payload->AsInt64());
    const std::int32_t code = std::abs(signed_code);
    if (system->facility_raw != nullptr && system->facility_raw->shows_help_balloons() &&
        system->balloon_viewer)
        captions.push_back(system->balloon_viewer->make_caption(signed_code).holder);
    if (floor_item) item_previews(code, captions);
    if (!system->balloon_viewer || data::text_table().get_variant(0, code, kHelpVariant).empty())
        return;
    captions.push_back(floor_item
                           ? system->balloon_viewer->make_command_entry(code, *floor_item).holder
                           : system->balloon_viewer->make_caption(code).holder);
}

// Needs floor_item to be set, which row_captions checks before calling. Rows without a preview,
// such as pick up, exchange and close, add nothing.
void lower_menu_t::item_previews(std::int32_t code, captions_t& captions) {
    const data::item_t& item = *floor_item;
    switch (code) {
        case kUse:
            // Only stackable items that are not equipment have a use to preview; their item id is
            // also the id of the skill looked up below.
            if (item.is_equipment() || !item.is_stackable()) return;
            if (const info::skillinf_t use = info::skillinf_by_id(item.id))
                system->add_caption(captions, io->targets(use));
            add_use_modifier_preview(*system, item, captions);
            return;
        case kEquip:
            if (system->status_viewer)
                captions.push_back(
                    system->status_viewer->preview(&item, /*flag=*/true, /*sign=*/0));
            return;
        case kThrow:
        case kThrow + 1:
        case kThrow + 2:
            add_placing_preview(*system, item, code - kThrow, captions);
            return;
        default:
            return;
    }
}

void lower_menu_t::on_switch_player(std::int32_t player) {
    // Without a menu there are no rows to refresh or rebuild.
    if (!menu) return;
    if (light_refresh)
        menu_node_t::on_switch_player(player);
    else
        rebuild();
}

}  // namespace vessik::camp
