// Reading single values of the figure data with the defaults the figure
// layer gives them: a value of another kind reads as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vlib/doc_format.h"
#include "vlib/doc_node.h"
#include "vlib/doc_reader.h"

namespace vessik::puppet::doc_values {

// A branch, or a leaf without a value, gives kTypeNone. The value pointer is therefore never
// followed when null, and the kind tests below simply fail for such nodes.
inline unsigned leaf_type(const doc_node_t& node) {
    if (!node.is_leaf() || node.cursor().value == nullptr) return doc::kTypeNone;
    return doc::tag_type(*node.cursor().value);
}

inline bool is_number(const doc_node_t& node) {
    const unsigned type = leaf_type(node);
    return type == doc::kTypeInt || type == doc::kTypeUint || type == doc::kTypeReal;
}

// True only for a value that is present and null; an absent one has kTypeNone instead.
inline bool is_null(const doc_node_t& node) {
    return leaf_type(node) == doc::kTypeNull;
}

// The kind is tested before reading, so a text is not converted but reads as absent.
inline std::optional<std::int32_t> int_of(const doc_node_t& node) {
    return is_number(node) ? doc_get_int(node) : std::nullopt;
}

inline std::int32_t int_or(const doc_node_t& node, std::int32_t otherwise) {
    return int_of(node).value_or(otherwise);
}

// The default covers two cases: a value that is no number, and a number that doc_get_double()
// cannot deliver.
inline double double_or(const doc_node_t& node, double otherwise) {
    return is_number(node) ? doc_get_double(node).value_or(otherwise) : otherwise;
}

inline float float_or(const doc_node_t& node, float otherwise) {
    return is_number(node) ? doc_get_float(node).value_or(otherwise) : otherwise;
}

inline std::optional<std::string> text_of(const doc_node_t& node) {
    return doc_is_text(node) ? doc_get_text(node) : std::nullopt;
}

}  // namespace vessik::puppet::doc_values
