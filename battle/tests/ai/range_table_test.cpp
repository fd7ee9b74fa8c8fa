// The range table: reading shapes and references from small documents, the
// lookup's volume fallback and ladders, facing lists, the line variant and
// the all-facing union, and the reload after the game data's reset.
#include "battle/ai/range_table.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "battle/ai/range_cells.h"
#include "battle/system/battle_services.h"
#include "battle/tests/range_test_support.h"
#include "data/save/data_store.h"
#include "data/tests/data_test_support.h"

namespace {

namespace logic = vessik::battle::logic;
using logic::cell_list_t;
using vessik::stratum::point_t;

using battle_test::EncodeJson;
using battle_test::RangeTableOf;

// Starts from an empty list on each call, so what comes back is exactly what range_cells wrote for
// this variant and direction. A null entry is allowed and leaves the list empty.
cell_list_t Cells(const logic::rangeinf_t* entry, std::int32_t variant, std::int32_t direction) {
    cell_list_t cells;
    logic::range_cells(entry, cells, variant, direction);
    return cells;
}

// Ids and volumes in decimal, as the document names them.
const char* const kLadders = R"({
  "100": {"1": [0, [0, -1]]},
  "200": {"1": [65536, [0, -1]]}, "201": {"1": [0, [0, -2]]}, "202": {"1": [0, [0, -3]]},
  "210": {"1": [65536, [0, -1]]},
  "300": {"1": [4096, [0, -1]]}, "301": {"1": [0, [0, -2]]},
  "310": {"1": [4096, [0, -1]]}
})";

// The range table and the data store outlive a single test, so TearDown drops both. Otherwise
// shapes set by one test, or its companion set, would still answer lookups in the next.
class RangeLookup : public ::testing::Test {
protected:
    void TearDown() override {
        logic::release_range_table();
        vessik::data::clear_data_store_for_testing();
    }
    // Clears the set before filling it, so the case loop can go from three companions down to one.
    // The ids only need to be distinct: a count of 3 inserts 0x01000002 to 0x01000004.
    static void Companions(std::size_t count) {
        auto& active = vessik::data::sections().avalet.change();
        active.clear();
        for (std::size_t i = 0; i < count; ++i) active.insert(0x01000002 + std::int32_t(i));
    }
    // Maps a null entry to -1, so a row can state "none" and a found id in the same expected
    // column.
    static std::int32_t IdOf(const logic::rangeinf_t* entry) {
        return entry != nullptr ? std::int32_t(entry->id) : -1;
    }
};

// Option 65536 (bit 16) lets the companion count climb the ladder and 4096 (bit 12) lets the range
// bonus do so. A rung is the next id at the same volume: range 200 with three companions gives
// 202, while 210 with no companion looks for 211, finds none and stays 210. Range 100 has neither
// bit, so a bonus of 3 leaves it alone.
TEST_F(RangeLookup, VolumeFallsBackAndLaddersClimb) {
    // A range-bonus record whose first parameter is `per`.
    std::array<std::uint8_t, 48> record{};
    // The sums carry a pointer into the one shared record, and each call overwrites its byte 16.
    // The result must therefore be used before the next call and must not outlive the record.
    const auto bonus = [&](std::uint8_t per, std::uint32_t count) {
        record[16] = per;
        return vessik::data::unordered_multimap_ex::sums_t{{record.data(), count}};
    };
    struct case_t {
        const char* name;
        std::int32_t id;
        std::int32_t volume;
        std::size_t companions;
        std::uint8_t per;
        // How many times the bonus record counts. It multiplies the record's parameter, so 1
        // counted three times is a bonus of 3. Zero means the query gets no bonus at all.
        std::uint32_t count;
        std::int32_t expected;  // -1: none
    } const cases[] = {
        {"volume 3 takes the volume-1 shape", 100, 3, 1, 0, 0, 100},
        {"volume 0 finds nothing", 100, 0, 1, 0, 0, -1},
        {"an unknown id finds nothing", 101, 1, 1, 0, 0, -1},
        {"no companion climbs one rung", 200, 1, 0, 0, 0, 201},
        {"one companion stays", 200, 1, 1, 0, 0, 200},
        {"two companions climb one rung", 200, 1, 2, 0, 0, 201},
        {"three companions climb two rungs", 200, 1, 3, 0, 0, 202},
        {"a missing rung keeps the base", 210, 1, 0, 0, 0, 210},
        {"bonus 3 where only one rung exists", 300, 1, 1, 3, 1, 301},
        {"bonus 1 three times counts 3", 300, 1, 1, 1, 3, 301},
        {"bonus 0 changes nothing", 300, 1, 1, 0, 1, 300},
        {"no rung above keeps the base", 310, 1, 1, 3, 1, 310},
        {"bonus needs the ladder bit", 100, 1, 1, 3, 1, 100},
    };
    logic::set_range_table_for_testing(RangeTableOf(kLadders));
    for (const case_t& c : cases) {
        Companions(c.companions);
        logic::range_query_t query{c.id, {}, 0};
        // Rows with count 0 leave the query's bonus as it was built, which keeps the companion
        // rows free of any bonus record.
        if (c.count != 0) query.bonus = bonus(c.per, c.count);
        EXPECT_EQ(IdOf(logic::range_offsets(query, c.volume)), c.expected) << c.name;
    }
}

