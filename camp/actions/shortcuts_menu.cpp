// The shortcut list.
#include "camp/actions/shortcuts_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/shell_sound.h"
#include "camp/actions/item_use_menus.h"
#include "camp/actions/placing_preview.h"
#include "camp/core/system.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/basic_string_ops.h"
#include "core/regex.h"
#include "data/data_io.h"
#include "data/items/item_labels.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

// This and the next constant are text ids in group 0 of the text table.
constexpr std::int32_t kTitle = 48;
constexpr std::int32_t kFreeSlotText = 102;
constexpr menu_node_t::position_t kListPlace{160, 140};
// The class of a shortcut id is its top byte.
constexpr std::uint32_t kSkillClass = 0x10;
// build_rows treats this class just like kSkillClass.
constexpr std::uint32_t kSkillClassB = 0x14;
// Ids of this class are looked up among the player's unlocks, not among the skill entries.
constexpr std::uint32_t kDevilClass = 0x12;
// Byte 82 (flag byte 6) bit 5 marks a repositioning skill; byte 84 (flag
// byte 8) bit 7 a skill that the common skill shortcut stands for.
constexpr std::uint32_t kReposFlagByte = 6;
constexpr std::uint8_t kReposFlag = 0x20;
constexpr std::uint32_t kShortcutFlagByte = 8;
constexpr std::uint8_t kShortcutFlag = 0x80;
// Byte 71 bit 2: an item whose use is not offered from the shortcut list.
constexpr std::uint8_t kNoDirectUse = 0x04;
// The kinds of use of a held item.
enum use_kind_t : std::int32_t {
    // The kinds start at 1 because 0 in have_data_t::use_kind means not worked out yet. enabled()
    // compares with the plain number 1, so this value must not move.
    kUnusable = 1,
    kAppraise = 2,
    // Such a row is enabled, but decide() has no case for it and answers with the refusal sound.
    kInert = 3,
    kExtra = 4,
    kUse = 5,
    kEquip = 6,
    kUnequip = 7,
    // These three must stay consecutive and in this order: kind() - kThrow is passed on as the
    // mode, so 8, 9 and 10 become 0, 1 and 2.
    kThrow = 8,
    kPlace = 9,
    kUseOn = 10,
    kTransfer = 11,
};

constexpr data::item_label_options_t kHeadingLabel{
    /*name_index=*/0,    /*first_kind7=*/5,
    /*first_kind8=*/10,  /*next_kind7=*/3,
    /*next_kind8=*/8,    /*with_colour=*/true,
    /*with_bonus=*/true, /*as_identified=*/false};

std::string text_of(std::int32_t group, std::int32_t id) {
    return data::text_table().get(group, static_cast<std::int32_t>(id)).c_str();
}

// Removes each pair of braces holding only hex digits, the empty pair included: "{0a}Sword"
// becomes "Sword", while "{xy}" stays. The pattern is static, so it is compiled once, on the first
// call.
std::string without_colour_codes(const std::string& text) {
    static const std::wregex codes(L"\\{[0123456789abcdefABCDEF]*\\}");
    const std::wstring wide =
        to_wstring(basic_string_t<char>(text.data(), static_cast<std::int32_t>(text.size())));
    const std::wstring cleaned = std::regex_replace(wide, codes, L"");
    return basic_string_from_wide(cleaned.c_str(), static_cast<std::int32_t>(cleaned.size()))
        .c_str();
}

// The record's first word is the skill id.
std::int32_t entry_skill(const skill_entry_t& entry) {
    std::int32_t id = 0;
    // An entry without a record yields id 0.
    if (entry.entry != nullptr) std::memcpy(&id, entry.entry, sizeof id);
    return id;
}

// The item-use lists that kinds 2, 4 and 11 open.
std::int32_t use_list_effect(std::int32_t kind) {
    switch (kind) {
        case kAppraise:
            return appraise_menu_t::kEffect;
        case kExtra:
            return extra_menu_t::kEffect;
        // Stands for kTransfer; decide() calls this for the three list kinds only.
        default:
            return transfer_menu_t::kEffect;
    }
}

}  // namespace

