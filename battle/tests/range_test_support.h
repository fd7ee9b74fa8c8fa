// Range tables for tests, written as JSON and read as the game reads the
// "btRange" document.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/ai/range_table.h"
#include "tools/doc_json_reader.h"
#include "vlib/doc_reader.h"

namespace battle_test {

inline std::vector<std::uint8_t> EncodeJson(const std::string& json) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(json_to_doc(json, {}, bytes, error)) << error;
    return bytes;
}

inline vessik::battle::logic::range_table_t RangeTableOf(const std::string& json) {
    const std::vector<std::uint8_t> bytes = EncodeJson(json);
    const std::uint8_t* pos = bytes.data();
    const doc_node_t root = doc_open(pos, bytes.data() + bytes.size(), false);
    return vessik::battle::logic::read_range_table(root);
}

}  // namespace battle_test
