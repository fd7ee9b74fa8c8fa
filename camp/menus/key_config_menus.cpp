// The key configuration menus.
#include "camp/menus/key_config_menus.h"

#include <cstring>

#include "app/loop_flags.h"
#include "app/shell_sound.h"
#include "audio_input/key_names.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/lists/row_colours.h"
#include "camp/menus/config_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/input_device.h"
#include "core/pre_shared.h"
#include "core/skip_input.h"
#include "data/data_io.h"
#include "data/keys/key_config.h"
#include "data/keys/key_input.h"
#include "data/records/text_table.h"
#include "platform/win/format.h"

namespace vessik::camp {

// clang-format off
const std::array<kc_action_t, 32> kc_action_table = {{
    // Shown on both devices.
    {2, -1}, {3, -1}, {4, -1},
    // The eight directions: keyboard only.
    {0x33, 2}, {0x32, 2}, {0x35, 2}, {0x34, 2}, {0x36, 2}, {0x39, 2}, {0x38, 2}, {0x37, 2},
    // Shown on both devices.
    {1, -1}, {5, -1}, {6, -1}, {7, -1}, {8, -1}, {9, -1}, {10, -1}, {11, -1}, {12, -1},
    {13, -1}, {14, -1},
    // The ten shortcut slots 1 to 9 and 0: keyboard only.
    {0x64, 2}, {0x65, 2}, {0x66, 2}, {0x67, 2}, {0x68, 2}, {0x69, 2}, {0x6A, 2}, {0x6B, 2},
    {0x6C, 2}, {0x6D, 2},
}};
// clang-format on

namespace {

using widget::menu::menu_t;

constexpr std::int32_t kListLook = 20;
constexpr std::int32_t kReceptionLook = 25;
constexpr std::int32_t kListRows = 15;
constexpr std::int32_t kListWidth = 380;
constexpr std::int32_t kListStyle = 1;
// Goes on both cells of each action row in the keyboard list. The pad list's rows, and the Restore
// and Close rows, pass 0 instead.
constexpr std::int32_t kKeyboardRowFlags = 0x800;
// Text numbers of group 0.
constexpr std::int32_t kClose = 41;
constexpr std::int32_t kChooseDevice = 61;
constexpr std::int32_t kKeyboardName = 62;
constexpr std::int32_t kPadName = 63;
constexpr std::int32_t kClearText = 64;
constexpr std::int32_t kRestoreText = 65;
constexpr std::int32_t kUnboundText = 15;
constexpr std::int32_t kKeyboardQuestion = 296;
constexpr std::int32_t kPadQuestion = 297;
constexpr std::int32_t kRefusedKey = 298;
constexpr std::int32_t kRestoreQuestion = 300;
constexpr std::int32_t kRestored = 301;
constexpr std::int32_t kCancelText = 302;
constexpr std::int32_t kClearRowText = 303;
constexpr std::int32_t kPassNoPartner = 304;
constexpr std::int32_t kPassWithPartner = 305;
// Action names are group 4, their help headings variant 5, bodies variant 1.
constexpr std::int32_t kActionGroup = 4;
constexpr std::int32_t kHeadingVariant = 5;
constexpr std::int32_t kBodyVariant = 1;
// Ids 0x32 to 0x39 are the eight directions. An id minus 0x32 is the index 0 to 7 of its key, so
// 0x39 gives 7. These keys sit in direction_words, not among the binding records.
constexpr std::int32_t kFirstDirection = 0x32;
constexpr std::int32_t kLastDirection = 0x39;
constexpr std::int32_t kPassAction = 1;
// Actions 3 and 4 are a pair: capturing a key or button for one clears it from the other, see
// partner_of. Whether 4 is bound also picks the help text of action 1.
constexpr std::int32_t kPartnerA = 3;
constexpr std::int32_t kPartnerB = 4;
constexpr int kEscape = 0x1B;
constexpr int kBackspace = 0x08;
constexpr int kSpace = 0x20;
constexpr int kPadButtons = 32;
// The reception's place in the camp system's input container.
constexpr int kReceptionInputOrder = static_cast<int>(0x80000004u);

// Returns its own copy of the text, so menu lambdas may capture it. The c_str() of a call written
// inside a win::Format argument stays valid until that whole expression ends.
std::string text_of(std::int32_t group, std::int32_t id, std::int32_t variant = 0) {
    return data::text_table().get_variant(group, id, variant).c_str();
}

balloon_viewer_t::text_t balloon_text(const std::string& text) {
    return balloon_viewer_t::text_t(text.data(), static_cast<std::int32_t>(text.size()));
}

// A missing or non-integer payload reads as 0, the same value as a real integer 0. A caller that
// must tell the two apart passes `integer`.
std::int32_t payload_code(const any::CAny* payload, bool* integer = nullptr) {
    const bool is_integer = payload != nullptr && payload->kind() == any::CAny::kInt64;
    if (integer != nullptr) *integer = is_integer;
    return is_integer ? static_cast<std::int32_t>(payload->AsInt64()) : 0;
}

bool is_direction(std::int32_t action) {
    return action >= kFirstDirection && action <= kLastDirection;
}

// The binding records of an action; action 6 has two.
std::vector<data::overlapable_t*> records_of(data::KEYCFG& guide, std::int32_t action) {
    // The pointers lead into the guide's own records, so writing through them changes the guide.
    // The walk never stops at the first match, which is how both records of action 6 are reached.
    std::vector<data::overlapable_t*> records;
    guide.for_each_binding([&](std::int32_t id, data::overlapable_t& binding) {
        if (id == action) records.push_back(&binding);
    });
    return records;
}

// Returns 0 for an action without a partner; no action in kc_action_table has the id 0.
std::int32_t partner_of(std::int32_t action) {
    if (action == kPartnerA) return kPartnerB;
    if (action == kPartnerB) return kPartnerA;
    return 0;
}

std::string device_name(std::int32_t device) {
    return text_of(0, device == key_config_base_t::kKeyboard ? kKeyboardName : kPadName);
}

// The balloon entry of an action on a device: its heading and help.
std::shared_ptr<const void> action_entry(system_t& system, const data::KEYCFG& guide,
                                         std::int32_t device, std::int32_t action) {
    // Without a balloon viewer the holder is empty, and kc_targets_menu_t::row_captions then adds
    // no caption.
    if (!system.balloon_viewer) return {};
    std::string heading = text_of(kActionGroup, action, kHeadingVariant);
    // An action without a heading text of its own is headed by its plain name.
    if (heading.empty()) heading = text_of(kActionGroup, action);
    std::string body = text_of(kActionGroup, action, kBodyVariant);
    // Action 1 takes its body from group 0, chosen by whether action 4 has a binding on this
    // device. The result of kc_binding can be ignored because it sets the code to 0 before it
    // looks.
    if (action == kPassAction) {
        std::int32_t partner = 0;
        kc_binding(guide, device, kPartnerB, &partner);
        body = text_of(0, partner != 0 ? kPassWithPartner : kPassNoPartner);
    }
    return system.balloon_viewer
        ->make_text_entry(balloon_text(heading), balloon_text(body), /*heading_outlined=*/false,
                          /*body_outlined=*/false)
        .holder;
}

// Called once after a whole batch of writes, so the overlaps are rebuilt from the final bindings
// before they go to the file.
void save_guide(data::KEYCFG& guide) {
    guide.rebuild_overlaps();
    guide.save();
}

}  // namespace

bool kc_binding(const data::KEYCFG& guide, std::int32_t device, std::int32_t action,
                std::int32_t* code) {
    *code = 0;
    // Directions are answered before the records are searched, since their keys are kept apart.
    // The pad has no direction bindings, so there the answer is false with the code left at 0.
    if (is_direction(action)) {
        if (device != key_config_base_t::kKeyboard) return false;
        *code = guide.direction_key(action - kFirstDirection);
        return true;
    }
    bool found = false;
    guide.for_each_binding([&](std::int32_t id, const data::overlapable_t& binding) {
        // The walk cannot be cut short, so `found` makes the first record win. For action 6 the
        // second record is passed over.
        if (id != action || found) return;
        found = true;
        *code = device == key_config_base_t::kKeyboard ? binding.key : binding.pad;
    });
    return found;
}

bool kc_set_keyboard_key(data::KEYCFG& guide, std::int32_t action, std::int32_t key) {
    if (is_direction(action)) {
        // Four direction keys are packed into each 32-bit word, lowest byte first. Action 0x37 has
        // index 5, so it lies in word 1 at shift 8: writing key 0x26 into 0x44332211 gives
        // 0x44332611, and the three neighbouring keys stay as they were.
        const std::int32_t index = action - kFirstDirection;
        std::uint32_t& word = guide.direction_words[static_cast<std::size_t>(index / 4)];
        const int shift = (index % 4) * 8;
        word = (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(key & 0xFF) << shift);
        return true;
    }
    // Every record of the action gets the same key, so the two of action 6 stay alike. Callers
    // pass 0 to unbind. An empty list means the action cannot be bound, and nothing is written.
    const auto records = records_of(guide, action);
    for (data::overlapable_t* record : records)
        record->key = static_cast<std::uint8_t>(core::normalise_key_code(key));
    return !records.empty();
}

bool kc_set_pad_button(data::KEYCFG& guide, std::int32_t action, std::int32_t button) {
    if (is_direction(action)) return false;
    // The stored value is the button plus 1, which keeps 0 free for "none": button 0 is stored as
    // 1, button 31 as 32 and -1 as 0.
    const auto records = records_of(guide, action);
    for (data::overlapable_t* record : records) record->pad = static_cast<std::int8_t>(button + 1);
    return !records.empty();
}

// key_guide points at the process-wide instance, so edits made by these menus change the live
// guide at once, before anything is saved.
key_config_base_t::key_config_base_t(const std::shared_ptr<key_config_base_t>& self,
                                     system_t& system, const path_t& parent_path)
    : menu_node_t(self, system, parent_path), key_guide(&data::KEYCFG::instance()) {
    // The handle that show() returns is kept for the life of the node and dropped in the
    // destructor. It stays empty when there is no balloon viewer.
    if (system.balloon_viewer) balloon_hold_ = system.balloon_viewer->show();
}

key_config_base_t::~key_config_base_t() {
    balloon_hold_.reset();
}

// build() reads `position`, which is why it runs in the constructor's body, after the
// initialisers.
key_config_menu_t::key_config_menu_t(const std::shared_ptr<key_config_menu_t>& self,
                                     system_t& system, const path_t& parent_path)
    : key_config_base_t(self, system, parent_path), position(child_position(parent_path)) {
    build();
}

void key_config_menu_t::build() {
    // Without an io object the menu counts as outside battle. In battle a close button replaces
    // the Close row; both carry -1, so decide handles them alike.
    const bool in_battle = io != nullptr && io->in_battle();
    menu = make_menu(
        kListLook, position, /*rows=*/-1, /*width=*/-1, /*style=*/0,
        [in_battle](menu_t& widget, position_restorer_t::store_t&) {
            widget.add_heading(text_of(0, kChooseDevice), kHeadingColour);
            widget.add_text_item(0, text_of(0, kKeyboardName), any::CAny::Int64(kKeyboard), kWhite,
                                 0);
            widget.add_text_item(0, text_of(0, kPadName), any::CAny::Int64(kPad), kWhite, 0);
            if (in_battle)
                widget.add_close_button(any::CAny::Int64(-1));
            else
                widget.add_text_item(0, text_of(0, kClose), any::CAny::Int64(-1), kWhite, 0);
        });
}

void key_config_menu_t::decide(menu_t::item_t* item, const any::CAny* payload,
                               const inputter::state_t& state, bool) {
    const std::int32_t code = payload_code(payload);
    // Anything but the two device codes closes the menu: the -1 of the close entry, and also a
    // missing payload, which reads as 0.
    if (code != kKeyboard && code != kPad) {
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
        return;
    }
    // The layout is read before the child is made but stored in `saved` only once the child
    // stands. A failed opening therefore leaves `saved` alone and the input unconsumed.
    const position_restorer_t::store_t layout = menu_layout(*this, menu.get());
    const auto made = pre_shared::make<kc_targets_menu_t>(*system, path, code);
    // A child that exists but has no menu counts as a failure too.
    if (!made || !made->menu) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    saved = layout;
    state.consume();
    if (item != nullptr) item->SetMarkedColour();
    app::shell_sound().play_system_sound("se001");
}

void key_config_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (!system->balloon_viewer) return;
    const std::int32_t code = payload_code(payload);
    const std::int32_t text = code == kKeyboard ? kKeyboardName : code == kPad ? kPadName : kClose;
    captions.push_back(system->balloon_viewer->make_caption(text).holder);
}

