// Writing documents: exact bytes, the text dump, and a seeded round trip
// through the reader.
#include "vlib/doc_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <variant>

#include "vlib/doc_dump.h"
#include "vlib/doc_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using container_t = doc_writer::container_t;

// Finishing adds the root's end marker, so in these tests each nested writer has left its scope
// before this is called.
Bytes Finish(doc_writer& writer) {
    Bytes out;
    writer.finish(out);
    return out;
}

// An object has no separate call for keys: strings and values are put in turn. Here 0x17 0x01 'a'
// is the key with its one-byte length, 0x14 0x05 the int, and 0x80 ends the object.
TEST(DocWriter, ObjectWithoutKeyTable) {
    doc_writer w(container_t::object);
    w.put_string("a");
    w.put_int(5);
    EXPECT_EQ(Finish(w), (Bytes{0x09, 0x17, 0x01, 'a', 0x14, 0x05, 0x80}));
}

// The table comes before the root: 0x00 opens it, each key follows its length, and a zero length
// closes it. Inside the object the key is then the single byte 0x0B, meaning entry 0.
TEST(DocWriter, ObjectWithKeyTable) {
    doc_writer w(container_t::object, /*key_table=*/true);
    w.put_string("a");
    w.put_int(5);
    EXPECT_EQ(Finish(w), (Bytes{0x00, 0x01, 'a', 0x00, 0x09, 0x0B, 0x14, 0x05, 0x80}));
}

// The high bit of a value's tag says that a container closed just before it. True is 0x03, so
// after a closed array it becomes 0x83. Only the last pending end can be merged this way: with two
// arrays closing together, the inner one still gets its own 0x80. The root's end has no following
// tag and so is always a separate byte.
TEST(DocWriter, ClosedArraysMergeTheirEndIntoTheNextTag) {
    doc_writer w(container_t::array);
    {
        doc_writer outer(w, container_t::array);
        // Locals are destroyed in reverse order, so inner closes before outer, as the nesting
        // needs.
        doc_writer inner(outer, container_t::array);
    }
    w.put_bool(true);
    EXPECT_EQ(Finish(w), (Bytes{0x08, 0x08, 0x08, 0x80, 0x83, 0x80}));

    doc_writer r(container_t::array);
    {
        doc_writer pair(r, container_t::array);
        pair.put_int(1);
        pair.put_int(2);
    }
    r.put_bool(true);
    EXPECT_EQ(Finish(r), (Bytes{0x08, 0x08, 0x14, 0x01, 0x14, 0x02, 0x83, 0x80}));
}

// Tag 0x36 and the four bytes of the float as they lie in memory. This matches the format's
// little-endian order only on a little-endian machine; the same goes for Double.
Bytes Single(float v) {
    Bytes b{0x36, 0, 0, 0, 0};
    std::memcpy(b.data() + 1, &v, 4);
    return b;
}

