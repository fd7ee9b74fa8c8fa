// A document cell read as a double with a fallback.
#include "vlib/doc_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlib/doc_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The cursor points into the caller's vector, so that vector has to outlive the use of the node.
doc_node_t Leaf(const Bytes& bytes) {
    return doc_node_t::make_leaf({bytes.data(), bytes.data() + bytes.size(), nullptr});
}

// The fallback -7.0 differs from every number stored in the table, so a cell that was not read as
// a number cannot pass for one holding zero. The uint32 case, 0x80000000 in little-endian order,
// would come out negative if it were read as signed.
TEST(DocValue, EachKindOfCellAsDouble) {
    struct Case {
        const char* name;
        Bytes bytes;
        double expected;
    };
    const Case cases[] = {
        {"false", {0x02}, 0.0},
        {"true", {0x03}, 1.0},
        {"int8 -3", {0x14, 0xFD}, -3.0},
        {"uint32", {0x35, 0x00, 0x00, 0x00, 0x80}, 2147483648.0},
        {"real 0 of class 0", {0x06}, 0.0},
        {"double 0.25", {0x46, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F}, 0.25},
        {"text 2.5", {0x17, 0x03, '2', '.', '5'}, 2.5},
        {"null", {0x01}, -7.0},
        {"binary", {0x1A, 0x01, 0xAA}, -7.0},
        {"nothing", {}, -7.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc_value_to_double(Leaf(c.bytes), -7.0), c.expected) << c.name;
    }
}

TEST(DocValue, AbsentOrContainerCellGivesFallback) {
    EXPECT_EQ(doc_value_to_double(doc_node_t{}, 4.5), 4.5);

    // An array holding the int 1.
    static const Bytes bytes = {0x08, 0x14, 0x01, 0x80};
    const std::uint8_t* pos = bytes.data();
    const doc_node_t root = doc_open(pos, bytes.data() + bytes.size(), false);
    ASSERT_TRUE(root.is_array());
    EXPECT_EQ(doc_value_to_double(root, 4.5), 4.5);
    EXPECT_EQ(doc_value_to_double(root.at(0), 4.5), 1.0);
    // The array has one element, so index 1 is past its end and acts like an absent cell.
    EXPECT_EQ(doc_value_to_double(root.at(1), 4.5), 4.5);
}

}  // namespace
