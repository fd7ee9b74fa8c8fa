// The item-like menu.
#include "camp/lists/itemlike_menu.h"

#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/lists/item_order.h"
#include "camp/lists/register_shortcut_menu.h"
#include "camp/lists/row_colours.h"
#include "camp/lists/shortcut_keys.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/input_device.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/records/text_table.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

constexpr std::int32_t kLook = 20;
constexpr std::int32_t kListStyle = 1;
constexpr std::int32_t kHeaderFlags = 0x1A;
constexpr std::uint32_t kRowColour = 0xFFFFFFFFu;
constexpr std::int32_t kFixedRowFlags = 0x200;
constexpr std::uint32_t kEmptyColour = 0xFFA0A0A0u;
constexpr std::int32_t kEmptyFlags = 0x202;
constexpr std::int32_t kEmptyFlagsWithClose = 0x20A;
constexpr int kVkLShift = 0xA0;
constexpr int kVkRShift = 0xA1;
constexpr int kVkLControl = 0xA2;
constexpr int kVkRControl = 0xA3;
// How far left of the list's right edge a menu over one of its rows opens.
constexpr std::int32_t kBesideRowInset = 7;

// The two states are ORed before the mask, so one key with bit 0x80 set is enough, and the other
// bits of either state are ignored.
bool either_held(int left_key, int right_key) {
    const core::input_device_i& input = core::input_device();
    return ((input.key_state(left_key, false) | input.key_state(right_key, false)) & 0x80) != 0;
}

bool shift_held() {
    return either_held(kVkLShift, kVkRShift);
}

std::string fixed_text(std::int32_t id) {
    return data::text_table().get(0, id).c_str();
}

}  // namespace

// The steps lead up to build(), which runs last because it reads what they set: the plugin,
// cannot_organise_, position_ and, for paged plugins, the owner. Anything new that build() or
// fill() depends on has to be set before that call.
itemlike_menu_t::itemlike_menu_t(const std::shared_ptr<itemlike_menu_t>& self, system_t& system,
                                 const path_t& parent_path,
                                 std::unique_ptr<itemlike_plugin_t> plugin,
                                 decide_handler_t handler)
    : menu_node_t(self, system, parent_path), plugin_(std::move(plugin)), handler_(handler) {
    two_columns = true;
    if (plugin_->shows_balloon() && system.balloon_viewer) {
        if (plugin_->balloon_with_bokeh()) {
            // Both handles go into one shared pair, so the single balloon_handle_ keeps the
            // balloon and its backdrop together and one reset lets go of both.
            auto shown = std::make_shared<
                std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>>(
                system.balloon_viewer->show(), system.balloon_viewer->sheer_and_bokeh(0));
            balloon_handle_ = shown;
        } else {
            balloon_handle_ = system.balloon_viewer->show();
        }
    }
    // The answer is taken once and reused by every later build. For a plugin that is not
    // organizable the member keeps its initial true, so no organise row appears.
    if (organizable_t* list = organizable()) cannot_organise_ = list->cannot_organise();
    if (auto* pages = dynamic_cast<paged_item_plugin_t*>(plugin_.get())) pages->owner = self;
    plugin_->place(&position_);
    if (plugin_->number_registers_shortcut() || plugin_->number_picks_row()) {
        number_keys_ = std::make_shared<number_keys_t>(self);
        system.inputters().add(number_keys_);
    }
    build();
}

void itemlike_menu_t::on_switch_player(std::int32_t player) {
    if (!menu) return;
    if (plugin_->rebuild_on_switch(*this))
        rebuild();
    else
        menu_node_t::on_switch_player(player);
}

