// Feeds arbitrary bytes to the reader of the global variables' declaration
// file: every name it gives must be an identifier found in the text, and no
// name is "end".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scenario/player/variable_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const variable_declaration_t& declaration : ParseVariableIndex(text)) {
        if (declaration.name.empty() || declaration.name == "end") std::abort();
        if (text.find(declaration.name) == std::string_view::npos) std::abort();
        if (declaration.comment.find_first_of("\r\n") != std::string::npos) std::abort();
    }
    return 0;
}
