// The shortcut registration.
#include "camp/lists/register_shortcut_menu.h"

#include <cstdio>

#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/lists/row_colours.h"
#include "camp/lists/shortcut_keys.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/shortcut_viewer.h"
#include "core/input_device.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"
#include "platform/win/byte_order.h"
#include "platform/win/format.h"
#include "ui/grid_menu.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

// Puts up a small menu that writes one entry of the saved shortcut table or clears it. build
// compares the slot's saved entry with the target and sets can_register and registered_here; row
// colours, the starting cursor and cursor_commands follow from these two flags. decide and
// row_captions both ask cursor_commands what a row stands for, so the preview and the action
// agree. decide writes the table and closes the node, while input watches the shortcut keys and
// replaces the node with one for another slot.
constexpr std::int32_t kLook = 25;
constexpr menu_node_t::position_t kPlace{272, 240};
constexpr float kViewerX = 621.0f;
constexpr float kViewerY = 360.0f;
constexpr std::uint32_t kEquipmentClass = 0x02;
constexpr std::uint32_t kSkillClass = 0x10;
// Skills anyone may put on a slot: the common skill shortcut and three
// fixed skills.
constexpr std::uint32_t kAlwaysRegistrable[] = {0x10000001, 0x10000050, 0x10000051, 0x10000052};
// Master record 10 lists the skills the main character may put on a slot:
// ten entries of three 32-bit words from byte 8, the skill id first.
constexpr std::int32_t kShortcutSkillsRecord = 10;
constexpr std::size_t kShortcutSkillsOffset = 8;
constexpr std::size_t kShortcutSkillStride = 12;
constexpr std::size_t kShortcutSkills = 10;

std::string text_of(std::int32_t group, std::int32_t id) {
    return data::text_table().get(group, id).c_str();
}

bool listed_shortcut_skill(std::uint32_t skill) {
    const info::masterinf_t record = info::master_table().find(kShortcutSkillsRecord);
    if (!record) return false;
    // Entry k's id starts at byte 8 + 12 * k, so the last one read is at 8 + 12 * 9 = 116 and the
    // record must be at least 120 bytes long.
    for (std::size_t k = 0; k < kShortcutSkills; ++k) {
        const std::uint8_t* at = record.bytes() + kShortcutSkillsOffset + k * kShortcutSkillStride;
        if (win::ReadLe32(at) == skill) return true;
    }
    return false;
}

// The top byte of the id picks the rule: 0x10000050 >> 24 is 0x10 and goes to the skill lists, a
// top byte of 0x02 goes to the equipment check, and other ids are accepted without a lookup.
bool registrable(std::uint32_t id) {
    switch (id >> 24) {
        case kEquipmentClass: {
            const info::unitinf_t master = info::find_unitinf(static_cast<std::int32_t>(id));
            if (!master) return false;
            // The item is built just to ask whether kCharacter could equip it; 0 means no
            // objection.
            return data::item_t::make(master.bytes(), /*mode=*/0)
                       .equip_error(register_shortcut_menu_t::kCharacter) == 0;
        }
        case kSkillClass:
            for (const std::uint32_t skill : kAlwaysRegistrable)
                if (skill == id) return true;
            return listed_shortcut_skill(id);
        default:
            return true;
    }
}

}  // namespace

bool open_shortcut_registration(const path_t& owner_path, system_t& system, std::int32_t slot,
                                const data::shortcut_entry_t& target,
                                const menu_node_t::captions_t& kept_captions) {
    const auto made =
        pre_shared::make<register_shortcut_menu_t>(system, owner_path, slot, target, kept_captions);
    // The constructor has already run build, so an empty menu here means the widget could not be
    // made and the caller gets false.
    return made && made->menu;
}

register_shortcut_menu_t::register_shortcut_menu_t(
    const std::shared_ptr<register_shortcut_menu_t>& self, system_t& system,
    const path_t& parent_path, std::int32_t slot_index, const data::shortcut_entry_t& target,
    const captions_t& kept_captions)
    : menu_node_t(self, system, parent_path),
      slot_index(slot_index),
      target(target),
      kept_captions(kept_captions) {
    build();
    if (auto me = std::static_pointer_cast<register_shortcut_menu_t>(weak_self().lock()))
        system.inputters().add(std::static_pointer_cast<inputter::node_t>(me));
}

register_shortcut_menu_t::~register_shortcut_menu_t() {
    viewer.reset();
    kept_captions.clear();
}

