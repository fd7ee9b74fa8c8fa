// Actor-creation records and the view commands of units and floor objects.
#include "battle/units/unit_view.h"

#include <algorithm>
#include <set>

#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/valet_unit.h"
#include "battle/view/logic_view_entries.h"
#include "battle/view/target_scans.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

constexpr std::uint32_t kNoModel = 0x21FFFFFF;
constexpr std::int32_t kShrinkCondition = 0x24000035;
constexpr std::int32_t kShrinkKind = 159;

// The lowest byte of the flags, taken as a whole. Its bit 0 is also read on its own elsewhere in
// this file, so a unit with bit 0 set has a nonzero byte 0 too.
std::uint32_t byte0(const unit::unit_t& unit) {
    return unit.flags() & 0xFFu;
}
std::uint32_t byte1(const unit::unit_t& unit) {
    return (unit.flags() >> 8) & 0xFFu;
}

// Byte 0 outranks byte 1: flags 0x0201 give 13 although byte 1 is 2, while 0x0200 falls through to
// the size test. Within byte 1, bit 0x02 is tested before 0x04, so a unit carrying both is shown
// by size.
std::int32_t appearance_of(const unit::unit_t& unit) {
    if (byte0(unit) != 0) return 12 + static_cast<std::int32_t>(unit.flags() & 1u);
    if (byte1(unit) == 0) return 0;
    if ((byte1(unit) & 0x02) != 0) {
        // Without a base record the size counts as 1, which gives 9. Size 2 gives 10 and anything
        // larger 11.
        const std::int32_t size = unit.base_record() ? unit.base_record().size() : 1;
        return size <= 1 ? 9 : size == 2 ? 10 : 11;
    }
    if ((byte1(unit) & 0x04) != 0) return 8;
    return (unit.current_record().flags70() & 0x02) != 0 ? 6 : 7;
}

// The counterpart for floor objects, read from the record alone. Kinds 6 to 11 are settled before
// the flag is looked at, so the flag changes only the others: kind 4 gives 4 without it and 5 with
// it.
std::int32_t appearance_of(const info::unitinf_t& record) {
    const std::int32_t kind = record.kind();
    if (kind >= 6 && kind <= 11) return 2;
    if ((record.flags70() & 0x01) != 0) return 5;
    switch (kind) {
        case 3:
            return 1;
        case 4:
            return 4;
        case 5:
            return 3;
        default:
            return 0;
    }
}

// Compares the id inside each entry rather than looking up a key, so this walks the table until
// the first match. A unit without a table holds nothing.
bool holds_condition(const unit::unit_t& unit, std::int32_t id) {
    const data::timed_passives_t* table = unit.conditions();
    if (table == nullptr) return false;
    return std::any_of(table->begin(), table->end(),
                       [&](const auto& entry) { return entry.second.id == id; });
}

// Without a layout the answer is 0.0, and both creation records take it over as their shadow
// value.
double stage_scale(const system_t& system) {
    stratum::implement_t* layout = system.floor_holder().layout();
    return layout != nullptr ? layout->stage().scale : 0.0;
}

Interface::command_t command(command_kind_t kind, std::uint32_t actor) {
    return Interface::actor_command(kind, actor);
}

}  // namespace

namespace logic {

figure_scales_t figure_scales(const unit::unit_t& unit, bool shrunk, bool skip_second) {
    figure_scales_t scales;
    scales.model_id = static_cast<std::uint32_t>(actor_record_of(unit.current_record()));
    if (shrunk) {
        float least = 0.0f;
        // `least` starts at 0, so without `found` no positive amount would ever count as smaller.
        // The first matching record is taken whatever its amount.
        bool found = false;
        for (const info::passiveinf_t record : info::passive_table().equal_range(kShrinkCondition))
            if (record.kind() == kShrinkKind && (!found || record.amount(0) < least)) {
                least = record.amount(0);
                found = true;
            }
        // The limit is applied to the minimum, not to each record: amounts 12 and 0.4 give 0.4,
        // while 12 alone gives 0.5. Exactly 10 is still used as it is.
        scales.first = !found || least > 10.0f ? 0.5f : least;
    }
    // Either byte can open this branch, but byte 0 alone picks the setting. Flags 0x0401 enter
    // through byte 1 and still read setting 116, because byte 0 is nonzero; 0x0400 reads 117.
    if (!skip_second && ((byte1(unit) & 0x04) != 0 || (byte0(unit) & 0x0C) != 0))
        scales.second =
            static_cast<float>(battle_config().get_real(byte0(unit) != 0 ? 116 : 117, 1.0));
    return scales;
}

}  // namespace logic

