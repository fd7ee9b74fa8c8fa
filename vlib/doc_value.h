// Reading a document cell as a number with a fallback: the motion table's
// arguments are read this way, where a missing or unusable cell takes the
// argument's default.
#pragma once

#include "vlib/doc_node.h"

// The cell's value as a double: false and true as 0.0 and 1.0, integers of
// every width, reals, and texts read as a decimal number (as doc_get_double
// reads them). `fallback` for an absent cell, a container, null and binary
// data.
double doc_value_to_double(const doc_node_t& cell, double fallback);
