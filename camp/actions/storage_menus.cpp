// The storage, delivery and floor-exchange lists.
#include "camp/actions/storage_menus.h"

#include <cstdio>

#include "app/shell_sound.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/row_colours.h"
#include "core/rounding.h"
#include "data/data_io.h"
#include "data/items/item_labels.h"
#include "data/records/text_table.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

constexpr std::int32_t kListY = 133;
// This and kStorageHeader are ids of format texts that list_header hands to snprintf, so each text
// must take a string and then two unsigned numbers.
constexpr std::int32_t kDestinationHeader = 140;
constexpr std::int32_t kStorageHeader = 141;

// The floor item's label as the exchange list's title shows it.
constexpr data::item_label_options_t kSwapTitle{
    /*name_index=*/0,    /*first_kind7=*/3,
    /*first_kind8=*/8,   /*next_kind7=*/3,
    /*next_kind8=*/8,    /*with_colour=*/true,
    /*with_bonus=*/true, /*as_identified=*/false};

// The result is a copy, so a c_str() taken from it in a call's arguments stays valid until that
// call returns.
std::string text_of(std::int32_t id) {
    return data::text_table().get(0, id).c_str();
}

// Text `format_id` with (text `name_id`, the list's entries, its limit).
std::string list_header(std::int32_t format_id, std::int32_t name_id, data::item_group_t group) {
    const data::item_list_t list = item_list_of(group);
    char text[256];
    // The counts are cast because a variadic call converts nothing to match the format. A header
    // longer than 255 characters is cut off, not overrun.
    std::snprintf(text, sizeof text, text_of(format_id).c_str(), text_of(name_id).c_str(),
                  static_cast<unsigned>(list.items().size()), static_cast<unsigned>(list.limit()));
    return text;
}

// Closes a box of the take-all: the focused row's panels, kept while the
// box showed, give way to fresh ones.
void after_box(const std::weak_ptr<node_t>& weak,
               const std::shared_ptr<menu_node_t::captions_t>& kept) {
    // The callback owns kept together with its creator's copies, so emptying it here drops the
    // panels at once, even when the menu is already gone and there is nothing to refocus.
    kept->clear();
    if (const std::shared_ptr<node_t> node = weak.lock()) node->refocus();
}

}  // namespace

std::int32_t moving_row_t::decide(itemlike_menu_t&, menu_t::item_t&, const inputter::state_t&,
                                  bool) const {
    io_t& io = *system->io_raw;
    data::item_list_t to = item_list_of(destination);
    data::item_list_t from = list();
    // A refusal returns before either list is touched or marked, so the rows on screen still match
    // the data.
    if (!io.can_move(&to, &from, index)) {
        app::shell_sound().play_system_sound("se003");
        return result::kNothing;
    }
    io.move_item(&to, &from, index, control_held());
    // A move alters both ends, so the destination and the row's own group are both marked.
    data::mark_item_group_changed(destination);
    data::mark_item_group_changed(group);
    app::shell_sound().play_system_sound("se001");
    // The rows hold indices into the source list, which the move may have shifted; they have to be
    // made again before another one is decided.
    return result::kRebuild;
}

void storage_plugin_t::place(menu_node_t::position_t* position) {
    // Centres the list, then shifts it 50 to the left: a width of 500 gives 390 - 50 = 340. An odd
    // width leaves a half that goes to the even neighbour, so 501 gives 339.5 and lands on 340,
    // while 503 gives 338.5 and lands on 338.
    const double x = (1280 - menu_width()) * 0.5 - 50;
    position->x = static_cast<std::int32_t>(round_half_even_double(x));
    position->y = kListY;
}

entrust_menu_t::plugin_t::plugin_t(system_t& system)
    : storage_plugin_t(system, data::item_group_t::items) {
    // Runs once per opened list, before make_row turns any entry into a row.
    system.io_raw->auto_identify();
}

std::string entrust_menu_t::plugin_t::header_left() {
    // The list shows the belongings, but the header counts the storage, since that is where the
    // room matters.
    return list_header(kStorageHeader, kCommand, data::item_group_t::strage);
}

std::unique_ptr<itemlike_data_t> entrust_menu_t::plugin_t::make_row(const data::item_t& entry,
                                                                    std::int32_t index) {
    return std::make_unique<data_t>(*system, entry, group, index, data::item_group_t::strage);
}

std::string withdraw_menu_t::plugin_t::header_left() {
    return list_header(kDestinationHeader, kCommand, data::item_group_t::items);
}

std::unique_ptr<itemlike_data_t> withdraw_menu_t::plugin_t::make_row(const data::item_t& entry,
                                                                     std::int32_t index) {
    return std::make_unique<data_t>(*system, entry, group, index, data::item_group_t::items);
}

// start_count reads group, which the base constructor has set by then. It is taken once and does
// not follow later moves.
delivery_menu_t::plugin_t::plugin_t(system_t& system)
    : storage_plugin_t(system, data::item_group_t::delivery),
      start_count(static_cast<std::int32_t>(item_list_of(group).items().size())) {}

std::string delivery_menu_t::plugin_t::header_left() {
    return list_header(kDestinationHeader, kCommand, data::item_group_t::items);
}

std::unique_ptr<itemlike_data_t> delivery_menu_t::plugin_t::make_row(const data::item_t& entry,
                                                                     std::int32_t index) {
    return std::make_unique<data_t>(*system, entry, group, index, data::item_group_t::items);
}

