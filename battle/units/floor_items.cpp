// Floor items: creation with the identification check, and the drop.
#include "battle/units/floor_items.h"

#include "battle/system/system.h"
#include "battle/units/unit_view.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

// Source 4 has no name in item_source_t but is checked like 0, 2 and 3. A presentation drop that
// already carries either identification flag keeps its state.
bool checks_identification(std::int32_t source, const data::item_t& item) {
    switch (source) {
        case kInitialItem:
        case kSelectItem:
        case kRewardItem:
        case 4:
            return true;
        case kPresentationDrop:
            return (item.flags & (data::kItemUnidentified | data::kItemIdentified)) == 0;
        default:
            return false;
    }
}

void settle_identification(data::item_t& item, const info::unitinf_t& record) {
    if ((item.flags & data::kItemIdentified) != 0) return;
    const bool flagless = (item.flags & data::kItemUnidentified) == 0;
    // An item with neither flag stays that way when bit 0 of record byte 68 is set. An item marked
    // unidentified goes on to the dungeon's state whatever its record says.
    if (flagless && record && (record.flags68() & 0x01) != 0) return;
    const data::identify_state_t state =
        data::dungeon_instance().get().identify.get().state(item.id);
    if (state.outcome == 2 && state.identified != 0) {
        // The two flags are swapped together, so an item settled here never carries both.
        item.flags &= ~data::kItemUnidentified;
        item.flags |= data::kItemIdentified;
    }
}

}  // namespace

added_item_t add_item(system_t& system, const info::unitinf_t& record, unit::cell_t cell,
                      std::int32_t source, const data::item_t& item,
                      const std::shared_ptr<const void>& source_object) {
    // The identification is settled on a copy, so the caller's item keeps its flags.
    data::item_t copy = item;
    // An item with id 0 has nothing the dungeon could have identified and skips the check.
    if (checks_identification(source, copy) && copy.id != 0)
        settle_identification(copy, info::unitinf_t(copy.master));
    const unit::object_args_t args{&system, unit::next_object_id(system.serial_counter), record,
                                   nullptr, cell};
    auto object = std::make_shared<unit::litem_t>(args, copy);
    system.lowers.add(object);
    // The object joins the floor's list first; its actor's node is then what the commands below
    // wait on.
    const driver::node_ptr node = create_actor(system, *object);
    if (source_object) {
        Interface::command_t hide =
            Interface::actor_command(command_kind_t::hide_actors, object->id());
        hide.ints = {1, 0, 0, 0, -1};
        hide.watch = source_object;
        // Both commands are pushed after the actor's own node and not after each other, so neither
        // reaches the actor before it is made.
        system.ui().push(role_t::command, std::move(hide), node);
        Interface::command_t follow =
            Interface::actor_command(command_kind_t::follow_source, object->id());
        follow.watch = source_object;
        system.ui().push(role_t::command, std::move(follow), node);
    }
    return {object, node, record};
}

void drop_item_actor(system_t& system, const driver::node_ptr& node, const unit::litem_t& item,
                     const std::shared_ptr<const void>& watched, double delay) {
    if (!node) return;
    Interface::interface_t& ui = system.ui();
    Interface::command_t lift = Interface::actor_command(command_kind_t::lift_actor, item.id());
    lift.reals = {2.0};
    // The lift follows the actor's node, and its own node is what the waiting chain below watches.
    const driver::node_ptr lifted = ui.push(role_t::command, std::move(lift), node);
    // Held through a weak pointer, so the waiting command does not itself keep the lift's node
    // alive and the wait can end.
    driver::node_ptr chain =
        ui.push(role_t::command, Interface::wait_watch_command(std::weak_ptr<const void>(lifted)));
    chain = ui.push(role_t::command, Interface::wait_watch_command(watched), chain);
    // Each wait is pushed after the one before, so the delay starts counting only once `watched`
    // has expired. Pushed side by side, the two waits would overlap and the item could fall early.
    chain = ui.push(role_t::command, Interface::wait_command(delay), chain);
    Interface::command_t fall = Interface::actor_command(command_kind_t::subside, item.id());
    fall.seconds = 1.0;
    ui.push(role_t::command, std::move(fall), chain);
}

}  // namespace vessik::battle
