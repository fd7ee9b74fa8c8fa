// The item-use lists.
#include "camp/actions/item_use_menus.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "app/shell_sound.h"
#include "battle/actions/message_action.h"
#include "camp/core/system.h"
#include "core/text_conversion.h"
#include "data/data_io.h"
#include "data/items/item_labels.h"
#include "data/items/item_queries.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "ui/widget.h"

namespace vessik::camp {
namespace {

// Lets the player pick a belonging as the target of a used item or skill, and applies the effect
// to it. make_item_use_plugin turns an effect number into a list whose rows each carry a copy of
// the used item's description. A row's enabled tells whether it can be chosen; its decide looks up
// target and used item again in the live belongings, applies the effect and then consumes the used
// item. Steps that edit an entry in place mark the items section as changed first. The food list
// stands apart: it hands a skill and an index to the io interface and consumes nothing itself.
constexpr std::int32_t kWeaponKind = 7;
// Bit of the master's flag byte 68 that keeps an item out of the storage.
constexpr std::uint8_t kNotSendable = 0x02;

// Serves the transfer's log message, where a sent weapon is named by its full label.
constexpr data::item_label_options_t kListLabel{
    /*name_index=*/0,    /*first_kind7=*/3,
    /*first_kind8=*/8,   /*next_kind7=*/3,
    /*next_kind8=*/8,    /*with_colour=*/true,
    /*with_bonus=*/true, /*as_identified=*/false};

std::string text_of(std::int32_t group, std::int32_t id) {
    return data::text_table().get(group, id).c_str();
}

// Halves the hexadecimal digits of every "[rrggbb]" colour tag (rounding
// up), so that a row that cannot be chosen shows its colours dimmed. Works
// on wide text, where no trail byte of a double-byte character can pass
// for a bracket.
std::string dim_colour_tags(const std::string& text) {
    std::wstring wide = to_wide_string(text.c_str(), -1, 0);
    for (std::size_t open = wide.find(L'['); open != std::wstring::npos;
         open = wide.find(L'[', open + 1)) {
        const std::size_t close = wide.find(L']', open + 1);
        // With no closing bracket after this point, no later tag can be complete either, so the
        // search ends.
        if (close == std::wstring::npos) break;
        // Brackets that hold anything but hexadecimal digits are ordinary text. The search then
        // resumes just behind this opening bracket, so in "[[ff0000]" the inner tag is still
        // found.
        if (close == open + 1 || !std::all_of(wide.begin() + static_cast<std::ptrdiff_t>(open) + 1,
                                              wide.begin() + static_cast<std::ptrdiff_t>(close),
                                              [](wchar_t c) { return std::iswxdigit(c) != 0; }))
            continue;
        for (std::size_t k = open + 1; k < close; ++k) {
            const wchar_t c = wide[k];
            const int d = c <= L'9' ? c - L'0' : (std::towlower(c) - L'a' + 10);
            // Digits are halved one by one, not as two-digit channels: f gives (15 + 1) / 2 = 8
            // and 8 gives 4, so "[ff8000]" becomes "[884000]". A digit of 1 stays 1, and only 0
            // gives 0.
            wide[k] = L"0123456789ABCDEF"[(d + 1) / 2];
        }
        open = close;
    }
    return to_multibyte_string(wide.c_str(), -1, 0);
}

}  // namespace

std::optional<std::int32_t> used_item_t::find() const {
    // The floor item has no index, yet -1 still counts as found for the callers, which test only
    // whether there is a value.
    if (floor_item) return -1;
    if (id == 0) return std::nullopt;
    const std::vector<data::item_t>& entries = data::sections().items.get().items;
    const auto size = static_cast<std::int32_t>(entries.size());
    // A hint outside the list becomes size, which leaves the first loop empty and lets the second
    // search everything. With several entries of the same id, the first at or after the hint wins.
    const std::int32_t start = index >= 0 && index < size ? index : size;
    for (std::int32_t k = start; k < size; ++k)
        if (entries[static_cast<std::size_t>(k)].id == id) return k;
    for (std::int32_t k = 0; k < start; ++k)
        if (entries[static_cast<std::size_t>(k)].id == id) return k;
    return std::nullopt;
}

std::int32_t used_item_t::consume(io_t& io, std::int32_t found, const inputter::state_t& state,
                                  const data::item_t* before, const data::item_t& after) const {
    // The floor item is dealt with first, so the -1 that find returns for it does not reach
    // use_item as an index.
    if (floor_item) return io.use_from_menu(*floor_item, state, before, &after);
    if (id == 0) return result::kNothing;
    return io.use_item(found, state, before, &after);
}

item_use_plugin_t::item_use_plugin_t(system_t& system, used_item_t used)
    : belongings_plugin_t(system), used(std::move(used)) {
    // Runs in the constructor, before any make_row call, so the rows are built from the items as
    // this call leaves them.
    system.io_raw->auto_identify();
    menu2::reset_input();
}

std::string item_use_plugin_t::title() {
    return data::text_table().get(1, used.item_id()).c_str();
}

bool appraise_menu_t::data_t::enabled() const {
    const data::item_t* target = entry();
    return target != nullptr && target->is_unidentified();
}

std::int32_t appraise_menu_t::data_t::decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                                             const inputter::state_t& state, bool) const {
    std::int32_t result = result::kNothing;
    const std::optional<std::int32_t> found = used.find();
    data::item_list_t belongings = list();
    // If either the target or the used item is gone, nothing is identified or consumed, and the
    // refusal sounds.
    if (data::item_t* target = belongings.at(index); target != nullptr && found) {
        io_t& io = *system->io_raw;
        data::sections().items.mark_changed();
        io.identify(*target);
        // A copy, because consuming the used item may change the list that target points into,
        // while consume still needs the identified entry.
        const data::item_t identified = *target;
        result = used.consume(io, *found, state, /*before=*/nullptr, identified);
    }
    app::shell_sound().play_system_sound(result != result::kNothing ? "se001" : "se003");
    return result;
}

