// Robbing items (kind 37): an enemy thief takes one item from the party or
// from another enemy; a thief allied to the party takes it into the
// party's belongings. The hit test decides whether there is anything to
// take; the application draws what goes on the dungeon record's steal
// stream.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"
#include "data/items/item.h"
#include "data/records/unit_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Where the victim's participant records a robbery, for a later step
// request of the same use.
inline constexpr std::size_t kItemStolenState = 0;
inline constexpr std::size_t kMoneyTakenState = 1;

// The one item a gold thief goes for.
inline constexpr std::int32_t kGoldItem = 0x21000060;

// Whether `thief` may rob `victim` at all: never an object, never by a
// party member, never a victim allied to the party; an allied thief needs
// room in the party's belongings; an enemy thief must carry nothing unless
// its rank has bit 1.
bool steal_possible(const unit::unit_t& thief, const unit::unit_t& victim);
// Whether the victim holds something the thief (its unit record) may take.
bool has_loot(const unit::unit_t& victim, const info::unitinf_t& thief);
// A thief whose unit record has bit 1 of byte 72.
bool is_gold_thief(const info::unitinf_t& thief);
// The weight of an item id in the party's belongings (0 for ids without
// one).
double steal_weight(std::int32_t id);

class steal_t final : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    bool is_hit(participant_t& target) override;
    bool apply(act::subject_t& subject, participant_t& target) override;

private:
    bool rob_party(participant_t& target);
    bool rob_enemy(participant_t& target);
    // Whether the thief can take `item` as it stands.
    bool can_receive(const data::item_t& item) const;
    // Hands `item` to the thief with the line of `enemy_text` (an enemy
    // thief) or 149 (an allied one); false when it cannot take it.
    bool receive_item(participant_t& target, data::item_t item, std::int32_t enemy_text);
    void log_failure();
};

// The evaluator of kind 37: 0 when the candidate can be robbed; else 2 for
// a user whose rank has bit 1 after a prior 1, otherwise 1.
std::int32_t steal_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                            const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
