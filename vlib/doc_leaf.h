// The type of a document leaf, read from its tag byte: for readers that take
// a value only when it is of the kind they expect.
#pragma once

#include <cstdint>

#include "vlib/doc_format.h"
#include "vlib/doc_node.h"

// The leaf's tag type; 0 for a branch or a leaf without its tag byte.
inline unsigned doc_leaf_type(const doc_node_t& node) {
    const std::uint8_t* tag = node.cursor().value;
    return node.is_leaf() && tag != nullptr && tag < node.cursor().end ? doc::tag_type(*tag) : 0u;
}

// Whether the leaf holds a signed or unsigned integer.
inline bool doc_is_integer(const doc_node_t& node) {
    const unsigned type = doc_leaf_type(node);
    return type == doc::kTypeInt || type == doc::kTypeUint;
}
