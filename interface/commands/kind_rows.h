// One row per command kind: its name for the log, the recorded ints and
// reals it needs, and whether the interface builds its own node for it.
#pragma once

#include <cstddef>

#include "interface/commands/interface.h"

namespace vessik::Interface {

struct kind_row_t {
    command_kind_t kind;
    const char* name;
    std::size_t ints;   // recorded ints the kind reads, at least
    std::size_t reals;  // recorded reals the kind reads, at least
};

// The row of a kind; every kind has one.
const kind_row_t& kind_row(command_kind_t kind);

// Whether the command carries the ints and reals its kind reads; writes one
// log line naming the kind when it does not.
bool has_arguments(const command_t& command);

}  // namespace vessik::Interface