extra_menu_t::data_t::data_t(system_t& system, const data::item_t& item, std::int32_t index,
                             used_item_t used)
    : item_use_row_t(system, item, index, std::move(used)),
      effect(info::skillinf_by_id(this->used.item_id())) {}

bool extra_menu_t::data_t::enabled() const {
    const data::item_t* target = entry();
    if (!effect || target == nullptr || target->is_unidentified()) return false;
    switch (effect.effect_kind()) {
        case kModifierType: {
            data::item_list_t belongings = list();
            return data::master_kind(*target) == effect.param(0) &&
                   system->io_raw->can_adjust_modifier(&belongings, index, effect.param(1));
        }
        case kAppendType: {
            // try_append works on a copy, so asking whether the append fits leaves the real entry
            // unchanged.
            data::item_t trial = *target;
            return data::master_kind(*target) == kWeaponKind && trial.try_append(effect.param(1));
        }
        default:
            return false;
    }
}

void extra_menu_t::data_t::preview_mode(std::int32_t* mode) const {
    const data::item_t* target = entry();
    if (!effect || effect.effect_kind() != kModifierType || target == nullptr ||
        target->is_unidentified() || !target->is_equipment())
        return;
    *mode = 1;
    if (!enabled()) return;
    const std::int32_t limit = data::modifier_limit();
    const std::int32_t v = target->modifier();
    const std::int32_t n = std::clamp(v + effect.param(1), -limit, limit);
    // Only a rise is reported, and only the part the limit allows. If the limit were 10, a
    // modifier of 8 with a change of 5 would give n = 10 and a mode of -2; a change of -3 would
    // leave the mode at 1.
    if (n - v > 0) *mode = -(n - v);
}

std::int32_t extra_menu_t::data_t::decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                                          const inputter::state_t& state, bool) const {
    std::int32_t result = result::kNothing;
    const std::optional<std::int32_t> found = used.find();
    data::item_list_t belongings = list();
    data::item_t* target = belongings.at(index);
    if (target != nullptr && found && effect) {
        io_t& io = *system->io_raw;
        data::sections().items.mark_changed();
        // The entry is edited in place below, so its earlier state has to be copied now for
        // consume to receive both.
        const data::item_t before = *target;
        bool changed = false;
        if (effect.effect_kind() == kModifierType) {
            // A refusal or a modifier already at its bound changes nothing,
            // and the used item stays.
            const adjusted_t adjusted = io.adjust_modifier(&belongings, index, effect.param(1));
            changed = adjusted.result != result::kNothing && adjusted.change != 0;
        } else if (effect.effect_kind() == kAppendType) {
            changed = target->add_append(effect.param(1));
        }
        // The used item is spent only after a real change; otherwise result stays kNothing and the
        // refusal sounds.
        if (changed) {
            data::invalidate_items();
            // Read again by index after the invalidation instead of through the older target
            // pointer.
            const data::item_t after = *belongings.at(index);
            result = used.consume(io, *found, state, &before, after);
        }
    }
    app::shell_sound().play_system_sound(result != result::kNothing ? "se001" : "se003");
    return result;
}

bool transfer_menu_t::data_t::enabled() const {
    // enabled is also called by label, so the answer is kept. A row therefore does not notice
    // later changes to the storage; decide asks can_move again.
    if (state_ != 0) return state_ > 0;
    // Set before the tests so that each early return below leaves the refusal remembered.
    state_ = -1;
    io_t& io = *system->io_raw;
    const data::item_t* target = entry();
    if (!io.in_battle() || target == nullptr || target->master == nullptr) return false;
    if ((info::unitinf_t(target->master).flags68() & kNotSendable) != 0) return false;
    if (target->is_unidentified()) return false;
    const bool own_entry = !used.floor_item && index == used.index;
    // The used item must still be there to be consumed after the transfer. A stack of 2 can send
    // one piece and spend the other, but a single piece cannot do both.
    if (own_entry && (target->is_equipment() || target->count() <= 1)) return false;
    data::item_list_t storage = item_list_of(data::item_group_t::strage);
    data::item_list_t belongings = list();
    const std::int32_t code = storage.can_move(belongings, target);
    // A full storage still leaves the row choosable, so that decide can tell the player why
    // nothing was sent.
    if (code == data::kItemAllowed || code == data::kItemListFull) state_ = 1;
    return state_ > 0;
}

