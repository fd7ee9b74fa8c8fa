// Parsing documents and converting their leaves.
#include "vlib/doc_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "vlib/doc_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Parses a copy of `source` that lives as long as the test program, since
// leaves point into their buffer.
doc_node_t Open(const Bytes& source, bool lower = false, std::size_t* consumed = nullptr) {
    // A list keeps its elements in place as it grows, so the reference below and the root's
    // pointers stay good through later calls.
    static std::list<Bytes> kept;
    const Bytes& bytes = kept.emplace_back(source);
    const std::uint8_t* pos = bytes.data();
    doc_node_t root = doc_open(pos, bytes.data() + bytes.size(), lower);
    if (consumed) *consumed = static_cast<std::size_t>(pos - bytes.data());
    return root;
}

// A leaf over `bytes` (which must outlive it), for the getter tests.
doc_node_t Leaf(const Bytes& bytes) {
    return doc_node_t::make_leaf({bytes.data(), bytes.data() + bytes.size(), nullptr});
}

// A lone value is not accepted as a root. The same null byte is kept once it stands inside an
// array, where it reads as "null".
TEST(DocReader, ScalarRootGivesEmptyNode) {
    EXPECT_TRUE(Open({0x01}).empty());
    const doc_node_t root = Open({0x08, 0x01, 0x80});
    ASSERT_TRUE(root.is_array());
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(doc_to_text(root.at(0).cursor()), "null");
}

// Lower-casing changes the stored key and not the lookup: after it "a" is found and "A" is not.
TEST(DocReader, ObjectMemberWithOptionalLowerCasing) {
    const doc_node_t root = Open({0x09, 0x17, 0x01, 'a', 0x14, 0x05, 0x80});
    EXPECT_EQ(doc_get_int(root.member("a")), 5);

    const doc_node_t upper = Open({0x09, 0x17, 0x01, 'A', 0x14, 0x05, 0x80}, /*lower=*/true);
    EXPECT_EQ(doc_get_int(upper.member("a")), 5);
    EXPECT_TRUE(upper.member("A").empty());
}

TEST(DocReader, LowerCasingLeavesTrailBytesOfDoubleByteCharacters) {
    // 0x82 0x60 is a full-width letter whose trail byte is 'A' in ASCII.
    const doc_node_t root = Open({0x09, 0x17, 0x03, 0x82, 0x60, 'B', 0x03, 0x80}, /*lower=*/true);
    // The literal is split because b is a hexadecimal digit and would otherwise be taken into the
    // \x60 escape.
    EXPECT_EQ(doc_get_bool(root.member("\x82\x60"
                                       "b")),
              true);
}

TEST(DocReader, KeyTableReference) {
    // The text abc stands before the object opens with 0x09. The 0x0B in the key's place refers to
    // it, so the member is found under a name the object does not spell out.
    const doc_node_t root = Open({0x00, 0x03, 'a', 'b', 'c', 0x00, 0x09, 0x0B, 0x03, 0x80});
    EXPECT_EQ(doc_get_bool(root.member("abc")), true);
}

TEST(DocReader, NestedArraysClosedByMergedEndFlags) {
    std::size_t consumed = 0;
    // 0x83 is 0x03 with the top bit set: it closes the inner array and gives true as the outer
    // array's next element in one byte. The plain 0x80 then closes the outer array, which makes 8
    // bytes read.
    const Bytes bytes{0x08, 0x08, 0x14, 0x01, 0x14, 0x02, 0x83, 0x80, 0xFF};
    const doc_node_t root = Open(bytes, false, &consumed);
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root.at(0).size(), 2u);
    EXPECT_EQ(doc_get_int(root.at(0).at(1)), 2);
    EXPECT_EQ(doc_get_bool(root.at(1)), true);
    EXPECT_EQ(consumed, 8u);  // the byte after the document is left alone
}

