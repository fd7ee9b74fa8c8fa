// Turns a JSON text into a tagged binary document, for test fixtures and the
// sample content. Numbers without a fraction or exponent become integers
// (unsigned only above the signed 64-bit range), others reals; strings become
// texts, converted from UTF-8 to code page 932 unless asked to keep UTF-8.
// The root must be an array or an object. JSON has no binary values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct json_to_doc_options_t {
    bool key_table = false;  // intern texts of 1 to 255 bytes in a key table
    bool keep_utf8 = false;  // store texts as UTF-8 instead of code page 932
};

// Writes the document to `out` and returns true; on malformed JSON returns
// false with `error` saying where ("line N: ...").
bool json_to_doc(std::string_view json, const json_to_doc_options_t& options,
                 std::vector<std::uint8_t>& out, std::string& error);
