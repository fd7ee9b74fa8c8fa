// JSON texts to documents, read back through the document dump; FLD
// containers written from raw records.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/doc_json_reader.h"
#include "tools/fld_writer.h"
#include "vlib/doc_dump.h"
#include "vlib/doc_reader.h"
#include "vlib/fld.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts a JSON text that is expected to be valid. A failure is recorded with its message but
// does not stop the test, so the caller's comparison still runs on whatever was written. Together
// with Dump it gives the round trip from JSON to document and back to text.
Bytes Encode(std::string_view json, json_to_doc_options_t options = {}) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(json_to_doc(json, options, out, error)) << error;
    return out;
}

std::string Dump(const Bytes& bytes) {
    const std::uint8_t* pos = bytes.data();
    std::ostringstream out;
    doc_dump(doc_open(pos, bytes.data() + bytes.size(), false), out);
    return out.str();
}

TEST(DocJson, ValuesRoundTripThroughTheDump) {
    const char* json =
        R"( { "a" : [1, -2, 18446744073709551615, 0.5, 1e3, true, false, null, [], {}],
             "t": "x\"y\u0041\n" } )";
    // The large integer is 2^64 - 1, which a signed 64-bit value could not hold. The dump writes
    // 1e3 as 1000 and leaves the quote and the newline in the text unescaped, so its output is not
    // always valid JSON.
    EXPECT_EQ(
        Dump(Encode(json)),
        "{\"a\":[1,-2,18446744073709551615,0.5,1000,true,false,null,[],{}],\"t\":\"x\"yA\n\"}");
    EXPECT_EQ(Encode(R"({"a":5})"), (Bytes{0x09, 0x17, 0x01, 'a', 0x14, 0x05, 0x80}));
    json_to_doc_options_t keys;
    keys.key_table = true;
    // With the key table, the name stands ahead of the object instead of inside it; the value's
    // bytes 0x14 0x05 are the same in both forms.
    EXPECT_EQ(Encode(R"({"a":5})", keys),
              (Bytes{0x00, 0x01, 'a', 0x00, 0x09, 0x0B, 0x14, 0x05, 0x80}));
}

TEST(DocJson, TextsBecomeCodePage932UnlessKeptAsUtf8) {
    // U+3042 (hiragana a) is 0x82 0xA0 in code page 932.
    EXPECT_EQ(Encode(R"(["\u3042"])"), (Bytes{0x08, 0x17, 0x02, 0x82, 0xA0, 0x80}));
    json_to_doc_options_t utf8;
    utf8.keep_utf8 = true;
    // The same character takes three bytes here instead of two, and the length byte before it
    // changes from 2 to 3.
    EXPECT_EQ(Encode("[\"\xE3\x81\x82\"]", utf8),
              (Bytes{0x08, 0x17, 0x03, 0xE3, 0x81, 0x82, 0x80}));
}

TEST(DocJson, MalformedTextsSayWhere) {
    const std::pair<const char*, const char*> cases[] = {
        {"5", "line 1: the root must be an array or an object"},
        {"[1,\n2,]", "line 2: expected a value"},
        {"{\"a\" 1}", "line 1: expected ':'"},
        {"[\"abc", "line 1: unterminated text"},
        {"[1] x", "line 1: text after the root value"},
        {"[99999999999999999999]", "line 1: integer out of range 99999999999999999999"},
        {"[\"\\q\"]", "line 1: bad escape"},
    };
    for (const auto& [json, message] : cases) {
        Bytes out;
        std::string error;
        EXPECT_FALSE(json_to_doc(json, {}, out, error)) << json;
        EXPECT_EQ(error, message) << json;
    }
    // One bracket too many and none closed: the depth must be reported while the arrays are being
    // opened, before the missing end is noticed.
    std::string deep(kDocMaxDepth + 1, '[');
    Bytes out;
    std::string error;
    EXPECT_FALSE(json_to_doc(deep, {}, out, error));
    EXPECT_EQ(error, "line 1: nested too deeply");
}

TEST(FldWriter, ContainersReadBackWithTheirRecords) {
    const Bytes records(24, 7);
    const auto fld1 = fld_write(fld_version_t::fld1, 12, records);
    ASSERT_TRUE(fld1);
    // The size field counts the whole container, 16 header bytes + 24 record bytes = 40, followed
    // by the record size 12 and the count 24 / 12 = 2.
    EXPECT_EQ(Bytes(fld1->begin(), fld1->begin() + 16),
              (Bytes{'F', 'L', 'D', '1', 40, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0}));
    const fld_records_t view = fld_view(fld1->data(), fld1->data() + fld1->size(), "t", 12);
    EXPECT_EQ(view.count, 2u);
    // The view points into the container's own bytes, so they must outlive it.
    EXPECT_EQ(view.records, fld1->data() + 16);

    const auto fld0 = fld_write(fld_version_t::fld0, 8, records);
    ASSERT_TRUE(fld0);
    // This version has an 8-byte header: 8 + 24 = 32, and 24 / 8 gives 3 records.
    EXPECT_EQ(fld0->size(), 32u);
    EXPECT_EQ(fld_view(fld0->data(), fld0->data() + fld0->size(), "t", 8).count, 3u);

    // 24 bytes do not divide into records of 5, and a record size of 0 is refused as well.
    EXPECT_FALSE(fld_write(fld_version_t::fld1, 5, records));
    EXPECT_FALSE(fld_write(fld_version_t::fld1, 0, records));
}

}  // namespace
