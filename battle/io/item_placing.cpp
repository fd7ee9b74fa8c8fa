// Throwing, putting and dropping items in a battle.
#include "battle/io/item_placing.h"

#include <array>
#include <utility>

#include "battle/ai/ai_traits.h"
#include "battle/ai/approach.h"
#include "battle/ai/target_relations.h"
#include "battle/driver/battle_main.h"
#include "battle/driver/executors.h"
#include "battle/driver/floor_interaction.h"
#include "battle/io/belongings.h"
#include "battle/io/floor_items.h"
#include "battle/resolver/target_computation.h"
#include "battle/resolver/use_context.h"
#include "battle/system/log_command.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/floor_items.h"
#include "battle/units/player_unit.h"
#include "battle/units/skill_usability.h"
#include "battle/units/spawn_cells.h"
#include "data/items/item_labels.h"
#include "data/items/item_list.h"
#include "data/items/item_queries.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::io_ops {
namespace {

// The action skills of the placing modes -1, 0, 1 and 2.
constexpr std::array<std::int32_t, 4> kPlacingSkills = {0x1000002B, 0x10000020, 0x10000029,
                                                        0x1000002A};
// The skills a flying item applies, by its unit record's kind (6 to 9) and,
// for kind 10, by the record whose figure it shows (its model id).
constexpr std::int32_t kPlainThrowSkill = 0x10000030;
// This skill and the ones after it are base ids: throw_skill_for picks one and may still shift it
// by kHardThrowOffset.
constexpr std::int32_t kKindSixSkill = 0x10000034;
constexpr std::int32_t kKindSevenSkill = 0x10000031;
constexpr std::int32_t kKindEightSkill = 0x10000032;
constexpr std::int32_t kKindNineSkill = 0x10000033;
constexpr std::int32_t kFigure62Skill = 0x10000035;
constexpr std::int32_t kFigure63SkillBase = 0x10000040;
// Items showing figure A or B fly with the skill whose id equals the item's own id, if the table
// has one; otherwise they start from the plain throw.
constexpr std::uint32_t kOwnSkillFigureA = 0x21000060;
constexpr std::uint32_t kOwnSkillFigureB = 0x21000061;
constexpr std::uint32_t kFigure62 = 0x21000062;
constexpr std::uint32_t kFigure63 = 0x21000063;
// A player with this passive throws harder: the skill 0x30 further on.
constexpr info::passive kHardThrowPassive = 128;
// Added to the chosen id, so 0x10000030 becomes 0x10000060 and 0x10000034 becomes 0x10000064,
// provided the table has a skill there.
constexpr std::int32_t kHardThrowOffset = 0x30;
// With this passive the player only counts the party members it sees.
constexpr info::passive kSightedThrowPassive = 29;
// The master record's placeable bit (byte 68) and placing option (byte 71).
constexpr std::uint8_t kPlaceableBit = 0x80;
constexpr std::uint8_t kMasterPlacingOption = 0x04;
// The skill record's placing option: bit 2 of byte 85 (flag byte 9).
constexpr std::uint32_t kSkillOptionByte = 85 - 76;
// Read together with the master's option: a skill with this bit on an item without the master bit
// makes the two placing checks treat the throw as meant for the party.
constexpr std::uint8_t kSkillPlacingOption = 0x04;
// "<item> was dropped."
constexpr std::int32_t kDroppedText = 8;
// Result codes handed back to the caller: a drop answers 2, a throw or put answers 6, and a
// refusal answers -1.
constexpr std::int32_t kCommandResultDone = 2;
constexpr std::int32_t kCommandResultCloseAll = 6;
constexpr std::int32_t kRefused = -1;

// A missing master record counts as not placeable, so callers may build a unitinf_t from the
// master once this test has passed.
bool placeable(const data::item_t& item) {
    return item.master != nullptr && (info::unitinf_t(item.master).flags68() & kPlaceableBit) != 0;
}

bool has_master_option(const data::item_t& item) {
    return item.master != nullptr &&
           (info::unitinf_t(item.master).flags71() & kMasterPlacingOption) != 0;
}

bool has_skill_option(const info::skillinf_t& skill) {
    return (skill.flag_byte(kSkillOptionByte) & kSkillPlacingOption) != 0;
}

// Whether the unit may handle items at all: a unit whose actions are sealed
// (kind-25 passives) may not.
bool can_handle_items(const unit::unit_t& unit) {
    // Just the action bit of the mask matters here; a unit sealed in some other way still passes.
    return (logic::seal_mask(unit) & logic::kSealActions) == 0;
}

// The corner (x0, y0) stands for the unit's cell, even where its area spans several cells.
unit::cell_t cell_of(const unit::unit_t& unit) {
    return {unit.area().x0, unit.area().y0};
}

// Keeps the new floor item's actor hidden while the token lives: on the
// chain the floor item's creation started, else in the command container.
std::shared_ptr<void> hide_new_actor(system_t& system, const added_item_t& added) {
    // The value 0 means nothing; the shared_ptr serves purely as a lifetime handle.
    auto token = std::make_shared<int>(0);
    Interface::interface_t& ui = system.ui();
    driver::node_ptr hide = ui.make_hides_command(added.object->id(), {token});
    if (added.node)
        added.node->push(std::move(hide));
    else
        ui.container(Interface::role_t::command).push(std::move(hide));
    // The caller has to keep this result, since letting go of it ends the hiding.
    return token;
}

// The entry of the belongings that the placing tests read: inside the list
// and free to leave it.
const data::item_t* erasable_entry(data::item_list_t& list, std::int32_t index) {
    const data::item_t* entry = list.at(index);
    return entry != nullptr && list.can_erase(entry) == data::kItemAllowed ? entry : nullptr;
}

// An entry that may leave the belongings by hand: inside the list, not
// locked on its wearer, with a master record.
data::item_t* loose_entry(data::item_list_t& list, std::int32_t index) {
    // The null test comes first because the other two read the entry. The drop functions build a
    // unitinf_t from the master straight afterwards, so an entry without one is turned away here.
    data::item_t* entry = list.at(index);
    if (entry == nullptr || data::is_sealed_and_worn(*entry) || entry->master == nullptr)
        return nullptr;
    return entry;
}

// A free cell around the player where `entry`'s floor object may stand.
found_cell_t drop_cell(system_t& system, const unit::unit_t& player, const data::item_t& entry) {
    // Needs an entry with a master record, which loose_entry has made sure of for both callers.
    const info::unitinf_t master(entry.master);
    placement_t placement;
    placement.kind = master.kind();
    placement.size = master.size();
    placement.info_id = entry.id;
    placement.system = &system;
    // The search gets the player's corner cell and facing. can_drop_entry and drop_entry both come
    // through here, so they put the same question as long as the player stays put.
    return find_free_cell_spiral({player.area().x0, player.area().y0}, player.direction(),
                                 placement);
}

// What the placing tests read of a throw of entry `index`; empty when one
// of the preconditions fails.
struct throw_view_t {
    std::shared_ptr<unit::player_unit_t> player;
    // Set last by view_throw, so a non-null entry means that player and item_skill are filled too.
    // It points at the list's entry rather than a copy, so the list must not be changed while the
    // view is read.
    const data::item_t* entry = nullptr;
    info::skillinf_t item_skill;
    explicit operator bool() const { return entry != nullptr; }
};

throw_view_t view_throw(system_t& system, data::item_list_t& list, std::int32_t index,
                        std::int32_t mode) {
    throw_view_t view;
    // The mode merely has to name an existing action skill. The targets that the checks look at
    // come from the item's skill, so the modes that pass this test give equal answers.
    if (!placing_action_skill(mode)) return view;
    view.player = active_player(system);
    if (!view.player) return view;
    const data::item_t* entry = erasable_entry(list, index);
    if (entry == nullptr) return view;
    // The hard-throw shift is already included, so the checks judge the same skill that
    // prepare_throw will choose for this item.
    view.item_skill = throw_skill_for(system, entry->id);
    if (view.item_skill) view.entry = entry;
    return view;
}

// The sight test of the placing checks: the unit within the player's sight
// from the player's room.
class player_sight_t {
public:
    // Room and reach are worked out once here and reused for each unit tested. The object keeps a
    // reference to the player, so it must not outlive it.
    explicit player_sight_t(const unit::player_unit_t& player)
        : player_(player), room_(logic::unit_room(player)) {
        const unit::sight_t sight = player.sight_radius();
        // Blindness travels as a 1 beside the radius, which leaves in_reach to weigh the two
        // together.
        reach_ = {sight.radius, static_cast<std::uint8_t>(sight.blind ? 1 : 0)};
    }
    bool sees(const unit::unit_t& unit) const {
        return logic::in_reach(player_, unit, room_, reach_);
    }

private:
    const unit::player_unit_t& player_;
    std::int32_t room_;
    logic::reach_t reach_;
};

// Stops at the first unit that passes. Null units within a group are skipped, and without groups
// the answer is false.
template <typename Test>
bool any_target(const logic::targets_t& targets, Test&& test) {
    for (const logic::target_entry_t& group : targets.entries)
        for (const auto& unit : group.units)
            if (unit && test(*unit)) return true;
    return false;
}

}  // namespace

