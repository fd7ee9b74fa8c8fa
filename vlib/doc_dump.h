// A readable, JSON-like text of a parsed document for logs and messages.
// Texts and keys are written in double quotes without escaping; reals use the
// stream's current format.
#pragma once

#include <ostream>

#include "vlib/doc_node.h"

void doc_dump(const doc_node_t& node, std::ostream& out);
