// The youkon list and its sub-menu.
#include "camp/growth/youkon_menu.h"

#include <array>

#include "app/shell_sound.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/growth/distribute_menu.h"
#include "camp/growth/growth_panel.h"
#include "camp/lists/row_colours.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/records/valet_records.h"
#include "data/rules/valet_ops.h"
#include "data/save/script_vars.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

// Lets the player hand out a valet's youkon points or take them back. A row's decide opens a
// youkon_sub_menu_t beside the list, and that menu's items carry their own text id as payload.
// Both decide and row_captions choose by this id, so a new item needs a case in each. Taking back
// asks first; the callback then runs take_back_youkon, which clears values 1 to 3 and returns
// their sum to the pool.
constexpr std::int32_t kLook = 25;
constexpr std::int32_t kTitle = 54;
constexpr std::int32_t kTitleRight = 144;
constexpr std::int32_t kTakeBackQuestion = 148;
constexpr std::int32_t kNothingToTakeBack = 152;
constexpr std::int32_t kAllKinds = 4;
constexpr std::int32_t kPoolVar = 4;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
// The youkon sub-menu opens this much further left than other menus over a
// row of a list.
constexpr std::int32_t kFurtherLeft = 40;

// Index 4 lies past the stored values 0 to 3 and asks for the sum of 1 to 3: values 5, 0 and 7
// give 12.
std::int32_t distributed(std::int32_t valet) {
    return data::valet_youkon(valet, 4);
}

}  // namespace

void take_back_youkon(std::int32_t valet) {
    // The sound comes before the record check, so it is heard even when there is no record and
    // nothing changes.
    app::shell_sound().play_system_sound("ef098");
    if (data::find_valet(valet) == nullptr) return;
    // The sum must be read before the loop clears the values, or it would be 0 and the points
    // would be lost. With 30 in the pool and 5, 0 and 7 handed out, set_pool receives 42.
    const std::int32_t sum = distributed(valet);
    for (std::int32_t i = 1; i <= 3; ++i) data::BTL_SetValetYoukon(valet, i, 0);
    if (sum != 0) data::set_pool(data::ivalue_at(kPoolVar) + sum);
}

std::string youkon_row_t::right_text() const {
    return number_text(distributed(valet));
}

void youkon_row_t::show_entry(focus_list_t& focus, balloon_viewer_t* balloon) const {
    valet_row_t::show_entry(focus, balloon);
    // This page comes from the system's balloon, not from the argument, so it is added even when
    // the caller passes a null balloon.
    if (system->balloon_viewer)
        focus.push_back(system->balloon_viewer
                            ->show_valet_youkon_values(
                                valet, data::valet_record_or_empty(valet).data(), kYoukonEntry)
                            .holder);
    if (auto panel = make_youkon_panel(valet, kAllKinds, nullptr, 0))
        focus.push_back(std::move(panel));
}

std::int32_t youkon_row_t::decide(itemlike_menu_t& list, menu_t::item_t& item,
                                  const inputter::state_t& state, bool) const {
    // Taken before the sub-menu is made, but stored in list.saved only once that has worked, so a
    // failed opening leaves the earlier saved layout alone.
    const position_restorer_t::store_t layout = menu_layout(list, list.menu.get());
    menu_node_t::position_t at = beside_list_row(list, list.menu ? list.menu->visible_row() : 0);
    if (list.menu) at.x -= kFurtherLeft;
    const auto made = pre_shared::make<youkon_sub_menu_t>(*system, list.path, valet, at);
    // The constructor builds the menu, so a node without one counts as a failed opening. The input
    // is not consumed and the item keeps its colour.
    if (!made || !made->menu) {
        app::shell_sound().play_system_sound("se003");
        return result::kNothing;
    }
    list.saved = layout;
    state.consume();
    item.SetMarkedColour();
    app::shell_sound().play_system_sound("se001");
    return result::kStay;
}

std::unique_ptr<itemlike_data_t> youkon_row_t::clone() const {
    return std::make_unique<youkon_row_t>(*system, menu, valet);
}

youkon_plugin_t::youkon_plugin_t(system_t& system) : valet_list_plugin_t(system) {
    // The cast gives null when the barn has no money viewer or one of another type; pool_shown_
    // then stays empty and the list works without the pool display.
    if (auto* viewer = dynamic_cast<dynamic_youkon_viewer_t*>(system.money_viewer.get()))
        pool_shown_ = viewer->show_target(
            std::make_shared<std::int32_t>(dynamic_youkon_viewer_t::kPartyTarget), true);
}

std::string youkon_plugin_t::title() {
    return fixed_text(kTitle);
}

std::string youkon_plugin_t::title_right() {
    return fixed_text(kTitleRight);
}

std::unique_ptr<valet_row_t> youkon_plugin_t::make_row(itemlike_menu_t& menu, std::int32_t valet) {
    // weak_self is typed for the base node, hence the cast back to the list type. The row stores
    // the result as a weak pointer and so does not keep the list alive.
    return std::make_unique<youkon_row_t>(
        *system, std::static_pointer_cast<itemlike_menu_t>(menu.weak_self().lock()), valet);
}

youkon_sub_menu_t::youkon_sub_menu_t(const std::shared_ptr<youkon_sub_menu_t>& self,
                                     system_t& system, const path_t& parent_path,
                                     std::int32_t valet, position_t position)
    : menu_node_t(self, system, parent_path), valet(valet), position(position) {
    build();
}

