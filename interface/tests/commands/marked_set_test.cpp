// The marked set's save entry: packed once per change, the same bytes every
// time, and handed over whole by the restore.
#include "interface/commands/marked_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "vlib/doc_reader.h"
#include "vlib/doc_writer.h"

namespace {

using vessik::Interface::marked_set_t;

// A battle record holding what `marked` saves.
std::vector<std::uint8_t> SavedRecord(marked_set_t& marked) {
    // An object container, since the set saves itself as one keyed entry among others in the
    // record.
    doc_writer record(doc_writer::container_t::object);
    marked.save(record);
    std::vector<std::uint8_t> bytes;
    record.finish(bytes);
    return bytes;
}

std::set<std::uint32_t> Take(marked_set_t& marked, const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* pos = bytes.data();
    // Reads the ids out of the packed bytes; `marked` itself ends up empty, so the returned set is
    // the only place they are left.
    return marked.take(doc_open(pos, bytes.data() + bytes.size(), false));
}

TEST(MarkedSetTest, SavingTwiceWritesTheSameBytesAndTheRestoreTakesTheIds) {
    marked_set_t marked;
    // Added out of order; the comparison is between sorted sets, so only membership matters.
    for (const std::uint32_t id : {9u, 3u, 0x25000001u}) marked.add(id);
    const std::vector<std::uint8_t> first = SavedRecord(marked);
    EXPECT_EQ(SavedRecord(marked), first);

    marked_set_t restored;
    EXPECT_EQ(Take(restored, first), (std::set<std::uint32_t>{3u, 9u, 0x25000001u}));
    EXPECT_TRUE(restored.ids().empty()) << "the ids are handed over";

    // Changes the set after it was packed, so bytes kept from the earlier save would wrongly bring
    // back id 9.
    marked.erase(9);
    EXPECT_EQ(Take(restored, SavedRecord(marked)), (std::set<std::uint32_t>{3u, 0x25000001u}))
        << "a change is packed again";
}

TEST(MarkedSetTest, ARecordWithoutTheKeyGivesNoIds) {
    doc_writer record(doc_writer::container_t::object);
    record.put_string("radar");
    record.put_int(1);
    std::vector<std::uint8_t> bytes;
    record.finish(bytes);
    marked_set_t marked;
    // Gives the set something to lose: take must leave it empty even when the record has no entry
    // for it, so old marks do not survive a restore.
    marked.add(4);
    EXPECT_TRUE(Take(marked, bytes).empty());
    EXPECT_TRUE(marked.ids().empty());
}

}  // namespace