// The first list of a shape serves the even facings and the second the odd ones, each turned a
// quarter per two facings. At volume 1, facing 2 takes (x, y) to (-y, x), so (0, -1) becomes (1,
// 0). At volume 2 the turn is about the middle of the 2 by 2 area, which shifts that result by one
// to (2, 0); facing 4 gives (1, 2) in place of (0, 1). Option 131072 (bit 17) selects the mirrored
// diagonals.
TEST_F(RangeLookup, FacingsTurnOrMirrorAboutTheUsersArea) {
    logic::set_range_table_for_testing(RangeTableOf(R"({
      "1": {"1": [0, [0, -1], [2, -1]], "2": [0, [0, -1], [2, -1]]},
      "2": {"1": [131072, [0, -1], [2, -1]]}
    })"));
    const auto entry = [](std::int32_t id, std::int32_t volume) {
        return logic::range_offsets({id, {}, 0}, volume);
    };
    struct case_t {
        std::int32_t id, volume, direction;
        point_t expected;
    } const cases[] = {
        {1, 1, 0, {0, -1}},
        {1, 1, 1, {2, -1}},
        {1, 1, 2, {1, 0}},
        {1, 1, 4, {0, 1}},
        {1, 1, 6, {-1, 0}},
        {1, 1, 3, {1, 2}},
        {1, 1, 5, {-2, 1}},
        {1, 1, 7, {-1, -2}},
        {1, 2, 2, {2, 0}},
        {1, 2, 4, {1, 2}},
        {1, 2, 6, {-1, 1}},
        // Mirrored diagonals: 3 flips y, 5 both, 7 x; even facings still turn.
        {2, 1, 3, {2, 1}},
        {2, 1, 5, {-2, 1}},
        {2, 1, 7, {-2, -1}},
        {2, 1, 2, {1, 0}},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(Cells(entry(c.id, c.volume), 0, c.direction), cell_list_t{c.expected})
            << "range " << c.id << " volume " << c.volume << " facing " << c.direction;
    }
    // Facings run from 0 to 7. A value on either side of that range gives no cells instead of
    // wrapping round.
    EXPECT_TRUE(Cells(entry(1, 1), 0, 8).empty());
    EXPECT_TRUE(Cells(entry(1, 1), 0, -1).empty());
    EXPECT_TRUE(Cells(nullptr, 0, 0).empty());
    // The union holds one cell from each of the eight facings. The expected list is in row order,
    // by y and then by x, and the comparison depends on that order.
    EXPECT_EQ(logic::range_cells_all_directions(entry(1, 1), 0),
              (cell_list_t{{-1, -2}, {0, -1}, {2, -1}, {-1, 0}, {1, 0}, {-2, 1}, {0, 1}, {1, 2}}));
}