// `device` and `position` are both read by build(), so they must be set in the initialisers, ahead
// of the call in the body.
kc_targets_menu_t::kc_targets_menu_t(const std::shared_ptr<kc_targets_menu_t>& self,
                                     system_t& system, const path_t& parent_path,
                                     std::int32_t device)
    : key_config_base_t(self, system, parent_path),
      device(device),
      position(child_position(parent_path)) {
    // Set before build(), which adds its rows as pairs of cells.
    two_columns = true;
    build();
}

void kc_targets_menu_t::build() {
    const bool in_battle = io != nullptr && io->in_battle();
    menu = make_menu(
        kListLook, position, kListRows, kListWidth, kListStyle,
        [this, in_battle](menu_t& widget, position_restorer_t::store_t&) {
            // The heading is also a pair, with an empty second cell, to fit the two columns.
            widget.add_item(
                menu_t::item_t(menu_t::kHeadingFlags, widget.text_prefix + device_name(device),
                               kHeadingColour, {}),
                menu_t::item_t(menu_t::kHeadingFlags, "", {}), {});
            const std::int32_t flags = device == kKeyboard ? kKeyboardRowFlags : 0;
            for (const kc_action_t& action : kc_action_table) {
                // left_out_for holds the same codes as `device`. With kPad (2) the eight
                // directions and ten shortcut slots drop out, leaving 14 of the 32 actions; the
                // keyboard list shows all 32.
                if (action.left_out_for == device) continue;
                std::string keys = key_guide->key_text(device, action.id).c_str();
                if (keys.empty()) keys = text_of(0, kUnboundText);
                widget.add_item(
                    menu_t::item_t(flags, widget.text_prefix + text_of(kActionGroup, action.id),
                                   kWhite, {}),
                    menu_t::item_t(flags, keys, kWhite, {}), any::CAny::Int64(action.id));
            }
            // kRestoreDefaults is the lowest 32-bit value, so it cannot be mistaken for an action
            // id or for the 0 that closes.
            widget.add_item(
                menu_t::item_t(0, widget.text_prefix + text_of(0, kRestoreText), kWhite, {}),
                menu_t::item_t(0, "", kWhite, {}), any::CAny::Int64(kRestoreDefaults));
            if (in_battle)
                widget.add_close_button(any::CAny::Int64(0));
            else
                widget.add_item(
                    menu_t::item_t(0, widget.text_prefix + text_of(0, kClose), kWhite, {}),
                    menu_t::item_t(0, "", kWhite, {}), any::CAny::Int64(0));
        });
}

