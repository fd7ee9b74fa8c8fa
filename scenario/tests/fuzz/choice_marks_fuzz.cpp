// Feeds arbitrary bytes, as a choice entry's text, to the reader of the marks
// the scenario scripts put before it in _param, then makes the entry's
// label: the reader must stop inside the text, and the label must hold the
// rest of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scenario/layers/choice_functions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The script hands over a text with its zero; an inner zero ends it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* const begin = text.c_str();
    const char* rest = begin;
    const choice_marks_t marks = ReadChoiceMarks(rest);
    if (rest < begin || rest > begin + std::strlen(begin)) std::abort();
    if ((marks.state & ~0x1Cu) != 0) std::abort();  // only the states 4, 8 and 16
    const std::string label = ChoiceLabel(marks, rest);
    if (label.compare(1, std::strlen(rest), rest) != 0) std::abort();
    return 0;
}