std::int32_t actor_record_of(const info::unitinf_t& record) {
    const std::uint32_t model = record.model_id();
    return model == kNoModel ? record.id() : static_cast<std::int32_t>(model);
}

// Takes the unit's state as it is at the call. The record is a separate object, so what the unit
// does afterwards does not reach a creation command already queued.
std::shared_ptr<Interface::unit_actor_init_t> unit_actor_init(system_t& system,
                                                              const unit::unit_t& unit) {
    auto init = std::make_shared<Interface::unit_actor_init_t>();
    const info::unitinf_t& record = unit.current_record();
    init->unit = unit.id();
    init->is_unit = 1;
    init->unit_init_flag = static_cast<std::uint8_t>(unit.flags() & 1u);
    init->record_id = actor_record_of(record);
    init->kind = appearance_of(unit);
    init->size = record ? record.size() : 1;
    init->shadow = stage_scale(system);
    // The two factors part ways here: `second` becomes the record's scale and `first`, the shrink
    // factor, its alpha. The shrink is asked for only while the unit holds the condition.
    const logic::figure_scales_t scales =
        logic::figure_scales(unit, holds_condition(unit, kShrinkCondition), false);
    init->scale = scales.second;
    init->alpha = scales.first;
    init->fades = 0;
    init->second_creation_flag = 1;
    // Kind 8 arises only with byte 0 zero and byte 1 holding 0x04 without 0x02. Changing the order
    // of tests in appearance_of therefore also changes which units get these aura values.
    if (init->kind == 8) {
        init->aura.kind = 5;
        const auto [a, b] = unit.actor_factors();
        init->aura.size_factor = a;
        init->aura.particle_factor = b;
    }
    init->cell = {unit.area().x0, unit.area().y0};
    init->direction = unit.direction();
    init->figure_option = static_cast<std::uint8_t>((record.flags70() & 0x08) != 0);
    init->unit_flag = static_cast<std::uint8_t>(byte1(unit) != 0);
    return init;
}

// Fills fewer fields than unit_actor_init. Scale, alpha, direction, aura and the unit marks keep
// the defaults of the record type, so a new default there shows up on floor objects.
std::shared_ptr<Interface::unit_actor_init_t> lower_actor_init(system_t& system,
                                                               const unit::lower_t& object) {
    auto init = std::make_shared<Interface::unit_actor_init_t>();
    const info::unitinf_t& record = object.current_record();
    init->unit = object.id();
    init->record_id = actor_record_of(record);
    init->kind = appearance_of(record);
    init->shadow = stage_scale(system);
    init->fades = static_cast<std::uint8_t>(record.flags71() & 0x01);
    init->cell = {object.cell().x, object.cell().y};
    init->unit_flag = 1;
    return init;
}

// The least interface makes an actor for every record, so the zero-second
// wait that stands in for a refused one is never needed here.
driver::node_ptr make_unit_actor(system_t& system, const unit::unit_t& unit, std::int32_t mode,
                                 role_t role) {
    return make_unit_actor(system, nullptr, unit, mode, role);
}

driver::node_ptr make_unit_actor(system_t& system, const driver::node_ptr& after,
                                 const unit::unit_t& unit, std::int32_t mode, role_t role) {
    Interface::command_t add = command(command_kind_t::add_actor, unit.id());
    add.data = unit_actor_init(system, unit);
    // The creation must be pushed before the view is built, since its node is what the view
    // commands are hung after.
    driver::node_ptr node = system.ui().push(role, std::move(add), after);
    append_unit_view(system, node, unit, mode);
    return node;
}

driver::node_ptr make_lower_actor(system_t& system, const unit::lower_t& object, std::int32_t mode,
                                  role_t role) {
    Interface::command_t add = command(command_kind_t::add_actor, object.id());
    add.data = lower_actor_init(system, object);
    driver::node_ptr node = system.ui().push(role, std::move(add));
    append_lower_view(system, node, object, mode);
    return node;
}