void kc_targets_menu_t::menu_made(menu_t* made) {
    if (made != nullptr) made->format_option = true;
}

void kc_targets_menu_t::decide(menu_t::item_t* item, const any::CAny* payload,
                               const inputter::state_t& state, bool) {
    const std::int32_t code = payload_code(payload);
    // 0 is the payload of the close entry, and a row without an integer payload reads as 0 as
    // well, so both close the list.
    if (code == 0) {
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
        return;
    }
    if (code == kRestoreDefaults) {
        app::shell_sound().play_system_sound("se001");
        const std::string question =
            win::Format(text_of(0, kRestoreQuestion).c_str(), device_name(device).c_str());
        // The answer may arrive after this menu has gone. The weak pointer then fails to lock and
        // the answer is dropped, with no binding changed.
        const std::weak_ptr<node_t> weak = weak_self();
        // The question's caption explains restoring in the help balloon for
        // as long as the box keeps its answer.
        std::shared_ptr<const void> caption;
        if (system->balloon_viewer)
            caption = system->balloon_viewer->make_caption(kRestoreText).holder;
        notice_box().query(question.c_str(), "", [weak, caption](bool yes) {
            if (auto node = std::static_pointer_cast<kc_targets_menu_t>(weak.lock()))
                node->reset_to_defaults(yes);
        });
        return;
    }
    // From here the code is an action id. As in the device menu, the layout is read first and
    // stored only when the reception has its menu.
    const position_restorer_t::store_t layout = menu_layout(*this, menu.get());
    const auto made = pre_shared::make<kc_reception_node_t>(*system, path, device, code);
    if (!made || !made->menu) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    saved = layout;
    state.consume();
    if (item != nullptr) item->SetMarkedColour();
    app::shell_sound().play_system_sound("se001");
}