void youkon_sub_menu_t::build() {
    // A local copy lets the fill callback capture the id by value instead of reaching through
    // this.
    const std::int32_t valet = this->valet;
    menu = make_menu(kLook, position, /*rows=*/-1, /*width=*/-1, /*style=*/0,
                     [valet](menu_t& widget, position_restorer_t::store_t&) {
                         widget.add_text_item(2, fixed_text(kDistribute),
                                              any::CAny::Int64(kDistribute), kYellow, 0);
                         // Grey is only a colour here: the item keeps its kTakeBack payload and
                         // can still be decided, and take_back then answers with a notice.
                         widget.add_text_item(2, fixed_text(kTakeBack), any::CAny::Int64(kTakeBack),
                                              distributed(valet) > 0 ? kWhite : kGrey, 0);
                         widget.add_text_item(2, fixed_text(kBack), any::CAny::Int64(kBack), kWhite,
                                              0);
                     });
}

void youkon_sub_menu_t::decide(menu_t::item_t* item, const any::CAny* payload,
                               const inputter::state_t& state, bool) {
    // A missing or non-integer payload becomes 0, which matches none of the codes and ends in the
    // refusal sound.
    const std::int64_t code =
        payload != nullptr && payload->kind() == any::CAny::kInt64 ? payload->AsInt64() : 0;
    switch (code) {
        case kBack:
            app::shell_sound().play_system_sound("se002");
            state.consume();
            node_suicide(this);
            return;
        case kDistribute: {
            // As with the row, the layout is read before the child menu is made and kept only on
            // success. On failure the input stays unconsumed and this menu goes on.
            const position_restorer_t::store_t layout = menu_layout(*this, menu.get());
            if (!make_distribute_menu(*this, valet)) {
                app::shell_sound().play_system_sound("se003");
                return;
            }
            saved = layout;
            state.consume();
            if (item != nullptr) item->SetMarkedColour();
            app::shell_sound().play_system_sound("se001");
            return;
        }
        case kTakeBack:
            take_back(item);
            return;
        default:
            app::shell_sound().play_system_sound("se003");
            return;
    }
}

void youkon_sub_menu_t::take_back(menu_t::item_t* item) {
    // The previews stay on screen while a box is open.
    auto shown = std::make_shared<captions_t>();
    // Runs the caption code with the take-back payload, so the box opens over the same previews
    // the cursor shows on that item.
    const any::CAny payload = any::CAny::Int64(kTakeBack);
    row_captions(&payload, *shown);
    const std::weak_ptr<node_t> weak = weak_self();
    // The callback never reads shown; holding it is what keeps the previews alive until the box
    // lets go of the callback. The node is held weakly, so a menu that has gone by then is not
    // rebuilt.
    const auto rebuild_later = [weak, shown] {
        if (auto node = weak.lock()) node->rebuild();
    };
    if (distributed(valet) <= 0) {
        notice_box().notice(fixed_text(kNothingToTakeBack).c_str(), rebuild_later);
        app::shell_sound().play_system_sound("se003");
        return;
    }
    if (item != nullptr) item->SetMarkedColour();
    // A lambda cannot capture a member by name, so the id is copied to a local and the callback
    // does not need this.
    const std::int32_t valet = this->valet;
    ask_commit(
        *this, valet, kTakeBackQuestion, [valet, shown] { take_back_youkon(valet); },
        /*close_after=*/false);
}

void youkon_sub_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (payload == nullptr || payload->kind() != any::CAny::kInt64) return;
    const std::int64_t code = payload->AsInt64();
    balloon_viewer_t* balloon = system->balloon_viewer.get();
    const std::array<std::int32_t, 4>& youkon = data::valet_record_or_empty(valet);
    if (code == kTakeBack) {
        // Values 1 to 3 go back to the pool; value 0 stays.
        const std::array<std::int32_t, 4> changes{0, -youkon[1], -youkon[2], -youkon[3]};
        // The one viewer is tried as both types, and each preview depends on its own cast alone.
        // The money preview is 0 because taking points back costs nothing.
        if (auto* money = dynamic_cast<dynamic_money_viewer_t*>(system->money_viewer.get()))
            captions.push_back(money->preview(0));
        // The same sum that take_back_youkon adds, so the preview matches what a yes will do.
        if (auto* pool = dynamic_cast<dynamic_youkon_viewer_t*>(system->money_viewer.get()))
            captions.push_back(pool->preview_party_youkon(distributed(valet)));
        if (balloon != nullptr)
            captions.push_back(
                balloon->show_valet_youkon_change(valet, changes.data(), kAllKinds, 0).holder);
    } else if (code == kDistribute) {
        if (balloon != nullptr)
            captions.push_back(
                balloon->show_valet_youkon_values(valet, youkon.data(), valet_row_t::kYoukonEntry)
                    .holder);
        if (auto panel = make_youkon_panel(valet, kAllKinds, nullptr, 0))
            captions.push_back(std::move(panel));
    } else if (balloon != nullptr) {
        // Other codes use the payload as the caption id, so the back item shows caption 41.
        captions.push_back(balloon->make_caption(static_cast<std::int32_t>(code)).holder);
    }
}

}  // namespace vessik::camp