// Every command here is hung after the same node, not after the one pushed before it, so none may
// rely on an earlier one having finished. Units with flag bit 0 leave early and do not reach the
// refresh at the end.
void append_unit_view(system_t& system, const driver::node_ptr& after, const unit::unit_t& unit,
                      std::int32_t mode) {
    Interface::interface_t& ui = system.ui();
    const auto push = [&](Interface::command_t c) {
        ui.push(role_t::command, std::move(c), after);
    };
    const std::uint32_t id = unit.id();

    // Only companions have a cockpit entry, and it is left out when the view belongs to a
    // presentation step.
    if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&unit);
        valet != nullptr && mode != kPresentationView) {
        Interface::command_t cockpit = command(command_kind_t::valet_cockpit, id);
        // The key number is unsigned and travels as a signed value, so numbers from 0x80000000 on
        // arrive negative; a reader has to cast back.
        cockpit.ints = {unit.current_record().id(), valet->stored_status().level,
                        static_cast<std::int32_t>(valet->order_key.number),
                        valet->order_key.group ? 1 : 0};
        cockpit.reals = {valet->hp(), valet->max_hp()};
        push(std::move(cockpit));
    }

    const std::vector<std::int32_t> marks = unit.condition_marks();
    const std::vector<unit::effect_mark_t> effects = unit.effect_marks();
    // Marks go into the integers and each effect adds three reals: id, first factor, second
    // factor. Two effects make six reals, so a reader steps by three. With both lists empty no
    // command is sent.
    if (!marks.empty() || !effects.empty()) {
        Interface::command_t icons = command(command_kind_t::actor_condition, id);
        icons.ints = marks;
        for (const unit::effect_mark_t& effect : effects)
            icons.reals.insert(icons.reals.end(),
                               {double(effect.id), double(effect.factor1), double(effect.factor2)});
        push(std::move(icons));
    }

    // Asking for the controller may fill the unit's empty slot; every unit a
    // view is made for is held by the battle as a mutable object.
    logic::log_t& controller = unit_log_get(const_cast<unit::unit_t&>(unit));
    // A nonzero `floor_under` is an answer already known: positive means lit, negative not lit.
    // Zero means it has to be worked out now, and a missing result counts as not lit.
    const bool lit = controller.floor_under != 0
                         ? controller.floor_under > 0
                         : logic::floor_under_state(unit, controller).value_or(false);
    if (lit) {
        Interface::command_t aura = command(command_kind_t::change_aura, id);
        const auto [a, b] = unit.actor_factors();
        aura.ints = {2};
        aura.reals = {a, b};
        aura.flag = true;  // on
        push(std::move(aura));
    }

    Interface::command_t gauge = command(command_kind_t::hp_gauge, id);
    gauge.text = unit.display_name();
    gauge.flag = unit.is_in_danger();
    gauge.reals = {unit.hp(), unit.max_hp()};
    push(std::move(gauge));

    const auto part = [&](std::int32_t slot, std::uint32_t item) {
        Interface::command_t c = command(command_kind_t::set_actor_part, id);
        c.ints = {slot, static_cast<std::int32_t>(item)};
        push(std::move(c));
    };
    const info::unitinf_t& record = unit.current_record();
    // Both pieces share one number under different high bytes. A record without a model goes on
    // only if its id is 10, with the number 0x20, giving 0x2E000020 and 0x30000020. Otherwise the
    // low 24 bits of the model id are used.
    if ((unit.flags() & 1u) != 0) {
        const std::uint32_t e = record.model_id();
        std::uint32_t n = 0;
        if (e == kNoModel) {
            if (record.id() != 10) return;
            n = 0x20;
        } else {
            n = e & 0x00FFFFFFu;
        }
        // A number of 0 sends item 0 instead of a bare prefix, so both slots still get a command.
        part(0, n != 0 ? 0x2E000000u | n : 0);
        part(1, n != 0 ? 0x30000000u | n : 0);
        return;
    }
    // Here the piece comes from the record's own id, not its model: low 24 bits of 0x12 give
    // 0x34000012 in slot 0.
    if ((record.flags74() & 0x80) != 0) {
        const std::uint32_t m = static_cast<std::uint32_t>(record.id()) & 0x00FFFFFFu;
        part(0, m != 0 ? 0x34000000u | m : 0);
    }
    if (byte1(unit) != 0) append_view_refresh(system, after, mode);
}