void kc_targets_menu_t::reset_to_defaults(bool yes) {
    // Nothing has been changed before the answer, so a no only has to give the focus back.
    if (!yes) {
        refocus();
        return;
    }
    // The defaults are filled into a separate local guide and copied over action by action.
    // Calling set_defaults on the live guide would also reset the device that was not asked about.
    data::KEYCFG defaults;
    defaults.set_defaults();
    for (const kc_action_t& action : kc_action_table) {
        std::int32_t code = 0;
        // Actions without a binding on this device are skipped, such as the directions on the pad.
        // Pad codes are stored as button plus 1 and the setter adds 1 again, hence the `code - 1`
        // below: a default of 5 is passed as 4 and stored as 5, while 0 becomes -1 and clears the
        // button.
        if (!kc_binding(defaults, device, action.id, &code)) continue;
        if (device == kKeyboard)
            kc_set_keyboard_key(*key_guide, action.id, code);
        else
            kc_set_pad_button(*key_guide, action.id, code - 1);
    }
    // The actions the lists leave out of the pad keep their default keys too.
    if (device == kKeyboard) key_guide->direction_words = defaults.direction_words;
    save_guide(*key_guide);
    // The rows hold the key texts they were built with, so the list is built again to show the
    // restored ones.
    rebuild();
    const std::weak_ptr<node_t> weak = weak_self();
    const std::string told =
        win::Format(text_of(0, kRestored).c_str(), device_name(device).c_str());
    // The focus comes back only when the notice is closed, and only if the menu still exists by
    // then.
    notice_box().notice(told.c_str(), [weak] {
        if (auto node = weak.lock()) node->refocus();
    });
}

