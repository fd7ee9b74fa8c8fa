// Loading a tagged binary document from the data folder ("data\<name>",
// ".dat" by default, loose or from a pack).
#pragma once

#include <cstdint>
#include <vector>

#include "vlib/doc_node.h"

// A loaded document: the file's bytes and the tree whose leaves point into
// them. Moving it keeps the leaves valid.
struct vdl_document_t {
    vdl_document_t() = default;
    vdl_document_t(vdl_document_t&&) = default;
    vdl_document_t& operator=(vdl_document_t&&) = default;

    std::vector<std::uint8_t> buffer;
    doc_node_t root;  // empty when nothing was read or parsed
};

// Loads and parses "data\<name>" (`lower_keys` lower-cases object keys). With
// `raise`, a missing or empty file throws std::runtime_error "can't load.
// <name>" and a file without a root array or object "can't deserialize.
// <name>"; without it the result is returned as it is.
vdl_document_t vdl_load(const char* name, bool lower_keys, bool raise);

// Reads "data\<name>" whole through the path table and the file layer; empty
// when nothing was read. Shared by the document and table loaders.
std::vector<std::uint8_t> vdl_load_data_file(const char* name);
