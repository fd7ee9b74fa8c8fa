// The battle state dump.
#include "battle/diagnostics/state_dump.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/shell_sound.h"
#include "battle/diagnostics/dump_order.h"
#include "battle/diagnostics/floor_description.h"
#include "battle/driver/input_tables.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/valet_unit.h"
#include "data/items/item_labels.h"
#include "data/records/master_tables.h"
#include "data/records/table_queries.h"
#include "data/records/text_table.h"
#include "data/records/valet_records.h"
#include "data/rules/game_mode.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "dungeon/grid.h"
#include "dungeon/layout.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace vessik::battle::diagnostics {
namespace {

// Divides the sections of the dump; separator() writes it on a line of its own.
constexpr const char* kSeparator = "-------------------------";
// Item flag byte 0x44, bit 6: the dump always lists the item.
constexpr std::uint8_t kAlwaysListed = 0x40;
// The text table group in which write_conditions looks up a condition's name by its kind.
constexpr std::int32_t kNameGroup = 1;
constexpr std::int32_t kMoneyVariable = 3;

// Unit flag bits: the first byte's bits 2 and 3 (a mutant by form), the
// second byte's bit 1 (a boss), bit 2 (a mutant) and bit 3 (a mutant by
// item).
constexpr std::uint32_t kFormMutant = 0x0C;
constexpr std::uint32_t kBoss = 0x0200;
constexpr std::uint32_t kMutant = 0x0400;
constexpr std::uint32_t kItemMutant = 0x0800;

// The trap kind codes that have names of their own.
struct trap_code_t {
    // Held unsigned because the named codes have their top bit set; write_object_line converts the
    // trap's number to match.
    std::uint32_t code;
    const char* text;
};
// Each text brings its own leading space, because it is written straight after the position.
constexpr trap_code_t kTrapCodes[] = {
    {0x80000001u, " next"},  {0x80000002u, " skip"},    {0x80000003u, " exit"},
    {0x80000005u, " exit2"}, {0x80000007u, " retreat"}, {0x80000008u, " rescue"},
};

// Both uses of item labels share these numbers and differ only in the last choice: an enemy's
// carried items are labelled as identified, the party's items are not.
data::item_label_options_t label_options(bool as_identified) {
    data::item_label_options_t options;
    options.name_index = 0;
    options.first_kind7 = 5;
    options.first_kind8 = 10;
    options.next_kind7 = 3;
    options.next_kind8 = 8;
    options.as_identified = as_identified;
    return options;
}

void write_cell(std::ostream& stream, std::int32_t x, std::int32_t y) {
    stream << '(' << x << ',' << y << ')';
}

// A bonus moved one double away from zero, then truncated: 2.9999999999999996
// counts as 3, -0.5 as 0.
std::int32_t bonus_value(double value) {
    if (value > 0.0) value = next_double_up(value);
    if (value < 0.0) value = ::float_next_below(value);
    return static_cast<std::int32_t>(value);
}

// Zero gets a plus sign too, and a negative number brings its own minus. Two values can therefore
// follow each other without a space, as in "+3-1" or "+0+2".
void write_signed(std::ostream& stream, std::int32_t value) {
    if (value >= 0) stream << '+';
    stream << value;
}

// Writes two bonuses for each stat, first the one from passives and then the one from
// adjust_stats. With 5 and -2 on the second stat the line gets " A:+5-2". A stat whose bonuses
// both come to 0 is left out.
void write_stat_groups(std::ostream& stream, const unit::unit_t& unit) {
    static constexpr char kLetters[] = {'L', 'A', 'D', 'M'};
    const unit::unit_stats_t& base = unit.refresh_base_stats();
    const unit::unit_stats_t derived = unit.passive_stat_bonus(base);
    // Starts from zeros, so a stat that adjust_stats leaves alone reads as having no bonus.
    unit::unit_stats_t added{};
    unit.adjust_stats(added, base);
    // The letters follow the order of the first four stats, so the two must be kept in step.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::int32_t a = bonus_value(derived[i]);
        const std::int32_t b = bonus_value(added[i]);
        if (a == 0 && b == 0) continue;
        stream << ' ' << kLetters[i] << ':';
        write_signed(stream, a);
        write_signed(stream, b);
    }
}