void kc_targets_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (!system->balloon_viewer) return;
    bool integer = false;
    const std::int32_t code = payload_code(payload, &integer);
    // 0 is a real code here, the close entry, so the flag is needed: without it the heading, which
    // has no payload, would get the Close caption.
    if (!integer) return;
    if (code == kRestoreDefaults)
        captions.push_back(system->balloon_viewer->make_caption(kRestoreText).holder);
    else if (code == 0)
        captions.push_back(system->balloon_viewer->make_caption(kClose).holder);
    else if (auto entry = action_entry(*system, *key_guide, device, code))
        captions.push_back(std::move(entry));
}

kc_reception_node_t::kc_reception_node_t(const std::shared_ptr<kc_reception_node_t>& self,
                                         system_t& system, const path_t& parent_path,
                                         std::int32_t device, std::int32_t action)
    : key_config_base_t(self, system, parent_path), device(device), action(action) {
    // Set before the node is added to the inputters below, so that it is already in place when it
    // joins them.
    priority = kReceptionInputOrder;
    // Held for the life of the node, and released in its destructor before the base class lets go
    // of the balloon.
    action_caption = action_entry(system, *key_guide, device, action);
    // Every entry starts as "must be released first", but the scans consult only Backspace, Space
    // and pad buttons 1 and 2.
    release_first_keys.fill(true);
    release_first_buttons.fill(true);
    build();
    // The node is both a menu node and an input node. The cast goes through the full class so that
    // the pointer is adjusted to the inputter::node_t part while sharing the same ownership.
    if (auto me = std::static_pointer_cast<kc_reception_node_t>(weak_self().lock()))
        system.inputters().add(std::static_pointer_cast<inputter::node_t>(me));
    // Keys held while the node opens count as held, not as pressed.
    core::input_device().refresh(app::loop_flags().pause != 0);
    // Until this point row_captions returns at once, so captions asked for while the menu is being
    // built are ignored.
    ready = true;
}

