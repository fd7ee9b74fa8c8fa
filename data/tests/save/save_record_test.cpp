// The save record's bytes: the packer's width rules and folding pinned as
// golden bytes, and every section's value read back as written.
#include "data/save/save_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/save/cached_section.h"
#include "data/save/save_record_status.h"
#include "data/tests/data_test_support.h"
#include "vlib/doc_reader.h"

namespace {

using namespace vessik::data;
using bytes_t = std::vector<std::uint8_t>;

// Items look their master records up while they are read.
class SaveRecordTest : public data_test::DataTest {};

// The root is an array unless told otherwise, so the result is a whole document: 0x08, whatever
// fill wrote, then the closing 0x80 added by finish.
bytes_t Packed(const std::function<void(packer_t&)>& fill) {
    packer_t root;
    fill(root);
    return root.finish();
}

// Copies by iterator and not as a C string, so zero bytes inside the text survive.
bytes_t Bytes(const std::string& text) {
    return bytes_t(text.begin(), text.end());
}

// The value starts out value-initialised, and a decoder that finds nothing usable leaves it so.
// That is why tests can compare a rejected document with an empty or default value.
template <typename Value>
Value Decoded(const bytes_t& bytes) {
    Value value{};
    decode_section(open_section_document(bytes), value);
    return value;
}

// The root kind has to match what the section's decoder expects: a map handed to an array section
// is ignored and leaves the start value.
template <typename Value>
bytes_t Encoded(const Value& value) {
    packer_t out(kMapSection<Value> ? packer_t::root_t::map : packer_t::root_t::array);
    encode_section(value, out);
    return out.finish();
}

// The expected bytes cover the whole document, with the root's own opening and closing bytes.
struct golden_case_t {
    const char* name;
    std::function<void(packer_t&)> fill;
    bytes_t expected;
};

// In an integer tag the low hex digit is the kind, 4 for signed and 5 for unsigned, and the high
// digit is the width: 0 for the value zero with no payload, then 1, 2, 3 and 4 for one, two, four
// and eight bytes. Payloads are little-endian.
TEST_F(SaveRecordTest, PackerWritesGoldenBytes) {
    const auto single = [](float v) { return data_test::Single(v); };
    // The real cases pin the choice of the smallest exact form. 2.5 fits a single, 0.1 would lose
    // digits there and stays a double, and 3.0 becomes the integer bytes 0x14 0x03. -0.0 loses its
    // sign and is written as integer zero, 0x04.
    const auto dbl = [](double v) { return data_test::Double(v); };
    const golden_case_t cases[] = {
        {"ivalue section",
         [](packer_t& p) {
             // The leading 0 goes out as nil, 0x01, and not as the integer zero 0x04. Then 5 takes
             // one byte, -200 two (0xFF38) and 70000 four (0x00011170).
             encode_section(ivalue_vector_t{0, 5, -200, 70000}, p);
         },
         {0x08, 0x01, 0x14, 0x05, 0x24, 0x38, 0xFF, 0x34, 0x70, 0x11, 0x01, 0x00, 0x80}},
        {"empty item list without limit",
         [](packer_t& p) { encode_section(item_list_value_t{}, p); },
         {0x08, 0x35, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}},
        {"real 2.5 as single", [](packer_t& p) { p.put_real(2.5); },
         Bytes("\x08" + single(2.5f) + "\x80")},
        {"real 0.1 as double", [](packer_t& p) { p.put_real(0.1); },
         Bytes("\x08" + dbl(0.1) + "\x80")},
        {"real 3.0 as integer", [](packer_t& p) { p.put_real(3.0); }, {0x08, 0x14, 0x03, 0x80}},
        {"real -0.0 as zero", [](packer_t& p) { p.put_real(-0.0); }, {0x08, 0x04, 0x80}},
        {"NaN as single", [](packer_t& p) { p.put_real(std::numeric_limits<double>::quiet_NaN()); },
         Bytes("\x08" + single(std::numeric_limits<float>::quiet_NaN()) + "\x80")},
        {"integral single as integer",
         [](packer_t& p) { p.put_float(-7.0f); },
         {0x08, 0x14, 0xF9, 0x80}},
        {"sibling containers fold",
         [](packer_t& p) {
             packer_t a(p);
             a.put_nil();
             // Closed by hand because a is still in scope when b opens; its destructor would run
             // too late to end it before its sibling.
             a.close();
             // The end of a is not written as its own 0x80 but added to the tag that follows: 0x80
             // + 0x08 gives 0x88. The ends of b and of the root have no tag after them and stay
             // two separate bytes.
             packer_t b(p);
         },
         {0x08, 0x08, 0x01, 0x88, 0x80, 0x80}},
        {"end folds into nil and integer",
         [](packer_t& p) {
             { packer_t a(p); }
             // The block above has closed a, so its end joins the nil tag: 0x80 + 0x01 = 0x81.
             p.put_nil();
             { packer_t b(p); }
             // Here the end of b joins an integer tag, 0x80 + 0x14 = 0x94, and the payload 0x01
             // follows unchanged.
             p.put_int32(1);
         },
         {0x08, 0x08, 0x81, 0x08, 0x94, 0x01, 0x80}},
        {"signed widths at their edges",
         [](packer_t& p) {
             // Each pair sits on one side of a width limit. 127 and -128 still fit one byte, 128
             // and -129 need two, and 32768 and -32769 are the first to need four.
             for (std::int32_t v : {127, -128, 128, -129, 32767, -32768, 32768, -32769})
                 p.put_int32(v);
         },
         {0x08, 0x14, 0x7F, 0x14, 0x80, 0x24, 0x80, 0x00, 0x24, 0x7F, 0xFF, 0x24, 0xFF, 0x7F,
          0x24, 0x00, 0x80, 0x34, 0x00, 0x80, 0x00, 0x00, 0x34, 0xFF, 0x7F, 0xFF, 0xFF, 0x80}},
        {"unsigned widths at their edges",
         [](packer_t& p) {
             // Without a sign bit the limits lie higher than for signed values: 255 still takes
             // one byte and 65535 two, while 65536 takes four.
             for (std::uint32_t v : {0u, 255u, 256u, 65535u, 65536u}) p.put_uint32(v);
         },
         {0x08, 0x05, 0x15, 0xFF, 0x25, 0x00, 0x01, 0x25, 0xFF, 0xFF, 0x35, 0x00, 0x00, 0x01, 0x00,
          0x80}},
        {"64-bit values past 32 bits",
         [](packer_t& p) {
             // One below the lowest 32-bit signed value and one above the highest unsigned one, so
             // both must take the eight-byte form.
             p.put_int64(-2147483649LL);
             p.put_uint64(0x100000000ULL);
         },
         {0x08, 0x44, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF,
          0x45, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80}},
        {"unsigned kind in the signed width",
         [](packer_t& p) {
             // The tag is unsigned but the width follows the signed range. 128 therefore takes two
             // bytes and 40000 four, although one and two would hold them. -1 fits one signed byte
             // and is written as 0xFF, so a reader sees 255.
             for (std::int32_t v : {0, 127, 128, -1, 40000}) p.put_unsigned_signed_width(v);
         },
         {0x08, 0x05, 0x15, 0x7F, 0x25, 0x80, 0x00, 0x15, 0xFF, 0x35, 0x40, 0x9C, 0x00, 0x00,
          0x80}},
    };
    for (const golden_case_t& c : cases) EXPECT_EQ(Packed(c.fill), c.expected) << c.name;
}

// The result section: stored bytes read every missing field as 0, so an
// empty array is result 0; without stored bytes there has been no battle.
TEST_F(SaveRecordTest, AStoredResultArrayReadsItsMissingFieldsAsZero) {
    using data_test::Array;
    const struct {
        const char* what;
        // Absent and empty differ: without a value set_stored_bytes is not called and the result
        // stays -1, while the two bytes of an empty array give 0.
        std::optional<bytes_t> stored;
        result_record_t expected;
    } cases[] = {
        {"no stored bytes", std::nullopt, {-1, 0, 0, 0}},
        {"an empty array", bytes_t{0x08, 0x80}, {0, 0, 0, 0}},
        {"the result alone", Bytes(Array({data_test::Int(7)})), {7, 0, 0, 0}},
        {"a text for the result, then the flag",
         Bytes(Array({data_test::Text("x"), data_test::Int(-4), data_test::Uint(9),
                      data_test::Bool(true)})),
         {0, -4, 9, 1}},
        {"a map, not an array", bytes_t{0x09, 0x80}, {-1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // A new section for each case, so that no value read earlier can carry over.
        cached_section_t<result_record_t> section;
        if (c.stored)
            section.set_stored_bytes(c.stored->data(), c.stored->data() + c.stored->size());
        // In the text case only the wrong element falls back to 0. The reader goes on, so -4 and 9
        // still land in their own fields and true becomes 1.
        EXPECT_EQ(section.get(), c.expected) << c.what;
    }
}

TEST_F(SaveRecordTest, ReadersTakeDefaultsForMissingOrWrongElements) {
    // Three elements give one pair; the lowest key is dropped.
    const id_value_map_value_t pairs = Decoded<id_value_map_value_t>(
        Bytes(data_test::Array({data_test::Int(4), data_test::Int(9), data_test::Int(5)})));
    // 4 and 9 form the pair, and the 5 left over has no value to go with it, so it is ignored.
    EXPECT_EQ(pairs, (id_value_map_value_t{{4, 9}}));
    EXPECT_TRUE(Decoded<id_value_map_value_t>(
                    Bytes(data_test::Array({data_test::Int(INT32_MIN), data_test::Int(1)})))
                    .empty());
    // "pc" keeps its start values for non-integers; the fourth is not read.
    const pc_record_t pc = Decoded<pc_record_t>(
        Bytes(data_test::Array({data_test::Int(7), "\x01", data_test::Int(30)})));
    // The 0x01 in the middle is nil, so that field keeps its start value 1 while the 7 and the 30
    // around it are taken.
    EXPECT_EQ(pc, (pc_record_t{7, 1, 30}));
    // A shortcut entry of text converts; one that does not reads 0.
    const shortcut_table_t shortcuts = Decoded<shortcut_table_t>(
        Bytes(data_test::Array({data_test::Text("4294967299"), data_test::Bool(true)})));
    // Entries lie flat, two elements each. 4294967299 is 2^32 + 3, so the 32-bit field keeps 3,
    // and true reads as 1.
    EXPECT_EQ(shortcuts[0], (shortcut_entry_t{3, 1}));
    EXPECT_EQ(shortcuts[1], shortcut_entry_t{});
    // Drop rolls missing from their array keep freshly seeded engines.
    cached_section_t<drop_rolls_t> rolls;
    // An empty range stands for a section with nothing stored, so neither roll finds its engine
    // and both must keep seeds of their own.
    rolls.set_stored_bytes(nullptr, nullptr);
    EXPECT_NE(rolls.get().rolls[0].engine, vessik::Xorshift::xorshift_t<64>{});
    EXPECT_NE(rolls.get().rolls[1].engine, rolls.get().rolls[0].engine);
    // A map where an array is expected leaves the start value.
    EXPECT_TRUE(Decoded<ivalue_vector_t>({0x09, 0x80}).empty());
    EXPECT_TRUE(Decoded<build_map_t>({0x08, 0x80}).empty());
}

TEST_F(SaveRecordTest, SectionsReadBackAsWritten) {
    // Zeros at both ends check that none is trimmed: the vector must come back with four elements,
    // whatever form a zero is stored in.
    EXPECT_EQ(Decoded<ivalue_vector_t>(Encoded(ivalue_vector_t{0, INT32_MIN, INT32_MAX, 0})),
              (ivalue_vector_t{0, INT32_MIN, INT32_MAX, 0}));
    // The values span the forms a real can take when packed (integer, single and double), and each
    // must come back as exactly the same double.
    const fvalue_vector_t reals = {0.0, 0.1, 2.5, -3.0, 1e300};
    EXPECT_EQ(Decoded<fvalue_vector_t>(Encoded(reals)), reals);
    const svalue_vector_t texts = {basic_string_t<char>("abc", -1), {}, {"x", -1}};
    const svalue_vector_t texts_back = Decoded<svalue_vector_t>(Encoded(texts));
    // Stops the test before the indexing below if an empty text was dropped and the list came back
    // shorter.
    ASSERT_EQ(texts_back.size(), 3u);
    EXPECT_STREQ(texts_back[0].c_str(), "abc");
    EXPECT_TRUE(texts_back[1].empty());
    EXPECT_STREQ(texts_back[2].c_str(), "x");
    // INT32_MIN is a valid member of the set, unlike in the id-value map, whose reader drops it as
    // a key.
    const id_set_value_t ids = {INT32_MIN, -1, 5, INT32_MAX};
    EXPECT_EQ(Decoded<id_set_value_t>(Encoded(ids)), ids);
    // INT32_MIN appears only as a value here, because as a key it would not be read back. The 0
    // under -3 must also survive as an entry and not count as missing.
    const id_value_map_value_t values = {{-3, 0}, {7, INT32_MIN}, {INT32_MAX, 1}};
    EXPECT_EQ(Decoded<id_value_map_value_t>(Encoded(values)), values);
    // A valet's flag comes from its master record on load. This test writes no record for either
    // id, so the flag reads 0 and the maps can compare equal.
    valet_map_t valets;
    valets[0x22000001] = {5, 9, 1234, {0, 1, -2, 3}, 0};
    // A valet with only default fields must still be saved, as its key alone carries information.
    valets[0x22000002] = {};
    EXPECT_EQ(Decoded<valet_map_t>(Encoded(valets)), valets);
    drop_rolls_t rolls;
    // Both words have their top bit set, which would show a state widened or narrowed with the
    // wrong sign.
    rolls.rolls[0] = {{0xFFFFFFFFu, 0x80000000u}, true, -5};
    rolls.rolls[1] = {{7u, 0u}, false, INT32_MAX};
    EXPECT_EQ(Decoded<drop_rolls_t>(Encoded(rolls)), rolls);
    build_map_t builds;
    // The 0 between other numbers must hold its place, so that the later fields do not move up.
    builds[-4].fields = {1, 2, 3, 0, 5, 6, 7};
    builds[12].fields = {0, 0, 0, 0, 0, 0, INT32_MIN};
    EXPECT_EQ(Decoded<build_map_t>(Encoded(builds)), builds);
    // The braces zero the entries not set below, which matters because the comparison covers the
    // whole table.
    shortcut_table_t shortcuts{};
    shortcuts[0] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    shortcuts[9] = {1u, 0x80000000u};
    EXPECT_EQ(Decoded<shortcut_table_t>(Encoded(shortcuts)), shortcuts);
    // A result of -1 that was written reads back as -1; only a field missing from a stored array
    // turns into 0.
    const result_record_t result = {-1, INT32_MIN, 0xFFFFFFFFu, 1};
    EXPECT_EQ(Decoded<result_record_t>(Encoded(result)), result);
}

TEST_F(SaveRecordTest, StatusKeepsConditionValuesAndDecodesValetEntriesOnFirstRead) {
    status_value_t status;
    status.hp = 0.1;
    status.first = -3;
    status.single = 0.5f;
    status.conditions.entries = {{1, 2}, {3, 4}};
    kept_value_t nested;
    nested.value =
        kept_value_t::array_t{kept_value_t{std::int64_t{-9}}, kept_value_t{std::string("t")}};
    // Covers the kinds of value a condition can carry: nil, a flag, an unsigned number past 32
    // bits, a real, raw bytes, and an array that holds a negative integer and a text. All must
    // keep their kind, since the comparison below is on the whole value.
    status.conditions.own_values = {
        kept_value_t{},    kept_value_t{true},          kept_value_t{std::uint64_t{1} << 40},
        kept_value_t{2.5}, kept_value_t{bytes_t{1, 2}}, nested};
    valet_status_t valet;
    valet.hp = 7.0;
    valet.conditions.entries = {{5, 6}};
    valet.id = 0x21000009;
    status.valets[0x22000001].reset(valet);
    const bytes_t bytes = Encoded(status);
    // Encoding the status must also leave this entry with valid bytes of its own, although Encoded
    // takes the status as const.
    EXPECT_TRUE(status.valets[0x22000001].bytes_valid());
    status_value_t back = Decoded<status_value_t>(bytes);
    EXPECT_EQ(back.hp, 0.1);
    EXPECT_EQ(back.first, -3);
    // second was not set above, so this is its start value.
    EXPECT_EQ(back.second, 2147483647);
    EXPECT_EQ(back.single, 0.5f);
    EXPECT_EQ(back.conditions, status.conditions);
    ASSERT_EQ(back.valets.size(), 1u);
    // Has to come before the get() below, because get() is what decodes the entry.
    EXPECT_FALSE(back.valets.begin()->second.decoded());
    EXPECT_EQ(back.valets.begin()->second.get(), valet);
    // A party array missing: every field keeps its default.
    const status_value_t empty = Decoded<status_value_t>({0x08, 0x80});
    // The default is the highest double and not 0, so a missing party array can be told from a
    // stored hp of 0.
    EXPECT_EQ(empty.hp, std::numeric_limits<double>::max());
    EXPECT_TRUE(empty.valets.empty());
}

TEST_F(SaveRecordTest, ItemListsKeepEquipmentPresenceBitsOutOfTheFlags) {
    item_list_value_t list;
    list.limit = 40;
    item_t potion;
    potion.id = 0x21000005;
    potion.flags = 0x10;
    potion.count_or_owner = 3;
    // extra holds the bit pattern of a float, so it has to come back bit for bit and not as a
    // converted number.
    potion.extra = std::bit_cast<std::uint32_t>(0.75f);
    item_t sword;
    sword.id = 0x21000100;
    // 0x20 and 0x200 are ordinary flags and must return along with the equipment flag. Bits that
    // the saved form uses to mark which equipment fields are present must not show up among them.
    sword.flags = kItemEquipment | 0x20 | 0x200;
    // The same field that counts potions holds an id here, because the item is equipment.
    sword.count_or_owner = 0x22000001;
    sword.append = {0, 0x13};
    // Equipment with nothing else set, the case where the optional fields have no content to save.
    item_t bare;
    bare.id = 0x21000101;
    bare.flags = kItemEquipment;
    // The empty item sits in the middle on purpose: once it is skipped, sword moves from index 2
    // to 1 and bare from 3 to 2.
    list.items = {potion, item_t{}, sword, bare};
    const item_list_value_t back = Decoded<item_list_value_t>(Encoded(list));
    EXPECT_EQ(back.limit, 40u);
    ASSERT_EQ(back.items.size(), 3u);  // the empty id is not saved
    // append is compared only for equipment, since for other items it is not part of what the save
    // has to keep.
    const auto same = [](const item_t& a, const item_t& b) {
        return a.id == b.id && a.flags == b.flags && a.count_or_owner == b.count_or_owner &&
               a.extra == b.extra && (!a.is_equipment() || a.append == b.append);
    };
    EXPECT_TRUE(same(back.items[0], potion));
    EXPECT_TRUE(same(back.items[1], sword));
    EXPECT_TRUE(same(back.items[2], bare));
    // The delivery box never keeps a saved limit.
    delivery_list_value_t delivery;
    // The limit is set before encoding, so the check shows that 40 is not taken back on load.
    delivery.limit = 40;
    EXPECT_EQ(Decoded<delivery_list_value_t>(Encoded(delivery)).limit, kNoItemLimit);
    // An item array as the first element means no limit was saved.
    EXPECT_EQ(
        Decoded<item_list_value_t>(Bytes(data_test::Array({data_test::Array({data_test::Int(1)})})))
            .limit,
        0u);
}

TEST_F(SaveRecordTest, FloorRecordReadsBackWithReservationsGroupedByKind) {
    dung2_value_t floor;
    floor.field1 = 17;
    floor.pairs = {{4, 100}, {5, 40000}};
    floor.flag = true;
    floor.field4 = -9;
    floor.field2 = 300;
    floor.field3 = 2;
    floor.queue = {1, 2, 3};
    floor.field5 = 6;
    floor.states[3] = {7, -1};
    // kind must be 1, 2 or 3, as no object is made for other numbers. fourth and fifth are left at
    // the defaults of their kind.
    auto make = [](std::int32_t kind, std::int32_t first) -> reserve_ptr_t {
        reserve_ptr_t r;
        if (kind == 1) r = std::make_unique<reserve_t<1>>();
        if (kind == 2) r = std::make_unique<reserve_t<2>>();
        if (kind == 3) r = std::make_unique<reserve_t<3>>();
        r->first = first;
        r->id = 0x21000001;
        return r;
    };
    // The key has to equal the kind of the object, because reservations are saved in groups by
    // kind and rebuilt from their group. Two entries under 1 check that a group keeps more than
    // one.
    floor.reservations.emplace(1, make(1, 10));
    floor.reservations.emplace(1, make(1, 11));
    floor.reservations.emplace(3, make(3, 12));
    packer_t out;
    encode_dung2(floor, out);
    const bytes_t bytes = out.finish();
    dung2_value_t back;
    decode_dung2(open_section_document(bytes), back);
    EXPECT_EQ(back.field1, 17);
    EXPECT_EQ(back.pairs, floor.pairs);
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.field4, -9);
    EXPECT_EQ(back.field2, 300);
    EXPECT_EQ(back.field3, 2);
    EXPECT_EQ(back.queue, floor.queue);
    EXPECT_EQ(back.field5, 6);
    EXPECT_EQ(back.states, floor.states);
    ASSERT_EQ(back.reservations.size(), 3u);
    EXPECT_EQ(back.reservations.count(1), 2u);
    // The cast succeeds only if the reader built a kind 3 object; the key alone would not prove
    // that.
    const auto* third = dynamic_cast<const reserve_t<3>*>(back.reservations.find(3)->second.get());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->first, 12);
    EXPECT_EQ(third->fourth, -1);
    // A negative value in the unsigned kind reads back as its low byte.
    floor.queue = {-1};
    packer_t again;
    // -1 is packed as the tag 0x15 and the byte 0xFF. The sign is lost there, so 255 is the
    // expected result.
    encode_dung2(floor, again);
    const bytes_t negative = again.finish();
    dung2_value_t read;
    decode_dung2(open_section_document(negative), read);
    EXPECT_EQ(read.queue, (std::vector<std::int32_t>{255}));
}

TEST_F(SaveRecordTest, ValetsMadeOnLoadTakeTheFlagOfTheirMasterRecord) {
    const auto unit = [](std::int32_t id, std::uint8_t flags) {
        return data_test::Record(info::unitinf_t::kRecordSize).I32(0, id).U8(68, flags).bytes();
    };
    // 0xFB is every bit except 0x04, so the pair of records shows that this one bit of the byte at
    // offset 68 decides the flag and the other seven have no say.
    WriteTable("btUnit", info::unitinf_t::kRecordSize, unit(5, 0x04) + unit(6, 0xFB));
    valet_map_t valets;
    valets[5] = {};
    valets[6] = {};
    valets[7] = {};  // no master record
    // The flags were not set before encoding, so the 1 expected for id 5 can come only from the
    // master record looked up on load.
    const valet_map_t back = Decoded<valet_map_t>(Encoded(valets));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back.at(5).flag, 1);
    EXPECT_EQ(back.at(6).flag, 0);
    EXPECT_EQ(back.at(7).flag, 0);
}