info::skillinf_t placing_action_skill(std::int32_t mode) {
    if (mode < kFirstPlacingMode || mode > kLastPlacingMode) return {};
    // Adding one maps the modes onto the table: mode -1 reads index 0, 0x1000002B, and mode 2
    // reads index 3, 0x1000002A. The range test above keeps the index inside the four entries.
    return info::skillinf_by_id(kPlacingSkills[static_cast<std::size_t>(mode + 1)]);
}

// The skill is settled in three steps: a base id from the item's record, the shift for a player
// with the hard-throw passive, then a lookup that can fall back to the plain throw. An item
// without a record leaves the first step with the plain id.
info::skillinf_t throw_skill_for(system_t& system, std::int32_t item_id) {
    const info::unitinf_t record = info::find_unitinf(item_id);
    std::int32_t id = kPlainThrowSkill;
    if (record) {
        switch (record.kind()) {
            case 6:
                id = kKindSixSkill;
                break;
            case 7:
                id = kKindSevenSkill;
                break;
            case 8:
                id = kKindEightSkill;
                break;
            case 9:
                id = kKindNineSkill;
                break;
            case 10: {
                const std::uint32_t figure = record.model_id();
                if (figure == kOwnSkillFigureA || figure == kOwnSkillFigureB) {
                    // The item's own skill flies as it is.
                    if (const info::skillinf_t own = info::skillinf_by_id(item_id)) return own;
                } else if (figure == kFigure62) {
                    id = kFigure62Skill;
                } else if (figure == kFigure63) {
                    // The item's low 16 bits are merged with OR, not added: an item id ending in
                    // 0x0005 gives 0x10000045, while one ending in 0x0041 gives 0x10000041 because
                    // bit 0x40 is already set.
                    id = (item_id & 0xFFFF) | kFigure63SkillBase;
                }
                break;
            }
            default:
                break;
        }
    }
    const auto player = active_player(system);
    // Looking up the shifted id before using it means that a skill without a harder variant keeps
    // its ordinary id instead of falling to the plain throw below.
    if (player && player->has_passive(kHardThrowPassive) &&
        info::skillinf_by_id(id + kHardThrowOffset))
        id += kHardThrowOffset;
    if (const info::skillinf_t skill = info::skillinf_by_id(id)) return skill;
    // The fallback is the unshifted plain throw, even for a player with the hard-throw passive.
    return info::skillinf_by_id(kPlainThrowSkill);
}