kc_reception_node_t::~kc_reception_node_t() {
    action_caption.reset();
}

void kc_reception_node_t::build() {
    // With nothing bound the Clear row is grey and carries -64 instead of 64. Decide refuses that
    // code, while row_captions still explains the row.
    std::int32_t bound = 0;
    kc_binding(*key_guide, device, action, &bound);
    const std::string heading =
        win::Format(text_of(0, device == kKeyboard ? kKeyboardQuestion : kPadQuestion).c_str(),
                    text_of(kActionGroup, action).c_str());
    menu = make_menu(kReceptionLook, {}, /*rows=*/-1, /*width=*/-1, /*style=*/0,
                     [heading, bound](menu_t& widget, position_restorer_t::store_t&) {
                         widget.add_heading(heading, kHeadingColour);
                         widget.add_text_item(0, text_of(0, kClearRowText),
                                              any::CAny::Int64(bound != 0 ? kClear : -kClear),
                                              bound != 0 ? kWhite : kGrey, 0);
                         widget.add_text_item(0, text_of(0, kCancelText), any::CAny::Int64(kCancel),
                                              kWhite, 0);
                     });
}

void kc_reception_node_t::menu_made(menu_t* made) {
    if (made != nullptr) made->format_option = true;
}

std::int32_t kc_reception_node_t::filter_input(std::int32_t input, bool, bool pointer) {
    // 0 lets the input through and -1 swallows it. The pad and the pointer work the menu normally;
    // on the keyboard, keys must be free to be captured without also moving the cursor or choosing
    // a row.
    if (device != kKeyboard || pointer) return 0;
    const bool escape_held = (core::input_device().key_state(kEscape, false) & 0x80) != 0;
    if (input == menu2::kInputCancel && escape_held) return 0;
    return -1;  // no input
}

void kc_reception_node_t::decide(menu_t::item_t*, const any::CAny* payload,
                                 const inputter::state_t& state, bool pointer) {
    // On the keyboard the key that decided is the one being captured.
    if (device == kKeyboard && !pointer) return;
    const std::int32_t code = payload_code(payload);
    if (code == kCancel) {
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
        return;
    }
    // The setter runs only for kClear, so the greyed row's -64 falls through to the refusal sound.
    // Clearing means key 0 on the keyboard and button -1 on the pad, which is stored as 0.
    const bool cleared =
        code == kClear && (device == kKeyboard ? kc_set_keyboard_key(*key_guide, action, 0)
                                               : kc_set_pad_button(*key_guide, action, -1));
    if (!cleared) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    finish(state);
}

// The common end of a capture and of a clear. Closing the node comes last, and the callers return
// right after it without touching members again.
void kc_reception_node_t::finish(const inputter::state_t& state) {
    save_guide(*key_guide);
    app::shell_sound().play_system_sound("se001");
    state.consume();
    node_suicide(this);
}

void kc_reception_node_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (!ready || !system->balloon_viewer) return;
    const std::int32_t code = payload_code(payload);
    // The Cancel row gets no caption until the Clear row has had one, which keeps Cancel from
    // adding its own when the menu opens with it.
    if (code == kClear || code == -kClear) {
        first_caption = false;
        captions.push_back(system->balloon_viewer->make_caption(kClearText).holder);
    } else if (code == kCancel && !first_caption) {
        captions.push_back(system->balloon_viewer->make_caption(kClose).holder);
    }
}

void kc_reception_node_t::input(const inputter::state_t& state) {
    // No key is captured while the input is already taken or the menu is missing or not active.
    if (!state.available() || !menu || !menu->activated()) return;
    if (device == kKeyboard)
        scan_keyboard(state);
    else
        scan_pad(state);
}