// The press is consumed before anything is checked, so a refused one is used up too. When the
// plugin answers yes to registering, the focused row is registered and the slot-picking part below
// is not reached.
void itemlike_menu_t::shortcut_key(std::int32_t slot, const inputter::state_t& state) {
    state.consume();
    const any::CAny* value = focused_payload();
    const row_payload_t* row = row_of(value);
    if (plugin_->number_registers_shortcut()) {
        if (row == nullptr) {
            app::shell_sound().play_system_sound("se003");
            return;
        }
        const auto [id, param] = row->first->shortcut_key();
        // An id of 0 stands for no shortcut, so it is refused even if the row says it can be
        // registered.
        if (id == 0 || !row->first->can_register_shortcut()) {
            app::shell_sound().play_system_sound("se003");
            return;
        }
        const data::shortcut_entry_t target{static_cast<std::uint32_t>(id),
                                            static_cast<std::uint32_t>(param)};
        // The layout is read before the registration menu opens but stored in saved only when it
        // did open; a refusal leaves the previously saved layout alone.
        const position_restorer_t::store_t layout = menu_layout(*this, menu.get());
        if (open_shortcut_registration(path, *system, slot, target, captions)) {
            saved = layout;
            app::shell_sound().play_system_sound("se001");
        } else {
            app::shell_sound().play_system_sound("se003");
        }
        return;
    }
    // Row k of the list's own rows stands for slot k.
    std::int32_t seen = 0;
    menu_t::item_t* picked = nullptr;
    const any::CAny* picked_value = nullptr;
    // Only values holding an item-like row are counted, so the header, organise and close rows do
    // not shift the numbering. For slot 2 the first two such rows raise seen to 2 and the third
    // one matches. A slot beyond the last row leaves picked null and gets the refusal sound.
    menu->for_each_row([&](const any::CAny* candidate, menu_t::item_t& item, menu_t::item_t*) {
        if (row_of(candidate) == nullptr) return true;
        if (seen++ != slot) return true;
        picked = &item;
        picked_value = candidate;
        return false;
    });
    if (picked == nullptr) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    // Going through decide() gives the key the same checks as a normal choice: a disabled row is
    // still refused.
    decide(picked, picked_value, state, false);
}

// The explicit reset drops this node's hold on the balloon before its members are destroyed; by
// member order alone it would go after number_keys_.
itemlike_menu_t::~itemlike_menu_t() {
    balloon_handle_.reset();
}

// Only the list behind the rows is reordered. The widget keeps its present rows until something
// rebuilds it, as decide() does after its own organise.
void itemlike_menu_t::organise_now() {
    organizable_t* list = organizable();
    if (list == nullptr || list->target_list() == nullptr) return;
    list->organise();
}

// Settles the organise row first, because the row count and fill() both depend on it. Holding
// Shift skips the setting and keeps the row on offer; otherwise mode 0 drops it, mode 1 offers it
// outside battle only, mode 3 may sort at once instead, and other values leave it offered.
void itemlike_menu_t::build() {
    // Whether the organise row shows, or the list is organised right away.
    const std::int32_t mode = settings_values().BtlSortMode;
    organizable_t* list = organizable();
    bool offered = true;
    if (shift_held()) {
        offered = true;
    } else if (mode == 0) {
        offered = false;
    } else if (mode == 1) {
        offered = !io->in_battle();
    } else if (mode == 3) {
        const std::int32_t policy = plugin_->organise_policy();
        // Policy 2 sorts whatever cannot_organise_ says, policy 0 only when it is false, and any
        // other policy leaves the row on offer. With mode 3, policy 0 and a list that can be
        // organised, the sort happens here and the row is dropped; this repeats at each build.
        const bool organises = policy == 2 || (policy == 0 && !cannot_organise_);
        if (organises && list != nullptr && list->target_list() != nullptr) {
            list->organise();
            offered = false;
        }
    }
    organise_row_ = offered && !cannot_organise_ && list != nullptr;
    // The plugin hears about the extra row before it is asked for its visible rows below and
    // before fill() has it build its own.
    plugin_->set_extra_row(organise_row_);
    header_ = !plugin_->header_left().empty() || !plugin_->header_right().empty();
    const std::int32_t rows = plugin_->visible_rows() + (header_ ? 1 : 0);
    menu = make_menu(
        kLook, position_, rows, plugin_->menu_width(), kListStyle,
        [this](menu_t& widget, position_restorer_t::store_t& store) { fill(widget, store); });
    if (menu) {
        // The widget belongs to this node and stores these callbacks, so a strong pointer in them
        // would form a cycle that keeps both alive. Locking inside the callback holds the node for
        // the length of the page turn, and a page request that is not handled leaves the input
        // unconsumed.
        const std::weak_ptr<node_t> weak = weak_self();
        const auto page = [weak](std::int32_t direction) {
            return [weak, direction](const inputter::state_t& state, menu_t::item_t*,
                                     const any::CAny*, bool repeating, bool) {
                auto node = std::static_pointer_cast<itemlike_menu_t>(weak.lock());
                if (!node || !node->request_page(direction, repeating)) return false;
                state.consume();
                return true;
            };
        };
        menu->on_page_left = page(-1);
        menu->on_page_right = page(+1);
    }
}

