// Skill use from the camp's menus over a running battle (see the header).
#include "battle/io/skill_uses.h"

#include <memory>

#include "battle/driver/executors.h"
#include "battle/resolver/use_context.h"
#include "battle/system/floor_queries.h"
#include "battle/system/system.h"
#include "battle/system/valet_unlocks.h"
#include "battle/units/player_unit.h"
#include "battle/units/skill_usability.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/valet_unit.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "platform/win/byte_order.h"

namespace vessik::battle::io_ops {
namespace {

// The skill record's flag byte 0x54 and its player-skill bit.
constexpr std::uint32_t kFlagByte54 = 0x54 - 76;
constexpr std::uint8_t kPlayerSkillBit = 0x80;

// The skill that asks whether a player exists at all.
constexpr std::int32_t kNeedsPlayerSkill = 0x1000002C;
// The repositioning of the companions onto the cells the expedition
// remembered: its effect kind and range id.
constexpr std::int32_t kRepositionKind = 55;
constexpr std::int32_t kRememberedCellsRange = 0x220000FB;
// The summoning effect kind, whose description has a variant for a
// companion already on the floor.
constexpr std::int32_t kSummonKind = 75;

// Text groups and variants of the descriptions.
constexpr std::int32_t kNameGroup = 1;
// Texts of this group are looked up by an area's range id, while the name group goes by the
// skill's id.
constexpr std::int32_t kAttackAreaGroup = 8;
constexpr std::int32_t kDescriptionVariant = 1;
constexpr std::int32_t kOnFloorVariant = 3;
// The cost line's format (group 0).
constexpr std::int32_t kCostText = 132;

// The repositioning onto remembered cells needs the expedition's record of
// them to name exactly the active companions.
bool remembered_cells_match_party() {
    const data::dungeon_t& record = data::dungeon_instance().get();
    // Pairs of a record without flag1 are not consulted at all.
    if (record.flag1 == 0) return false;
    const auto& active = data::sections().avalet.get();
    // Equal sizes let the loop test one direction only: once every active id is found among the
    // pairs, no recorded companion can be left over. This relies on the active list naming no id
    // twice. Two empty lists match.
    if (record.pairs.size() != active.size()) return false;
    for (const std::int32_t id : active)
        if (!record.pairs.contains(id)) return false;
    return true;
}

// Compares the id of the valet's base record. Units of other types, and empty entries, drop out
// through the cast to null.
bool summoned_on_floor(system_t& system, std::int32_t valet_id) {
    for (const auto& [key, object] : system.units) {
        const auto* valet = dynamic_cast<const unit::valet_unit_t*>(object.get());
        if (valet != nullptr && static_cast<std::int32_t>(valet->base_record().id()) == valet_id)
            return true;
    }
    return false;
}

// The player-skill test comes first because it also rejects a null record, whose id must not be
// read.
bool is_basic_attack(const unit::unit_t& player, const info::skillinf_t& skill) {
    return is_player_skill(skill) &&
           static_cast<std::uint32_t>(skill.id()) == player.basic_attack().skill_id;
}

}  // namespace

bool is_player_skill(const info::skillinf_t& skill) {
    return skill && (skill.flag_byte(kFlagByte54) & kPlayerSkillBit) != 0;
}

// The answer is 6 once the use is handed over, whatever the driver then makes of it; perform_use
// reports nothing back here.
std::int32_t use_skill(system_t& system, main_t& driver, const info::skillinf_t& skill,
                       const inputter::state_t& state) {
    if (!skill) return kNothingDone;
    const auto player = active_player(system);
    if (!player) return kNothingDone;
    use_context_t use(skill, 0, 0, {}, false);
    perform_use(driver, player, state, use);
    return kHandedToBattle;
}

std::int32_t use_skill_or_attack(system_t& system, main_t& driver, const info::skillinf_t& skill,
                                 const inputter::state_t& state) {
    if (!skill) return kNothingDone;
    const auto player = active_player(system);
    if (!player) return kNothingDone;
    // Everything but the basic attack takes the ordinary path, which looks the player up a second
    // time.
    if (!is_basic_attack(*player, skill)) return use_skill(system, driver, skill, state);
    // The attack goes out as a command without a direction of its own, so no use context is built
    // for it.
    execute_command(driver, state, {kCommandAttack, kNoCommandDirection});
    driver.swallow_held = true;
    return kHandedToBattle;
}

std::int32_t use_skill_targeted(system_t& system, main_t& driver, const info::skillinf_t& skill,
                                std::int32_t value, const inputter::state_t& state) {
    const auto player = active_player(system);
    if (!player) return kNothingDone;
    use_context_t use(skill, value, 0, {}, false);
    // The player's extra turn toggle goes along with the use, which the immediate forms do not
    // pass.
    start_targeted_use(driver, player, player->extra_turn_toggle(), state, use);
    return kHandedToBattle;
}

std::int32_t use_skill_on_entry(system_t& system, main_t& driver, const info::skillinf_t& skill,
                                std::int32_t index, const inputter::state_t& state) {
    const auto player = active_player(system);
    if (!player) return kNothingDone;
    // A copy of the belongings, so the entry read below does not depend on later changes to the
    // saved list.
    const std::vector<data::item_t> belongings = data::sections().items.get().items;
    // The negative test must come before the cast, which would turn -1 into a huge unsigned index.
    // With three entries, 0 to 2 pass and 3 is refused.
    if (index < 0 || static_cast<std::size_t>(index) >= belongings.size()) return kNothingDone;
    const std::int32_t item_id = belongings[static_cast<std::size_t>(index)].id;
    use_context_t use(skill, item_id, 0, {}, false);
    // The entry's index travels in aux2, with flag_a set, while entry_index is expressly left at
    // no entry.
    use.entry_index = kNoEntry;
    use.flag_a = true;
    use.aux2 = index;
    perform_use(driver, player, state, use);
    return kNothingDone;
}

// The basic attack is settled by can_act alone and never meets the cost test. Every other skill
// must pass the cost test before its special rule is looked at, so a special rule can refuse a
// skill but cannot rescue one that is too costly.
bool can_use_skill(system_t& system, const info::skillinf_t& skill) {
    if (!skill) return false;
    const auto player = active_player(system);
    if (!player) return false;
    if (is_basic_attack(*player, skill)) return player->can_act();
    if (!logic::can_use_skill_mp(*player, skill)) return false;
    // The interface's own player test, reached only with a player.
    if (skill.id() == kNeedsPlayerSkill) return true;
    // Both the kind and the range must match; a repositioning with another range needs no
    // remembered cells.
    if (skill.effect_kind() == kRepositionKind && skill.target_range_id() == kRememberedCellsRange)
        return remembered_cells_match_party();
    return true;
}

bool skill_unlocked(system_t& system, const info::skillinf_t& skill) {
    if (!skill) return false;
    const auto player = active_player(system);
    if (!player || !logic::is_skill_usable(*player, skill, false)) return false;
    // The first entry with the id decides, even when it is locked and a later one is not. A skill
    // without an entry counts as locked.
    for (const info::record_entry_t& entry : valet_unlocks(system).entries)
        if (win::ReadLeI32(entry.record) == skill.id()) return entry.flag != 0;
    return false;
}

text_t skill_text(system_t& system, std::int32_t id, const info::skillinf_t* skill) {
    data::text_table_t& texts = data::text_table();
    const auto player = active_player(system);
    if (skill != nullptr && is_player_skill(*skill) && player) {
        // The player's passives may give the basic attack another area.
        const auto area = static_cast<std::int32_t>(player->attack_profile().range_id);
        // Only an area that differs from the basic attack's own range brings in the area text.
        // When that text is empty, the search goes on with the skill's own descriptions.
        if (static_cast<std::uint32_t>(area) != player->basic_attack().range_id) {
            const text_t& text = texts.get(kAttackAreaGroup, area);
            if (!text.empty()) return text;
        }
    }
    // The variant is fetched first, so the record lookup and the walk over all units happen only
    // for ids that have such a text. The record is found by id because the skill pointer may be
    // null. The same id names the summoning skill and its companion.
    const text_t& on_floor = texts.get_variant(kNameGroup, id, kOnFloorVariant);
    if (!on_floor.empty()) {
        const info::skillinf_t record = info::skillinf_by_id(id);
        if (record && record.effect_kind() == kSummonKind && summoned_on_floor(system, id))
            return on_floor;
    }
    return texts.get_variant(kNameGroup, id, kDescriptionVariant);
}

text_t deviltry_text(const info::skillinf_t& skill) {
    if (!skill) return {};
    const auto found = info::deviltry_table().equal_range(skill.id());
    // Several records may share the skill's id; the first one gives the cost.
    if (found.empty()) return {};
    const std::uint16_t cost = found[0].need();
    if (cost == 0) return {};
    const std::string line =
        format_text(data::text_table().get(0, kCostText).c_str(), "", cost) + "  ";
    return text_t(line.c_str(), static_cast<std::int32_t>(line.size()));
}

}  // namespace vessik::battle::io_ops