TEST(DocReader, TruncatedDocumentKeepsWhatWasRead) {
    const doc_node_t root = Open({0x08, 0x14, 0x07, 0x08, 0x03});
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(doc_get_int(root.at(0)), 7);
    EXPECT_EQ(root.at(1).size(), 1u);
}

// The second y has to be read to its end although it is dropped; otherwise its 2 and 3 would be
// taken for the next keys and z would be lost. Five pairs leave three members.
TEST(DocReader, RepeatedKeyKeepsFirstMemberAndSkipsLaterSubtree) {
    // {x: 1, x: 2, y: [1], y: [2, 3], z: 4}
    const doc_node_t root = Open({0x09, 0x17, 0x01, 'x',  0x14, 0x01, 0x17, 0x01, 'x', 0x14, 0x02,
                                  0x17, 0x01, 'y',  0x08, 0x14, 0x01, 0x97, 0x01, 'y', 0x08, 0x14,
                                  0x02, 0x14, 0x03, 0x97, 0x01, 'z',  0x14, 0x04, 0x80});
    EXPECT_EQ(doc_get_int(root.member("x")), 1);
    ASSERT_EQ(root.member("y").size(), 1u);
    EXPECT_EQ(doc_get_int(root.member("y").at(0)), 1);
    EXPECT_EQ(doc_get_int(root.member("z")), 4);
    EXPECT_EQ(root.object()->members.size(), 3u);
}

// Keys run from ka to kt with the values 0 to 19. The closing repeat of kc carries 0x63, or 99,
// and must not replace the 2 stored first.
TEST(DocReader, LargeObjectsFindEveryMemberAndKeepFirstKeys) {
    Bytes bytes{0x09};
    for (int k = 0; k < 20; ++k) {
        bytes.insert(bytes.end(), {0x17, 0x02, 'k', static_cast<std::uint8_t>('a' + k), 0x14,
                                   static_cast<std::uint8_t>(k)});
    }
    bytes.insert(bytes.end(), {0x17, 0x02, 'k', 'c', 0x14, 0x63, 0x80});
    const doc_node_t root = Open(bytes);
    EXPECT_EQ(root.object()->members.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        const std::string key{'k', static_cast<char>('a' + k)};
        EXPECT_EQ(doc_get_int(root.member(key)), k) << key;
    }
    EXPECT_TRUE(root.member("kz").empty());
    EXPECT_EQ(doc_get_int(root.copy().member("ks")), 18);
}

TEST(DocReader, NestingDeeperThanTheCapEndsTheParse) {
    // No byte closes anything, so each 0x08 opens an array within the one before. Ten more than
    // the cap are given, and the depth counted must equal the cap exactly.
    Bytes bytes(kDocMaxDepth + 10, 0x08);
    const doc_node_t root = Open(bytes);
    std::size_t depth = 0;
    for (doc_node_t node = root; node.is_array(); node = node.at(0)) ++depth;
    EXPECT_EQ(depth, kDocMaxDepth);
    EXPECT_EQ(root.copy().size(), 1u);
}

TEST(DocReader, KeyTableRunningPastTheEndIsBounded) {
    EXPECT_TRUE(Open({0x00, 0x05, 'a', 'b'}).empty());
    // The table holds one entry and the object asks for number 7. The member is kept under an
    // empty key instead of being dropped.
    const doc_node_t root = Open({0x00, 0x01, 'k', 0x00, 0x09, 0x1B, 0x07, 0x03, 0x80});
    EXPECT_EQ(root.object()->members.size(), 1u);
    EXPECT_EQ(root.object()->members[0].first, "");  // reference to a missing entry
}

TEST(DocReader, CopyIsDeepForContainersOnly) {
    const Bytes bytes{0x08, 0x08, 0x14, 0x01, 0x80, 0x80};
    const doc_node_t root = Open(bytes);
    const doc_node_t copy = root.copy();
    EXPECT_NE(copy.array(), root.array());
    EXPECT_NE(copy.at(0).array(), root.at(0).array());
    // Both leaves point at the same byte, so a copy still needs the buffer that the original was
    // read from.
    EXPECT_EQ(copy.at(0).at(0).cursor().value, root.at(0).at(0).cursor().value);
}

