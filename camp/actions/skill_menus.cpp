// The skill, devil and repositioning lists.
#include "camp/actions/skill_menus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "app/shell_sound.h"
#include "camp/actions/item_use_menus.h"
#include "camp/actions/summon_menu.h"
#include "camp/core/system.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/rules/game_mode.h"
#include "data/save/data_store.h"
#include "platform/win/byte_order.h"
#include "script/script_variables.h"

namespace vessik::camp {
namespace {

constexpr std::int32_t kChooseText = 124;
constexpr std::int32_t kNoNumberText = 164;
constexpr std::int32_t kTailText = 133;
constexpr std::int8_t kNoNumber = 127;
constexpr std::int32_t kMostRows = 15;
// Flag bits of the skill record: byte 84 (flag byte 8) bit 7, a skill a
// skill shortcut may stand for; byte 82 (flag byte 6) bit 5, a
// repositioning skill; byte 80 bit 5, a skill of the devil set's tail.
constexpr std::uint32_t kShortcutFlagByte = 8;
constexpr std::uint8_t kShortcutFlag = 0x80;
constexpr std::uint32_t kReposFlagByte = 6;
constexpr std::uint8_t kReposFlag = 0x20;
constexpr std::uint8_t kTailFlag = 0x20;
// The repositioning effect that sets the companions in a formation, and the
// target range of the whole floor its preview takes.
constexpr std::int32_t kFormationEffect = 55;
constexpr std::uint32_t kWholeFloorRange = 0x220000F0;
// Bit of the difficulty record's flags that waives the skills' costs.
constexpr std::uint32_t kFreeCosts = 0x02;

std::string text_of(std::int32_t group, std::int32_t id) {
    return data::text_table().get(group, id).c_str();
}

// The skill id of a skill entry: its record's first 32-bit word.
std::int32_t entry_skill(const skill_entry_t& entry) {
    std::int32_t id = 0;
    if (entry.entry != nullptr) std::memcpy(&id, entry.entry, sizeof id);
    return id;
}

bool costs_waived() {
    return GetScriptVar("Difficulty") != 0 &&
           (info::current_difficultyinf().flags() & kFreeCosts) != 0;
}

// Opens a list over the plugin from `menu`: "se001" when it opened.
std::int32_t open_list(itemlike_menu_t& menu, std::unique_ptr<itemlike_plugin_t> plugin) {
    app::shell_sound().play_system_sound(make_itemlike_menu(menu, std::move(plugin)) ? "se001"
                                                                                     : "se003");
    return result::kStay;
}

}  // namespace

std::string skill_row_t::label() const {
    return text_of(1, skill);
}

void skill_row_t::balloon_entry(focus_list_t& focus) const {
    if (!system->balloon_viewer) return;
    const auto [id, param] = shortcut_key();
    const data::shortcut_entry_t key{static_cast<std::uint32_t>(id),
                                     static_cast<std::uint32_t>(param)};
    focus.push_back(system->balloon_viewer->make_skill_entry(skill, key, info).holder);
}

void skill_row_t::focus(focus_list_t& focus) const {
    balloon_entry(focus);
    // Inside a battle the battle marks the cells the skill reaches; the
    // camp's interface gives no preview.
    if (info) system->add_caption(focus, system->io_raw->targets(info));
}

std::pair<std::int32_t, std::int32_t> skill_menu_t::data_t::shortcut_key() const {
    if (info && (info.flag_byte(kShortcutFlagByte) & kShortcutFlag) != 0)
        return {kSkillShortcut, 0};
    return {skill, 0};
}

std::string skill_menu_t::data_t::right_text() const {
    if (!info || free_costs) return "   0";
    if (info.mp_cost() == kNoNumber) return text_of(0, kNoNumberText);
    char text[32];
    std::snprintf(text, sizeof text, "   %d", info.mp_cost());
    return text;
}

bool skill_menu_t::data_t::enabled() const {
    return always || (info && system->io_raw->is_known(info));
}

std::int32_t skill_menu_t::data_t::decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t&,
                                          const inputter::state_t&, bool) const {
    if (always) return open_list(menu, std::make_unique<summon2_menu_t::plugin_t>(*system, info));
    if (info && info.id() == food2sweets_menu_t::kSkill)
        return open_list(menu,
                         std::make_unique<food2sweets_menu_t::plugin_t>(*system, info.id(), info));
    if (!info) return result::kNothing;
    return system->io_raw->attack(info, /*target=*/0);
}