// The stored values are limited here for display only. A stored MP of 120 with a maximum of 100 is
// written as "MP:100/100". DP is written just as it is stored.
void write_party_values(std::ostream& stream) {
    const std::int32_t mp_max = unit::player_mp_max();
    // The inner max keeps the upper limit from falling below 0, because std::clamp requires limits
    // in order. A maximum of -5 gives a current value of 0.
    stream << " MP:" << std::clamp(unit::player_mp_stored(), 0, std::max(mp_max, 0)) << '/'
           << mp_max;
    const std::int32_t tp_max = unit::player_tp_max();
    stream << " TP:" << std::clamp(unit::player_tp_stored(), 0, std::max(tp_max, 0));
    stream << " DP:" << unit::player_dp_stored() << '/' << unit::player_dp_max();
}

// A unit gets the part for its own kind: party values for the player, the order for a companion,
// carried items for an enemy. A unit of another kind adds nothing.
void write_kind_values(std::ostream& stream, const unit::unit_t& unit) {
    if (dynamic_cast<const unit::player_unit_t*>(&unit) != nullptr) {
        write_party_values(stream);
    } else if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&unit)) {
        stream << " order:" << valet->order_key.number;
        if (valet->order_key.group) stream << ".devil";
    } else if (const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&unit)) {
        const auto& carried = enemy->status().carried;
        if (!carried.empty()) {
            stream << " item:";
            bool first = true;
            for (const data::item_t& item : carried) {
                if (!first) stream << ',';
                first = false;
                // Carried items are named as if identified, so the dump shows what the enemy
                // really holds.
                stream << data::item_label_text(item, label_options(true));
            }
        }
    }
}

// A unit without a condition table or with an empty one gets no label at all.
void write_conditions(std::ostream& stream, const unit::unit_t& unit) {
    const data::timed_passives_t* table = unit.conditions();
    if (table == nullptr || table->empty()) return;
    stream << " condition:";
    bool first = true;
    // Sorting the keys gives the names a fixed order, so two dumps of the same conditions read
    // alike.
    for (const info::passive kind : data::sorted_keys(*table)) {
        if (!first) stream << ',';
        first = false;
        stream << data::text_table().get(kNameGroup, static_cast<std::int32_t>(kind)).c_str();
    }
}

// The trail holds grid indices, which are turned back into coordinates and written in the order of
// the trail. A unit with no log or an empty trail writes nothing.
void write_history(std::ostream& stream, const unit::unit_t& unit) {
    const auto& log = unit.controllers().log;
    if (!log || log->trail.empty()) return;
    stream << " history:";
    bool first = true;
    for (const std::int32_t cell : log->trail) {
        if (!first) stream << ',';
        first = false;
        const stratum::point_t point = stratum::grid_from_index(cell);
        write_cell(stream, point.x, point.y);
    }
}

// The player's money is the party's (variable 3); an enemy shows the money
// it holds (taken from the party or given it) once it has any.
void write_money(std::ostream& stream, const unit::unit_t& unit) {
    if (dynamic_cast<const unit::player_unit_t*>(&unit) != nullptr) {
        stream << " Money:" << data::ivalue_at(kMoneyVariable);
    } else if (const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&unit)) {
        const unit::enemy_status_t& status = enemy->status();
        // Both tests are needed: the stock must have been set and must be above 0.
        if (status.stock_set && status.stock > 0) stream << " Money:" << status.stock;
    }
}

// The marks in brackets only qualify " mutant". Flags of 0x0C04 give " mutant(i)": one form bit is
// enough for the word, but "(f)" needs both. The item bit alone, 0x0800, writes nothing.
void write_flags(std::ostream& stream, const unit::unit_t& unit) {
    const std::uint32_t flags = unit.flags();
    if ((flags & (kMutant | kFormMutant)) != 0) {
        stream << " mutant";
        if ((flags & kFormMutant) == kFormMutant) stream << "(f)";
        if ((flags & kItemMutant) != 0) stream << "(i)";
    }
    if ((flags & kBoss) != 0) stream << " boss";
}