TEST(DocReader, CopyKeepsKeysThatAreNotBytesOfTheBuffer) {
    // Keys lower-cased from the key table and from an inline text, and a
    // number key read as its text, outlive the document they were read from.
    doc_node_t root = Open({0x00, 0x03, 'K', 'E',  'Y',  0x00, 0x09, 0x0B, 0x14, 0x01, 0x17,
                            0x02, 'A',  'b', 0x14, 0x02, 0x14, 0x07, 0x14, 0x03, 0x80},
                           /*lower=*/true);
    const doc_node_t copy = root.copy();
    // Drops the original tree while its bytes live on in Open. A copied key that still pointed
    // into storage owned by the original would now dangle.
    root = doc_node_t{};
    std::vector<std::string> keys;
    for (const auto& [key, value] : copy.object()->members) keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"key", "ab", "7"}));
    EXPECT_EQ(doc_get_int(copy.member("key")), 1);
    EXPECT_EQ(doc_get_int(copy.member("ab")), 2);
    EXPECT_EQ(doc_get_int(copy.member("7")), 3);
}

TEST(DocReader, ManyContainersAroundALargeArrayKeepEveryValue) {
    // Objects before and after an array far larger than they are, so that
    // containers and children fill many blocks of the document's storage.
    constexpr int kObjects = 300;
    constexpr int kLarge = 5000;
    doc_writer writer(doc_writer::container_t::array, /*key_table=*/true);
    // An object takes keys and values in turn. list is declared after object and so is destroyed
    // first, which ends the inner writer before the outer one.
    const auto put_object = [&](int n) {
        doc_writer object(writer, doc_writer::container_t::object);
        object.put_string("n");
        object.put_int(n);
        object.put_string("list");
        doc_writer list(object, doc_writer::container_t::array);
        list.put_int(n);
        list.put_int(-n);
    };
    for (int k = 0; k < kObjects; ++k) put_object(k);
    {
        doc_writer large(writer, doc_writer::container_t::array);
        for (int k = 0; k < kLarge; ++k) large.put_int(k);
    }
    for (int k = kObjects; k < 2 * kObjects; ++k) put_object(k);
    Bytes bytes;
    writer.finish(bytes);

    const doc_node_t root = Open(bytes);
    // 300 objects, the large array and 300 more objects make 601 children. The array has index
    // 300, so from there on object k sits at k + 1.
    ASSERT_EQ(root.size(), 2u * kObjects + 1);
    const doc_node_t large = root.at(kObjects);
    ASSERT_EQ(large.size(), std::size_t{kLarge});
    for (int k = 0; k < kLarge; ++k) ASSERT_EQ(doc_get_int(large.at(k)), k) << k;
    for (int k = 0; k < 2 * kObjects; ++k) {
        const doc_node_t object = root.at(k < kObjects ? k : k + 1);
        ASSERT_EQ(doc_get_int(object.member("n")), k) << k;
        ASSERT_EQ(object.member("list").size(), 2u) << k;
        ASSERT_EQ(doc_get_int(object.member("list").at(1)), -k) << k;
    }
}

// One row per stored value: what each getter gives.
struct GetterCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique and use only letters, digits and underscores.
    const char* name;
    Bytes bytes;
    // Absent for every text, even "123", while numbers give false for zero and true otherwise.
    std::optional<bool> as_bool;
    // Integers keep their low 32 bits: 4294967301 is 2^32 + 5 and gives 5. Reals out of range give
    // INT32_MIN instead, as 3e9 does.
    std::optional<std::int32_t> as_int;
    std::optional<std::int64_t> as_int64;
    // In every row with a number this equals the low 32 bits of as_int64: -2 gives 0xFFFFFFFE and
    // INT64_MIN gives 0.
    std::optional<std::uint32_t> as_uint;
    // Text is read as far as it forms a decimal number: " -1.5e2x" gives -150, where the integer
    // getters stop at the point and give -1.
    std::optional<double> as_double;
    // Reals are written with six significant digits, so 1/3 gives 0.333333 and 3e9 gives 3e+09.
    std::optional<std::string> as_text;
};

