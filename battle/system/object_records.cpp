// Saved unit and floor object records.
#include "battle/system/object_records.h"

#include <array>
#include <vector>

#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_hold.h"
#include "battle/units/valet_unit.h"
#include "data/save/save_record.h"
#include "vlib/doc_reader.h"

namespace vessik::battle {
namespace {

// A unit record without "seeds": the high word of the engine's default
// state with a low word of 0, not the full state a new unit gets.
constexpr std::uint64_t kMissingSeeds = std::uint64_t{kDefaultEngineHigh} << 32;

bool is_trap_record(std::int32_t kind) {
    return kind == 3 || kind == 4 || kind == 5 || kind == 12;
}
// Kinds 6 to 11 do not overlap the trap kinds 3, 4, 5 and 12, so the order of the two tests in
// read_lower_record does not matter.
bool is_item_record(std::int32_t kind) {
    return kind >= 6 && kind <= 11;
}

// The fallback stands in whenever the node yields no integer, so an older or partial record still
// builds an object.
std::int32_t int_or(const doc_node_t& node, std::int32_t fallback) {
    return doc_get_int(node).value_or(fallback);
}

void put_key_int(data::packer_t& scope, const char* key, std::int32_t value) {
    scope.put_string(key);
    scope.put_int32(value);
}

// Both keys are written for every object, with race 0 when there is no base record. The readers
// below take neither of them: they get the record from their caller and draw a new id.
void save_object_keys(const unit::object_t& object, data::packer_t& scope) {
    put_key_int(scope, "unit", static_cast<std::int32_t>(object.id()));
    put_key_int(scope, "race", object.base_record() ? object.base_record().id() : 0);
}

// The player's and the AI controller, each under its key when the unit has
// it; the plain log is never saved.
void save_controllers(const unit::unit_t& fighter, data::packer_t& scope) {
    if (const auto& pc = fighter.controllers().pc) {
        scope.put_string("pc");
        data::packer_t array(scope);
        pc->save(array);
    }
    if (const auto& ai = fighter.controllers().ai) {
        scope.put_string("ai");
        data::packer_t array(scope);
        ai->save(array);
    }
}

// A controller is rebuilt only from a non-empty array; otherwise its slot
// stays empty and the controller is made fresh on first request.
void read_controllers(const doc_node_t& saved, unit::unit_controllers_t& controllers) {
    if (const doc_node_t pc = saved.member("pc"); pc.is_array() && pc.size() > 0)
        controllers.pc = std::make_shared<logic::pc_t>(pc);
    if (const doc_node_t ai = saved.member("ai"); ai.is_array() && ai.size() > 0)
        controllers.ai = std::make_shared<logic::ai_t>(ai);
}

// The keys here must match read_unit_record, which looks them up by name; the arrays "general",
// "hug2" and "valet" are read back by position.
void save_unit(unit::unit_t& fighter, data::packer_t& scope) {
    save_object_keys(fighter, scope);
    // Only the low corner of the area is kept, and its y goes under the key "z"; the reader puts
    // the pair back as the unit's cell.
    put_key_int(scope, "x", fighter.area().x0);
    put_key_int(scope, "z", fighter.area().y0);
    put_key_int(scope, "dir", fighter.direction());
    scope.put_string("seeds");
    scope.put_uint64(fighter.seeds.value());
    scope.put_string("type");
    scope.put_uint32(fighter.flags());
    save_controllers(fighter, scope);
    {
        // The braces end the nested packer's life before the next key is put into the outer scope.
        scope.put_string("general");
        data::packer_t general(scope);
        general.put_int32(fighter.general());
    }
    if (const auto& hug = fighter.own_hug()) {
        scope.put_string("hug2");
        data::packer_t values(scope);
        for (const std::int32_t value : unit::hug_to_saved(*hug)) values.put_int32(value);
    }
    // The class chosen here must agree with the flags saved as "type", because the reader picks
    // the class from those flags alone. A player unit matches neither branch and adds no key.
    if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&fighter)) {
        scope.put_string("valet");
        data::packer_t values(scope);
        // Read back as elements 0, 1 and 2, so the order of these three values is part of the save
        // format.
        values.put_uint32(valet->order_key.number);
        values.put_bool(valet->order_key.group);
        values.put_int32(valet->entry_value());
    } else if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&fighter)) {
        scope.put_string("npc");
        scope.put_binary(enemy->saved_status());
    }
}

void save_lower(const unit::lower_t& object, data::packer_t& scope) {
    save_object_keys(object, scope);
    put_key_int(scope, "x", object.cell().x);
    put_key_int(scope, "z", object.cell().y);
    // A trap's values are written only when they differ from the defaults 0, false and
    // kUnlimitedTurns. read_lower_record falls back to the same defaults, so a change on one side
    // needs the same change on the other.
    if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object)) {
        if (trap->no != 0) put_key_int(scope, "no", trap->no);
        if (trap->ext) {
            scope.put_string("ext");
            scope.put_bool(true);
        }
        if (trap->rem != unit::kUnlimitedTurns) put_key_int(scope, "rem", trap->rem);
    } else if (const auto* item = dynamic_cast<const unit::litem_t*>(&object)) {
        // Without this key the reader leaves a default-constructed item in the object.
        if (item->item.id != 0) {
            scope.put_string("item");
            data::encode_item(item->item, scope);
        }
    }
}

}  // namespace

