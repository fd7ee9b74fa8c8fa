// The expedition's record: seeding its streams, its saved form and the load
// steps of its clock-dependent streams.
#include "data/records/dungeon_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "data/tests/data_test_support.h"

namespace {

using namespace vessik::data;
using bytes_t = std::vector<std::uint8_t>;

// Drives the dungeon record in two ways: through the shared instance, which is built on first use
// from four stored seed values, and through free-standing records that are packed to bytes and
// read back. The data store is cleared before and after a test, so neither seeds nor a record
// built from them pass from one test to the next. The shared instance also keeps its packed bytes,
// and several tests follow when those bytes stop being valid and are written anew. Streams are
// numbered from 1 in calls to stream() and from 0 in the streams array.
class DungeonRecordTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        clear_data_store_for_testing();
    }
    void TearDown() override {
        clear_data_store_for_testing();
        DataTest::TearDown();
    }

    // The four values are read when the shared record is built, not while it exists. Call this
    // before the first dungeon_instance().get(), or after replace_dungeon(nullptr); a record
    // already built keeps its streams.
    static void SetSeed(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        set_ivalue(8, a);
        set_ivalue(9, b);
        set_ivalue(10, c);
        set_ivalue(11, d);
    }
    static bytes_t Encode(dungeon_t& record) {
        packer_t out;
        encode_section(record, out);
        return out.finish();
    }
    // Starts from a default record, so a field that the bytes do not fill keeps its default.
    // Streams 4 and 5 may come back advanced, because loading steps them by the clock; callers
    // must not compare those two with what was saved.
    static dungeon_t Decode(const bytes_t& bytes) {
        dungeon_t record;
        decode_section(open_section_document(bytes), record);
        return record;
    }
};

TEST_F(DungeonRecordTest, EqualGameSeedsGiveEqualStreams) {
    SetSeed(1, 2, 3, 4);
    const dungeon_t first = dungeon_instance().get();
    // Dropping the record makes the next get() build a new one from the seed values, which have
    // not changed. Without this, the second read would return the first record and prove nothing.
    replace_dungeon(nullptr);
    const dungeon_t second = dungeon_instance().get();
    EXPECT_EQ(first.streams, second.streams);
    // Each stream takes the next value of the seed sequence, s1 first.
    vessik::core::seed_sequence_t seed{1, 2, 3, 4};
    // The order in which streams draw from the sequence is fixed: stream n gets value n. A stream
    // added in the middle would shift the start of those after it.
    for (std::size_t n = 1; n <= kDungeonStreams; ++n)
        EXPECT_EQ(first.streams[n - 1].x, vessik::core::seed_sequence_next(seed)) << "s" << n;
    EXPECT_EQ(first.counter2, 4);
    EXPECT_EQ(first.x, kNoPosition);
    EXPECT_FALSE(first.level);

    replace_dungeon(nullptr);
    // Differs from the first seed in its last value alone, which shows that the fourth value also
    // reaches the streams.
    SetSeed(1, 2, 3, 5);
    EXPECT_NE(dungeon_instance().get().streams, first.streams);
}

