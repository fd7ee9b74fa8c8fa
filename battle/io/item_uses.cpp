// Item use from the camp's menus over a running battle (see the header).
#include "battle/io/item_uses.h"

#include <algorithm>
#include <cstring>

#include "battle/actions/item_identify.h"
#include "battle/driver/executors.h"
#include "battle/io/belongings.h"
#include "battle/io/skill_uses.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/skill_usability.h"
#include "battle/units/spawn_cells.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/records/unit_record.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::io_ops {
namespace {

// The master kinds of the items that can be used.
constexpr std::int32_t kFirstUsableKind = 6;
constexpr std::int32_t kLastUsableKind = 10;
// Use kinds of a master record that take other items along.
constexpr std::int32_t kAppraisalUse = 1;
// Needs both picks; if one is missing, perform_item_use attaches neither.
constexpr std::int32_t kPairUse = 3;
constexpr std::int32_t kSingleUse = 6;
// The dungeon record's stream the appraisals draw from.
constexpr std::size_t kAppraisalStream = 22;
// Offset of the presentation id in a skill record.
constexpr std::size_t kPresentationOffset = 8;

constexpr std::uint32_t kIdentificationBits = data::kItemUnidentified | data::kItemIdentified;

bool usable_master(const data::item_t& item) {
    // An item without a master record passes, which leaves the decision to the skill lookup in the
    // callers.
    if (item.master == nullptr) return true;
    const std::int32_t kind = info::unitinf_t(item.master).kind();
    return kind >= kFirstUsableKind && kind <= kLastUsableKind;
}

// Equipment keeps its owner where other items keep their count, so an owner
// still has to match.
bool same_but_count(const data::item_t& a, const data::item_t& b) {
    // The two identification bits are masked out and is_unidentified() is compared in their place,
    // so items whose bits differ still match when that answer is the same.
    return a.id == b.id && a.master == b.master &&
           (a.flags & ~kIdentificationBits) == (b.flags & ~kIdentificationBits) &&
           a.is_unidentified() == b.is_unidentified() && a.extra == b.extra &&
           a.append == b.append && (!a.is_equipment() || a.count_or_owner == b.count_or_owner);
}

// Adds the count to the comparison. For equipment this changes nothing, since same_but_count has
// already compared the owner held in that field.
bool same_item(const data::item_t& a, const data::item_t& b) {
    return same_but_count(a, b) && a.count_or_owner == b.count_or_owner;
}

void mark_identified(data::item_t& item) {
    // Both bits change together, so an item does not end up marked identified and unidentified at
    // once. The other flags stay as they were.
    item.flags = (item.flags & ~data::kItemUnidentified) | data::kItemIdentified;
}

// The appraisal's draw: on success every unidentified belonging is
// identified and the use shows the wide appraisal's presentation.
void appraise(use_context_t& use, const data::item_t& chosen) {
    // Carries the outcome to the use through keep_b: the chosen item first, then, on success,
    // copies of the belongings that were unidentified.
    auto handed = std::make_shared<menu_items_t>();
    if (chosen.id != 0) logic::identify_item_id(chosen.id);
    handed->items.push_back(chosen);
    const double chance = ::battle_config().get_real(kWideAppraisalChanceConfig, 0.0);
    // The draw comes from the action stream, so adding, removing or moving a draw on that stream
    // changes the results that follow it.
    handed->success = Xorshift::chance(logic::action_stream(kAppraisalStream), chance);
    if (handed->success) {
        data::invalidate_items();
        // Copies first: identifying an id changes the belongings.
        std::vector<data::item_t> found;
        for (const data::item_t& entry : data::sections().items.get().items)
            if (entry.is_unidentified()) found.push_back(entry);
        for (data::item_t& entry : found) {
            if (entry.id == 0) continue;
            logic::identify_item_id(entry.id);
            // The identification goes by id and does not touch these copies, so their flags are
            // set here before they are handed on.
            mark_identified(entry);
        }
        handed->items.insert(handed->items.end(), found.begin(), found.end());
        // A reference, so the assignment below changes the use itself. The second skill is the one
        // replaced when the use has one.
        info::skillinf_t& replaced = use.second_skill ? use.second_skill : use.skill;
        if (replaced) {
            auto copy = std::make_unique<skill_copy_t>();
            // The presentation is patched in a private copy, so other uses of the same skill keep
            // theirs.
            std::memcpy(copy->data(), replaced.bytes(), copy->size());
            const std::int32_t effect = kWideAppraisalEffect;
            // Overwrites the four bytes from 8 to 11; the rest of the record stays as copied.
            std::memcpy(copy->data() + kPresentationOffset, &effect, sizeof effect);
            replaced = info::skillinf_t(copy->data());
            // The context must own the copy because its skill now reads those bytes. Moving the
            // pointer leaves the bytes at the same address, so the skill set just before stays
            // valid.
            use.owned.push_back(std::move(copy));
        }
    }
    use.keep_b = std::move(handed);
}

}  // namespace

