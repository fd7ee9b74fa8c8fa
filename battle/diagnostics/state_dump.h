// The battle state dump: the whole state of a running battle written to the
// program's log as plain text (the party's kept and worn items, one line per
// unit and per floor object, the floor grid's picture, the floor's item,
// extra, trap and stopper tables and the battle's message log). It changes nothing in
// the battle.
#pragma once

#include <ostream>

#include "battle/diagnostics/dump_writer.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
class lower_t;
}  // namespace unit
}  // namespace vessik::battle

namespace vessik::battle::diagnostics {

// Writes the dump through `writer`; the first form to the log.
void dump_battle_state(system_t& system);
void dump_battle_state(system_t& system, dump_writer_t& writer);

// The dump's single lines, on a writer of their own (no line end).
void write_unit_line(std::ostream& stream, const unit::unit_t& unit);
void write_object_line(std::ostream& stream, const unit::lower_t& object);

}  // namespace vessik::battle::diagnostics
