#include "vlib/doc_value.h"

#include "vlib/doc_format.h"
#include "vlib/doc_reader.h"

double doc_value_to_double(const doc_node_t& cell, double fallback) {
    // doc_get_double refuses booleans, and doc_get_bool accepts numbers:
    // ask for the real value first, then for a boolean tag alone.
    if (const auto real = doc_get_double(cell)) return *real;
    if (!cell.is_leaf() || cell.cursor().value >= cell.cursor().end) return fallback;
    const unsigned type = doc::tag_type(*cell.cursor().value);
    if (type == doc::kTypeFalse) return 0.0;
    if (type == doc::kTypeTrue) return 1.0;
    return fallback;
}
