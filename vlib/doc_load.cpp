// Loading documents of the data folder.
#include "vlib/doc_load.h"

#include <stdexcept>
#include <string>

#include "platform/win/format.h"
#include "vlib/doc_reader.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

std::vector<std::uint8_t> vdl_load_data_file(const char* name) {
    // A failed read and an empty file both end as an empty vector, so callers have one case to
    // test.
    return LoadWholeFile(CPathTable::Get(path_category::kData, name))
        .value_or(std::vector<std::uint8_t>());
}

vdl_document_t vdl_load(const char* name, bool lower_keys, bool raise) {
    vdl_document_t result;
    result.buffer = vdl_load_data_file(name);
    if (!result.buffer.empty()) {
        const std::uint8_t* pos = result.buffer.data();
        // The leaves keep addresses inside result.buffer, so its bytes must not be reallocated
        // from here on. The advanced pos is dropped: bytes after the root are ignored.
        result.root = doc_open(pos, result.buffer.data() + result.buffer.size(), lower_keys);
    }
    if (raise) {
        // Tested before the root, since an empty buffer also leaves the root empty.
        if (result.buffer.empty()) {
            throw std::runtime_error(win::Format("can't load. %s", name));
        }
        if (result.root.empty())
            throw std::runtime_error(win::Format("can't deserialize. %s", name));
    }
    return result;
}