void itemlike_menu_t::fill(menu_t& widget, position_restorer_t::store_t& store) {
    if (keep_cursor_) store.row = kDefault;
    keep_cursor_ = false;
    const std::string title = plugin_->title();
    const std::string title_right = plugin_->title_right();
    if (!title.empty() || !title_right.empty())
        widget.add_heading(title_right.empty() ? title : title + "  " + title_right,
                           kHeadingColour);
    const auto add_header = [&] {
        if (header_)
            widget.add_item(
                menu_t::item_t(kHeaderFlags, plugin_->header_left(), kHeadingColour, {}),
                menu_t::item_t(kHeaderFlags, plugin_->header_right(), kHeadingColour, {}), {});
    };
    add_header();
    // The same constant is the text's id and the row's value; decide() recognises the row by that
    // value, so changing it changes both.
    if (organise_row_)
        widget.add_text_item(2, plugin_->row_prefix() + fixed_text(kOrganiseRow),
                             any::CAny::Int64(kOrganiseRow), kRowColour, kFixedRowFlags);
    // Counted after the header and organise rows, so an equal count after build_rows() means the
    // plugin added nothing, even when those two are present.
    const std::int32_t before = widget.row_count();
    plugin_->build_rows(widget, *this);
    const bool close_row = plugin_->has_close_row() && !io->in_battle();
    if (widget.row_count() == before) {
        std::string text = fixed_text(plugin_->empty_text_id());
        if (close_row) text = plugin_->row_prefix() + text;
        widget.add_text_item(2, text, any::CAny::Int64(kEmptyRow), kEmptyColour,
                             close_row ? kEmptyFlagsWithClose : kEmptyFlags);
    }
    // In battle the close row becomes a close button. Both carry kCloseRow, so decide() handles
    // them alike.
    if (plugin_->has_close_row()) {
        if (close_row)
            widget.add_text_item(2, plugin_->row_prefix() + fixed_text(kCloseRow),
                                 any::CAny::Int64(kCloseRow), kRowColour, kFixedRowFlags);
        else
            widget.add_close_button(any::CAny::Int64(kCloseRow));
    }
    // A plugin answer of -1 leaves the choice to the menu, which takes the organise row if there
    // is one. That row was the last added before the count, so with before at 2 the cursor starts
    // on row 1. A cursor row already pending on the widget wins over either.
    std::int32_t first = plugin_->initial_row();
    if (first == -1 && organise_row_) first = before - 1;
    if (first >= 0 && widget.pending_cursor_row == menu_t::kNoRow)
        widget.pending_cursor_row = first;
    if (auto* pages = dynamic_cast<paged_item_plugin_t*>(plugin_.get()))
        pages->update_arrows(widget);
}

// With one page or none the request is reported as unhandled, so the caller does not consume the
// key.
bool itemlike_menu_t::request_page(std::int32_t direction, bool repeat) {
    if (!plugin_->paged() || plugin_->page_count() <= 1) return false;
    return plugin_->turn_page(direction, repeat);
}

std::int32_t itemlike_menu_t::map_cursor(menu_node_t&, bool last, std::int32_t row) {
    return plugin_->map_cursor(*this, last, row);
}