// Only companions get a standing.
void write_party_standing(std::ostream& stream, const unit::unit_t& unit) {
    const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&unit);
    if (valet == nullptr) return;
    const std::int32_t id = valet->companion_id();
    // Active needs a place in the active section and at least 1 HP. A companion who has fallen
    // below that drops to the next test and is inactive if the owned section holds it. An id of 0
    // fails both tests and is "ungained".
    if (id != 0 && data::sections().avalet.get().contains(id) && data::valet_hp(id) >= 1.0)
        stream << " active";
    else if (id != 0 && data::dvalet_section().contains(id))
        stream << " inactive";
    else
        stream << " ungained";
}

// The items the party always keeps listed, and those the player wears.
void write_items(dump_writer_t& writer, system_t& system) {
    const auto player = active_player(system);
    // Stays 0 when there is no player or no base record, so that a missing record is not read.
    const std::int32_t owner = player && player->base_record() ? player->base_record().id() : 0;
    for (const data::item_t& item : data::sections().items.get().items) {
        const bool listed =
            item.master != nullptr && (info::unitinf_t(item.master).flags68() & kAlwaysListed) != 0;
        // The last field serves as a count or as an owner, depending on the item. It is compared
        // with the player only after is_equipment() has shown that it names an owner; otherwise a
        // stack whose count equals the id would look worn.
        const bool worn = player && item.is_equipment() && item.count_or_owner == owner;
        if (!listed && !worn) continue;
        // Labelled without forcing identification, unlike the items an enemy carries.
        writer.stream() << data::item_label_text(item, label_options(false));
        writer.end_line();
    }
}

// One floor table: its label and candidates on one line, the names of its
// weighted records on the next, wrapped after 150 characters. `name` gives
// an id's display text (a unit kind's name, or an equipment slot's).
void write_table(dump_writer_t& writer, const char* label,
                 const std::vector<std::uint32_t>& candidates, const info::drop_weights_t& weights,
                 const char* (*name)(std::int32_t)) {
    writer.stream() << label;
    // The candidates are listed whatever their weight, so an id can stand here and be missing from
    // the next line, which takes only weights above 0.
    for (const std::uint32_t id : candidates)
        writer.stream() << ' ' << name(static_cast<std::int32_t>(id));
    writer.end_line();
    for (const auto& entry : weights.entries)
        if (entry.weight > 0)
            dump_append_word(writer, name(static_cast<std::int32_t>(entry.value)));
    // Closes the wrapped line, and leaves an empty one when no record had a weight.
    writer.end_line();
}

void separator(dump_writer_t& writer) {
    writer.stream() << kSeparator;
    writer.end_line();
}

}  // namespace

// Each optional part begins with its own space and writes nothing when it does not apply, so parts
// can be left out without leaving gaps. The caller ends the line.
void write_unit_line(std::ostream& stream, const unit::unit_t& unit) {
    stream << unit.display_name() << " Pos:";
    // Only the first corner of the area is written, also for a unit that covers more than one
    // cell.
    write_cell(stream, unit.area().x0, unit.area().y0);
    stream << ',' << direction_name(unit.direction());
    stream << " Lv:" << unit.level();
    stream << " HP:" << unit.current_hp() << '/' << unit.max_hp();
    write_stat_groups(stream, unit);
    write_kind_values(stream, unit);
    write_conditions(stream, unit);
    write_history(stream, unit);
    write_money(stream, unit);
    write_flags(stream, unit);
    write_party_standing(stream, unit);
}

