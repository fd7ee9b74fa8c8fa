// Reading a document cell as a number with a fallback: the motion table's
// arguments are read this way, where a missing or unusable cell takes the
// argument's default.
#pragma once

#include <cstddef>

#include "vlib/doc_node.h"

// The cell's value as a double: false and true as 0.0 and 1.0, integers of
// every width, reals, and texts read as a decimal number (as doc_get_double
// reads them). `fallback` for an absent cell, a container, null and binary
// data.
double doc_value_to_double(const doc_node_t& cell, double fallback);

// A walk over the cells of an array (a table row's arguments), front to
// back.
struct doc_cell_cursor_t {
    doc_node_t row;
    std::size_t next = 0;
};

// Takes the next cell when there is one and answers it as doc_get_bool
// does; `fallback` at the row's end or for a cell of no boolean value.
bool doc_next_bool(doc_cell_cursor_t& cursor, bool fallback);