TEST_F(DungeonRecordTest, DocumentInSaveOrderFillsEachField) {
    // Element k holds k where a number is stored, so each field shows the
    // position it was read from.
    packer_t out;
    // The identification map is packed as a document of its own and then stored as one binary
    // element, so its id and value do not count as positions of the outer record.
    packer_t identify;
    identify.put_int32(0x21000005);
    // The sign and the size of the value carry separate parts of the state: -2 reads back as {2,
    // 1}, while a positive 2 would give {2, 0}.
    identify.put_int32(-2);
    const bytes_t identify_bytes = identify.finish();
    for (std::uint32_t k = 0; k < 52; ++k) {
        switch (k) {
            case 1:
                out.put_binary(identify_bytes);
                break;
            case 14:
            case 36:
            case 40:
                // A flag cannot show its position as a number, so these three elements are true
                // and are checked as 1 after the table of fields.
                out.put_bool(true);
                break;
            case 29: {
                packer_t pairs(out);
                {
                    // The inner block ends the life of the first triple's packer before the second
                    // one is opened in the same parent. The full triple 9, -5, 6 becomes key 9
                    // with the pair {-5, 6}.
                    packer_t full(pairs);
                    full.put_int32(9), full.put_int32(-5), full.put_int32(6);
                }
                packer_t short_triple(pairs);
                // Holds a key without its two values, to show that a short triple is still taken
                // and not dropped.
                short_triple.put_int32(10);
                break;
            }
            case 43: {
                packer_t level(out);
                // The level element nests seven numbers and an id, in the order of the members of
                // dungeon_level_t, so a swapped pair of members would show in the comparison
                // below.
                for (std::int32_t v = 1; v <= 7; ++v) level.put_int32(v);
                level.put_id(0x22000001);
                break;
            }
            case 44:
                // A fixed marker stands at position 44, between s26 at 42 and s27 at 45. It takes
                // up an element of its own, so leaving it out would move the later fields down by
                // one.
                out.put_uint32(0xBEEFBEEF);
                break;
            case 47:
                out.put_real(2.5);
                break;
            default:
                out.put_uint32(k);
                break;
        }
    }
    dungeon_t record = Decode(out.finish());
    struct Field {
        const char* name;
        std::uint32_t actual, position;
    };
    // Positions do not follow stream numbers: s6 is read from 6 and s3 from 7, and s14 comes after
    // s20. If s3 and s6 were swapped, the row for s3 would report 6. Streams 4 and 5 have no row,
    // because loading may step them. Positions holding flags, nested elements or the real are
    // checked separately below.
    const Field fields[] = {
        {"counter 1", static_cast<std::uint32_t>(record.counter1), 0},
        {"s1", record.stream(1).x, 2},
        {"s2", record.stream(2).x, 3},
        {"s6", record.stream(6).x, 6},
        {"s3", record.stream(3).x, 7},
        {"s7", record.stream(7).x, 8},
        {"s12", record.stream(12).x, 13},
        {"s13", record.stream(13).x, 15},
        {"s15", record.stream(15).x, 16},
        {"s17", record.stream(17).x, 18},
        {"value 1", static_cast<std::uint32_t>(record.value1), 19},
        {"value 4", record.value4, 22},
        {"s18", record.stream(18).x, 23},
        {"s19", record.stream(19).x, 24},
        {"x", static_cast<std::uint32_t>(record.x), 25},
        {"z", static_cast<std::uint32_t>(record.z), 26},
        {"s20", record.stream(20).x, 27},
        {"s14 after s20", record.stream(14).x, 28},
        {"s21", record.stream(21).x, 30},
        {"s22", record.stream(22).x, 32},
        {"s24", record.stream(24).x, 34},
        {"summons", static_cast<std::uint32_t>(record.summons), 35},
        {"s25", record.stream(25).x, 37},
        {"value 6", static_cast<std::uint32_t>(record.value6), 38},
        {"value 7", static_cast<std::uint32_t>(record.value7), 39},
        {"music number", static_cast<std::uint32_t>(record.music_no), 41},
        {"s26", record.stream(26).x, 42},
        {"s27 after the marker", record.stream(27).x, 45},
        {"s28", record.stream(28).x, 46},
        {"value 8", static_cast<std::uint32_t>(record.value8), 48},
        {"floor value", record.floor_value, 49},
        {"s29", record.stream(29).x, 50},
        {"counter 2", static_cast<std::uint32_t>(record.counter2), 51},
    };
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.position) << f.name;
    EXPECT_EQ(record.flag1, 1);
    EXPECT_EQ(record.valets_summoned, 1);
    EXPECT_EQ(record.flag4, 1);
    EXPECT_EQ(record.real, 2.5);
    using pair_t = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(record.pairs.at(9), (pair_t{-5, 6}));
    EXPECT_EQ(record.pairs.at(10), (pair_t{-1, -1})) << "missing values read as -1";
    ASSERT_TRUE(record.level);
    EXPECT_EQ(*record.level, (dungeon_level_t{1, 2, 3, 4, 5, 6, 7, 0x22000001}));
    EXPECT_EQ(record.identify.get().state(0x21000005), (identify_state_t{2, 1}));
}

TEST_F(DungeonRecordTest, LoadStepsFollowTheClocksTenths) {
    struct Case {
        double seconds;
        std::uint64_t s4_steps, s5_steps;
    };
    // 2.3 and 1.3 show the same tenths digit but expect different steps, 2 and 10 against 6 and 0.
    // As doubles the first lies just below its decimal value and the second just above, so the
    // counts cannot be read off the printed digit.
    const Case cases[] = {{0.0, 0, 0}, {2.3, 2, 10}, {0.69, 6, 6}, {1.3, 6, 0}};
    for (const Case& c : cases) {
        dungeon_t record = dungeon_t::seeded({1, 2, 3, 4});
        // A second record from the same seed serves as the untouched starting point. The expected
        // stream is a copy of its stream moved on by the listed steps, so `before` stays
        // unchanged.
        const dungeon_t before = dungeon_t::seeded({1, 2, 3, 4});
        take_load_steps(record, c.seconds);
        EXPECT_EQ(record.stream(4), dungeon_t::stream_t(before.streams[3]).discard(c.s4_steps))
            << c.seconds;
        EXPECT_EQ(record.stream(5), dungeon_t::stream_t(before.streams[4]).discard(c.s5_steps))
            << c.seconds;
        // The neighbouring stream must not move: the clock steps are meant for 4 and 5.
        EXPECT_EQ(record.stream(6), before.streams[5]);
    }
}

