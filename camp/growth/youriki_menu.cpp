// The youriki list and the youriki menu.
#include "camp/growth/youriki_menu.h"

#include <cstdio>

#include "app/shell_sound.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/growth/growth_panel.h"
#include "camp/growth/growth_report.h"
#include "camp/lists/row_colours.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "camp/viewers/valet_entry.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/records/valet_records.h"
#include "data/rules/valet_ops.h"
#include "data/save/script_vars.h"
#include "platform/win/byte_order.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;
using skill_t = youriki_menu_t::skill_t;

// Shows the youriki list and the menu that raises or resets a valet's rank. build works out one
// skill_t per rank from the current rank, value and money and puts it in the item's payload;
// decide and row_captions then act on that stored state. Since a rank change makes those states
// stale, learn closes the menu after a raise, and reset closes it when its final notice is
// dismissed. The flag filled is cleared when build starts and set when the fill ends, and the row
// that opened the menu reads it to pick its sound.
constexpr std::int32_t kLook = 25;
constexpr std::int32_t kTitle = 59;
constexpr std::int32_t kTitleRight = 158;
constexpr std::int32_t kLearnableText = 184;
constexpr std::int32_t kOtherText = 185;
constexpr std::int32_t kReachedText = 186;
constexpr std::int32_t kResetQuestion = 181;
constexpr std::int32_t kResetDone = 182;
constexpr std::int32_t kShortOfMoneyText = 110;
constexpr std::int32_t kReachedNotice = 159;
constexpr std::int32_t kValueTooLowNotice = 160;
constexpr std::int32_t kMoneyVar = 3;
constexpr std::int16_t kYourikiUnlock = 0x7FFF;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;

// One flag for all menus of this type, so it speaks only for the latest build.
bool filled = false;

// The text itself is the format and gets a single string argument, so it may hold one %s and no
// other conversion. A result longer than 511 bytes is cut.
std::string with_name(std::int32_t format, std::int32_t id) {
    char text[512];
    std::snprintf(text, sizeof text, fixed_text(format).c_str(), id_name(id).c_str());
    return text;
}

// Gives null when there is no money viewer or it is of another type, so callers must test the
// result.
dynamic_youkon_viewer_t* youkon_viewer(system_t& system) {
    return dynamic_cast<dynamic_youkon_viewer_t*>(system.money_viewer.get());
}

// The skill rank `rank` unlocks in the valet's list, or 0.
std::int32_t skill_of_rank(const std::vector<valet_skill_t>& list, std::int32_t rank) {
    // An entry is read as little-endian bytes: the skill id at 0 to 3, the unlock kind at 4 and 5,
    // the rank at 6 and 7. It must therefore be at least 8 bytes long. The first match wins.
    for (const valet_skill_t& entry : list)
        if (entry.entry != nullptr && win::ReadLeI16(entry.entry + 4) == kYourikiUnlock &&
            win::ReadLeI16(entry.entry + 6) == rank)
            return win::ReadLeI32(entry.entry);
    return 0;
}

}  // namespace

bool youriki_menu_filled() {
    return filled;
}

// Returned by reference so that build can replace it. Being weak, it does not keep a closed menu
// alive, and callers must lock it and test the result.
std::weak_ptr<youriki_menu_t>& last_youriki_menu() {
    static std::weak_ptr<youriki_menu_t> menu;
    return menu;
}

void reset_youriki_menus_for_testing() {
    filled = false;
    last_youriki_menu().reset();
}

std::string youriki_row_t::right_text() const {
    return number_text(data::valet_youriki(valet));
}

std::uint32_t youriki_row_t::text_colour(bool enabled) const {
    if (!enabled) return kGrey;
    const std::int32_t rank = data::valet_youriki_rank(valet);
    const std::int32_t limit = data::valet_youriki_rank_limit(valet);
    // Tested before the others, so a valet whose limit is 0 is yellow at rank 0.
    if (rank >= limit) return kYellow;
    if (rank > 0) return kWhite;
    return limit > 0 && data::valet_youriki(valet) >= data::youriki_rank_config(rank + 1) ? kWhite
                                                                                          : kGrey;
}