// Fills the record step by step, so after a false return it may hold some of its fields and must
// not be used. The tests on mode, player, entry and skill come before the first change to the
// belongings.
bool prepare_throw(system_t& system, std::int32_t index, throw_record_t& record,
                   std::int32_t mode) {
    record.action = placing_action_skill(mode);
    if (!record.action) return false;
    record.player = active_player(system);
    if (!record.player) return false;
    data::item_list_t list = belongings();
    data::item_t* entry = list.at(index);
    if (entry == nullptr || list.can_erase(entry) != data::kItemAllowed || !placeable(*entry))
        return false;
    record.item_skill = throw_skill_for(system, entry->id);
    if (!record.item_skill) return false;
    // Worn gear comes off before the copy is made, so the floor item is built from the entry as it
    // is once unworn. The gauges follow because a change of equipment can change the HP figures
    // they show.
    if (list.can_unequip(entry) == data::kItemAllowed) {
        list.unequip(entry);
        refresh_hp_gauges(system);
    }
    data::item_t copy = *entry;
    // Equipment keeps its owner in this field, so it is left alone there. For other items the
    // field is the count: from a stack of 5, the floor item gets 1.
    if (!copy.is_equipment()) copy.count_or_owner = 1;
    const added_item_t added = add_item(system, info::unitinf_t(entry->master),
                                        cell_of(*record.player), kSkillItem, copy, nullptr);
    if (!added.object) return false;
    record.item = added.object;
    // The entry shrinks once the floor item exists, so a failed creation does not lose the item.
    // With a count of 5 the second argument is false and one item leaves; with a count of 1, or
    // for equipment, the whole entry goes.
    list.erase(entry, entry->is_equipment() || entry->count() <= 1);
    // Without this the item could be seen lying at the player's feet before its flight begins.
    record.actor_hold = hide_new_actor(system, added);
    return true;
}