// A save document's map holding `value` under "k".
bytes_t MapWith(const std::function<void(packer_t&)>& value) {
    packer_t map(packer_t::root_t::map);
    map.put_string("k");
    value(map);
    return map.finish();
}

TEST_F(SaveRecordTest, SeedBlockIsReadOnlyFromSixteenBytes) {
    struct seed_case_t {
        const char* name;
        std::function<void(packer_t&)> value;
        std::string_view key;
        bool read;
    };
    const bytes_t sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::vector<seed_case_t> cases = {
        {"sixteen bytes", [&](packer_t& m) { m.put_binary(sixteen); }, "k", true},
        {"fifteen bytes", [](packer_t& m) { m.put_binary(bytes_t(15, 9)); }, "k", false},
        {"seventeen bytes", [](packer_t& m) { m.put_binary(bytes_t(17, 9)); }, "k", false},
        {"an integer", [](packer_t& m) { m.put_int32(16); }, "k", false},
        {"absent key", [&](packer_t& m) { m.put_binary(sixteen); }, "x", false},
    };
    seed_block_t untouched;
    // The filler differs from every byte the cases write, so even a partial copy from a rejected
    // value would show.
    untouched.fill(0xEE);
    for (const seed_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a variable because the opened node points into these bytes and is used until the
        // end of the loop body.
        const bytes_t document = MapWith(c.value);
        const doc_node_t map = open_section_document(document);
        // Each case starts from the filler again, or the sixteen bytes read by the first case
        // would still be there in the next ones.
        seed_block_t seed = untouched;
        EXPECT_EQ(doc_get_seed_block(map, c.key, seed), c.read);
        if (c.read)
            EXPECT_TRUE(std::equal(seed.begin(), seed.end(), sixteen.begin()));
        else
            EXPECT_EQ(seed, untouched);
    }
}

