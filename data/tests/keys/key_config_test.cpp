// The key configuration record: the overlap records of shared codes, the
// checks the key menu runs before assigning a key, and the key texts.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/keys/key_config.h"
#include "data/keys/key_input.h"
#include "data/records/text_markup.h"

namespace {

using namespace vessik::data;
using record_t = const overlapable_t::overlap_t*;

// set_defaults also builds the overlap records, so the result can be checked for sharing without a
// call to rebuild_overlaps.
KEYCFG Defaults() {
    KEYCFG config;
    config.set_defaults();
    return config;
}

// Every distinct overlap record of the configuration.
std::set<record_t> Records(const KEYCFG& config) {
    // The set holds raw addresses, so a record that several bindings share is counted once. The
    // addresses are good only as long as the configuration keeps its records.
    std::set<record_t> records;
    config.for_each_binding([&](std::int32_t, const overlapable_t& binding) {
        for (const auto& record : binding.key_overlaps) records.insert(record.get());
        for (const auto& record : binding.pad_overlaps) records.insert(record.get());
    });
    return records;
}

TEST(KeyConfigTest, TheDefaultsShareSpaceAndPadButtonTwoBetweenIds3And7Only) {
    const KEYCFG config = Defaults();
    // The two records are the one for Space and the one for pad code 3. A single record serves
    // both of its bindings and is not made once for each.
    EXPECT_EQ(Records(config).size(), 2u);
    const overlapable_t& id3 = config.group_a[2];
    const overlapable_t& id7 = config.group_b[1];
    ASSERT_EQ(id3.key_overlaps.size(), 1u);
    ASSERT_EQ(id3.pad_overlaps.size(), 1u);
    EXPECT_EQ(id7.key_overlaps, id3.key_overlaps);
    EXPECT_EQ(id7.pad_overlaps, id3.pad_overlaps);
    EXPECT_EQ(id3.key_overlaps[0]->code, 0x20);
    EXPECT_EQ(id3.pad_overlaps[0]->code, 3);
    EXPECT_EQ(id3.key_overlaps[0]->state, overlapable_t::kIdle);
    // The two id-6 bindings (Tab, pad button 3) are one command.
    for (const overlapable_t* id6 : {&config.group_a[5], &config.group_b[0]}) {
        // Pad code 4 is in the high byte and Tab, 0x09, in the low one. Both bindings hold the
        // same word, but they carry one id and so get no record between them.
        EXPECT_EQ(id6->word(), 0x0409u);
        EXPECT_TRUE(id6->key_overlaps.empty());
        EXPECT_TRUE(id6->pad_overlaps.empty());
    }
    EXPECT_EQ(config.direction_words[0], 0x28272625u);
    EXPECT_EQ(config.direction_words[1], 0u);
}

TEST(KeyConfigTest, EachPairSharingACodeGetsItsOwnRecord) {
    KEYCFG config = Defaults();
    config.group_b[2].key = 0x20;  // id 8 on Space
    config.rebuild_overlaps();
    // The three are Space for ids 3 and 7, Space for ids 3 and 8, and the pad code of ids 3 and 7.
    // Ids 7 and 8 are both in group B and get no record for the Space they have in common.
    EXPECT_EQ(Records(config).size(), 3u);
    const overlapable_t& id3 = config.group_a[2];
    ASSERT_EQ(id3.key_overlaps.size(), 2u);
    EXPECT_EQ(id3.key_overlaps[0], config.group_b[1].key_overlaps.at(0));  // id 7 first
    EXPECT_EQ(id3.key_overlaps[1], config.group_b[2].key_overlaps.at(0));  // then id 8
    EXPECT_NE(id3.key_overlaps[0], id3.key_overlaps[1]);

    // A pad code that reads negative is shared as its sign-extended code;
    // a number binding shares too.
    config.group_a[3].pad = -2;  // id 4
    config.numbers[0].pad = -2;  // id 100
    config.rebuild_overlaps();
    ASSERT_EQ(config.group_a[3].pad_overlaps.size(), 1u);
    // The signed byte -2 widens to 0xFFFE in the 16-bit code, not to 0x00FE, so a lookup by code
    // has to widen the same way.
    EXPECT_EQ(config.group_a[3].pad_overlaps[0]->code, 0xFFFE);
    EXPECT_EQ(config.numbers[0].pad_overlaps, config.group_a[3].pad_overlaps);
}

TEST(KeyConfigTest, CheckKeySaysWhetherAKeyMayBeAssignedAndWhatItTakesFrom) {
    const KEYCFG config = Defaults();
    using ids = std::vector<std::int32_t>;
    // The expected pair is the answer, 1 when the key may be assigned, and the ids that would lose
    // it. Answers 0 and -1 come with no ids. Id 8 on Space may take it from id 7, and id 3 is not
    // named because it is in the other group.
    const struct {
        std::int32_t id;
        std::uint8_t key;
        KEYCFG::key_check_t expected;
    } cases[] = {
        {8, 0x20, {1, ids{7}}},     {7, 0x20, {1, ids{}}},  // group B does not see group A
        {3, 0x20, {1, ids{}}},                              // nor group A group B
        {51, 0x20, {1, ids{3, 7}}},                         // a direction key sees everyone
        {50, 0x25, {1, ids{}}},                             // its own id removed
        {51, 0x25, {1, ids{50}}},   {1, 0x0D, {1, ids{2}}},     {100, 0x08, {0, ids{}}},
        {100, 0x20, {0, ids{}}},    {109, 0x31, {1, ids{100}}}, {7, 0x08, {1, ids{}}},
        {6, 0x20, {1, ids{}}},  // id 6 competes with nothing
        {3, 0x1B, {0, ids{}}},      {100, 0x1B, {0, ids{}}},    {51, 0x1B, {0, ids{}}},
        {8, 0xA5, {0, ids{}}},  // reserved: right Alt
        {8, 0x70, {0, ids{}}},  // F1
        {8, 0xF3, {0, ids{}}},      {8, 0xF4, {-1, ids{}}},     {8, 0x00, {-1, ids{}}},
        {51, 0x00, {-1, ids{}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config.check_key(c.id, c.key), c.expected)
            << "id " << c.id << " key 0x" << std::hex << int(c.key);
    }
}

TEST(KeyConfigTest, FindConflictsKeepsTheCallersIdsSortedOnce) {
    const KEYCFG config = Defaults();
    std::vector<std::int32_t> out = {60, 7, 3};
    // Ids 3 and 7 hold pad code 3 and are already in the list. They are merged with the caller's
    // 60, sorted and kept once each, and the result is false because the list is not empty.
    EXPECT_FALSE(config.find_conflicts(out, kPadDevice, 51, 3));
    EXPECT_EQ(out, (std::vector<std::int32_t>{3, 7, 60}));
    out = {51};
    // The id being assigned is removed from the list as well. Nothing else uses 0x41, so the list
    // ends empty and the result is true.
    EXPECT_TRUE(config.find_conflicts(out, kKeyboardDevice, 51, 0x41));
    EXPECT_TRUE(out.empty());
}

// The text is copied, so the result stays valid when the argument is a temporary, as it is in most
// calls below.
std::string Text(const basic_string_t<char>& text) {
    return text.c_str();
}

TEST(KeyConfigTest, KeyTextNamesEachKeyOfTheIdOnce) {
    KEYCFG config = Defaults();
    const std::string tab = Text(key_name_compact(0x09));
    // If the name were empty, the comparisons below could pass without showing anything.
    ASSERT_FALSE(tab.empty());
    EXPECT_EQ(Text(config.key_text(kKeyboardDevice, 6)), tab);
    EXPECT_TRUE(config.key_text(kPadDevice, 4).empty());
    // Pad code 3 is button index 2, because codes count from 1 and the names from 0.
    EXPECT_EQ(Text(config.key_text(kPadDevice, 3)), Text(input_key_name(2, 0)));
    // An unknown device and an id with no binding give an empty text, not an error.
    EXPECT_TRUE(config.key_text(255, 3).empty());
    EXPECT_TRUE(config.key_text(kKeyboardDevice, 0).empty());
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Text(config.key_text(kKeyboardDevice, 50 + k)),
                  Text(key_name_compact(config.direction_key(k))))
            << 50 + k;
    // The direction keys are stored four to a word, lowest byte first. In 0x28272625 id 50 is 0x25
    // and id 53, the fourth, is 0x28.
    EXPECT_EQ(Text(config.key_text(kKeyboardDevice, 53)), Text(key_name_compact(0x28)));

    // Two different keys on id 6 join in walk order.
    config.group_b[0].key = 0x41;
    const std::string a = Text(key_name_compact(0x41));
    EXPECT_EQ(Text(config.key_text(kKeyboardDevice, 6)), tab + " / " + a);
    // The filter is asked about the keys, and one that refuses them all leaves no text and no
    // separator.
    EXPECT_TRUE(config.key_text(kKeyboardDevice, 6, [](unsigned) { return false; }).empty());
    // An empty function is not taken as having no filter; calling it throws.
    EXPECT_THROW(config.key_text(kKeyboardDevice, 6, std::function<bool(unsigned)>()),
                 std::bad_function_call);
}

TEST(KeyConfigTest, AssignTakesTheWordsAndTheRecords) {
    KEYCFG source = Defaults();
    // This copy of the pointer is taken before the move, so the checks below can tell whether the
    // target got these very records or built new ones.
    const auto shared = source.group_a[2].key_overlaps[0];
    KEYCFG target;
    target.assign(std::move(source));
    EXPECT_EQ(target.group_a[2].key_overlaps.at(0), shared);
    EXPECT_EQ(target.group_b[1].key_overlaps.at(0), shared);
    EXPECT_EQ(target.group_a[0].word(), 0x02A2u);
    EXPECT_EQ(target.direction_words[0], 0x28272625u);
    // The source keeps its key words.
    EXPECT_EQ(source.group_a[0].word(), 0x02A2u);
}

}  // namespace