std::int32_t place_entry(system_t& system, main_t& driver, std::int32_t index,
                         const inputter::state_t& state, std::int32_t mode) {
    throw_record_t record;
    if (!prepare_throw(system, index, record, mode)) return kRefused;
    // From here on the use works on the floor item, not on the belongings entry. The hold moves
    // into the context, so the actor's hiding now depends on how long the use keeps the token.
    use_context_t use = use_context_t::from_item(record.item, record.item->item, record.action,
                                                 record.item_skill, std::move(record.actor_hold));
    perform_use(driver, record.player, state, use);
    return kCommandResultCloseAll;
}

std::int32_t place_underfoot(system_t& system, main_t& driver, const data::item_t& item,
                             const inputter::state_t& state, std::int32_t mode) {
    const info::skillinf_t action = placing_action_skill(mode);
    const auto player = active_player(system);
    if (!action || !player) return kRefused;
    // The floor item is chosen first and changed after the visit: splitting
    // a stack adds to the floor index the visit walks.
    std::shared_ptr<unit::litem_t> lying;
    info::skillinf_t item_skill;
    // The search covers the player's whole area, so an item under another of its cells is found as
    // well.
    const unit::area_t& area = player->area();
    system.lowers.visit_objects_in_rect(
        {area.x0, area.y0, area.x1, area.y1}, [&](unit::lower_t& object) {
            // Floor objects that are not items fail the cast and are passed over. The match goes
            // by id alone, so the count and flags of the item passed in do not matter.
            auto* floor = dynamic_cast<unit::litem_t*>(&object);
            if (floor == nullptr || floor->item.id != item.id || !placeable(floor->item))
                return false;
            item_skill = throw_skill_for(system, floor->item.id);
            if (!item_skill) return false;
            // Shared ownership keeps the chosen item alive after the visit has ended.
            lying = std::static_pointer_cast<unit::litem_t>(floor->shared_from_this());
            return true;
        });
    if (!lying) return kRefused;
    std::shared_ptr<unit::litem_t> thrown = lying;
    std::shared_ptr<void> hold;
    // A single item or a piece of equipment is thrown as it lies, with an empty hold. From a stack
    // of 3, a new floor item of 1 is made on the same cell and 2 stay lying.
    if (!lying->item.is_equipment() && lying->item.count_or_owner > 1) {
        data::item_t one = lying->item;
        one.count_or_owner = 1;
        const added_item_t added =
            add_item(system, info::unitinf_t(one.master), {lying->cell().x, lying->cell().y},
                     kItemInterface, one, nullptr);
        if (!added.object) return kRefused;
        // Counted down once the new item exists, so a failed creation leaves the stack whole.
        --lying->item.count_or_owner;
        thrown = added.object;
        hold = hide_new_actor(system, added);
    }
    use_context_t use =
        use_context_t::from_item(thrown, thrown->item, action, item_skill, std::move(hold));
    perform_use(driver, player, state, use);
    return kCommandResultCloseAll;
}

bool placing_is_safe(system_t& system, main_t& /*driver*/, std::int32_t index, std::int32_t mode) {
    data::item_list_t list = belongings();
    const throw_view_t view = view_throw(system, list, index, mode);
    if (!view) return false;
    // This pairing marks a throw meant for the party, the way placing_has_target reads it too, so
    // reaching a party member is no reason to warn and the targets need not be worked out.
    if (has_skill_option(view.item_skill) && !has_master_option(*view.entry)) return true;
    // Targets are computed from where the player stands and faces now, so the answer goes stale
    // once it moves or turns.
    const logic::targets_t targets =
        logic::compute_targets_for(view.item_skill, *view.player, view.player->direction());
    // With nobody to hit the throw counts as safe, while placing_has_target answers false in the
    // same case.
    if (targets.entries.empty()) return true;
    const bool sighted = view.player->has_passive(kSightedThrowPassive);
    const player_sight_t sight(*view.player);
    // A party member in any group, the nearest one (which mode 0 looks at
    // first) included, makes the throw unsafe.
    return !any_target(targets, [&](const unit::unit_t& unit) {
        // Without the passive, an unseen party member still makes the throw unsafe. With it, that
        // member is left out and the answer may be true.
        return logic::player_side_flags(unit) != 0 && (!sighted || sight.sees(unit));
    });
}