TEST_F(DungeonRecordTest, SaveLoadSaveKeepsEveryFieldButTheSteppedStreams) {
    struct Case {
        const char* name;
        std::optional<dungeon_level_t> level;
        bool with_pairs;
    };
    const Case cases[] = {
        {"empty record", std::nullopt, false},
        {"level record and pairs", dungeon_level_t{-1, 2, 3, 4, 5, 6, -7, 0x22000002}, true},
    };
    for (const Case& c : cases) {
        dungeon_t record = dungeon_t::seeded({9, 8, 7, 6});
        record.counter1 = -3;  // saved unsigned: the bits come back
        record.level = c.level;
        if (c.with_pairs) record.pairs[4] = {-8, 9};
        record.identify.get().identify(0x21000001);
        record.identify.get().record_outcome(0x21000002, 1);
        record.real = 0.1;
        record.music_no = 12;
        const bytes_t saved = Encode(record);
        dungeon_t loaded = Decode(saved);
        EXPECT_EQ(loaded.level, c.level) << c.name;
        EXPECT_EQ(loaded.counter1, -3) << c.name;
        EXPECT_EQ(loaded.identify.get().entries(), record.identify.get().entries()) << c.name;
        // Loading may have advanced these two by the clock, so the saved states are put back.
        // Otherwise the byte comparison would depend on the moment the test ran.
        loaded.stream(4) = record.stream(4);
        loaded.stream(5) = record.stream(5);
        // Comparing the two encodings takes in whatever the encoder writes, including the streams
        // and the pairs that have no check of their own here.
        EXPECT_EQ(Encode(loaded), saved) << c.name;
    }
}

TEST_F(DungeonRecordTest, FloorValueAndMusicTurnTheRecordStale) {
    const bytes_t before = dungeon_instance().bytes();
    struct Case {
        const char* name;
        void (*store)();
        std::uint32_t floor_value;
        std::int32_t music_no;
    };
    // The cases build on each other: the music case still expects the floor value stored by the
    // one before it, so their order matters.
    const Case cases[] = {
        {"floor", [] { store_floor_value(0x25000003); }, 0x25000003, 0},
        {"music", [] { store_music_no(14); }, 0x25000003, 14},
    };
    for (const Case& c : cases) {
        c.store();
        EXPECT_FALSE(dungeon_instance().bytes_valid()) << c.name;
        // Asking for the bytes packs the stale record again and makes it valid, so the next case
        // starts from valid bytes and its own store must turn them stale.
        const dungeon_t loaded = Decode(dungeon_instance().bytes());
        EXPECT_EQ(loaded.floor_value, c.floor_value) << c.name;
        EXPECT_EQ(loaded.music_no, c.music_no) << c.name;
    }
    EXPECT_NE(dungeon_instance().bytes(), before);
}

TEST_F(DungeonRecordTest, IdentificationMapReadsItsFormsAndTurnsTheRecordStale) {
    packer_t out;
    // Read as id and value pairs: 0x21000001 with 2, 0 with 1, 0x21000002 with -1, and a last id
    // that has no value.
    for (const std::int32_t v : {0x21000001, 2, 0, 1, 0x21000002, -1, 0x21000003}) out.put_int32(v);
    identify_map_t map;
    decode_identify_map(open_section_document(out.finish()), map);
    EXPECT_EQ(map.state(0x21000001), (identify_state_t{2, 0}));
    EXPECT_EQ(map.state(0x21000002), (identify_state_t{1, 1}));
    EXPECT_EQ(map.entries().size(), 2u) << "id 0 and the odd last id are skipped";

    packer_t older;
    // A bool may stand in place of the number; false gives the same state {1, 1} as the value -1
    // above.
    older.put_int32(0x21000004), older.put_bool(false);
    decode_identify_map(open_section_document(older.finish()), map);
    EXPECT_EQ(map.state(0x21000004), (identify_state_t{1, 1}));

    // A save after an identification writes the record anew.
    dungeon_instance().get();
    // Copied while the id is still unidentified, so the last check can tell a new encoding from
    // the old one.
    const bytes_t before = dungeon_instance().bytes();
    EXPECT_TRUE(dungeon_instance().get().identify.get().identify(0x21000009));
    bytes_t saved;
    ASSERT_TRUE(data_save_writer(saved));
    ASSERT_TRUE(data_save_reader(saved.data(), saved.data() + saved.size()));
    EXPECT_EQ(dungeon_instance().get().identify.get().state(0x21000009), (identify_state_t{2, 1}));
    EXPECT_NE(dungeon_instance().bytes(), before);
}

TEST_F(DungeonRecordTest, APendingValetIsTakenOnceAndTheTakeMarksTheRecordChanged) {
    // Packing first makes the bytes valid; the check below then shows that an empty take does not
    // disturb them.
    dungeon_instance().bytes();
    EXPECT_EQ(take_pending_valet(), nullptr);
    EXPECT_TRUE(dungeon_instance().bytes_valid()) << "taking nothing leaves the record as saved";

    const pending_valet_t entry{7, 3, 4, 2};
    dungeon_instance().get().pending_valet = std::make_shared<const pending_valet_t>(entry);
    const auto taken = take_pending_valet();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, entry);
    EXPECT_FALSE(dungeon_instance().bytes_valid());
    EXPECT_EQ(dungeon_instance().get().pending_valet, nullptr);
    EXPECT_EQ(take_pending_valet(), nullptr);
}

}  // namespace
