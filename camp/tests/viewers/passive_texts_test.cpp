/*
 * Turns passive records, laid out byte by byte, into counted effect texts and checks their
 * wording, order, colours and the paragraph joined from them. Table writes the records and wraps
 * each as a passive, and TextsOf passes the table to passive_effect_texts. The texts come from the
 * small set written in SetUp, so expected strings can be followed back to their ids.
 */
#include "camp/viewers/passive_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "camp/tests/viewers/viewer_fixture.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::effect_texts_t;

// A passive record of a kind with its target, mode, flat and rate.
struct passive_spec_t {
    std::int32_t kind, target, mode;
    float flat, rate;
};

class PassiveTextsTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // Texts 214 and 215 open and separate the paragraph, 231 and 232 take the formatted
        // amount. Text 259 is a list whose last entry is the one the condition test expects.
        WriteTexts(R"({"0": {"214": "<", "215": "/", "231": "up %s", "232": "down %s",
                             "221": "K21", "218": "K19", "233": "faster", "234": "slower",
                             "259": ["p", "", "", "", "", "", "", "[00ff00]Poison[] guard"]}})");
    }
    // The table of the records, each counted once.
    data::unordered_multimap_ex Table(const std::vector<passive_spec_t>& specs) {
        data::unordered_multimap_ex table;
        for (const passive_spec_t& spec : specs) {
            // A deque leaves its elements in place as it grows, so pointers to earlier records
            // stay valid; a vector would move them. The new array starts zeroed, so fields not put
            // below read as 0.
            std::array<std::uint8_t, 48>& bytes = records_.emplace_back();
            // Copying 4 bytes fits each field, as they are 32-bit integers and floats.
            const auto put = [&bytes](std::size_t offset, const void* value) {
                std::memcpy(bytes.data() + offset, value, 4);
            };
            put(12, &spec.kind);
            put(16, &spec.target);
            put(20, &spec.mode);
            put(32, &spec.flat);
            put(36, &spec.rate);
            data::passive_t passive;
            passive.record = info::passiveinf_t(bytes.data());
            table.emplace(spec.kind, std::make_pair(passive, 1u));
        }
        return table;
    }
    effect_texts_t TextsOf(const std::vector<passive_spec_t>& specs) {
        return camp::passive_effect_texts(Table(specs), nullptr, 0);
    }

    std::deque<std::array<std::uint8_t, 48>> records_;
};

TEST_F(PassiveTextsTest, RatesAndFlatsBecomeTheUpAndDownTexts) {
    struct case_t {
        const char* name;
        std::vector<passive_spec_t> records;
        effect_texts_t expected;
    };
    // A rate of -0.1 picks the down text and reads 10%, and its flat of -5 follows as a bare 5,
    // giving "down 10%5". The rates 0.2 and 0.4 both read "faster", so they merge with count 2,
    // whereas two records of kind 19 still count 1.
    const case_t cases[] = {
        {"a rate alone", {{8, 1, 0, 0, 0.1f}}, {{"up 10%", 1}}},
        {"a falling rate with a flat", {{8, 1, 0, -5, -0.1f}}, {{"down 10%5", 1}}},
        {"a flat alone keeps the percent sign", {{8, 1, 0, 3, 0}}, {{"up 3%", 1}}},
        {"nothing at all", {{8, 1, 0, 0, 0}}, {}},
        {"another target", {{8, 2, 0, 0, 0.5f}}, {}},
        {"equal texts count", {{9, 0, 0, 0, 0.2f}, {9, 0, 0, 0, 0.4f}}, {{"faster", 2}}},
        {"every record of kind 21, kind 19 once",
         {{21, 0, 0, 0, 0}, {19, 0, 0, 0, 0}, {19, 0, 0, 0, 0}},
         {{"K21", 1}, {"K19", 1}}},
    };
    for (const case_t& c : cases) EXPECT_EQ(TextsOf(c.records), c.expected) << c.name;
}

TEST_F(PassiveTextsTest, TheConditionPassesKeepOrRecolourTheirTexts) {
    const std::int32_t poison = 0x24000001;
    // The same condition keeps its green tag for kind 2 and turns red for kind 62.
    EXPECT_EQ(TextsOf({{2, poison, 0, 0, 0}}), (effect_texts_t{{"[00ff00]Poison[] guard", 1}}));
    EXPECT_EQ(TextsOf({{62, poison, 0, 0, 0}}), (effect_texts_t{{"[ff0000]Poison[] guard", 1}}))
        << "the second pass turns its tags red and keeps the closing tag";
    EXPECT_EQ(TextsOf({{2, 0x24000099, 0, 0, 0}}), effect_texts_t{}) << "a condition not listed";
}

TEST_F(PassiveTextsTest, RecolouringLeavesDoubleByteCharactersWithBracketTrailBytesAlone) {
    // Two katakana whose trail bytes are '[' and ']'.
    const std::string name = "\x83\x5B\x83\x5D";
    // A scan by single bytes would take 0x5B and 0x5D inside the name for a tag and overwrite the
    // character between them. The sign picks the colour: -1 red, 1 blue, and 0 leaves the tags as
    // they are.
    EXPECT_EQ(camp::recolour_tags("[00ff00]" + name + "[]", -1), "[ff0000]" + name + "[]");
    EXPECT_EQ(camp::recolour_tags(name + "[123456]x", 1), name + "[0000ff]x");
    EXPECT_EQ(camp::recolour_tags("[00ff00]a", 0), "[00ff00]a");
}

TEST_F(PassiveTextsTest, TheParagraphWritesEachTextAsOftenAsItCame) {
    // The opening text comes once, and the separator stands between texts, repeats included: a
    // count of 2 gives "a/a".
    EXPECT_EQ(camp::passive_paragraph({{"a", 2}, {"b", 1}}), "<a/a/b");
    EXPECT_EQ(camp::passive_paragraph({}), "") << "no records, no paragraph";
}

}  // namespace
}  // namespace camp_testing
