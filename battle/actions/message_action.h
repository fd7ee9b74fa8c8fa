// The message action (kind 69), which writes a text of the skill into the
// battle log at a chosen timing, and the program-wide list of pending text
// arguments it fills its placeholders from: the camp registers the name of
// an item it sent away, and the next matching message of that unit shows
// it. Arguments older than 30 seconds of the elapsed-time clock are
// dropped unused. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/resolver/logic_action.h"
#include "data/items/item.h"

namespace vessik::battle {

// How long an argument waits for its message, in seconds.
inline constexpr double kMessageArgumentLife = 30.0;

struct message_argument_t {
    double stamp = 0.0;  // elapsed-time clock when registered
    // A unit's data id (top byte 0) or battle object id (top byte 0x20).
    std::int32_t owner = 0;
    // The use's item or skill id (top byte 2 to 8) or the effect row's own
    // id (top byte 0x10) it waits for.
    std::int32_t key = 0;
    std::int32_t slot = 0;  // the placeholder (data::text_slot_t) it fills
    std::wstring colour;
    std::wstring text;
};

// The pending arguments, oldest first.
std::vector<message_argument_t>& message_arguments();
void clear_message_arguments();

// Registers the label of `item` (no effect without a master record) for
// "<item>" in the item colour, stamped now.
void register_item_message(std::int32_t owner, std::int32_t key, const data::item_t& item);

namespace logic {

// Text p0 of group 2 with the pending arguments of the user and the use
// filled in and the user's name in "<unit>", written at timing p2 (0 to 4
// and 6 to 8; any other value 5). False for text 0.
class message_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

}  // namespace logic
}  // namespace vessik::battle