void youriki_row_t::show_entry(focus_list_t& focus, balloon_viewer_t* balloon) const {
    valet_row_t::show_entry(focus, balloon);
    valet_row_t::show_entry(focus, system->balloon_viewer.get());
    // The preview takes a change in money, so the price is negated: a next rank costing 300 is
    // passed as -300.
    if (dynamic_youkon_viewer_t* viewer = youkon_viewer(*system))
        focus.push_back(viewer->preview(-data::valet_youriki_after(valet, 1).cost));
    if (auto panel = make_youriki_panel(valet, 0)) focus.push_back(std::move(panel));
}

std::int32_t youriki_row_t::decide(itemlike_menu_t& list, menu_t::item_t& item,
                                   const inputter::state_t& state, bool) const {
    const position_restorer_t::store_t layout = menu_layout(list, list.menu.get());
    const auto made = pre_shared::make<youriki_menu_t>(*system, list.path, *this);
    // Without a menu the opening fails and the list keeps the input. A menu whose fill did not
    // finish is handled further down: the input is consumed and the list stays marked, but the
    // refusal sound plays.
    if (!made || !made->menu) {
        app::shell_sound().play_system_sound("se003");
        return result::kNothing;
    }
    list.saved = layout;
    state.consume();
    item.SetMarkedColour();
    if (filled) {
        app::shell_sound().play_system_sound("se001");
    } else {
        app::shell_sound().play_system_sound("se003");
        // The pages go into the new menu's held list, not the list's focus, so they last as long
        // as that menu holds them.
        if (auto last = last_youriki_menu().lock())
            show_entry(last->held, system->balloon_viewer.get());
    }
    return result::kStay;
}

std::unique_ptr<itemlike_data_t> youriki_row_t::clone() const {
    return std::make_unique<youriki_row_t>(*system, menu, valet);
}

std::string youriki_plugin_t::title() {
    return fixed_text(kTitle);
}

std::string youriki_plugin_t::title_right() {
    return fixed_text(kTitleRight);
}

std::unique_ptr<valet_row_t> youriki_plugin_t::make_row(itemlike_menu_t& menu, std::int32_t valet) {
    return std::make_unique<youriki_row_t>(
        *system, std::static_pointer_cast<itemlike_menu_t>(menu.weak_self().lock()), valet);
}

// The menu makes its own row from the opener's list and valet id, so it does not depend on the
// opener staying alive. The row has to exist before build runs, because build reads the valet from
// it.
youriki_menu_t::youriki_menu_t(const std::shared_ptr<youriki_menu_t>& self, system_t& system,
                               const path_t& parent_path, const youriki_row_t& opener)
    : menu_node_t(self, system, parent_path),
      row(std::make_unique<youriki_row_t>(system, opener.menu, opener.valet)) {
    if (system.balloon_viewer)
        entry = system.balloon_viewer->show_valet(row->valet, valet_row_t::kYourikiEntry).holder;
    build();
}