// Slot 0 gives 1, slot 8 gives 9, and slot 9 gives (9 + 1) % 10 = 0, the order of the number keys.
std::uint32_t shortcut_digit(std::int32_t slot) {
    return static_cast<std::uint32_t>((slot + 1) % 10);
}

std::string shortcut_slot_label(std::uint32_t slot_number, const std::string& name) {
    // A name too long for the buffer is cut off, and snprintf still ends the text with a null.
    char text[512];
    std::snprintf(text, sizeof text, "%d {00}%s", static_cast<int>(slot_number), name.c_str());
    return text;
}

std::string shortcuts_menu_t::empty_data_t::label() const {
    return shortcut_slot_label(slot_number, text_of(0, kFreeSlotText));
}

std::string shortcuts_menu_t::devoid_data_t::label() const {
    std::string name = text_of(1, item.id);
    // A modifier of 3 adds " +3" and one of -2 adds " -2". The longest int with its sign and space
    // takes 12 characters, so it fits the buffer.
    if (item.is_equipment() && item.modifier() != 0) {
        char modifier[16];
        std::snprintf(modifier, sizeof modifier, " %+d", item.modifier());
        name += modifier;
    }
    return shortcut_slot_label(slot_number, name);
}

void shortcuts_menu_t::devoid_data_t::focus(focus_list_t& focus) const {
    if (system->balloon_viewer)
        focus.push_back(system->balloon_viewer->make_item_entry(item, 0, 0).holder);
}

std::string shortcuts_menu_t::have_data_t::label() const {
    // The owner's face icon needs an icon number in the picture table,
    // which its records do not carry yet: the blank icon stands in.
    char text[512];
    // The 0 prints as "{00}", so the row looks like "1 {00}Name" and lines up with the other rows.
    // Only the item's label is stripped of codes; stripping the whole text would remove the icon
    // code too.
    std::snprintf(text, sizeof text, "%d {%02x}%s", static_cast<int>(slot_number), 0,
                  without_colour_codes(data::item_label_text(item, kHeadingLabel)).c_str());
    return text;
}

// classify() never returns 0, so it runs once per row. The answer is kept even if the game state
// changes, and clones copy it; only newly built rows work it out afresh.
std::int32_t shortcuts_menu_t::have_data_t::kind() const {
    if (use_kind == 0) use_kind = classify();
    return use_kind;
}

// Tests the possible uses in order of preference and returns the first that applies: wear or take
// off, an item-use list, plain use, then throwing or placing. Changing the order changes what a
// row does.
std::int32_t shortcuts_menu_t::have_data_t::classify() const {
    io_t& io = *system->io_raw;
    // Held until the function returns, so it covers all the queries below.
    const std::shared_ptr<const void> snapshot = io.snapshot();
    if (item.is_equipment()) {
        // For equipment this field is the wearer's id, so a match means the active player has it
        // on. If it can be neither taken off nor put on, the piece goes on to the tests below.
        if (item.count_or_owner == io.player_id()) {
            if (io.can_unequip(index, false)) return kUnequip;
        } else if (io.can_equip(index, false)) {
            return kEquip;
        }
    }
    // A negative count rules the item out at once, while 0 only rules out direct use and still
    // lets it be thrown or placed.
    const std::int32_t usable = io.count_usable(index);
    if (usable < 0) return kUnusable;
    const info::unitinf_t master(item.master);
    if (usable > 0 && master) {
        const std::int32_t kind = master.kind();
        const std::int32_t sub = master.subtype();
        // For example, kind 10 with subtype 3 gives kExtra. A subtype outside these four falls
        // through to the flag test, as other kinds do.
        if ((kind == 6 || kind == 10 || kind == 11) &&
            (sub == 1 || sub == 2 || sub == 3 || sub == 6))
            return sub == 1 ? kAppraise : sub == 2 ? kInert : sub == 3 ? kExtra : kTransfer;
        if ((master.flags71() & kNoDirectUse) == 0) return kUse;
    }
    // The gate for all throwing and placing: once past it the row is never unusable, because the
    // final return falls back to kPlace.
    if (!io.can_place(index, false)) return kUnusable;
    if (io.can_throw(index, 0)) return kThrow;
    // Use on a target is asked for in two ways, and this one comes before placing, so an item that
    // allows both gets kUseOn.
    if (io.can_use_on(index, 2)) return kUseOn;
    if (io.can_throw(index, 1)) return kPlace;
    if (io.can_throw(index, 2)) return kUseOn;
    return kPlace;
}