void register_shortcut_menu_t::build() {
    // An empty target leaves both flags false, so both command rows are grey and decide refuses
    // them.
    can_register = registered_here = false;
    if (target.first != 0) {
        const data::shortcut_entry_t held =
            data::shortcut_section()[static_cast<std::size_t>(slot_index)];
        // At most one flag ends up true: a slot that already holds the target can be cleared, and
        // a slot holding something else can take the target if registrable accepts it.
        registered_here = held == target;
        can_register = !registered_here && registrable(target.first);
    }
    const bool in_battle = io != nullptr && io->in_battle();
    char heading[512];
    // Slot 0 is shown as 1, slot 8 as 9 and slot 9 as (9 + 1) % 10 = 0. A long name is cut to fit
    // the buffer.
    std::snprintf(heading, sizeof heading, "%u %s", static_cast<unsigned>((slot_index + 1) % 10),
                  text_of(1, static_cast<std::int32_t>(target.first)).c_str());
    const std::string name = text_of(1, kCharacter);
    // The lambda captures heading, name and in_battle by reference, so make_menu has to run it
    // before build returns.
    menu = make_menu(
        kLook, kPlace, /*rows=*/-1, /*width=*/-1, /*style=*/0,
        [&](menu_t& widget, position_restorer_t::store_t&) {
            widget.add_heading(heading, kHeadingColour);
            // A grey row keeps its payload; the colour alone refuses nothing, cursor_commands does
            // that from the same flag.
            widget.add_text_item(0, win::Format(text_of(0, kRegister).c_str(), name.c_str()),
                                 any::CAny::Body(command_t{kRegister, kCharacter}),
                                 can_register ? kWhite : kGrey, 0);
            widget.add_text_item(0, win::Format(text_of(0, kRemove).c_str(), name.c_str()),
                                 any::CAny::Body(command_t{kRemove, kCharacter}),
                                 registered_here ? kWhite : kGrey, 0);
            if (in_battle)
                widget.add_close_button(any::CAny::Int64(-1));
            else
                widget.add_text_item(0, text_of(0, kCancel), any::CAny::Int64(kCancel), kWhite, 0);
            // The heading is row 0: register is row 1, remove row 2.
            if (can_register)
                widget.pending_cursor_row = 1;
            else if (registered_here)
                widget.pending_cursor_row = 2;
        });
    // The cancel of this menu waits for its release (or fires when held),
    // and only while no pad modifier is down: the frame hook takes the
    // token back then.
    if (menu) menu->grid().AcquireLongCancel(false);
    // The viewer depends on the slot and target, which this class does not change after
    // construction, so a repeated build keeps the one it has.
    if (!viewer)
        viewer = pre_shared::make<shortcut_viewer_t>(*system, kViewerX, kViewerY, kCharacter,
                                                     slot_index, target);
}

std::map<std::int32_t, std::int32_t> register_shortcut_menu_t::cursor_commands(
    const any::CAny* payload) const {
    if (payload == nullptr) return {};
    // The cancel row maps to key 0, which is not kCharacter, so a lookup by character finds no
    // command for it.
    if (payload->kind() == any::CAny::kInt64)
        return payload->AsInt64() == kCancel ? std::map<std::int32_t, std::int32_t>{{0, kCancel}}
                                             : std::map<std::int32_t, std::int32_t>{};
    const command_t* command = payload->BodyValue<command_t>();
    if (command == nullptr) return {};
    const bool allowed =
        command->first == kRegister || command->first == kRegisterAlso ? can_register
        : command->first == kRemove || command->first == kRemoveAlso   ? registered_here
                                                                       : false;
    if (!allowed) return {};
    // The payload holds the command first, while the map is keyed by character: (76, 10) becomes
    // {10: 76}.
    return {{command->second, command->first}};
}

void register_shortcut_menu_t::decide(menu_t::item_t*, const any::CAny* payload,
                                      const inputter::state_t& state, bool) {
    const std::map<std::int32_t, std::int32_t> commands = cursor_commands(payload);
    if (commands.empty()) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    if (commands.begin()->second == kCancel) {
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
        return;
    }
    // Refusals and the cancel have returned by now, so the save section is marked just for a
    // register or remove command.
    data::sections().shortcut.mark_changed();
    data::shortcut_table_t& table = data::shortcut_section();
    bool applied = false;
    for (const auto& [character, command] : commands) {
        if (character != kCharacter) continue;
        data::shortcut_entry_t& entry = table[static_cast<std::size_t>(slot_index)];
        if (command == kRegister || command == kRegisterAlso) {
            entry = target;
            applied = true;
        } else if (command == kRemove || command == kRemoveAlso) {
            entry = {};
            applied = true;
        }
    }
    // Reached when the command names a character other than kCharacter: the table is untouched and
    // the menu stays open.
    if (!applied) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    app::shell_sound().play_system_sound("se001");
    state.consume();
    node_suicide(this);
}

void register_shortcut_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    const std::map<std::int32_t, std::int32_t> commands = cursor_commands(payload);
    const auto first = commands.begin();
    if (first != commands.end() && first->second == kCancel && system->balloon_viewer)
        captions.push_back(system->balloon_viewer->make_caption(kCancel).holder);
    if (!viewer) return;
    // For the cancel row and for refused rows the lookup fails, and the viewer is asked to preview
    // command 0.
    const auto mine = commands.find(kCharacter);
    const std::int32_t command = mine != commands.end() ? mine->second : 0;
    if (auto line = viewer->preview(command)) captions.push_back(std::move(line));
}

void register_shortcut_menu_t::input(const inputter::state_t& state) {
    if (!menu || !menu->activated()) return;
    menu2::CMenu2& grid = menu->grid();
    if (!grid.HoldsLongCancel() && core::input_device().mouse_capture_flags() == 0)
        grid.AcquireLongCancel(true);
    // This check comes after the token step, so the long-cancel token can be taken even in a frame
    // whose input is already used up.
    if (!state.available()) return;
    const std::int32_t slot = shortcut_key_pressed();
    if (slot < 0 || slot == slot_index) return;
    // Dropping the last step gives the owner's path, so the new menu hangs beside this one and not
    // under it.
    path_t owner_path = path;
    if (!owner_path.empty()) owner_path.pop_back();
    // The new menu is made before this one closes, with the same target and captions. If that
    // fails, this node stays open on its old slot.
    if (open_shortcut_registration(owner_path, *system, slot, target, kept_captions)) {
        state.consume();
        node_suicide(this);
        app::shell_sound().play_system_sound("se001");
    } else {
        app::shell_sound().play_system_sound("se003");
    }
}

}  // namespace vessik::camp