void youriki_menu_t::build() {
    // Cleared first, so that a fill that never runs cannot leave true behind from an earlier menu.
    filled = false;
    // build runs inside the constructor, so this works only if the shared owner already exists by
    // then; that is why the menu is made through pre_shared::make and handed its own pointer.
    last_youriki_menu() = std::static_pointer_cast<youriki_menu_t>(weak_self().lock());
    const std::int32_t valet = row->valet;
    const data::valet_record_t* record = data::find_valet(valet);
    // Valet 0 can never learn. This is the last test in the state chain, so it shows only on ranks
    // whose value and money needs are met.
    const bool can_learn = data::_BTL_IsActiveYouriki(valet) && valet != 0;
    const std::int32_t limit = data::valet_youriki_rank_limit(valet);
    current_rank = data::valet_youriki_rank(valet);
    const std::int32_t value = data::valet_youriki(valet);
    const std::int32_t money = data::ivalue_at(kMoneyVar);
    // Without a record the list is empty and skill_of_rank gives 0 for the ranks; the rows
    // themselves depend only on the limit.
    const std::vector<valet_skill_t> list =
        record != nullptr ? valet_skill_list(valet, *record, data::max_valet_level(), limit, "")
                          : std::vector<valet_skill_t>{};
    skills.clear();
    for (std::int32_t r = 1; r <= limit; ++r) {
        // Priced from the current rank, so one row covers the ranks between: at rank 1, the row
        // for rank 3 has step 2 and the cost of ranks 2 and 3 together.
        const data::youriki_info_t info = data::valet_youriki_info(valet, current_rank, r);
        skill_t skill;
        skill.rank = info.target;
        skill.step = info.target - current_rank;
        skill.need = info.required;
        skill.cost = info.cost;
        // The first failing test names the state. With value 50, money 100, a need of 80 and a
        // cost of 500, the row says the value is too low, not that money is short. A need or cost
        // of 0 or less passes its test.
        skill.state = info.target <= current_rank                  ? skill_t::kReached
                      : info.required > 0 && info.required > value ? skill_t::kValueTooLow
                      : info.cost > 0 && info.cost > money         ? skill_t::kShortOfMoney
                      : !can_learn                                 ? skill_t::kCannotLearn
                                                                   : skill_t::kLearnable;
        // Runs after the state is chosen, so this total cannot affect it. At rank 3, the row for
        // rank 2 has nothing left to pay and takes the price from rank 0 to 2 instead.
        if (skill.cost <= 0) skill.cost = data::valet_youriki_info(valet, 0, r).cost;
        skill.skill = skill_of_rank(list, r);
        skills.push_back(skill);
    }
    menu = make_menu(
        kLook, {}, /*rows=*/-1, /*width=*/-1, /*style=*/0,
        [this, valet](menu_t& widget, position_restorer_t::store_t&) {
            widget.add_heading(id_name(valet), kHeadingColour);
            std::int32_t learnable = -1;
            for (const skill_t& skill : skills) {
                const std::int32_t format = skill.state == skill_t::kLearnable ? kLearnableText
                                            : skill.state == skill_t::kReached ? kReachedText
                                                                               : kOtherText;
                // The count is read before the item is added, so it is that item's own index.
                // Later ranks overwrite it: if ranks 2 and 3 can both be learnt, the cursor starts
                // on 3. It stays -1 when none can, and the cursor is then left alone.
                if (skill.state == skill_t::kLearnable) learnable = widget.row_count();
                widget.add_text_item(2, with_name(format, skill.skill), any::CAny::Body(skill),
                                     skill.state == skill_t::kLearnable ? kWhite : kGrey, 0);
            }
            const bool reset = current_rank > 0;
            // The wording is the same either way; only the payload tells decide whether there is a
            // rank to reset. kNoReset is also the id of the notice text that explains the refusal.
            widget.add_text_item(2, fixed_text(kReset), any::CAny::Int64(reset ? kReset : kNoReset),
                                 reset ? kWhite : kGrey, 0);
            widget.add_text_item(2, fixed_text(kBack), any::CAny::Int64(kBack), kWhite, 0);
            if (learnable >= 0) widget.pending_cursor_row = learnable;
            filled = true;
        });
}

// Works in both directions. Resetting from rank 2 passes from 2 and to 0, so the panel gets a step
// of -2.
void youriki_menu_t::rank_preview(std::int32_t from, std::int32_t to, captions_t& captions) {
    const std::int32_t valet = row->valet;
    balloon_viewer_t* balloon = system->balloon_viewer.get();
    if (balloon != nullptr)
        captions.push_back(balloon->show_valet(valet, valet_row_t::kYourikiEntry).holder);
    const data::youriki_info_t info = data::valet_youriki_info(valet, from, to);
    if (balloon != nullptr)
        captions.push_back(balloon
                               ->show_valet_rank(valet,
                                                 info.target - data::valet_youriki_rank(valet),
                                                 valet_row_t::kYourikiEntry)
                               .holder);
    if (dynamic_youkon_viewer_t* viewer = youkon_viewer(*system))
        captions.push_back(viewer->preview(-info.cost));
    if (auto panel = make_youriki_panel(valet, to - from)) captions.push_back(std::move(panel));
}

void youriki_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (payload == nullptr) return;
    if (const skill_t* skill = payload->BodyValue<skill_t>()) {
        // The target never falls below the current rank: at rank 3, the row for rank 1 previews 3
        // to 3, no change, rather than a loss of ranks.
        rank_preview(current_rank, std::max(current_rank, skill->rank), captions);
        return;
    }
    if (payload->kind() == any::CAny::kInt64 && payload->AsInt64() == kReset) {
        rank_preview(current_rank, 0, captions);
        return;
    }
    // The remaining items change nothing, so they show the money with a change of 0 and the panel
    // at the present rank.
    if (dynamic_youkon_viewer_t* viewer = youkon_viewer(*system))
        captions.push_back(viewer->preview(0));
    if (auto panel = make_youriki_panel(row->valet, 0)) captions.push_back(std::move(panel));
}

