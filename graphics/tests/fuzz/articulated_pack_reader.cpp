// Feeds arbitrary bytes to the articulated animation-pack reader.
#include <cstddef>
#include <cstdint>

#include "graphics/articulated/articulated_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    ParseAnimePackXml(text, size);
    return 0;
}