void shortcuts_menu_t::have_data_t::focus(focus_list_t& focus) const {
    switch (kind()) {
        case kAppraise:
        case kInert:
        case kExtra:
        case kTransfer:
            // Nothing is added when there is no floor object at the player.
            if (auto object = system->io_raw->floor_object_at_player())
                focus.push_back(std::move(object));
            return;
        case kUse:
            // The item's id doubles as the id of its use skill; without such a skill there is no
            // preview.
            if (const info::skillinf_t use = info::skillinf_by_id(item.id))
                system->add_caption(focus, system->io_raw->targets(use));
            return;
        case kThrow:
        case kPlace:
        case kUseOn:
            add_placing_preview(*system, item, kind() - kThrow, focus);
            return;
        default:
            return;
    }
}

// Sub-lists and direct actions end differently: opening a list returns kStay so that this menu
// remains below it, while any action that worked closes everything.
std::int32_t shortcuts_menu_t::have_data_t::decide(itemlike_menu_t& menu, menu_t::item_t&,
                                                   const inputter::state_t& state, bool) const {
    io_t& io = *system->io_raw;
    std::int32_t result = result::kNothing;
    switch (kind()) {
        case kAppraise:
        case kExtra:
        case kTransfer: {
            // The item is named by id and index in the belongings, so the floor item is null.
            auto plugin = make_item_use_plugin(*system, use_list_effect(kind()),
                                               used_item_t{item.id, index, nullptr});
            // Whatever the sub-menu then does closes the whole chain.
            if (!plugin ||
                !make_itemlike_menu(menu, std::move(plugin), decide_handler_t::closes_chain)) {
                app::shell_sound().play_system_sound("se003");
                return result::kNothing;
            }
            state.consume();
            app::shell_sound().play_system_sound("se001");
            return result::kStay;
        }
        case kUse:
            result = io.use_item(index, state, nullptr, nullptr);
            break;
        case kEquip:
            result = io.equip(index, state);
            break;
        case kUnequip:
            result = io.unequip(index);
            break;
        case kThrow:
        case kPlace:
        case kUseOn:
            result = io.use_item_in_battle(index, state, kind() - kThrow);
            break;
        // kUnusable and kInert end up here with result still kNothing and are refused below.
        default:
            break;
    }
    // The input is consumed only on success, so a refused choice leaves it untouched.
    if (result == result::kNothing) {
        app::shell_sound().play_system_sound("se003");
        return result::kNothing;
    }
    state.consume();
    app::shell_sound().play_system_sound("se001");
    // The action's own result is not passed on; anything but kNothing becomes kCloseAll.
    return result::kCloseAll;
}

void shortcuts_menu_t::plugin_t::place(menu_node_t::position_t* position) {
    *position = kListPlace;
}

std::string shortcuts_menu_t::plugin_t::title() {
    return text_of(0, kTitle);
}