// The trap's shown state ("ext") is not kept by the floor objects yet, so a
// hidden trap's fade is left to the traps' own entry onto the floor.
void append_lower_view(system_t& system, const driver::node_ptr& after, const unit::lower_t& object,
                       std::int32_t mode) {
    // A trap that can hide fades: out while it is hidden, in once it is
    // not; a difficulty that reveals everything shows it as it stands.
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object);
    // A missing difficulty reveals nothing, so a trap that can hide still gets its fade command.
    const bool reveal_all = system.difficulty && (system.difficulty.flags() & 0x01u) != 0;
    if (trap != nullptr && !reveal_all && (trap->current_record().flags71() & 0x01u) != 0) {
        Interface::command_t fade = command(command_kind_t::fade_actor, object.id());
        fade.flag = !trap->ext;
        fade.ints = {1};
        system.ui().push(role_t::command, std::move(fade), after);
    }
    Interface::command_t footer = command(command_kind_t::footer, object.id());
    footer.text = object.display_name();
    system.ui().push(role_t::command, std::move(footer), after);
    append_view_refresh(system, after, mode);
}

// Other modes return at once, so callers may call this without checking the mode themselves.
void append_view_refresh(system_t& system, const driver::node_ptr& after, std::int32_t mode) {
    if (mode != kPresentationView) return;
    const auto player = active_player(system);
    if (!player) return;
    const unit::sight_t sight = player->sight_radius();
    const stratum::implement_t* layout = system.floor_holder().layout();
    // -1 stands for no room, also when there is no layout, and sends the scan below to the branch
    // that is not bound to a room.
    const std::int32_t room = layout != nullptr ? layout->room_of(logic::cell_index(*player)) : -1;
    logic::scoped_t scan;
    // The scan limited to a room needs both sight and a room. A blind player takes the other
    // branch even when standing in a room.
    if (!sight.blind && room >= 0) {
        std::unique_ptr<std::set<std::int32_t>> no_pending;
        logic::scan_targets_in(scan, system, *player, sight.radius, no_pending, room);
    } else {
        logic::scan_all_targets(scan, system, *player, sight.radius);
    }
    Interface::interface_t& ui = system.ui();
    for (const auto& [id, value, token] : scan.leaving) {
        Interface::command_t hide = command(command_kind_t::hide_actors, id);
        hide.ints = {1, 0, 0, 0, -1};
        hide.seconds = value;
        hide.watch = token;
        ui.push(role_t::command, std::move(hide), after);
    }
    if (!scan.discards.empty()) {
        Interface::command_t keep = command(command_kind_t::keep_alive, 0);
        // The discarded objects move into the command, which keeps them alive after `scan` ends
        // with this function. `scan.discards` must not be read after this.
        keep.data = std::make_shared<std::vector<std::shared_ptr<void>>>(std::move(scan.discards));
        ui.push(role_t::command, std::move(keep), after);
    }
    if (!scan.markers.empty()) {
        Interface::command_t marker = command(command_kind_t::marker, 0);
        for (const std::uint32_t unit_id : scan.markers)
            marker.ints.push_back(static_cast<std::int32_t>(unit_id));
        ui.push(role_t::command, std::move(marker), after);
    }
}

// The mode chosen here decides what the view contains: a set-up view includes the companion's
// cockpit but no refresh, a presentation view the reverse. An object that is neither a unit nor a
// lower object gets no actor and the result is null.
driver::node_ptr create_actor(system_t& system, const unit::object_t& object) {
    const bool setup = system.setup_cell != nullptr;
    const std::int32_t mode = setup ? kSetupView : kPresentationView;
    const role_t role = setup ? role_t::setup : role_t::presentation;
    if (const auto* fighter = dynamic_cast<const unit::unit_t*>(&object))
        return make_unit_actor(system, *fighter, mode, role);
    if (const auto* lower = dynamic_cast<const unit::lower_t*>(&object))
        return make_lower_actor(system, *lower, mode, role);
    return nullptr;
}

}  // namespace vessik::battle
