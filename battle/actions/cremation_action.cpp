// Burning the party's and the enemies' burnable items (see the header).
#include "battle/actions/cremation_action.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/use_context.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/object_names.h"
#include "data/items/item.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

// Burns items out of the party's belongings or the enemies' carried objects and reports the
// losses. global_before_compute picks the owners, and burn_count draws how many rounds each one
// gets. Every round then makes a weighted pick through pick_burnt and removes the piece or stack,
// and emit_burns turns the tally per item id into log lines and pop-ups. All draws of one use come
// from a single local engine, so the order of owners and rounds decides the outcome.
constexpr std::int32_t kBurntText = 86;

// The master pointer is tested before a record is built from it, and equipment is ruled out
// whatever its group.
bool burnable(const data::item_t& item) {
    return !item.is_equipment() && item.master != nullptr &&
           info::unitinf_t(item.master).model_id() == kBurnableGroup;
}

// One weighted pick among `items` (pointers into a list), grouped by item
// id: a group by its total stack count, then an item of the group by its
// own. Items with a count of 0 or less take no part; `spared` is an id
// whose group is left out while it holds fewer than two pieces (0: none).
// Null when nothing can burn.
template <typename Item>
Item* pick_burnt(Xorshift::xorshift_t<32>& engine, const std::vector<Item*>& items,
                 std::int32_t spared) {
    // Example: id 5 with stacks of 3 and 1 and id 9 with a stack of 4 both weigh 4, so either is
    // picked half the time; within id 5 the larger stack is taken 3 times in 4. The map keeps ids
    // sorted, so the same engine state gives the same pick.
    std::map<std::int32_t, std::vector<weighted_value_t<Item*>>> groups;
    for (Item* item : items)
        if (item->count() > 0) groups[item->id].push_back({double(item->count()), item});
    std::vector<weighted_value_t<std::int32_t>> totals;
    for (const auto& [id, members] : groups) {
        const double total = sum_weights(members.begin(), members.end());
        // The total over all stacks counts: two stacks of one piece each make 2 and may still
        // burn.
        if (id == spared && total < 2.0) continue;
        totals.push_back({total, id});
    }
    const std::int32_t* group = weighted_pick_summed(engine, totals);
    if (group == nullptr) return nullptr;
    return *weighted_pick_summed(engine, groups[*group]);
}

}  // namespace

// Certain outcomes skip their draw, so the number of draws varies with the weights. With weights
// 0.3 and 0.1 for the second and third piece, more than one burns at 0.4, and of those cases 0.1 /
// 0.4 = 0.25 give three: 0.6 for one, 0.3 for two, 0.1 for three.
std::int32_t cremation_t::burn_count(Xorshift::xorshift_t<32>& engine) const {
    const double c = effect.weight(0);
    if (c < 1.0 && (c <= 0.0 || Xorshift::canonical(engine) >= c)) return 0;
    if (effect.param(0) != 0) return 1;
    const double w2 = effect.weight(1);
    const double w3 = effect.weight(2);
    const double s = w2 + w3;
    // The negated comparison also sends a NaN sum to one piece. From a sum of 1 upwards a second
    // piece is certain and only the ratio of the weights matters.
    if (!(s > 0.0) || (s < 1.0 && Xorshift::canonical(engine) >= s)) return 1;
    const double r = w3 / s;
    return r < 1.0 && (r <= 0.0 || Xorshift::canonical(engine) >= r) ? 2 : 3;
}

void cremation_t::burn_party(Xorshift::xorshift_t<32>& engine, std::int32_t count,
                             burnt_map_t& burnt) {
    std::vector<data::item_t>& items = data::sections().items.change().items;
    // The last piece of the item being used from the belongings is spared.
    const bool spare_used = is_player_unit(*user->unit) && use != nullptr && use->item_id != 0 &&
                            use->entry_index != kNoEntry;
    const std::int32_t spared = spare_used ? use->item_id : 0;
    for (std::int32_t k = 0; k < count; ++k) {
        // Rebuilt every round, because an erase moves the items behind it and would leave old
        // pointers aimed at the wrong ones. The spared rule is thus checked anew too: of three
        // pieces, two can burn.
        std::vector<data::item_t*> candidates;
        for (data::item_t& item : items)
            if (burnable(item)) candidates.push_back(&item);
        data::item_t* chosen = pick_burnt(engine, candidates, spared);
        if (chosen == nullptr) break;
        // The id is read before the item can be erased, since the pointer is no use afterwards.
        ++burnt[chosen->id];
        if (chosen->count_or_owner > 1)
            --chosen->count_or_owner;
        else
            items.erase(items.begin() + (chosen - items.data()));
    }
}

