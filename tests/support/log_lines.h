// The lines of a captured log as ASCII text, for tests that look for the
// program's own (ASCII) log lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace solvenk::testing {

// Splits at line feeds, drops a carriage return before them, and writes any
// character beyond ASCII as '?'.
inline std::vector<std::string> AsciiLogLines(std::wstring_view log) {
    std::vector<std::string> lines;
    std::string line;
    for (wchar_t c : log) {
        if (c == L'\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c < 0x80 ? char(c) : '?';
        }
    }
    return lines;
}

}  // namespace solvenk::testing