TEST_F(SaveRecordTest, SharedEngineIsReleasedByNilAndSetFromItsStateBytes) {
    using engine_t = vessik::Xorshift::xorshift_t<64>;
    const engine_t saved{0x89ABCDEFu, 0x01234567u};
    const bytes_t state = engine_state_bytes(saved);
    // The words are stored in order, each with its low byte first: 0x89ABCDEF gives EF CD AB 89.
    EXPECT_EQ(state, (bytes_t{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));

    // Without an engine one is made; an existing one is set in place, so
    // every holder of the shared engine sees the state.
    std::shared_ptr<engine_t> engine;
    const bytes_t with_state = MapWith([&](packer_t& m) { m.put_binary(state); });
    ASSERT_TRUE(doc_get_shared_engine(open_section_document(with_state), "k", engine));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(*engine, saved);
    const auto holder = std::make_shared<engine_t>();
    // From here engine and holder share one object that differs from the saved state, so the next
    // call has something to overwrite.
    engine = holder;
    ASSERT_TRUE(doc_get_shared_engine(open_section_document(with_state), "k", engine));
    // Compares the pointers: the state must be written into the shared object, not into a new one
    // that holder would never see.
    EXPECT_EQ(engine, holder);
    EXPECT_EQ(*holder, saved);

    // Other values leave the engine alone; nil releases it.
    const bytes_t short_state = MapWith([](packer_t& m) { m.put_binary(bytes_t(7, 1)); });
    EXPECT_FALSE(doc_get_shared_engine(open_section_document(short_state), "k", engine));
    EXPECT_FALSE(doc_get_shared_engine(open_section_document(with_state), "x", engine));
    EXPECT_EQ(engine, holder);
    const bytes_t nil = MapWith([](packer_t& m) { m.put_nil(); });
    // Returns true although no state was read, which sets a deliberate release apart from the
    // false of the two refusals above.
    EXPECT_TRUE(doc_get_shared_engine(open_section_document(nil), "k", engine));
    EXPECT_EQ(engine, nullptr);
}

TEST_F(SaveRecordTest, KeyedLookupsReadOnlyTheirOwnKindOfValue) {
    // Each case holds one value under "k" and reads it with all four
    // lookups: the integer (fallback 77), the raw bytes, the container's
    // kind and the first integer of the byte string opened as a document.
    struct lookup_case_t {
        const char* name;
        std::function<void(packer_t&)> value;
        std::string_view key;
        // 77 is the fallback, so a case expecting it is one where no integer could be read. A real
        // is cut towards zero, so -2.75 gives -2 and not -3.
        std::int64_t integer;
        bytes_t bytes;
        doc_node_t::kind_t container;
        bool binary;  // the decoder runs
        // Stays empty in two ways: the decoder did not run, or it ran on an empty byte string and
        // found no first element.
        std::optional<std::int64_t> decoded_first;
    };
    using kind_t = doc_node_t::kind_t;
    // A complete document of its own, so the same bytes serve both as the raw result and as input
    // for the nested decode.
    const bytes_t inner = Packed([](packer_t& p) { p.put_int32(-300); });
    // In the case of the integer cut short, the tag announces eight payload bytes and only the
    // map's end follows, so the lookup must fall back and not read past the document.
    const std::vector<lookup_case_t> cases = {
        {"zero",
         [](packer_t& m) { m.put_int32(0); },
         "k",
         0,
         {},
         kind_t::empty,
         false,
         std::nullopt},
        {"small integer",
         [](packer_t& m) { m.put_int32(5); },
         "k",
         5,
         {},
         kind_t::empty,
         false,
         std::nullopt},
        {"64-bit integer",
         [](packer_t& m) { m.put_int64(-(std::int64_t{1} << 40)); },
         "k",
         -(std::int64_t{1} << 40),
         {},
         kind_t::empty,
         false,
         std::nullopt},
        {"real truncated",
         [](packer_t& m) { m.put_real(-2.75); },
         "k",
         -2,
         {},
         kind_t::empty,
         false,
         std::nullopt},
        {"decimal text",
         [](packer_t& m) { m.put_string("123"); },
         "k",
         123,
         {},
         kind_t::empty,
         false,
         std::nullopt},
        {"integer cut short",
         [](packer_t& m) { m.writer().put_tag(/*type=*/4, /*size_class=*/4); },
         "k",
         77,
         {},
         kind_t::empty,
         false,
         std::nullopt},
        {"nil", [](packer_t& m) { m.put_nil(); }, "k", 77, {}, kind_t::empty, false, std::nullopt},
        {"absent key",
         [](packer_t& m) { m.put_int32(5); },
         "x",
         77,
         {},
         kind_t::empty,
         false,
         std::nullopt},
        {"byte string", [&](packer_t& m) { m.put_binary(inner); }, "k", 77, inner, kind_t::empty,
         true, -300},
        {"empty byte string",
         [](packer_t& m) { m.put_binary({}); },
         "k",
         77,
         {},
         kind_t::empty,
         true,
         std::nullopt},
        {"array",
         [](packer_t& m) { packer_t(m).put_int32(1); },
         "k",
         77,
         {},
         kind_t::array,
         false,
         std::nullopt},
        {"map",
         [](packer_t& m) {
             // Closes when the lambda returns, which puts its end before that of the outer map.
             doc_writer inner_map(m.writer(), doc_writer::container_t::object);
             inner_map.put_string("a");
             inner_map.put_int(1);
         },
         "k",
         77,
         {},
         kind_t::object,
         false,
         std::nullopt},
    };
    for (const lookup_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const bytes_t document = MapWith(c.value);
        const doc_node_t map = open_section_document(document);
        EXPECT_EQ(doc_get_int64_or(map, c.key, 77), c.integer);
        const auto bytes = doc_get_bytes(map, c.key);
        EXPECT_EQ(bytes_t(bytes.begin(), bytes.end()), c.bytes);
        EXPECT_EQ(doc_get_container(map, c.key).kind(), c.container);
        // Declared inside the loop so that a case whose decoder does not run can't show the number
        // of the one before.
        std::optional<std::int64_t> first;
        const bool decoded = doc_get_decoded(
            map, c.key, [&](const doc_node_t& root) { first = value_as_int64(root.at(0)); });
        EXPECT_EQ(first, c.decoded_first);
        EXPECT_EQ(decoded, c.binary);
    }
}

TEST_F(SaveRecordTest, KeyWithUnsigned64ReadsBack) {
    // 0xFFFFFFFF is the last value that fits four bytes and 0x100000000 the first that needs
    // eight. UINT64_MAX would come back as -1 if it were read as signed.
    for (const std::uint64_t value :
         {std::uint64_t{0}, std::uint64_t{0xFFFFFFFFu}, std::uint64_t{0x100000000u}, UINT64_MAX}) {
        packer_t map(packer_t::root_t::map);
        // Writes the key and the value in one call, so no put_string goes before it as in MapWith.
        map.put_key_uint64("seed", value);
        const bytes_t document = map.finish();
        EXPECT_EQ(doc_get_uint64(open_section_document(document).member("seed")), value);
    }
}

}  // namespace