std::shared_ptr<unit::litem_t> floor_item_for(system_t& system, const data::item_t& item) {
    const auto player = active_player(system);
    if (!player) return nullptr;
    const unit::area_t& area = player->area();
    const stratum::rect_t rect{area.x0, area.y0, area.x1, area.y1};
    std::shared_ptr<unit::litem_t> found;
    // Runs one pass over the floor objects under the player with the given comparison, leaving
    // found empty when nothing matches.
    const auto first_with = [&](bool (*match)(const data::item_t&, const data::item_t&)) {
        system.lowers.visit_objects_in_rect(rect, [&](unit::lower_t& object) {
            auto* floor_item = dynamic_cast<unit::litem_t*>(&object);
            if (floor_item == nullptr || !match(floor_item->item, item)) return false;
            found = std::static_pointer_cast<unit::litem_t>(floor_item->shared_from_this());
            return true;
        });
    };
    // The exact pass goes first so that the right stack is taken when several lie here: with
    // stacks of 2 and 5, asking for 5 finds the second. Asking for 3 matches neither, and the pass
    // without counts then settles for a stack of the same item.
    first_with(same_item);
    if (!found) first_with(same_but_count);
    return found;
}

bool can_use_item(system_t& system, const data::item_t& item) {
    if (!usable_master(item)) return false;
    // An item's use skill has the same id as the item, so an item without such a skill cannot be
    // used.
    const info::skillinf_t skill = info::skillinf_by_id(item.id);
    if (!skill) return false;
    const auto player = active_player(system);
    return player && logic::can_use_skill_mp(*player, skill);
}

// Answers 1 when the item can be used, -1 when just the MP test fails, and 0 when it cannot be
// used for another reason, such as a bad index, equipment or a missing skill.
std::int32_t item_usability(system_t& system, std::int32_t index) {
    const data::item_t* entry = belonging(index);
    if (entry == nullptr || entry->is_equipment() || !usable_master(*entry)) return 0;
    const info::skillinf_t skill = info::skillinf_by_id(entry->id);
    const auto player = active_player(system);
    if (!skill || !player) return 0;
    const auto& items = data::sections().items.get().items;
    // The entry's id also has to occur in the saved item list, otherwise the answer is 0 before MP
    // is looked at.
    const bool listed = std::any_of(items.begin(), items.end(), [&](const data::item_t& other) {
        return other.id == entry->id;
    });
    if (!listed) return 0;
    return logic::can_use_skill_mp(*player, skill) ? 1 : -1;
}

// Attaches the menu's picks to the use and then starts it. The picks are copied into keep_b, so a
// and b need to be valid just for this call. A use kind whose picks are missing still goes ahead,
// without them.
void perform_item_use(main_t& driver, const std::shared_ptr<unit::unit_t>& player,
                      const data::item_t& item, use_context_t& use, const inputter::state_t& state,
                      const data::item_t* a, const data::item_t* b) {
    if (!item.is_equipment() && item.master != nullptr) {
        const std::int32_t use_kind = info::unitinf_t(item.master).subtype();
        if (use_kind == kAppraisalUse && b != nullptr) {
            // The appraisal changes belongings and perhaps the use's skill, so it has to run
            // before perform_use below.
            appraise(use, *b);
        } else if (use_kind == kPairUse && a != nullptr && b != nullptr) {
            use.keep_b = std::make_shared<menu_items_t>(menu_items_t{{*a, *b}, false});
        } else if (use_kind == kSingleUse && b != nullptr) {
            use.keep_b = std::make_shared<menu_items_t>(menu_items_t{{*b}, false});
        }
    }
    perform_use(driver, player, state, use);
}

