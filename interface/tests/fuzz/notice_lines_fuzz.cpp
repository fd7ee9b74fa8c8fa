// Fuzz target: splits any bytes into a notice's rows as code page 932 text.
// A row never holds a line feed, and the rows joined give the text without
// its line ends (each LF and a CR just before it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "interface/boxes/message_boxes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> rows = vessik::Interface::notice_lines(text);
    std::string rebuilt;
    for (const std::string& row : rows) {
        if (row.find('\n') != std::string::npos) std::abort();
        rebuilt += row;
    }
    // The text without its line ends: every LF, and every CR just before one.
    std::string bare;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\n') continue;
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
        bare += text[k];
    }
    if (rebuilt != bare) std::abort();
    return 0;
}
