// Fuzzes the registry store file reader: any bytes either read as one store
// that writes back to the same tree, or are refused without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/win/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::RegistryTree tree;
    if (!win::ParseRegistryStore(std::span(data, size), &tree)) {
        if (!tree.empty()) std::abort();
        return 0;
    }
    const auto bytes = win::SerializeRegistryStore(tree);
    win::RegistryTree again;
    if (!win::ParseRegistryStore(bytes, &again)) std::abort();
    if (win::SerializeRegistryStore(again) != bytes) std::abort();
    return 0;
}
