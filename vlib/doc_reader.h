// Reading tagged binary documents: doc_open parses a buffer into a tree of
// doc_node_t, and the typed getters convert one leaf to the caller's type.
// Nothing here throws on malformed input: payloads that run past the buffer
// and unknown types give absent values, and a truncated document gives the
// part that was read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "vlib/doc_node.h"

// Containers deeper than this end the parse, keeping what was read so far;
// it bounds the recursion of copying, dumping and releasing a tree.
inline constexpr std::size_t kDocMaxDepth = 1024;

// Parses the document at `pos` (a key table first when the first byte is
// 0x00, then the root array or object). `pos` moves past what was parsed.
// With `lower_keys`, object keys are lower-cased (ASCII letters; the trail
// bytes of code page 932 characters are left alone). The result is empty when
// there is no root array or object. Leaves and keys point into the buffer; a
// buffer longer than 4 GiB is read up to its first 4 GiB.
doc_node_t doc_open(const std::uint8_t*& pos, const std::uint8_t* end, bool lower_keys);

// Getters of a leaf; absent for any other node, for a payload that runs past
// the buffer and for conversions the format does not define. Reals out of an
// integer type's range give the x86 indefinite integer (its lowest value).
std::optional<bool> doc_get_bool(const doc_node_t& node);
std::optional<std::int32_t> doc_get_int(const doc_node_t& node);
std::optional<std::int64_t> doc_get_int64(const doc_node_t& node);
std::optional<std::uint32_t> doc_get_uint(const doc_node_t& node);
std::optional<std::uint64_t> doc_get_uint64(const doc_node_t& node);
std::optional<float> doc_get_float(const doc_node_t& node);
std::optional<double> doc_get_double(const doc_node_t& node);
std::optional<std::string> doc_get_text(const doc_node_t& node);
// The bytes of a binary value (an empty range for class 0), inside the buffer.
std::optional<std::pair<const std::uint8_t*, const std::uint8_t*>> doc_get_binary(
    const doc_node_t& node);
// True for a leaf of type text or key reference.
bool doc_is_text(const doc_node_t& node);

// The text form of one value: numbers in decimal, reals with 6 significant
// digits, "null", "true", "false", texts as they are, "binary(size:N)",
// "(array?)"/"(object?)" for container tags and "unknown" for types 0, 12-15.
std::optional<std::string> doc_to_text(const doc_cursor_t& cursor);

// The address just past the value at `value` (tag, first field, and the bytes
// of a text or binary), never beyond `end`.
const std::uint8_t* doc_skip_value(const std::uint8_t* value, const std::uint8_t* end);