Bytes Real64(double v) {
    Bytes b{0x46, 0, 0, 0, 0, 0, 0, 0, 0};
    // The value starts after the tag byte, an unaligned place that memcpy can write. It copies the
    // machine's byte order, and the integer rows are written low byte first, so the tests expect a
    // little-endian machine.
    std::memcpy(b.data() + 1, &v, 8);
    return b;
}

Bytes Real32(float v) {
    Bytes b{0x36, 0, 0, 0, 0};
    std::memcpy(b.data() + 1, &v, 4);
    return b;
}

class DocGetters : public ::testing::TestWithParam<GetterCase> {};

TEST_P(DocGetters, ConvertAsTheFormatSays) {
    const GetterCase& c = GetParam();
    const doc_node_t leaf = Leaf(c.bytes);
    EXPECT_EQ(doc_get_bool(leaf), c.as_bool);
    EXPECT_EQ(doc_get_int(leaf), c.as_int);
    EXPECT_EQ(doc_get_int64(leaf), c.as_int64);
    EXPECT_EQ(doc_get_uint(leaf), c.as_uint);
    EXPECT_EQ(doc_get_double(leaf), c.as_double);
    EXPECT_EQ(doc_get_text(leaf), c.as_text);
}

const std::nullopt_t no = std::nullopt;