bool cremation_t::global_before_compute(target_list_t& targets) {
    const bool users_own = effect.param(0) != 0;
    unit::unit_t* party = nullptr;
    std::vector<unit::enemy_unit_t*> enemies;
    if (!users_own) {
        for (const auto& target : targets) {
            unit::unit_t& unit = *target->unit;
            // However many party units are targeted, the shared belongings burn once, with the
            // last of them as the owner shown.
            if (is_player_unit(unit)) party = &unit;
            auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&unit);
            if (enemy != nullptr && !enemy->status().carried.empty()) enemies.push_back(enemy);
        }
    } else if (is_player_unit(*user->unit)) {
        party = user->unit;
    }

    Xorshift::xorshift_t<32>& stream = action_stream(kCremationStream);
    // The copy must be taken before the discard, so that this use draws from the state the stream
    // had on entry.
    Xorshift::xorshift_t<32> engine = stream;
    stream.discard(1);

    // Drawn even without a party, so the enemies' draws follow it in either case.
    const std::int32_t count = burn_count(engine);
    if (party != nullptr && count > 0) {
        burnt_map_t burnt;
        burn_party(engine, count, burnt);
        if (!burnt.empty()) data::invalidate_items();
        emit_burns(burnt, *party);
    }
    for (unit::enemy_unit_t* enemy : enemies) {
        const std::int32_t pieces = burn_count(engine);
        // Leaves before the carried items are taken out, so an enemy spared by the draw needs
        // nothing put back.
        if (pieces == 0) continue;
        burnt_map_t burnt;
        std::deque<data::item_t> carried = enemy->take_carried();
        for (std::int32_t k = 0; k < pieces; ++k) {
            std::vector<data::item_t*> candidates;
            for (data::item_t& item : carried)
                if (burnable(item)) candidates.push_back(&item);
            data::item_t* chosen = pick_burnt(engine, candidates, 0);
            if (chosen == nullptr) break;
            // One round burns an enemy's whole stack, where the party loses a single piece: a
            // stack of 5 adds 5 to the tally.
            burnt[chosen->id] += chosen->count();
            carried.erase(
                std::find_if(carried.begin(), carried.end(),
                             [chosen](const data::item_t& item) { return &item == chosen; }));
        }
        // Carrying puts an item in front: the rest go back last first.
        for (auto item = carried.rbegin(); item != carried.rend(); ++item) enemy->carry(*item);
        emit_burns(burnt, *enemy);
    }
    return true;
}

// An empty tally shows nothing. p0 picks the variant of both lines and pop-ups, 6 when it is 0 and
// 3 otherwise, so the two must be switched together.
void cremation_t::emit_burns(const burnt_map_t& burnt, const unit::unit_t& owner) {
    const bool targets_items = effect.param(0) == 0;
    for (const auto& [id, pieces] : burnt) {
        data::text_builder_t line = data::text_table().plain(kBurntText);
        unit::append_colored_name(line, owner).set_name(id).set_number(pieces);
        if (targets_items)
            push_show_log<6>(*act, line.to_text());
        else
            push_show_log<3>(*act, line.to_text());
    }
    const auto& area = owner.area();
    for (const auto& [id, pieces] : burnt) {
        std::unique_ptr<act::burn_item_t<0>> popup;
        if (targets_items)
            popup = std::make_unique<act::burn_item_t<6>>();
        else
            popup = std::make_unique<act::burn_item_t<3>>();
        // The pop-up's style word carries the owner's id: any owner selects
        // the second style.
        popup->alt_style = static_cast<std::int32_t>(owner.id());
        popup->cell = {area.x0, area.y0};
        popup->item = id;
        act->suborders.push_back(std::move(popup));
    }
}

}  // namespace vessik::battle::logic
