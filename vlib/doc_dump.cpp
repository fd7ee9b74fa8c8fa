// The document text dump.
#include "vlib/doc_dump.h"

#include "vlib/doc_format.h"
#include "vlib/doc_reader.h"

namespace {

// The tag byte alone picks the output form, and the typed getters decode the payload from a leaf
// node made of the same cursor. A payload that can't be read falls back to 0 or to an empty quoted
// text through value_or, so one bad value doesn't stop the dump.
void dump_leaf(const doc_cursor_t& cursor, std::ostream& out) {
    const doc_node_t leaf = doc_node_t::make_leaf(cursor);
    // A cursor at or past the end has no tag byte to read, so it counts as type none and prints
    // "(unknown)".
    switch (cursor.value < cursor.end ? doc::tag_type(*cursor.value) : unsigned{doc::kTypeNone}) {
        case doc::kTypeNone:
            out << "(unknown)";
            break;
        case doc::kTypeNull:
            out << "null";
            break;
        case doc::kTypeFalse:
            out << "false";
            break;
        case doc::kTypeTrue:
            out << "true";
            break;
        case doc::kTypeInt:
            out << doc_get_int64(leaf).value_or(0);
            break;
        case doc::kTypeUint:
            out << doc_get_uint64(leaf).value_or(0);
            break;
        case doc::kTypeReal:
            out << doc_get_double(leaf).value_or(0);
            break;
        case doc::kTypeText:
        case doc::kTypeKeyRef:
            // For a key reference this prints the key table's text, not the index.
            out << '"' << doc_get_text(leaf).value_or(std::string()) << '"';
            break;
        case doc::kTypeArray:
            out << "(array?)";
            break;
        case doc::kTypeObject:
            out << "(object?)";
            break;
        case doc::kTypeBinary: {
            const auto range = doc_get_binary(leaf);
            // The pair holds the first byte and the one past the last, so their difference is the
            // byte count; the bytes themselves are not printed.
            out << "(binary:" << (range ? range->second - range->first : 0) << ")";
            break;
        }
        default:
            out << "(error)";
            break;
    }
}

}  // namespace

// Recursion is bounded: the reader caps the nesting depth of what it builds.
void doc_dump(const doc_node_t& node, std::ostream& out) {
    switch (node.kind()) {
        // A document that failed to parse has an empty root, which still leaves a visible mark in
        // the output.
        case doc_node_t::kind_t::empty:
            out << "(empty)";
            break;
        case doc_node_t::kind_t::array: {
            out << '[';
            bool first = true;
            for (const doc_node_t& element : node.array()->elements) {
                if (!first) out << ',';
                first = false;
                doc_dump(element, out);
            }
            out << ']';
            break;
        }
        case doc_node_t::kind_t::object: {
            out << '{';
            bool first = true;
            // The iterator returns each pair by value; the const reference keeps that temporary,
            // and the node in it, alive for the loop body.
            for (const auto& [key, value] : node.object()->members) {
                if (!first) out << ',';
                first = false;
                out << '"' << key << "\":";
                doc_dump(value, out);
            }
            out << '}';
            break;
        }
        case doc_node_t::kind_t::leaf:
            dump_leaf(node.cursor(), out);
            break;
    }
}
