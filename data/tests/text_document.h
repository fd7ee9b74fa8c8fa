// The text table's file ("data/btText.dat") made from JSON of the form
// {"group": {"id": "text", ...}, ...}, its texts stored as written (not
// converted to code page 932): the tests write their own texts with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/doc_json_reader.h"

namespace data_test {

// The document's bytes; a JSON the converter refuses fails the test.
inline std::string TextDocument(std::string_view json) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    json_to_doc_options_t options;
    options.keep_utf8 = true;
    EXPECT_TRUE(json_to_doc(json, options, bytes, error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace data_test