// Binds the first acceptable key that is down now and was up in the previous state. A refused key
// does not end the scan, so another key pressed in the same frame can still be taken.
void kc_reception_node_t::scan_keyboard(const inputter::state_t& state) {
    const core::input_device_i& input = core::input_device();
    // The high bit (0x80) of a key state marks the key as down; `previous` selects the state
    // before the current one.
    const auto held = [&input](int key, bool previous) {
        return (input.key_state(key, previous) & 0x80) != 0;
    };
    // Escape closes on its release, not its press, so the key is already up when the node goes.
    // The loop below skips it, so it can never be bound.
    if (held(kEscape, true) && !held(kEscape, false)) {
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
        return;
    }
    // Starts at 1 because code 0 stands for "no key".
    for (int key = 1; key < 256; ++key) {
        if (key == kEscape) continue;
        const bool now = held(key, false);
        // These two are ignored until they have been seen up once. The frame that sees the release
        // only lifts the block; the next press is the one that counts.
        if ((key == kBackspace || key == kSpace) && release_first_keys[key]) {
            if (!now) release_first_keys[key] = false;
            continue;
        }
        if (!now || held(key, true)) continue;
        // The conflicts are gathered before any write, while the guide still shows who holds the
        // key.
        const data::KEYCFG::key_check_t check =
            key_guide->check_key(action, static_cast<std::uint8_t>(key));
        // Status 1 accepts the key. Status 0 refuses it with a notice naming the key, and any
        // other status with the sound alone.
        if (check.status == 0) {
            const std::string notice =
                win::Format(text_of(0, kRefusedKey).c_str(), GetVkName(key).c_str());
            notice_box().notice(notice.c_str(), nullptr);
        }
        // This first write also tests whether the action can be bound at all. If it cannot, the
        // scan moves on before any other action has lost its key.
        if (check.status != 1 || !kc_set_keyboard_key(*key_guide, action, key)) {
            app::shell_sound().play_system_sound("se003");
            continue;
        }
        // Example: action 3 takes a key held by action 9. Action 3 is written, 9 is cleared as the
        // holder, 4 is cleared as the partner, and 3 is written again.
        for (const std::int32_t holder : check.ids) kc_set_keyboard_key(*key_guide, holder, 0);
        if (const std::int32_t partner = partner_of(action); partner != 0)
            kc_set_keyboard_key(*key_guide, partner, 0);
        // The second write makes the new key stand even if the clearing above touched this
        // action's own records.
        if (kc_set_keyboard_key(*key_guide, action, key)) {
            finish(state);
            return;
        }
    }
}

// Follows the order of the keyboard scan, but with no check that can refuse a button and no Escape
// handling.
void kc_reception_node_t::scan_pad(const inputter::state_t& state) {
    const core::input_device_i& input = core::input_device();
    const auto held = [&input](int button, bool previous) {
        return (input.pad_button_state(button, previous) & 0x80) != 0;
    };
    for (int button = 0; button < kPadButtons; ++button) {
        const bool now = held(button, false);
        // Buttons 1 and 2 must be seen up once before they count, as Backspace and Space must on
        // the keyboard.
        if ((button == 1 || button == 2) && release_first_buttons[button]) {
            if (!now) release_first_buttons[button] = false;
            continue;
        }
        if (!now || held(button, true)) continue;
        // Conflicts are looked up in the stored form, button plus 1, so button 0 is searched for
        // as 1. As on the keyboard, this happens before the first write.
        std::vector<std::int32_t> holders;
        key_guide->find_conflicts(holders, data::kPadDevice, action,
                                  static_cast<std::uint16_t>(button + 1));
        if (!kc_set_pad_button(*key_guide, action, button)) {
            app::shell_sound().play_system_sound("se003");
            continue;
        }
        // The holders lose the button only after the write above has succeeded, so a failed
        // binding costs no other action its button.
        for (const std::int32_t holder : holders) kc_set_pad_button(*key_guide, holder, -1);
        // The pad mirrors the keyboard: the partner loses its pad button, so
        // that no keyboard binding is lost.
        if (const std::int32_t partner = partner_of(action); partner != 0)
            kc_set_pad_button(*key_guide, partner, -1);
        // Written again so that the button stands whatever the clearing touched; then the guide is
        // saved and the node closes.
        if (kc_set_pad_button(*key_guide, action, button)) {
            finish(state);
            return;
        }
    }
}

}  // namespace vessik::camp