bool placing_has_target(system_t& system, main_t& /*driver*/, std::int32_t index,
                        std::int32_t mode) {
    data::item_list_t list = belongings();
    const throw_view_t view = view_throw(system, list, index, mode);
    if (!view) return false;
    const logic::targets_t targets =
        logic::compute_targets_for(view.item_skill, *view.player, view.player->direction());
    if (targets.entries.empty()) return false;
    const player_sight_t sight(*view.player);
    // An ordinary throw looks for enemies. The branch below is for a skill with the option on an
    // item without the master's option, and looks for party members instead.
    if (!has_skill_option(view.item_skill) || has_master_option(*view.entry)) {
        return any_target(targets, [&](const unit::unit_t& unit) {
            // Enemies have to be in sight whether or not the player has the passive, so a true
            // answer here rests on one it can see.
            return logic::enemy_side_flags(unit) != 0 && sight.sees(unit);
        });
    }
    const bool sighted = view.player->has_passive(kSightedThrowPassive);
    return any_target(targets, [&](const unit::unit_t& unit) {
        return logic::player_side_flags(unit) != 0 && (!sighted || sight.sees(unit));
    });
}

// Judges the entry and the player alone; neither targets nor the floor cell are looked at.
bool can_put_entry(system_t& system, std::int32_t index, bool strict) {
    data::item_list_t list = belongings();
    const data::item_t* entry = loose_entry(list, index);
    if (entry == nullptr || !placeable(*entry) || (strict && !has_master_option(*entry)))
        return false;
    const auto player = active_player(system);
    return player && can_handle_items(*player);
}

// The item passed in is not looked up in the belongings, so the tests on leaving them fall away
// and the placeable bit and the sealed actions decide.
bool can_put_item(system_t& system, main_t& /*driver*/, const data::item_t& item) {
    if (!placeable(item)) return false;
    const auto player = active_player(system);
    return player && can_handle_items(*player);
}

bool can_drop_entry(system_t& system, main_t& /*driver*/, std::int32_t index) {
    data::item_list_t list = belongings();
    const data::item_t* entry = loose_entry(list, index);
    if (entry == nullptr) return false;
    const auto player = active_player(system);
    // Nothing is reserved: drop_entry searches again, and the cell may be taken in between. The
    // placeable bit plays no part in dropping.
    return player && drop_cell(system, *player, *entry).found;
}

// Works in the order free cell, worn gear off, floor item, presentation, erasure, so the
// belongings keep the item until its floor copy exists.
std::int32_t drop_entry(system_t& system, main_t& /*driver*/, std::int32_t index, bool& sound) {
    data::item_list_t list = belongings();
    data::item_t* entry = loose_entry(list, index);
    const auto player = active_player(system);
    if (entry == nullptr || !player) return kRefused;
    const found_cell_t cell = drop_cell(system, *player, *entry);
    if (!cell.found) return kRefused;
    if (list.can_unequip(entry) == data::kItemAllowed) {
        list.unequip(entry);
        refresh_hp_gauges(system);
    }
    // The entry is passed uncut, so a stack lands with its full count, unlike the single item made
    // by prepare_throw.
    const added_item_t added = add_item(system, info::unitinf_t(entry->master),
                                        {cell.cell.x, cell.cell.y}, kSkillItem, *entry, nullptr);
    if (!added.object) return kRefused;
    // Unlike a throw, a drop makes no hide token, because the new actor is what the player should
    // see falling.
    drop_item_actor(system, added.node, *added.object, nullptr, 0.0);
    data::text_builder_t line = data::text_table().plain(kDroppedText);
    // The label and its count are read from the entry, so the line has to be built before the
    // erase below.
    line.set_slot(data::kSlotItem, data::item_label_with_count(*entry).c_str());
    command_chain_t chain(system.ui(), Interface::role_t::follow_up);
    chain.push(stamped_log_command(line.to_text().c_str()));
    chain.sound("sb050");
    // The chain above already carries the drop sound. A refusal returns earlier and leaves the
    // caller's flag as it was.
    sound = false;
    list.erase(entry, /*whole=*/true);
    return kCommandResultDone;
}

}  // namespace vessik::battle::io_ops
