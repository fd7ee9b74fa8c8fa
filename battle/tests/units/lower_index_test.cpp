// The cell index of floor objects: the lazy sort, ranges, removal, the
// counter's wrap, rectangles past the grid edge and duplicates.
#include "battle/units/lower_index.h"

#include <gtest/gtest.h>

#include "battle/tests/floor_contents_support.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;

// Places objects on an 11 by 8 room, while each test builds an index of its own, so no entries
// carry over from one test to the next.
class LowerIndexTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords("table btUnit\nrecord\nid 1011\nkind 2\n");
        system_ = &Floor(kWideRoom);  // 11 x 8
    }
    // Draws the object's id from the room's serial counter. The object enters no index here; the
    // test adds it itself.
    std::shared_ptr<unit::lower_t> Object(int x, int y) {
        return std::make_shared<unit::lower_t>(
            unit::object_args_t{system_,
                                unit::next_object_id(system_->serial_counter),
                                info::find_unitinf(1011),
                                nullptr,
                                {x, y}});
    }
    battle::system_t* system_ = nullptr;
};

// A sorted stamp still at 0 after three kinds of query shows that an empty index answers without
// sorting.
TEST_F(LowerIndexTest, AQueryOnAnEmptyIndexFindsNothingAndDoesNotSort) {
    battle::lower_index_t index;
    EXPECT_FALSE(index.any_in_rect({0, 0, 5, 5}));
    EXPECT_TRUE(index.objects_in_rect({0, 0, 5, 5}).empty());
    EXPECT_TRUE(index.objects_at(3).empty());
    EXPECT_EQ(index.sorted_stamp(), 0u);
}

TEST_F(LowerIndexTest, AQueryAfterAddingSortsByCell) {
    battle::lower_index_t index;
    const auto first = Object(7, 0);
    const auto second = Object(3, 0);
    EXPECT_TRUE(index.add(first));
    EXPECT_TRUE(index.add(second));
    EXPECT_FALSE(index.add(nullptr));
    // In row 0 the cell index equals x, so cell 3 belongs to the object added second. The sort has
    // to bring it ahead of the one in cell 7.
    const auto [at, last] = index.cell_range(3);
    ASSERT_EQ(last - at, 1);
    EXPECT_EQ(at->second, second);
    EXPECT_EQ(index.entries().front().second, second) << "sorted";

    second->cell() = {9, 0};  // moved: the index learns of it by a bump
    index.bump();
    EXPECT_TRUE(index.objects_at(3).empty());
    EXPECT_EQ(index.objects_at(9), (battle::lower_index_t::objects_t{second}));
}

TEST_F(LowerIndexTest, RemovingCountsEveryEntryOfTheId) {
    battle::lower_index_t index;
    const auto twice = Object(1, 1);
    const auto other = Object(2, 1);
    index.add(twice);
    index.add(other);
    index.add(twice);
    // Read after the three adds, so the later comparison covers the two removals alone.
    const std::uint32_t counter = index.change_counter();
    EXPECT_EQ(index.remove(0x20FFFFFF), 0u);
    EXPECT_EQ(index.remove(twice->id()), 2u);
    EXPECT_EQ(index.size(), 1u);
    EXPECT_EQ(index.change_counter(), counter) << "removal keeps the order";
}

// A plain increment of 0xFFFFFFFF would give 0, which is also the sorted stamp of an index that
// has not sorted yet. The counter therefore goes on to 1.
TEST_F(LowerIndexTest, TheCounterWrapsPastZero) {
    battle::lower_index_t index;
    index.set_change_counter_for_testing(0xFFFFFFFFu);
    index.bump();
    EXPECT_EQ(index.change_counter(), 1u);
}

TEST_F(LowerIndexTest, RectanglesFindObjectsOutsideTheGridAndEachObjectOnce) {
    battle::lower_index_t index;
    const auto outside = Object(-1, 2);
    const auto inside = Object(0, 0);
    index.add(outside);
    index.add(inside);
    index.add(inside);
    EXPECT_TRUE(index.any_in_rect({-1, 2, 0, 3})) << "a cell past the edge";
    EXPECT_FALSE(index.any_in_rect({1, 1, 3, 3}));
    // The right and bottom edges are exclusive: x runs from -1 to 0 and y from 0 to 2. That covers
    // both cells, and the three entries shrink to two objects.
    const auto found = index.objects_in_rect({-1, 0, 1, 3});
    EXPECT_EQ(found.size(), 2u) << "distinct objects";
    // Over a single cell duplicates are kept, so the object added twice counts twice.
    EXPECT_EQ(index.objects_in_rect({0, 0, 1, 1}).size(), 2u) << "one cell: every entry";
    int visits = 0;
    index.visit_objects_in_rect({-1, 0, 1, 3}, [&visits](const unit::lower_t&) {
        ++visits;
        // Returning false lets the visit go on; the second object is still reached.
        return false;
    });
    EXPECT_EQ(visits, 2);
    EXPECT_TRUE(index.any_in_rect_if(
        {-1, 0, 1, 3}, [&](const unit::lower_t& object) { return object.id() == outside->id(); }));
}

}  // namespace