// Values cut short or with a bad size class give nothing from any getter, text included. Binary
// data, bare container tags and unknown types have no number either but still give a text to show.
INSTANTIATE_TEST_SUITE_P(
    Values, DocGetters,
    ::testing::Values(
        GetterCase{"null", {0x01}, no, no, no, no, no, "null"},
        GetterCase{"false", {0x02}, false, no, no, no, no, "false"},
        GetterCase{"true", {0x03}, true, no, no, no, no, "true"},
        GetterCase{"zero", {0x04}, false, 0, 0, 0u, 0.0, "0"},
        GetterCase{"minus_two", {0x14, 0xFE}, true, -2, -2, 0xFFFFFFFEu, -2.0, "-2"},
        GetterCase{"int_truncated", {0x14}, no, no, no, no, no, no},
        GetterCase{"int64_low_bits",
                   {0x44, 0x05, 0, 0, 0, 1, 0, 0, 0},
                   true,
                   5,
                   4294967301,
                   5u,
                   4294967301.0,
                   "4294967301"},
        GetterCase{"uint_max32",
                   {0x35, 0xFF, 0xFF, 0xFF, 0xFF},
                   true,
                   -1,
                   4294967295,
                   4294967295u,
                   4294967295.0,
                   "4294967295"},
        GetterCase{"real_2_75", Real32(2.75f), true, 2, 2, 2u, 2.75, "2.75"},
        GetterCase{"real_minus_2_5", Real64(-2.5), true, -2, -2, 0xFFFFFFFEu, -2.5, "-2.5"},
        GetterCase{"real_zero_class", {0x06}, false, 0, 0, 0u, 0.0, "0"},
        GetterCase{"real_six_digits", Real64(1.0 / 3), true, 0, 0, 0u, 1.0 / 3, "0.333333"},
        GetterCase{"real_out_of_range", Real64(1e30), true, INT32_MIN, INT64_MIN, 0u, 1e30,
                   "1e+30"},
        GetterCase{"real_above_int32", Real64(3e9), true, INT32_MIN, 3000000000, 3000000000u, 3e9,
                   "3e+09"},
        GetterCase{"real_bad_class", {0x16, 0x01}, no, no, no, no, no, no},
        // A text read as a real is a decimal number only.
        GetterCase{"text_hex", {0x17, 0x04, '0', 'x', '1', '0'}, no, 0, 0, 0u, 0.0, "0x10"},
        GetterCase{"text_inf", {0x17, 0x03, 'i', 'n', 'f'}, no, 0, 0, 0u, 0.0, "inf"},
        GetterCase{"text_nan", {0x17, 0x04, '-', 'n', 'a', 'n'}, no, 0, 0, 0u, 0.0, "-nan"},
        GetterCase{"text_real",
                   {0x17, 0x08, ' ', '-', '1', '.', '5', 'e', '2', 'x'},
                   no,
                   -1,
                   -1,
                   0xFFFFFFFFu,
                   -150.0,
                   " -1.5e2x"},
        GetterCase{"text_fraction_only", {0x17, 0x03, '.', '2', 'e'}, no, 0, 0, 0u, 0.2, ".2e"},
        GetterCase{"text_real_overflow",
                   {0x17, 0x05, '1', 'e', '9', '9', '9'},
                   no,
                   1,
                   1,
                   1u,
                   HUGE_VAL,
                   "1e999"},
        GetterCase{"text_number", {0x17, 0x03, '1', '2', '3'}, no, 123, 123, 123u, 123.0, "123"},
        GetterCase{"text_signed",
                   {0x17, 0x05, ' ', '-', '4', 'x', '9'},
                   no,
                   -4,
                   -4,
                   0xFFFFFFFCu,
                   -4.0,
                   " -4x9"},
        GetterCase{"text_empty", {0x07}, no, 0, 0, 0u, 0.0, ""},
        GetterCase{"text_past_end", {0x17, 0x04, 'a'}, no, no, no, no, no, no},
        GetterCase{"key_ref_without_table", {0x0B}, no, no, no, no, no, no},
        GetterCase{"binary", {0x1A, 0x02, 0xAA, 0xBB}, no, no, no, no, no, "binary(size:2)"},
        GetterCase{"array_tag", {0x08}, no, no, no, no, no, "(array?)"},
        GetterCase{"object_tag", {0x09}, no, no, no, no, no, "(object?)"},
        GetterCase{"type_0", {0x00}, no, no, no, no, no, "unknown"},
        GetterCase{"type_13", {0x0D}, no, no, no, no, no, "unknown"},
        GetterCase{"size_class_5", {0x54, 1, 2}, no, no, no, no, no, no}),
    [](const auto& info) { return std::string(info.param.name); });

// A parsed container gives no text, unlike the bare 0x08 leaf in the table, which reads
// "(array?)". An empty node has no number either.
TEST(DocReader, GettersOfContainersAreAbsent) {
    const Bytes bytes{0x08, 0x80};
    const doc_node_t root = Open(bytes);
    EXPECT_FALSE(doc_get_int(root));
    EXPECT_FALSE(doc_get_text(root));
    EXPECT_FALSE(doc_is_text(root));
    EXPECT_FALSE(doc_get_int(doc_node_t{}));
}

TEST(DocReader, BinaryRangeAndTextKind) {
    const Bytes bytes{0x1A, 0x02, 0xAA, 0xBB};
    const auto range = doc_get_binary(Leaf(bytes));
    ASSERT_TRUE(range);
    // The tag and the length byte come before the data, and the second pointer is one past the
    // last data byte.
    EXPECT_EQ(range->first, bytes.data() + 2);
    EXPECT_EQ(range->second, bytes.data() + 4);
    EXPECT_FALSE(doc_get_binary(Leaf({0x1A, 0x03, 0xAA})));
    const Bytes empty{0x0A};
    // An empty binary still has a range, with both ends equal. The bytes are a named variable
    // because pointers from two calls are compared.
    EXPECT_EQ(doc_get_binary(Leaf(empty))->first, doc_get_binary(Leaf(empty))->second);
    EXPECT_TRUE(doc_is_text(Leaf({0x07})));
    EXPECT_FALSE(doc_is_text(Leaf({0x0A})));
}

}  // namespace