// The plugin is consulted only for results from kClose upwards; lower ones are applied unchanged.
// An answer of -2 keeps the result, and any other value takes its place.
void itemlike_menu_t::finish(std::int32_t result, const inputter::state_t& state) {
    if (result >= result::kClose) {
        const std::int32_t replaced = plugin_->after_decide(state);
        if (replaced != -2) result = replaced;
    }
    apply_result(result, state);
}

// The plugin can replace the close here too, so a cancel does not have to end the menu; only -2
// lets kClose through. The close and empty rows also end up here.
void itemlike_menu_t::cancel(const inputter::state_t& state, bool) {
    app::shell_sound().play_system_sound("se002");
    state.consume();
    const std::int32_t replaced = plugin_->after_decide(state);
    apply_result(replaced == -2 ? result::kClose : replaced, state);
}

// Integer values are the menu's own rows or plugin commands, and the rest must hold an item-like
// row. A null payload is ignored without a sound.
void itemlike_menu_t::decide(menu_t::item_t* item, const any::CAny* payload,
                             const inputter::state_t& state, bool pointer) {
    if (payload == nullptr) return;
    if (payload->kind() == any::CAny::kInt64) {
        const std::int64_t value = payload->AsInt64();
        if (value == kCloseRow || value == kEmptyRow) {
            cancel(state, pointer);
        } else if (value == kOrganiseRow) {
            organizable_t* list = organizable();
            if (list != nullptr && list->target_list() != nullptr) {
                app::shell_sound().play_system_sound("se001");
                list->organise();
                // The widget still shows the old order after the sort, so the rows are filled
                // again before the menu is told to stay.
                rebuild();
                apply_result(result::kStay, state);
            } else {
                app::shell_sound().play_system_sound("se003");
            }
        } else {
            const auto code = static_cast<std::int32_t>(value);
            // The command may drop the last other reference to this node, and apply_result() still
            // needs it afterwards. A result of -2 means nothing is left to apply.
            const std::shared_ptr<node_t> alive = weak_self().lock();
            const std::int32_t result = plugin_->decide_command(code, state, *this);
            if (result != -2) apply_result(result, state);
        }
        return;
    }
    const row_payload_t* row = row_of(payload);
    if (row == nullptr || item == nullptr) return;
    if (!row->second) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    // The row may go with a rebuild its decide starts: hold it.
    const std::shared_ptr<const itemlike_data_t> keep = row->first;
    // Holds the node as well, since handler_ and finish() are used after the row's decide returns.
    const std::shared_ptr<node_t> alive = weak_self().lock();
    std::int32_t result = keep->decide(*this, *item, state, pointer);
    // Even a result that would have kept the menu open, such as kStay, becomes kCloseAll here;
    // kNothing alone passes through.
    if (handler_ == decide_handler_t::closes_chain && result != result::kNothing)
        result = result::kCloseAll;
    finish(result, state);
}

void itemlike_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (const row_payload_t* row = row_of(payload)) {
        row->first->focus(captions);
        return;
    }
    // Text rows explain themselves in the balloon once the balloon entries
    // of texts are there.
}

bool make_itemlike_menu(menu_node_t& owner, std::unique_ptr<itemlike_plugin_t> plugin,
                        decide_handler_t handler) {
    const auto made =
        pre_shared::make<itemlike_menu_t>(*owner.system, owner.path, std::move(plugin), handler);
    // The constructor has already run build(), so a null menu here means the widget could not be
    // made, and that counts as failure even though the node exists.
    return made && made->menu;
}

// For a list at x 100, y 40, with width 200 and rows 20 high, three rows down gives x 100 + 200 -
// 7 = 293 and y 40 + 60 = 100. A list without a widget has no row height to use, so the default
// position is returned.
menu_node_t::position_t beside_list_row(itemlike_menu_t& list, std::int32_t rows_down) {
    menu_node_t::position_t at;
    if (!list.menu) return at;
    at.x = list.position().x + list.plugin().menu_width() - kBesideRowInset;
    at.y = list.position().y + rows_down * list.menu->row_height();
    return at;
}

bool control_held() {
    return either_held(kVkLControl, kVkRControl);
}

}  // namespace vessik::camp