// The line variant keeps a cell only if it lies straight or diagonally from the origin: (2, 2)
// stays because x equals y, while (1, 2) goes. The filter works on the cells of the facing asked
// for.
TEST_F(RangeLookup, LineVariantKeepsTheEightLinesButNotInTheUnion) {
    logic::set_range_table_for_testing(RangeTableOf(R"({
      "1": {"1": [0, [1, 2, 2, 2]]},
      "2": {"1": [0, [1, 2], [1, -1, 2, -1]]},
      "3": {"1": [0, [1, 2]]}
    })"));
    const auto* plain = logic::range_offsets({1, {}, 0}, 1);
    EXPECT_EQ(Cells(plain, 1, 0), (cell_list_t{{2, 2}}));
    // A shape with a single list has no facings, so direction 5 returns the cells as written,
    // unturned.
    EXPECT_EQ(Cells(plain, 0, 5), (cell_list_t{{1, 2}, {2, 2}}));
    // For such a shape the union ignores the variant: (1, 2) is back although it is on no line.
    EXPECT_EQ(logic::range_cells_all_directions(plain, 1), (cell_list_t{{1, 2}, {2, 2}}));

    const auto* facing = logic::range_offsets({2, {}, 0}, 1);
    // Facing 0 uses the first list, whose one cell (1, 2) is off the lines. Facing 1 uses the
    // second, where (1, -1) stays and (2, -1) goes; facing 3 is that remaining cell turned to (1,
    // 1).
    EXPECT_TRUE(Cells(facing, 1, 0).empty());
    EXPECT_EQ(Cells(facing, 1, 1), (cell_list_t{{1, -1}}));
    EXPECT_EQ(Cells(facing, 1, 3), (cell_list_t{{1, 1}}));
    // The union of a directional shape's variant is the union of its facings.
    EXPECT_EQ(logic::range_cells_all_directions(facing, 1),
              (cell_list_t{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}));

    // A shape with no cell on a line is empty in its line variant.
    const auto* off_line = logic::range_offsets({3, {}, 0}, 1);
    EXPECT_TRUE(Cells(off_line, 1, 0).empty());
    EXPECT_TRUE(logic::range_cells_sorted(off_line, 1, 0).empty());
}

// Covers references that point forward, backward and through other references. Bit 0 of a
// reference's option asks for a copy without the user's own cells, sized by the volume referred
// to. For 701 at volume 2, the area covers x and y from 0 to 1, so (0, 0), (1, 0) and (1, 1) go
// and (2, 0) and (0, 2) stay.
TEST_F(RangeLookup, ReferencesShareDeriveAndResolveInAnyOrder) {
    logic::set_range_table_for_testing(RangeTableOf(R"({
      "700": {"1": [512, [0, 0, 1, 0]], "2": [0, [0, 0, 1, 0, 1, 1, 2, 0, 0, 2]]},
      "701": {"1": {"id": 700, "volume": 1, "option": 3}, "2": {"id": 700, "volume": 2, "option": 1}},
      "702": {"1": {"id": 700}},
      "800": {"1": {"id": 801, "volume": 1}},
      "801": {"1": {"id": 802, "volume": 1}},
      "802": {"1": [0, [3, 3]]},
      "851": {"1": {"id": 850}},
      "852": {"1": {"id": 851}},
      "850": {"1": [0, [4, 4]]},
      "990": {"1": {"id": 991}},
      "991": {"1": {"id": 990}},
      "995": {"1": {"id": 12345}}
    })"));
    const auto entry = [](std::int32_t id, std::int32_t volume = 1) {
        return logic::range_offsets({id, {}, 0}, volume);
    };
    ASSERT_NE(entry(701), nullptr);
    // The shape referred to is (0, 0) and (1, 0); at volume 1 the user covers only (0, 0), so one
    // cell is left.
    EXPECT_EQ(Cells(entry(701), 0, 0), (cell_list_t{{1, 0}}));
    // Bits 8 and up come from the shape referred to, bit 1 from the reference.
    EXPECT_EQ(entry(701)->option, 0x202u);
    EXPECT_EQ(Cells(entry(701, 2), 0, 0), (cell_list_t{{2, 0}, {0, 2}}));
    // Option 0 shares the very shape; the shape keeps its own cells.
    ASSERT_NE(entry(702), nullptr);
    EXPECT_EQ(entry(702)->offsets, entry(700)->offsets);
    EXPECT_EQ(Cells(entry(700), 0, 0), (cell_list_t{{0, 0}, {1, 0}}));

    // However long the chain, an entry keeps the id it was asked for under, not the id of the
    // shape at its end.
    for (std::int32_t id : {800, 801, 851, 852}) {
        ASSERT_NE(entry(id), nullptr) << id;
        EXPECT_EQ(entry(id)->id, std::uint32_t(id));
    }
    EXPECT_EQ(Cells(entry(800), 0, 0), (cell_list_t{{3, 3}}));
    EXPECT_EQ(Cells(entry(852), 0, 0), (cell_list_t{{4, 4}}));
    // 990 and 991 refer to each other and 995 to an id that is not in the document. None of them
    // ends at a shape, so the lookup finds nothing, and the cycle must not keep the resolver
    // running.
    EXPECT_EQ(entry(990), nullptr);
    EXPECT_EQ(entry(991), nullptr);
    EXPECT_EQ(entry(995), nullptr);
}