std::int32_t skill_menu_t::plugin_t::visible_rows() {
    const bool in_battle = system->io_raw->in_battle();
    return std::min<std::int32_t>(static_cast<std::int32_t>(entries().size()) + (in_battle ? 0 : 1),
                                  kMostRows);
}

std::string skill_menu_t::plugin_t::title() {
    return text_of(0, kCommand);
}

std::string skill_menu_t::plugin_t::title_right() {
    return text_of(0, kChooseText);
}

const std::vector<skill_entry_t>& skill_menu_t::plugin_t::entries() {
    const std::int32_t player = system->io_raw->player_id();
    auto found = entries_by_player.find(player);
    if (found == entries_by_player.end())
        found = entries_by_player.emplace(player, system->io_raw->skill_entries()).first;
    return found->second;
}

void skill_menu_t::plugin_t::build_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    restore_row = -1;
    const bool free_costs = costs_waived();
    for (const skill_entry_t& entry : entries()) {
        const std::int32_t id = entry_skill(entry);
        const info::skillinf_t info = info::skillinf_by_id(id);
        add_item_row(widget, std::make_unique<data_t>(*system, id, info, free_costs,
                                                      info && info.id() == kSummonSkill));
    }
}

std::string devil_menu_t::data_t::right_text() const {
    if (!info) return {};
    if ((info.skill_flags() & kTailFlag) != 0) return text_of(0, kTailText);
    const std::int16_t percent = info.dp_cost();
    if (percent == 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "   %3d%s", percent, "%");
    return text;
}

bool devil_menu_t::data_t::enabled() const {
    return usable && info && system->io_raw->can_use_skill(info);
}

std::int32_t devil_menu_t::data_t::decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                                          const inputter::state_t&, bool) const {
    return info ? system->io_raw->use_skill(info, /*target=*/0) : result::kNothing;
}

std::string devil_menu_t::plugin_t::title() {
    return text_of(0, kCommand);
}

std::string devil_menu_t::plugin_t::title_right() {
    return text_of(0, kChooseText);
}

// The interface answers the unlocked skills' ids; each stands usable.
void devil_menu_t::plugin_t::build_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    restore_row = -1;
    for (const std::int32_t id : system->io_raw->unlocks())
        add_item_row(widget, std::make_unique<data_t>(*system, id, info::skillinf_by_id(id), true));
}

bool repos_menu_t::data_t::enabled() const {
    return !data::sections().avalet.get().empty() && info && system->io_raw->is_known(info);
}

void repos_menu_t::data_t::focus(focus_list_t& focus) const {
    balloon_entry(focus);
    if (!info || !enabled()) return;
    // The preview of a formation skill (effect kind 55) takes the whole
    // floor as its target range and the formation's range as its area, as
    // the repositioning itself places the companions. The copy lives as long
    // as the preview that reads it.
    auto copy = std::make_shared<std::array<std::uint8_t, info::skillinf_t::kRecordSize>>();
    std::memcpy(copy->data(), info.bytes(), copy->size());
    if (info.effect_kind() == kFormationEffect) {
        win::WriteLe32(copy->data() + info::skillinf_t::kAreaRangeId.offset,
                       static_cast<std::uint32_t>(info.param(0)));
        win::WriteLe32(copy->data() + info::skillinf_t::kTargetRangeId.offset, kWholeFloorRange);
    }
    const std::size_t before = focus.size();
    system->add_caption(focus, system->io_raw->targets(info::skillinf_t(copy->data())));
    if (focus.size() != before) focus.push_back(std::move(copy));
}

std::int32_t repos_menu_t::data_t::decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                                          const inputter::state_t&, bool) const {
    return info ? system->io_raw->attack(info, /*target=*/0) : result::kNothing;
}

std::string repos_menu_t::plugin_t::title() {
    return text_of(0, kCommand);
}

void repos_menu_t::plugin_t::build_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    restore_row = -1;
    for (const info::skillinf_t record : info::skill_table().records())
        if ((record.flag_byte(kReposFlagByte) & kReposFlag) != 0)
            add_item_row(widget, std::make_unique<data_t>(*system, record.id(), record));
}

}  // namespace vessik::camp