void shortcuts_menu_t::plugin_t::build_rows(menu_t& widget, itemlike_menu_t&) {
    io_t& io = *system->io_raw;
    // Other characters still see all ten numbered rows, but each is an empty, disabled one.
    if (io.player_id() != kShortcutCharacter) {
        for (std::int32_t slot = 0; slot < kSlots; ++slot)
            add_item_row(widget, std::make_unique<empty_data_t>(*system, shortcut_digit(slot)));
        return;
    }
    // Each slot is a pair of an id and a parameter, and the id's top byte picks the kind of row. A
    // slot whose content is not available still gets a row, so the digits stay in step with the
    // slots.
    const data::shortcut_table_t table = data::shortcut_section();
    data::item_list_t belongings(data::sections().items);
    const std::vector<skill_entry_t> skills = io.skill_entries();
    const std::vector<std::int32_t> unlocks = io.unlocks();
    const auto knows = [&skills](std::int32_t id) {
        for (const skill_entry_t& entry : skills)
            if (entry_skill(entry) == id) return true;
        return false;
    };
    for (std::int32_t slot = 0; slot < kSlots; ++slot) {
        const std::uint32_t digit = shortcut_digit(slot);
        const auto id = static_cast<std::int32_t>(table[static_cast<std::size_t>(slot)].first);
        const auto param = static_cast<std::int32_t>(table[static_cast<std::size_t>(slot)].second);
        // The cast to unsigned comes before the shift so that an id with its top bit set does not
        // bring copies of the sign along. 0x10000020 gives 0x10, a skill.
        const std::uint32_t kind = static_cast<std::uint32_t>(id) >> 24;
        if (kind == kDevilClass) {
            // A devil skill that is not unlocked is still shown, as an unavailable row.
            const bool found = std::find(unlocks.begin(), unlocks.end(), id) != unlocks.end();
            add_item_row(widget, std::make_unique<skill_data_t<devil_menu_t::data_t>>(
                                     digit, found, *system, id, info::skillinf_by_id(id), true));
        } else if (kind == kSkillClass || kind == kSkillClassB) {
            // This id names no single skill, so it is settled before the ordinary lookup.
            if (id == skill_menu_t::kSkillShortcut) {
                // The common shortcut of the skills marked for it: the
                // first such skill the player has.
                std::int32_t shown = id;
                // If no marked skill is found, the row shows the shortcut's own id and stays
                // unavailable.
                bool available = false;
                for (const skill_entry_t& entry : skills) {
                    const info::skillinf_t record = info::skillinf_by_id(entry_skill(entry));
                    if (record && (record.flag_byte(kShortcutFlagByte) & kShortcutFlag) != 0) {
                        shown = entry_skill(entry);
                        available = true;
                        break;
                    }
                }
                add_item_row(widget, std::make_unique<skill_data_t<skill_menu_t::data_t>>(
                                         digit, available, *system, shown,
                                         info::skillinf_by_id(shown), false, false));
                continue;
            }
            const info::skillinf_t record = info::skillinf_by_id(id);
            // Availability here depends on the avalet section having an entry, not on the player
            // knowing the skill.
            if (record && (record.flag_byte(kReposFlagByte) & kReposFlag) != 0) {
                add_item_row(widget, std::make_unique<skill_data_t<repos_menu_t::data_t>>(
                                         digit, !data::sections().avalet.get().empty(), *system, id,
                                         record));
            } else if (param != 0 && data::dvalet_section().count(param) != 0) {
                // The row is built from the parameter, the key found in the dvalet section, but
                // its availability is that of the skill id. A parameter without an entry there
                // falls back to a plain skill row.
                add_item_row(widget, std::make_unique<skill_data_t<summon2_menu_t::data_t>>(
                                         digit, knows(id), *system, param, record));
            } else {
                add_item_row(widget, std::make_unique<skill_data_t<skill_menu_t::data_t>>(
                                         digit, knows(id), *system, id, record, false, false));
            }
        } else {
            const auto held = belongings.find_best(id, io.player_id(), param);
            if (held != belongings.end()) {
                // The position from the start of the belongings is what the row later passes to
                // the battle or camp calls, so it holds only while the list keeps its order.
                const auto index = static_cast<std::int32_t>(held - belongings.begin());
                add_item_row(widget, std::make_unique<have_data_t>(*system, *held, index, digit));
            } else if (const info::unitinf_t master = info::find_unitinf(id); master && id != 0) {
                data::item_t item = data::item_t::make(master.bytes(), /*mode=*/2);
                // For equipment the saved parameter goes into the rebuilt item before the row is
                // made from it, since the master record knows nothing of the single piece.
                if (item.is_equipment()) item.extra = static_cast<std::uint32_t>(param);
                add_item_row(widget, std::make_unique<devoid_data_t>(*system, item, digit));
            } else {
                add_item_row(widget, std::make_unique<empty_data_t>(*system, digit));
            }
        }
    }
}

}  // namespace vessik::camp
