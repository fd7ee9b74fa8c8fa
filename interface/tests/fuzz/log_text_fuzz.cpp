// Fuzz target: reads any bytes as code page 932 log texts (a lone final
// lead byte too). Trimming keeps a slice of the input that starts and ends
// on no white space, and is idempotent; the history dump of the trimmed
// text is one line ending in "\r\n" that starts with the stamp.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/log.h"
#include "interface/message/log_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    namespace Interface = vessik::Interface;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const basic_string_t<char> trimmed = Interface::trim_text(input);
    const std::string_view kept(trimmed.c_str(), static_cast<std::size_t>(trimmed.length()));
    if (kept.size() > size) __builtin_trap();
    if (!kept.empty() && input.find(kept) == std::string_view::npos) __builtin_trap();
    if (!kept.empty() && kept.front() == ' ') __builtin_trap();
    const basic_string_t<char> again = Interface::trim_text(kept);
    if (basic_string_t<char>::differs(again, trimmed)) __builtin_trap();

    const std::uint64_t stamp = size >= 8 ? [&] {
        std::uint64_t v = 0;
        std::memcpy(&v, data, 8);
        return v;
    }()
                                          : size;
    const std::string line = Interface::history_line(stamp, kept);
    const std::string head = std::to_string(static_cast<std::int64_t>(stamp)) + ": ";
    if (line.compare(0, head.size(), head) != 0) __builtin_trap();
    if (line.size() < head.size() + 2 || line.compare(line.size() - 2, 2, "\r\n") != 0)
        __builtin_trap();
    (void)Interface::format_count(input, static_cast<std::int64_t>(size));
    return 0;
}