// Dispatches on the runtime class. An object that is neither a unit nor a floor object still gets
// its "unit" and "race" keys.
void save_object(unit::object_t& object, data::packer_t& object_scope) {
    if (auto* fighter = dynamic_cast<unit::unit_t*>(&object))
        save_unit(*fighter, object_scope);
    else if (const auto* lower = dynamic_cast<const unit::lower_t*>(&object))
        save_lower(*lower, object_scope);
    else
        save_object_keys(object, object_scope);
}

// Gathers the values common to all units first, then lets the low byte of the flags choose the
// class: bit 0 a player, any other low bit a valet, none an enemy. For example 0x01 makes a
// player, 0x02 a valet and 0x0200 an enemy.
std::shared_ptr<unit::unit_t> read_unit_record(system_t& system, const doc_node_t& saved,
                                               const info::unitinf_t& record) {
    unit::unit_args_t args;
    args.system = &system;
    // The id comes from the running counter, not from the saved "unit" value, so the rebuilt
    // unit's id need not equal the saved one.
    args.id = unit::next_object_id(system.serial_counter);
    args.record = record;
    args.cell = {int_or(saved.member("x"), 0), int_or(saved.member("z"), 0)};
    args.direction = int_or(saved.member("dir"), 4);
    // save_unit writes the state as one 64-bit number; it is split here, so 0x0000000500000007
    // gives high 5 and low 7.
    const std::uint64_t seeds = doc_get_uint64(saved.member("seeds")).value_or(kMissingSeeds);
    args.seeds.low = static_cast<std::uint32_t>(seeds);
    args.seeds.high = static_cast<std::uint32_t>(seeds >> 32);
    args.flags = doc_get_uint(saved.member("type")).value_or(0);
    read_controllers(saved, args.controllers);
    args.general = int_or(saved.member("general").at(0), 0);
    if (const doc_node_t hug = saved.member("hug2"); hug.is_array()) {
        std::vector<std::int32_t> values;
        // Takes at most nine values and stops at the first that is not an integer, so
        // hug_from_saved can be handed a shorter list, even an empty one.
        for (std::size_t k = 0; k < hug.size() && k < 9; ++k) {
            const auto value = doc_get_int(hug.at(k));
            if (!value) break;
            values.push_back(*value);
        }
        args.hug = unit::hug_from_saved(values);
    }

    // Must come before the test of the whole low byte, which a player's flags would pass as well.
    if ((args.flags & 0x01u) != 0) return std::make_shared<unit::player_unit_t>(args);
    if ((args.flags & 0xFFu) != 0) {
        const doc_node_t valet = saved.member("valet");
        unit::valet_extension_t extension;
        // Each element has its own fallback, so a missing or short "valet" array still produces a
        // valet unit.
        extension.order_key.number = doc_get_uint(valet.at(0)).value_or(0xFFFFFFFEu);
        extension.order_key.group = doc_get_bool(valet.at(1)).value_or(false);
        extension.entry_value = int_or(valet.at(2), 0);
        return std::make_shared<unit::valet_unit_t>(args, extension);
    }
    unit::enemy_creation_t creation;
    // Marks the enemy as rebuilt rather than newly spawned. Without an "npc" binary the status
    // bytes stay empty.
    creation.fresh = false;
    if (const auto bytes = doc_get_binary(saved.member("npc")))
        creation.status_bytes.assign(bytes->first, bytes->second);
    return std::make_shared<unit::enemy_unit_t>(args, creation, system.ritem);
}

// The class follows from the record's kind, not from the saved keys: a trap's "no", "ext" and
// "rem" are looked at only for trap kinds, "item" only for item kinds.
std::shared_ptr<unit::lower_t> read_lower_record(system_t& system, const doc_node_t& saved,
                                                 const info::unitinf_t& record) {
    const unit::object_args_t args{&system,
                                   unit::next_object_id(system.serial_counter),
                                   record,
                                   nullptr,
                                   {int_or(saved.member("x"), 0), int_or(saved.member("z"), 0)}};
    const std::int32_t kind = record.kind();
    if (is_trap_record(kind))
        return std::make_shared<unit::ltrap_t>(args, int_or(saved.member("no"), 0),
                                               doc_get_bool(saved.member("ext")).value_or(false),
                                               int_or(saved.member("rem"), unit::kUnlimitedTurns));
    if (is_item_record(kind)) {
        data::item_t item;
        if (const doc_node_t saved_item = saved.member("item"); saved_item.is_array())
            item = data::decode_item(saved_item);
        return std::make_shared<unit::litem_t>(args, item);
    }
    // Any kind outside both groups becomes a plain floor object with just its record, id and cell.
    return std::make_shared<unit::lower_t>(args);
}

}  // namespace vessik::battle