// Bit 0 of the flags decides whether cells are dropped, and the size sets the square that goes, x
// and y from 0 to size - 1. With size 2, north loses (0, 0) and (1, 1) but keeps (2, 1). Flags
// 0x100 have bit 0 clear, so the copy is complete. Facing lists and plain lists are filtered
// alike.
TEST(RangeShape, FootprintCopyDropsTheUsersOwnCells) {
    logic::rangeinf_t::offsets_t shape;
    shape.directional = std::make_unique<std::array<cell_list_t, 8>>();
    (*shape.directional)[0] = {{0, 0}, {0, -1}, {1, 1}, {2, 1}};
    (*shape.directional)[5] = {{1, 0}, {-1, 0}};
    shape.plain[1] = {{0, 0}, {1, 2}};
    struct case_t {
        std::uint32_t flags;
        std::int32_t size;
        cell_list_t north, five, second;
    } const cases[] = {
        {1, 1, {{0, -1}, {1, 1}, {2, 1}}, {{1, 0}, {-1, 0}}, {{1, 2}}},
        {1, 2, {{0, -1}, {2, 1}}, {{-1, 0}}, {{1, 2}}},
        {0x100, 2, {{0, 0}, {0, -1}, {1, 1}, {2, 1}}, {{1, 0}, {-1, 0}}, {{0, 0}, {1, 2}}},
    };
    for (const case_t& c : cases) {
        const auto copy = logic::copy_without_footprint(shape, c.flags, c.size);
        EXPECT_EQ((*copy->directional)[0], c.north) << c.flags << " size " << c.size;
        EXPECT_EQ((*copy->directional)[5], c.five) << c.flags << " size " << c.size;
        EXPECT_EQ(copy->plain[1], c.second) << c.flags << " size " << c.size;
    }
    // The copy must leave its source untouched, since other entries may share the same shape.
    EXPECT_EQ((*shape.directional)[0].size(), 4u);
}