Bytes Double(double v) {
    Bytes b{0x46, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(b.data() + 1, &v, 8);
    return b;
}

// The bytes between the root array's tag and its end marker.
template <typename Put>
Bytes ValueBytes(Put put) {
    doc_writer w(container_t::array);
    put(w);
    Bytes all = Finish(w);
    // Cutting one byte from each end is enough because no key table precedes the root's tag, and
    // no value follows that could take in the end marker.
    return Bytes(all.begin() + 1, all.end() - 1);
}

// A real that is a whole number is stored as an int, one that a float holds exactly takes 5 bytes,
// and any other takes 9. So 3.0 becomes 0x14 0x03, 0.5 a float, and 0.1 a double. The high half of
// a tag gives the payload width: 1, 2, 3 and 4 stand for 1, 2, 4 and 8 bytes.
TEST(DocWriter, NumbersTakeTheirSmallestForm) {
    const double inf = std::numeric_limits<double>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_double(3.0); }), (Bytes{0x14, 0x03}));
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_double(0.5); }), Single(0.5f));
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_double(0.1); }), Double(0.1));
    EXPECT_EQ(ValueBytes([&](doc_writer& w) { w.put_double(inf); }), Single(INFINITY));
    // For NaN only the length and the tag are checked, which leaves its payload bits open.
    EXPECT_EQ(ValueBytes([&](doc_writer& w) { w.put_double(nan); }).size(), 5u);
    EXPECT_EQ(ValueBytes([&](doc_writer& w) { w.put_double(nan); })[0], 0x36);
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_float(-7.0f); }), (Bytes{0x14, 0xF9}));
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_float(1.25f); }), Single(1.25f));
    // 2^32 is whole but too large for 32 bits, so it takes the 8-byte int form, with the 1 in the
    // fifth payload byte.
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_double(4294967296.0); }),
              (Bytes{0x44, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_uint(300); }), (Bytes{0x25, 0x2C, 0x01}));
    // Zero has no payload at all; the tag alone still tells unsigned 0x05 from signed 0x04.
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_uint(0); }), (Bytes{0x05}));
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_int(0); }), (Bytes{0x04}));
    // One below the int8 range, so two bytes are needed: -129 is 0xFF7F, stored low byte first.
    // The next case does the same just below the int32 range.
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_int(-129); }), (Bytes{0x24, 0x7F, 0xFF}));
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_int64(-2147483649LL); }),
              (Bytes{0x44, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_uint64(0x100000000ULL); }),
              (Bytes{0x45, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_nil(); }), (Bytes{0x01}));
    EXPECT_EQ(ValueBytes([](doc_writer& w) { w.put_bool(false); }), (Bytes{0x02}));
}

