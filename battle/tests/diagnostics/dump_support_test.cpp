// The small operations the diagnostic commands and the dump rest on: the
// typed-word test, the dump's unit order, its line batches and wrapping, and
// the next double above a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/diagnostics/dump_order.h"
#include "battle/diagnostics/dump_writer.h"
#include "battle/system/system.h"
#include "battle/tests/party_test_support.h"
#include "battle/units/valet_unit.h"
#include "core/debug_overlay.h"
#include "core/typed_word.h"

namespace battle = vessik::battle;
namespace diagnostics = vessik::battle::diagnostics;
namespace debugdraw = vessik::debugdraw;

namespace {

// Works on the global typed text itself, with no battle; emptying it after each test keeps the
// tests independent of their order.
class TypedWordTest : public ::testing::Test {
protected:
    void TearDown() override { debugdraw::typed_text().clear(); }
    static void Type(const std::string& text) {
        for (const char c : text) debugdraw::type_character(c);
    }
};

TEST_F(TypedWordTest, AMatchIgnoresCaseAndEmptiesTheText) {
    Type("xyabc");
    // A failed match must leave the text alone, otherwise the "ABC" check that follows would have
    // nothing to find.
    EXPECT_FALSE(debugdraw::typed_word("ab")) << "only the end of the text counts";
    // The match uses up the whole text, including the "xy" in front of the word.
    EXPECT_TRUE(debugdraw::typed_word("ABC"));
    EXPECT_TRUE(debugdraw::typed_text().empty());
    EXPECT_FALSE(debugdraw::typed_word("ABC")) << "one typed word acts once";
}

TEST_F(TypedWordTest, LongWordsNeverMatchAndANullWordClears) {
    Type("abc");
    // The word ends in the typed text but is longer than it, so it cannot match. Neither this nor
    // the 200-character word may change the text.
    EXPECT_FALSE(debugdraw::typed_word("zzabc"));
    EXPECT_FALSE(debugdraw::typed_word(std::string(200, 'a').c_str()));
    EXPECT_EQ(debugdraw::typed_text(), "abc");
    // Null answers false as a failed match does, but unlike one it empties the text.
    EXPECT_FALSE(debugdraw::typed_word(nullptr));
    EXPECT_TRUE(debugdraw::typed_text().empty());
}

TEST(NextDoubleUp, StepsToTheNeighbourAboveZeroOrTowardsZero) {
    constexpr double kMin = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(diagnostics::next_double_up(0.0), kMin);
    // Negative zero needs care: adding one to its bit pattern would give the smallest negative
    // number instead of the smallest positive one.
    EXPECT_EQ(diagnostics::next_double_up(-0.0), kMin);
    // For a negative value, up means a smaller magnitude, so the neighbour lies on the side of
    // zero.
    EXPECT_EQ(diagnostics::next_double_up(-0.5), std::nextafter(-0.5, 0.0));
    EXPECT_EQ(diagnostics::next_double_up(1.0), std::nextafter(1.0, 2.0));
    // The argument is the double just below 3, so one step lands exactly on 3.0.
    EXPECT_EQ(diagnostics::next_double_up(2.9999999999999996), 3.0);
    // Infinity has no neighbour above and must stay as it is; the next bit pattern would be a NaN.
    EXPECT_TRUE(std::isinf(diagnostics::next_double_up(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(diagnostics::next_double_up(std::nan(""))));
}

TEST(DumpWriter, LongListsWrapAfterTheWordThatPassed150Characters) {
    diagnostics::dump_writer_t writer(diagnostics::dump_sink_t::kept);
    // With the kept sink the finished batches stay in the writer. The reference is taken before
    // anything is written and sees them as they are added.
    const std::vector<std::string>& batches = writer.batches();
    const std::string word(49, 'w');  // 50 characters with its space
    for (int i = 0; i < 4; ++i) diagnostics::dump_append_word(writer, word.c_str());
    // A null or empty word adds nothing, not even the separating space, or the expected text would
    // hold a stray space after the wrap.
    diagnostics::dump_append_word(writer, nullptr);
    diagnostics::dump_append_word(writer, "");
    writer.end_line();
    writer.flush();
    ASSERT_EQ(batches.size(), 1u);
    const std::string three = " " + word + " " + word + " " + word;  // 150: not longer
    const std::string four = three + " " + word;                     // 200: ends here
    // The first line end is the wrap after the fourth word, the second comes from end_line() on
    // the line that is then empty.
    EXPECT_EQ(batches[0], four + "\r\n\r\n");
}

TEST(DumpWriter, TextPast16383CharactersGoesOutInBatchesOfWholeLines) {
    diagnostics::dump_writer_t writer(diagnostics::dump_sink_t::kept);
    const std::vector<std::string>& batches = writer.batches();
    const std::string line(998, 'x');  // 1000 with its line end
    // After 16 lines the text holds 16000 characters, still within the limit. The 17th makes 17000
    // and sends the batch, so 40 lines give batches of 17000, 17000 and a flushed rest of 6000.
    for (int i = 0; i < 40; ++i) {
        writer.stream() << line;
        writer.end_line();
    }
    writer.flush();
    writer.flush();  // nothing left: nothing written
    ASSERT_EQ(batches.size(), 3u);
    std::size_t total = 0;
    for (const std::string& batch : batches) {
        EXPECT_EQ(batch.size() % 1000, 0u) << "a batch ends at a line end";
        total += batch.size();
    }
    EXPECT_EQ(batches[0].size(), 17000u) << "the first line end past 16383";
    EXPECT_EQ(total, 40000u);
}

TEST(DumpWriter, NumbersStayClassicAfterABatch) {
    diagnostics::dump_writer_t writer(diagnostics::dump_sink_t::kept);
    const std::vector<std::string>& batches = writer.batches();
    writer.stream() << std::string(16400, 'y');
    // The 16400 characters are already past the limit, but the batch goes out at this line end, so
    // the numbers start a new one.
    writer.end_line();
    writer.stream() << 1234567 << ' ' << 2.5;
    writer.flush();
    ASSERT_EQ(batches.size(), 2u);
    // No grouping and a point as decimal mark, so sending a batch must not lose the stream's
    // number format. flush() adds no line end of its own.
    EXPECT_EQ(batches[1], "1234567 2.5");
}

class UnitDumpOrderTest : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        WriteRecords(
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nrecord\nid 20\nkind 1\nsize 1\n"
            "record\nid 30\nkind 1\nsize 1\n");
    }
    // Makes a companion with the given order and devil mark and enters it in the system's unit
    // table under its own id.
    std::shared_ptr<battle::unit::valet_unit_t> Valet(battle::system_t& system, std::uint32_t order,
                                                      bool devil) {
        auto made = std::make_shared<battle::unit::valet_unit_t>(
            Args(system, 20, 1, 1, 0x02), battle::unit::valet_extension_t{{order, devil}, 0});
        system.units[made->id()] = made;
        return made;
    }
};

TEST_F(UnitDumpOrderTest, ThePlayerComesFirstThenCompanionsThenOthersByKind) {
    // Units are made out of their expected order: enemy 30 before enemy 10, the second companion
    // before the first. An order that merely followed creation would fail.
    battle::system_t& system = Floor({"######", "#1111#", "#1111#", "######"});
    const auto enemy_30 = AddUnit(system, 30, 2, 2);
    // It has the same order number as the first companion, so its place at the end comes from the
    // devil mark.
    const auto devil = Valet(system, 1, true);
    const auto second = Valet(system, 2, false);
    const auto enemy_10 = AddUnit(system, 10, 3, 2);
    const auto first = Valet(system, 1, false);
    const auto player = AddPlayer(system, 10, 1, 2);

    // Raw pointers suffice because the shared pointers above keep the units alive. The lists are
    // compared by address, so each unit must stand exactly in its place.
    std::vector<const battle::unit::unit_t*> units = {enemy_30.get(), devil.get(), second.get(),
                                                      enemy_10.get(), first.get(), player.get()};
    std::sort(units.begin(), units.end(),
              [](const auto* a, const auto* b) { return diagnostics::unit_dump_less(*a, *b); });
    const std::vector<const battle::unit::unit_t*> expected = {
        player.get(), first.get(), second.get(), enemy_10.get(), enemy_30.get(), devil.get()};
    EXPECT_EQ(units, expected);
    EXPECT_EQ(diagnostics::unit_dump_key(*player).key, -1);
    // An ordinary unit gets the largest key and so sorts behind the player's -1 and the
    // companions. Two enemies tie on it, and their kind decides: 10 before 30.
    EXPECT_EQ(diagnostics::unit_dump_key(*enemy_10).key, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