std::string transfer_menu_t::data_t::label() const {
    const std::string text = item_data_t::label();
    return enabled() ? text : dim_colour_tags(text);
}

std::int32_t transfer_menu_t::data_t::decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                                             const inputter::state_t& state, bool) const {
    std::int32_t result = result::kNothing;
    std::optional<std::int32_t> found = used.find();
    data::item_list_t belongings = list();
    data::item_t* target = belongings.at(index);
    if (target != nullptr && found) {
        io_t& io = *system->io_raw;
        data::item_list_t storage = item_list_of(data::item_group_t::strage);
        switch (storage.can_move(belongings, target)) {
            case data::kItemAllowed: {
                data::sections().items.mark_changed();
                // The move can remove the entry target points to, so the message and consume work
                // from this copy.
                const data::item_t sent = *target;
                std::string message;
                // Inside a battle the message is registered with the battle and the local string
                // stays empty, which skips the log call below.
                if (io.in_battle()) {
                    battle::register_item_message(io.player_id(), used.item_id(), sent);
                } else {
                    message = text_of(0, kSentText) + (data::master_kind(sent) == kWeaponKind
                                                           ? data::item_label_text(sent, kListLabel)
                                                           : text_of(1, sent.id));
                }
                data::sections().strage.mark_changed();
                // The size tells a removed entry from a stack that only shrank. With the target at
                // 2 and the used item at 6, a removal makes found 5; a shrunken stack leaves it at
                // 6. Without this step consume would be given the index of the entry behind the
                // used item.
                const std::size_t before = belongings.items().size();
                storage.move(belongings, target, /*whole=*/false);
                // The sent entry left the list: the used item behind it
                // moved up.
                if (belongings.items().size() != before && *found > index) --*found;
                if (!message.empty()) io.log(text_t(message.c_str(), -1));
                result = used.consume(io, *found, state, nullptr, sent);
                break;
            }
            case data::kItemListFull:
                io.notice(text_t(text_of(0, kStorageFullText).c_str(), -1), 0);
                // Nothing has been moved or consumed at this point; the result asks for the menus
                // to close after the notice.
                result = result::kCloseAll;
                break;
            // result stays kNothing here, so the used item is kept and the refusal sounds after
            // the notice.
            case data::kItemLocked:
                io.notice(text_t(text_of(0, kRefusedText).c_str(), -1), 0);
                break;
            default:
                break;
        }
    }
    app::shell_sound().play_system_sound(result != result::kNothing ? "se001" : "se003");
    return result;
}

bool food2sweets_menu_t::data_t::enabled() const {
    const data::item_t* target = entry();
    if (target == nullptr || target->master == nullptr) return false;
    const info::unitinf_t master(target->master);
    // The id alone is not enough: the master must also be of a kind from 6 to 10, both included.
    return master.kind() >= 6 && master.kind() <= 10 && master.id() == kFood;
}

std::int32_t food2sweets_menu_t::data_t::decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                                                const inputter::state_t&, bool) const {
    std::int32_t result = result::kNothing;
    if (skill && entry() != nullptr)
        result = system->io_raw->use_item_on(skill.id(), index, /*mode=*/0);
    app::shell_sound().play_system_sound(result != result::kNothing ? "se001" : "se003");
    return result;
}

food2sweets_menu_t::plugin_t::plugin_t(system_t& system, std::int32_t skill_id,
                                       info::skillinf_t skill)
    : belongings_plugin_t(system), skill_id(skill_id), skill(skill) {
    system.io_raw->auto_identify();
}

std::string food2sweets_menu_t::plugin_t::title() {
    return text_of(1, skill_id);
}

std::unique_ptr<itemlike_plugin_t> make_item_use_plugin(system_t& system, std::int32_t effect,
                                                        used_item_t used) {
    switch (effect) {
        case appraise_menu_t::kEffect:
            return std::make_unique<appraise_menu_t::plugin_t>(system, std::move(used));
        case extra_menu_t::kCampEffect:
            // With null the belongings menu falls back to using the item directly. Outside a
            // battle this effect shares the plugin of the extra list, whose rows take what they do
            // from the item's skill record and not from the effect number.
            if (system.io_raw->in_battle()) return nullptr;
            [[fallthrough]];
        case extra_menu_t::kEffect:
            return std::make_unique<extra_menu_t::plugin_t>(system, std::move(used));
        case transfer_menu_t::kEffect:
            // There is no battle test here, but outside a battle enabled refuses each row of this
            // list.
            return std::make_unique<transfer_menu_t::plugin_t>(system, std::move(used));
        default:
            return nullptr;
    }
}

}  // namespace vessik::camp