// Table entries are numbered by first use: "k" is 0 and "j" is 1, and the second "k" adds no
// entry. Index 0 fits in the tag 0x0B, while index 1 needs a byte after it, 0x1B 0x01. The
// 300-character text and the empty one stay inline; 300 is 0x012C, so its length takes two bytes.
TEST(DocWriter, TextsAndBinaries) {
    const std::string long_text(300, 'x');
    doc_writer w(container_t::array, /*key_table=*/true);
    w.put_string(long_text);
    w.put_string("");
    w.put_string("k");
    w.put_string("j");
    w.put_string("k");
    const std::uint8_t data[] = {1, 2, 3};
    w.put_binary(data, data + 3);
    const Bytes out = Finish(w);
    const Bytes head{0x00, 0x01, 'k', 0x01, 'j', 0x00, 0x08, 0x27, 0x2C, 0x01};
    const Bytes tail{0x07, 0x0B, 0x1B, 0x01, 0x0B, 0x1A, 0x03, 1, 2, 3, 0x80};
    Bytes expected;
    expected.reserve(head.size() + long_text.size() + tail.size());
    expected.insert(expected.end(), head.begin(), head.end());
    expected.insert(expected.end(), long_text.begin(), long_text.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(out, expected);
}

TEST(DocWriter, FinishAppendKeepsWhatTheBufferHeld) {
    doc_writer w(container_t::array);
    w.put_int(1);
    Bytes out{0xEE};
    w.finish_append(out);
    EXPECT_EQ(out, (Bytes{0xEE, 0x08, 0x14, 0x01, 0x80}));
}

std::string Dump(const Bytes& bytes) {
    const std::uint8_t* pos = bytes.data();
    std::ostringstream out;
    doc_dump(doc_open(pos, bytes.data() + bytes.size(), false), out);
    return out.str();
}

TEST(DocDump, EveryKindOfValue) {
    doc_writer w(container_t::object, /*key_table=*/true);
    w.put_string("n");
    w.put_nil();
    w.put_string("b");
    w.put_bool(false);
    w.put_string("i");
    w.put_int64(-5000000000LL);
    w.put_string("u");
    // The largest uint64, which would print as -1 if the dump treated it as signed.
    w.put_uint64(18446744073709551615ULL);
    w.put_string("r");
    w.put_double(0.1);
    w.put_string("t");
    // The value is qqq followed by a quote, and the expected dump shows that quote without an
    // escape.
    w.put_string(std::string(300, 'q').substr(0, 3) + "\"");
    w.put_string("bin");
    const std::uint8_t data[] = {9, 9};
    w.put_binary(data, data + 2);
    w.put_string("a");
    {
        doc_writer a(w, container_t::array);
        a.put_bool(true);
        // The object is declared last and left empty, so it closes first and gives {} inside the
        // array.
        doc_writer o(a, container_t::object);
    }
    EXPECT_EQ(Dump(Finish(w)),
              "{\"n\":null,\"b\":false,\"i\":-5000000000,\"u\":18446744073709551615,\"r\":0.1,"
              "\"t\":\"qqq\"\",\"bin\":(binary:2),\"a\":[true,{}]}");
    // A document's root has to be a container, so a lone null cell dumps as empty.
    EXPECT_EQ(Dump({0x01}), "(empty)");
    // An unreadable element keeps its place in the array and does not stop the dump.
    EXPECT_EQ(Dump({0x08, 0x00, 0x0C, 0x80}), "[(unknown),(error)]");
}

// A generated document, kept as plain values to compare with what is read.
struct Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<std::string, Value>>;
// The empty alternative stands for null. Write and ExpectEqual branch on these types and treat
// whatever is left as Object, so a new alternative needs a branch in both, and a case in Generate.
// Array and Object can be named before this type is complete because std::vector allows an
// incomplete element type.
struct Value {
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array,
                 Object>
        v;
};

// Containers come only from kinds 6 and 7, which are drawn down to depth 3. Values at depth 4 are
// always plain, and this is what ends the recursion.
Value Generate(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> kind(depth > 3 ? 0 : 0, depth > 3 ? 5 : 7);
    std::uniform_int_distribution<int> count(0, 5);
    switch (kind(rng)) {
        case 0:
            return {};
        case 1:
            return {rng() % 2 == 0};
        case 2: {
            const int bits = static_cast<int>(rng() % 64);
            // The shift works on the unsigned word, before the cast, and so spreads the numbers
            // over all widths. A shift of 63 leaves 0 or 1; only a shift of 0 can give a negative
            // number.
            return {static_cast<std::int64_t>((std::uint64_t{rng()} << 32 | rng()) >> bits)};
        }
        case 3:
            // A 32-bit word moved up by at most 32 places loses no bits.
            return {std::uint64_t{rng()} << (rng() % 33)};
        case 4: {
            // The entries cover the stored forms: 0.5 fits a float, 0.1 does not, 3.0 becomes an
            // int, and -1e300 is whole but far outside any int. The last entry takes an engine
            // step even when another one is picked.
            const double choices[] = {0.5, 0.1, -1e300, 3.0, static_cast<double>(rng()) / 7.0};
            return {choices[rng() % 5]};
        }
        case 5:
            // Lengths run from 0 to 299, so both one-byte and two-byte length fields occur.
            return {std::string(rng() % 300, static_cast<char>('a' + rng() % 3))};
        case 6: {
            Array array;
            for (int k = count(rng); k > 0; --k) array.push_back(Generate(rng, depth + 1));
            return {array};
        }
        default: {
            Object object;
            for (int k = count(rng); k > 0; --k) {
                // Numbering by the current size makes the keys of one object distinct, which the
                // lookup by name in ExpectEqual needs. Different objects reuse the same names, so
                // the key table gets repeated entries to share.
                object.emplace_back("k" + std::to_string(object.size()), Generate(rng, depth + 1));
            }
            return {object};
        }
    }
}

// Writes one value into the open container w, calling itself for the elements of arrays and
// objects.
void Write(doc_writer& w, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                w.put_nil();
            else if constexpr (std::is_same_v<T, bool>)
                w.put_bool(v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                w.put_int64(v);
            else if constexpr (std::is_same_v<T, std::uint64_t>)
                w.put_uint64(v);
            else if constexpr (std::is_same_v<T, double>)
                w.put_double(v);
            else if constexpr (std::is_same_v<T, std::string>)
                w.put_string(v);
            else if constexpr (std::is_same_v<T, Array>) {
                // The child closes its container when it leaves this branch, before the caller
                // puts the next value into w.
                doc_writer child(w, container_t::array);
                for (const Value& e : v) Write(child, e);
            } else {
                doc_writer child(w, container_t::object);
                for (const auto& [key, e] : v) {
                    child.put_string(key);
                    Write(child, e);
                }
            }
        },
        value.v);
}

