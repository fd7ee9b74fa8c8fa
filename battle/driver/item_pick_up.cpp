// The driver's pick-up of a stopped-on item.
#include "battle/driver/item_pick_up.h"

#include "battle/driver/battle_main.h"
#include "battle/io/floor_pick_up.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"

namespace vessik::battle {
namespace {

// "Picked up ..." before the item's name, one line per line of the text.
constexpr std::int32_t kPickedUpText = 9;

}  // namespace

floor_interaction_t pick_up_item(main_t& driver, unit::litem_t& item,
                                 unit::player_unit_t& /*player*/, step_context_t& context) {
    system_t& system = driver.system();
    const std::int32_t index = take_into_belongings(system, item.item);
    if (index < 0) return {};
    auto chain = std::make_shared<command_chain_t>(system.ui(), Interface::role_t::command);
    chain->push(system.ui().erase_actor(item.id()));
    system.lowers.remove(item.id());
    chain->sound("sb050");
    context.clear();
    context.add_lines(kPickedUpText, {std::nullopt, &item});
    return {false, false, index, nullptr, std::move(chain)};
}

}  // namespace vessik::battle