void youriki_menu_t::explain(std::int32_t text) {
    const std::weak_ptr<camp::node_t> weak = weak_self();
    // kept is never read; the copy holds the captions for as long as the notice holds the
    // callback. The weak pointer makes the callback do nothing if the menu has closed.
    notice_box().notice(fixed_text(text).c_str(), [weak, kept = captions] {
        if (auto node = weak.lock()) node->refocus();
    });
}

void youriki_menu_t::decide(menu_t::item_t*, const any::CAny* payload,
                            const inputter::state_t& state, bool) {
    if (payload == nullptr) return;
    if (const skill_t* skill = payload->BodyValue<skill_t>()) {
        switch (skill->state) {
            case skill_t::kLearnable:
                learn(*skill, state);
                return;
            case skill_t::kReached:
            case skill_t::kValueTooLow:
            case skill_t::kShortOfMoney:
                explain(skill->state == skill_t::kReached       ? kReachedNotice
                        : skill->state == skill_t::kValueTooLow ? kValueTooLowNotice
                                                                : kShortOfMoneyText);
                app::shell_sound().play_system_sound("se003");
                return;
            // kCannotLearn lands here and gets the sound without a notice.
            default:
                app::shell_sound().play_system_sound("se003");
                return;
        }
    }
    const std::int64_t code = payload->kind() == any::CAny::kInt64 ? payload->AsInt64() : 0;
    switch (code) {
        case kBack:
            app::shell_sound().play_system_sound("se002");
            state.consume();
            node_suicide(this);
            return;
        case kReset:
            reset();
            return;
        case kNoReset:
            explain(kNoReset);
            app::shell_sound().play_system_sound("se003");
            return;
        default:
            app::shell_sound().play_system_sound("se003");
            return;
    }
}

void youriki_menu_t::learn(const skill_t& skill, const inputter::state_t& state) {
    const std::int32_t valet = row->valet;
    // Must be taken before the raise, since growth_report needs the valet's earlier state.
    growth_snapshot_t before(valet);
    // Takes the number of ranks to climb, not the target: going from rank 1 to 3 passes 2. On
    // refusal the menu stays open and the input is not consumed.
    if (!data::raise_valet_youriki(valet, skill.step)) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    if (system->money_viewer) system->money_viewer->refresh();
    play_growth_effect(*system);
    // Made after the raise, so the page and panel show the new rank, and added to the snapshot
    // before growth_report receives it.
    if (system->balloon_viewer)
        before.held.push_back(
            system->balloon_viewer->show_valet(valet, valet_row_t::kYourikiEntry).holder);
    if (auto panel = make_youriki_panel(valet, 0)) before.held.push_back(std::move(panel));
    growth_report(before, nullptr);
    state.consume();
    // Comes last because skill points into an item of this menu and must not be read once the menu
    // is closing.
    node_suicide(this);
}

void youriki_menu_t::reset() {
    const std::weak_ptr<camp::node_t> weak = weak_self();
    const std::int32_t valet = row->valet;
    app::shell_sound().play_system_sound("se001");
    // The callback may run after the menu has gone, so it carries the valet id by value and the
    // menu weakly. A no, or a closed menu, leaves the rank as it was.
    notice_box().query(with_name(kResetQuestion, valet).c_str(), "",
                       [weak, valet, kept = captions](bool yes) {
                           auto node = std::static_pointer_cast<youriki_menu_t>(weak.lock());
                           if (!node || !yes) return;
                           data::set_valet_youriki_rank(valet, 0);
                           // The rank is read back to see whether the reset took hold. If it did
                           // not, there is no sound or notice and the menu stays open.
                           if (data::valet_youriki_rank(valet) != 0) return;
                           node->refocus();
                           app::shell_sound().play_system_sound("ef098");
                           // The menu closes only when this second notice does; until then kept is
                           // passed on so the captions stay up.
                           notice_box().notice(with_name(kResetDone, valet).c_str(), [weak, kept] {
                               if (auto menu = weak.lock()) node_suicide(menu.get());
                           });
                       });
}

}  // namespace vessik::camp