bool delivery_menu_t::plugin_t::can_take_all() {
    const data::item_list_t box = item_list_of(data::item_group_t::delivery);
    if (box.items().empty()) return false;
    const data::item_list_t storage = item_list_of(data::item_group_t::strage);
    // One free entry is enough for the first item of the box, so the costlier trial below is
    // needed only when the storage is full.
    if (storage.items().size() < storage.limit()) return true;
    std::size_t moved = 0;
    // The returned answer is ignored because it tells whether everything fits. Here a part is
    // enough: with three entries in the box and room for one, moved is 1 and take-all stays
    // available.
    storage.can_move_all(box, &moved);
    return moved > 0;
}

void delivery_menu_t::plugin_t::build_rows(menu_t& widget, itemlike_menu_t& menu) {
    const bool enabled = can_take_all();
    // The sign of the value carries the state to decide_command: 50 when something can be taken,
    // -50 when not. The row is added before the base class adds the entries, so it stands first,
    // and visible_rows counts one more for it.
    widget.add_text_item(2, row_prefix() + text_of(kTakeAll),
                         any::CAny::Int64(enabled ? kTakeAll : -kTakeAll), enabled ? kWhite : kGrey,
                         0);
    storage_plugin_t::build_rows(widget, menu);
}

std::int32_t delivery_menu_t::plugin_t::decide_command(std::int32_t code,
                                                       const inputter::state_t& state,
                                                       itemlike_menu_t& menu) {
    if (code != kTakeAll && code != -kTakeAll)
        return storage_plugin_t::decide_command(code, state, menu);
    // The greyed row can still be decided, and answers with the reason: text 179 for an empty box,
    // text 180 for a storage without room.
    if (code < 0) {
        // The callback may run after the menu has closed, so it holds a weak pointer and never the
        // menu reference.
        const std::weak_ptr<node_t> weak = menu.weak_self();
        const auto kept = std::make_shared<menu_node_t::captions_t>(menu.captions);
        const bool empty = item_list_of(data::item_group_t::delivery).items().empty();
        app::shell_sound().play_system_sound("se003");
        notice_box().notice(text_of(empty ? kNothingToTake : kNoRoom).c_str(),
                            [weak, kept] { after_box(weak, kept); });
        return result::kStay;
    }
    ask_take_all(menu);
    return result::kStay;
}

void delivery_menu_t::plugin_t::ask_take_all(itemlike_menu_t& menu) {
    const data::item_list_t storage = item_list_of(data::item_group_t::strage);
    // Worked out once and captured below, so the question and the closing notice agree: texts 175
    // and 176 when all fits, 177 and 178 when only a part does.
    const bool fits_all = storage.can_move_all(item_list_of(data::item_group_t::delivery));
    const std::weak_ptr<node_t> weak = menu.weak_self();
    // The focused row's panels stay while the boxes show.
    const auto kept = std::make_shared<menu_node_t::captions_t>(menu.captions);
    app::shell_sound().play_system_sound("se001");
    notice_box().query(text_of(fits_all ? kFitsAllQuestion : kPartQuestion).c_str(), "",
                       [weak, kept, fits_all](bool yes) {
                           const std::shared_ptr<node_t> node = weak.lock();
                           // With the menu gone, nothing is moved, even on a yes.
                           if (!node) return;
                           if (!yes) {
                               after_box(weak, kept);
                               return;
                           }
                           // The lists are fetched again at the time of the answer, not carried
                           // over from the question.
                           data::item_list_t to = item_list_of(data::item_group_t::strage);
                           data::item_list_t box = item_list_of(data::item_group_t::delivery);
                           data::mark_item_group_changed(data::item_group_t::strage);
                           data::mark_item_group_changed(data::item_group_t::delivery);
                           to.move_all(box);
                           // Entries have left the box, so the old rows' indices no longer hold;
                           // the rebuild comes before the closing notice, whose callback refocuses
                           // the menu.
                           node->rebuild();
                           notice_box().notice(text_of(fits_all ? kFitsAllDone : kPartDone).c_str(),
                                               [weak, kept] { after_box(weak, kept); });
                       });
}

bool swap_menu_t::data_t::enabled() const {
    return system->io_raw->can_exchange_belonging(index);
}

std::int32_t swap_menu_t::data_t::decide(itemlike_menu_t&, menu_t::item_t&,
                                         const inputter::state_t&, bool) const {
    // The exchange can clear this flag to keep the row silent; otherwise the result picks the
    // sound.
    bool sound = true;
    const std::int32_t result = system->io_raw->exchange_from_menu(*floor_item, sound, index);
    if (sound) app::shell_sound().play_system_sound(result != result::kNothing ? "se001" : "se003");
    return result;
}

// floor_item must not be null. The title reads it before it is moved from, which relies on title_
// being declared ahead of floor_item_ in the class; swapping the two members would dereference an
// emptied pointer.
swap_menu_t::plugin_t::plugin_t(system_t& system, std::shared_ptr<const data::item_t> floor_item)
    : belongings_plugin_t(system),
      title_(data::item_label_text(*floor_item, kSwapTitle)),
      floor_item_(std::move(floor_item)) {
    system.io_raw->auto_identify();
}

std::unique_ptr<itemlike_data_t> swap_menu_t::plugin_t::make_row(const data::item_t& entry,
                                                                 std::int32_t index) {
    // Each row shares ownership of the floor item, so a row or its clone can outlive the plugin.
    return std::make_unique<data_t>(*system, entry, index, floor_item_);
}

}  // namespace vessik::camp