// Values are compared through the typed getters and not by their stored form, since 3.0 may lie in
// the bytes as an int. The where argument grows into a path such as "round 7/2.k0" for failure
// messages. A failed ASSERT leaves only the lambda for that node, so its siblings are still
// compared.
void ExpectEqual(const Value& value, const doc_node_t& node, const std::string& where) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                EXPECT_EQ(doc_to_text(node.cursor()), "null") << where;
            } else if constexpr (std::is_same_v<T, bool>) {
                EXPECT_EQ(doc_get_bool(node), v) << where;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                EXPECT_EQ(doc_get_int64(node), v) << where;
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                EXPECT_EQ(doc_get_uint64(node), v) << where;
            } else if constexpr (std::is_same_v<T, double>) {
                // Exact equality is right here, because the writer picks a shorter form only when
                // no precision is lost.
                EXPECT_EQ(doc_get_double(node), v) << where;
            } else if constexpr (std::is_same_v<T, std::string>) {
                EXPECT_EQ(doc_get_text(node), v) << where;
                EXPECT_TRUE(doc_is_text(node)) << where;
            } else if constexpr (std::is_same_v<T, Array>) {
                ASSERT_TRUE(node.is_array()) << where;
                ASSERT_EQ(node.size(), v.size()) << where;
                for (std::size_t k = 0; k < v.size(); ++k) {
                    ExpectEqual(v[k], node.at(k), where + "/" + std::to_string(k));
                }
            } else {
                ASSERT_TRUE(node.is_object()) << where;
                // Members are looked up by key, so without this count an extra member would go
                // unnoticed.
                ASSERT_EQ(node.object()->members.size(), v.size()) << where;
                for (const auto& [key, e] : v) ExpectEqual(e, node.member(key), where + "." + key);
            }
        },
        value.v);
}

// The fixed seed makes a failing round repeatable, and odd rounds write with a key table.
TEST(DocWriter, GeneratedDocumentsReadBackEqualSeed20261212) {
    std::mt19937 rng(20261212);
    for (int round = 0; round < 200; ++round) {
        const bool key_table = round % 2 == 1;
        Value root = Generate(rng, 0);
        // The writer's root can only be an array or an object, so a plain value is wrapped in an
        // array of one.
        if (!std::holds_alternative<Array>(root.v) && !std::holds_alternative<Object>(root.v)) {
            root = {Array{root}};
        }
        const bool is_array = std::holds_alternative<Array>(root.v);
        // This writer is itself the root container, so the elements go straight into it. Passing
        // the whole root to Write would nest it one level deeper.
        doc_writer w(is_array ? container_t::array : container_t::object, key_table);
        if (is_array) {
            for (const Value& e : std::get<Array>(root.v)) Write(w, e);
        } else {
            for (const auto& [key, e] : std::get<Object>(root.v)) {
                w.put_string(key);
                Write(w, e);
            }
        }
        const Bytes bytes = Finish(w);
        const std::uint8_t* pos = bytes.data();
        const doc_node_t read = doc_open(pos, bytes.data() + bytes.size(), false);
        // The reader must stop exactly at the last byte, which also catches a missing or surplus
        // end marker.
        EXPECT_EQ(pos, bytes.data() + bytes.size()) << "round " << round;
        ExpectEqual(root, read, "round " + std::to_string(round));
    }
}

}  // namespace