void write_object_line(std::ostream& stream, const unit::lower_t& object) {
    stream << object.display_name() << " Pos:";
    write_cell(stream, object.cell().x, object.cell().y);
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object);
    // Objects other than traps have no more to show than name and position.
    if (trap == nullptr) return;
    if (trap->no != 0) {
        // A named code gets its text, so 0x80000003 is written as " exit". Another number is
        // written in hex, 26 as " no:1a", and the stream is then set back to decimal for the
        // numbers that follow.
        const auto code = static_cast<std::uint32_t>(trap->no);
        const auto named = std::find_if(std::begin(kTrapCodes), std::end(kTrapCodes),
                                        [code](const trap_code_t& t) { return t.code == code; });
        if (named != std::end(kTrapCodes))
            stream << named->text;
        else
            stream << " no:" << std::hex << code << std::dec;
    }
    // A trap with unlimited turns has no count to show.
    if (trap->rem < unit::kUnlimitedTurns) stream << " remain:" << trap->rem;
    if (trap->ext) stream << " hide";
}

void dump_battle_state(system_t& system) {
    dump_writer_t writer;
    dump_battle_state(system, writer);
}

// Writes the sections in a fixed order: items, units, floor objects, the grid, the four tables and
// the message log. The order of the flushes matters, because not all of the text passes through
// the writer.
void dump_battle_state(system_t& system, dump_writer_t& writer) {
    floor_info_text(system, "@LOG");
    separator(writer);
    write_items(writer, system);
    separator(writer);

    // These are plain pointers into the battle's own table, good only while the units stay in it.
    // They serve for sorting within this call and are not kept.
    std::vector<const unit::unit_t*> units;
    for (const auto& [id, object] : system.units)
        if (const auto* unit = dynamic_cast<const unit::unit_t*>(object.get()))
            units.push_back(unit);
    // The stable sort leaves units that compare equal in the order in which the table gave them.
    std::stable_sort(units.begin(), units.end(), [](const unit::unit_t* a, const unit::unit_t* b) {
        return unit_dump_less(*a, *b);
    });
    for (const unit::unit_t* unit : units) {
        write_unit_line(writer.stream(), *unit);
        writer.end_line();
    }

    std::vector<const unit::lower_t*> objects;
    // Empty entries are left out here, because the comparison and the line writer both dereference
    // the pointer.
    for (const auto& entry : system.lowers.entries())
        if (entry.second) objects.push_back(entry.second.get());
    std::stable_sort(
        objects.begin(), objects.end(),
        [](const unit::lower_t* a, const unit::lower_t* b) { return object_dump_less(*a, *b); });
    for (const unit::lower_t* object : objects) {
        write_object_line(writer.stream(), *object);
        writer.end_line();
    }

    separator(writer);
    // dump_grid writes its picture without this writer. The text so far has to go out first, or
    // the picture would come before the lines that belong above it.
    writer.flush();
    // Without a layout there is no picture, but the separators on both sides are still written.
    if (stratum::implement_t* layout = system.floor_holder().layout()) layout->dump_grid();
    separator(writer);

    const std::int32_t difficulty = system.difficulty.id();
    const std::int32_t level = system.floor_desc.level;
    // Items are the drop records of the item kinds, extras those below the
    // first kind byte (equipment slot groups), traps kind 0x01.
    write_table(writer, "item", info::drop_other_candidates(difficulty, level),
                info::drop_list_for(difficulty, level), ::id_text);
    // This table's ids are equipment slots and not unit kinds, hence the different name function.
    write_table(writer, "extra", info::drop_plain_candidates(difficulty, level),
                info::drop_plain_list(difficulty, level), ::equip_slot_name);
    write_table(writer, "trap", info::drop_candidates(difficulty, level),
                info::drop_list(difficulty, level), ::id_text);
    write_table(writer, "stopper", info::drop_stop_candidates(difficulty, level),
                info::drop_records_for_difficulty(difficulty, level), ::id_text);

    // The cockpit writes its history straight into the writer's stream, so it goes out with the
    // tables at the flush below.
    system.ui().implement().cockpit().write_log_history(writer.stream());

    separator(writer);
    writer.flush();
    // The sound comes last, after the whole dump has been flushed.
    app::shell_sound().play_system_sound("se001");
}

}  // namespace vessik::battle::diagnostics