std::int32_t use_entry(system_t& system, main_t& driver, std::int32_t index,
                       const inputter::state_t& state, const data::item_t* a,
                       const data::item_t* b) {
    const data::item_t* entry = belonging(index);
    if (entry == nullptr) return kNothingDone;
    // Copied because the use may change the belongings, after which the entry pointer could no
    // longer be relied on.
    const data::item_t copy = *entry;
    const info::skillinf_t skill = info::skillinf_by_id(copy.id);
    const auto player = active_player(system);
    if (!skill || !player) return kNothingDone;
    // The context refers to the entry by index, so the belongings must not be reordered between
    // the menu's choice and this call.
    use_context_t use = use_context_t::for_entry(index, skill, 0);
    perform_item_use(driver, player, copy, use, state, a, b);
    return kHandedToBattle;
}

std::int32_t use_underfoot(system_t& system, main_t& driver, const data::item_t& item,
                           const inputter::state_t& state, const data::item_t* a,
                           const data::item_t* b) {
    const auto player = active_player(system);
    if (!player) return kNothingDone;
    const auto floor_item = floor_item_for(system, item);
    const info::skillinf_t skill = info::skillinf_by_id(item.id);
    // These tests come before the context is built, so a refusal leaves both the floor item and
    // the player untouched.
    if (!floor_item || !skill || !logic::can_use_skill_mp(*player, skill)) return kNothingDone;
    // Receives the found floor item as well as the item passed in; their counts can differ when
    // floor_item_for matched on its second pass.
    use_context_t use = use_context_t::for_floor_item(floor_item, item, skill, 0);
    perform_item_use(driver, player, item, use, state, a, b);
    return kHandedToBattle;
}

// Differs from use_entry in handing value to the context and starting through start_targeted_use.
// No menu picks are attached on this path.
std::int32_t use_entry_targeted(system_t& system, main_t& driver, std::int32_t index,
                                std::int32_t value, const inputter::state_t& state) {
    const data::item_t* entry = belonging(index);
    if (entry == nullptr) return kNothingDone;
    const info::skillinf_t skill = info::skillinf_by_id(entry->id);
    const auto player = active_player(system);
    if (!skill || !player) return kNothingDone;
    use_context_t use = use_context_t::for_entry(index, skill, value);
    start_targeted_use(driver, player, player->extra_turn_toggle(), state, use);
    return kHandedToBattle;
}

std::int32_t use_underfoot_targeted(system_t& system, main_t& driver, const data::item_t& item,
                                    std::int32_t value, const inputter::state_t& state) {
    const auto player = active_player(system);
    if (!player) return kNothingDone;
    const auto floor_item = floor_item_for(system, item);
    const info::skillinf_t skill = info::skillinf_by_id(item.id);
    if (!floor_item || !skill || !logic::can_use_skill_mp(*player, skill)) return kNothingDone;
    use_context_t use = use_context_t::for_floor_item(floor_item, item, skill, value);
    // The toggle is read from the player at the moment the use starts, as in use_entry_targeted.
    start_targeted_use(driver, player, player->extra_turn_toggle(), state, use);
    return kHandedToBattle;
}

// Marks the given object as well as its id, because it may be a copy that identifying the id does
// not reach. An item with id 0 is left alone.
void identify_item(data::item_t& item) {
    if (item.id == 0) return;
    mark_identified(item);
    logic::identify_item_id(item.id);
}

void refresh_identification(system_t& system) {
    const auto player = active_player(system);
    if (!player || !player->has_passive(kIdentifyBelongingsPassive)) return;
    const auto& items = data::sections().items.get().items;
    // Ids are gathered first because identifying one changes the belongings this loop walks.
    std::vector<std::int32_t> ids;
    bool any = false;
    for (const data::item_t& entry : items) {
        if (!entry.is_unidentified()) continue;
        // Set before the id test, so an unidentified entry with id 0 still leads to the
        // invalidation below although nothing is identified for it.
        any = true;
        if (entry.id != 0) ids.push_back(entry.id);
    }
    if (!any) return;
    data::invalidate_items();
    for (const std::int32_t id : ids) logic::identify_item_id(id);
}

// Changes the caller's items in place. Where two picked items share an id, the flag of each is
// still set, as the test looks at the item itself.
void identify_on_pickup(system_t& system, std::span<data::item_t> items) {
    const auto player = active_player(system);
    if (!player || !player->has_passive(kIdentifyPickedPassive)) return;
    for (data::item_t& item : items) {
        if (item.id == 0 || !item.is_unidentified()) continue;
        logic::identify_item_id(item.id);
        mark_identified(item);
    }
}

}  // namespace vessik::battle::io_ops
