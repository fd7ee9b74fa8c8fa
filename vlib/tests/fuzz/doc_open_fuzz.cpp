// Fuzz target: parses any bytes as a document and walks the tree through
// every getter, the copy and the dump.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "vlib/doc_dump.h"
#include "vlib/doc_reader.h"

namespace {

// Opens arbitrary bytes as a document twice, with key lowering off and then on, and traps if the
// read position leaves the input. Walk then recurses through the tree and calls the getters on
// each leaf whatever its type, after which a copy of the tree is dumped to a string. Results are
// dropped, since a crash or a trap is what signals a failure.
void Walk(const doc_node_t& node, std::size_t depth) {
    if (node.is_leaf()) {
        (void)doc_get_bool(node);
        (void)doc_get_int(node);
        (void)doc_get_int64(node);
        (void)doc_get_uint(node);
        (void)doc_get_uint64(node);
        (void)doc_get_float(node);
        (void)doc_get_double(node);
        (void)doc_get_text(node);
        if (const auto range = doc_get_binary(node)) {
            // Volatile keeps the compiler from removing the loop, so the bytes of the range really
            // are read.
            volatile std::uint8_t sum = 0;
            for (const std::uint8_t* p = range->first; p != range->second; ++p) sum = sum + *p;
        }
        (void)doc_is_text(node);
        return;
    }
    for (std::size_t k = 0; k < node.size(); ++k) Walk(node.at(k), depth + 1);
    if (node.is_object()) {
        for (const auto& [key, value] : node.object()->members) {
            (void)node.member(key);
            Walk(value, depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (bool lower : {false, true}) {
        // Set anew for each round because doc_open moves it; ending exactly at data + size is
        // allowed.
        const std::uint8_t* pos = data;
        const doc_node_t root = doc_open(pos, data + size, lower);
        if (pos < data || pos > data + size) __builtin_trap();
        Walk(root, 0);
        std::ostringstream out;
        doc_dump(root.copy(), out);
    }
    return 0;
}