// Entry names go through the leading-number parse, so "abc" is read as 0, "+12x" as 12 and "02" as
// 2, while volume "-1" is stored as 0xFFFFFFFF. A part that is neither a list nor a reference is
// skipped without affecting its neighbours.
TEST(RangeDocument, MalformedPartsAreSkippedOrRead) {
    const logic::range_table_t table = RangeTableOf(R"({
      "5": {"1": [9]},
      "6": {"1": []},
      "7": {"1": [0, [1, 2.5, "x", 4, 5]]},
      "8": 12,
      "9": {"1": 7, "2": "shape", "3": [1, [1, 1]]},
      "abc": {"1": [0, [6, 6]]},
      "+12x": {"-1": [0, [7, 7]], "02": [0, [8, 8]]}
    })");
    // Returns the marker cell (-9, -9) for a missing entry, so that a missing entry cannot pass
    // for one that exists with no cells.
    const auto cells = [&](std::uint32_t id, std::uint32_t volume) {
        const logic::rangeinf_t* entry = table.find(id, volume);
        return entry != nullptr ? Cells(entry, 0, 0) : cell_list_t{{-9, -9}};
    };
    ASSERT_NE(table.find(5, 1), nullptr);
    EXPECT_EQ(table.find(5, 1)->option, 9u);
    EXPECT_TRUE(cells(5, 1).empty());
    ASSERT_NE(table.find(6, 1), nullptr);
    EXPECT_EQ(table.find(6, 1)->option, 0u);
    // Cells are read in pairs. 2.5 and "x" are not integers and become INT32_MIN, giving (1,
    // INT32_MIN) and (INT32_MIN, 4); the last number, 5, has no partner and is dropped.
    EXPECT_EQ(cells(7, 1), (cell_list_t{{1, INT32_MIN}, {INT32_MIN, 4}}));
    EXPECT_EQ(table.find(9, 1), nullptr);
    EXPECT_EQ(table.find(9, 2), nullptr);
    EXPECT_EQ(cells(9, 3), (cell_list_t{{1, 1}}));
    EXPECT_EQ(cells(0, 1), (cell_list_t{{6, 6}}));
    EXPECT_EQ(cells(12, 0xFFFFFFFF), (cell_list_t{{7, 7}}));
    EXPECT_EQ(cells(12, 2), (cell_list_t{{8, 8}}));
    // The seven are volume 1 of ids 5, 6, 7 and 0, volume 3 of id 9, and two volumes of id 12. Id
    // 8 and the first two volumes of id 9 add nothing.
    EXPECT_EQ(table.size(), 7u);

    EXPECT_EQ(RangeTableOf("[1, 2]").size(), 0u);
    EXPECT_EQ(logic::read_range_table(doc_node_t()).size(), 0u);
}

// Reading stops at the first character that is not a digit, and text without leading digits gives
// 0. Values beyond the signed range wrap to 32 bits, which is how 4294967295 becomes -1.
TEST(RangeDocument, NamesParseAsLeadingSignedDecimals) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"570425345", 0x22000001},
        {"-3", -3},
        {"+12x", 12},
        {"7 8", 7},
        {"x7", 0},
        {"", 0},
        {"-", 0},
        {"4294967295", -1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(logic::parse_range_number(text), expected) << '"' << text << '"';
}

// The game data's reset frees the table; the next lookup reads the file again.
class RangeTableFile : public data_test::DataTest {
protected:
    void TearDown() override {
        logic::release_range_table();
        DataTest::TearDown();
    }
    // Encodes the text into the form the loader reads and replaces the whole loose file, so ranges
    // from an earlier write are gone from disk.
    void WriteRanges(const std::string& json) {
        const std::vector<std::uint8_t> bytes = EncodeJson(json);
        WriteLoose("data/btRange.dat", std::string(bytes.begin(), bytes.end()));
    }
};

// The second write shows whether the table is held in memory: 40 is still found and 41 is not
// until the caches are released. After that the answers swap, because the table is rebuilt from
// the file and not merged with the old one.
TEST_F(RangeTableFile, ReadOnceThenAgainAfterTheReset) {
    logic::release_range_table();
    WriteRanges(R"({"40": {"1": [0, [0, -1]]}})");
    EXPECT_NE(logic::range_offsets({40, {}, 0}, 1), nullptr);
    WriteRanges(R"({"41": {"1": [0, [0, -1]]}})");
    EXPECT_NE(logic::range_offsets({40, {}, 0}, 1), nullptr) << "read once per run";
    EXPECT_EQ(logic::range_offsets({41, {}, 0}, 1), nullptr);

    vessik::battle::battle_reset_service().release_caches();
    EXPECT_EQ(logic::range_offsets({40, {}, 0}, 1), nullptr);
    EXPECT_NE(logic::range_offsets({41, {}, 0}, 1), nullptr);
}

// A missing file counts as an empty table, so lookups by entry and by id both come back empty
// instead of failing.
TEST_F(RangeTableFile, MissingFileLeavesTheTableEmpty) {
    logic::release_range_table();
    EXPECT_EQ(logic::load_range_table().size(), 0u);
    EXPECT_EQ(logic::range_offsets({40, {}, 0}, 1), nullptr);
    EXPECT_TRUE(logic::range_cells_of_id(40, 0, 0).empty());
}

}  // namespace
