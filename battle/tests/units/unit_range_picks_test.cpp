// The picks over unit ranges and target entries: the DP-flagged units
// moved first, the first unit without side bit 2, the first unit standing
// on a rectangle, and the entry that hits the most cells.
#include "battle/units/unit_range_picks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "battle/resolver/target_computation.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using unit_ptr = std::shared_ptr<battle::unit::unit_t>;

// Checks the searches that the turn logic runs over ranges of units and target entries. They share
// one convention: the answer is an iterator into the given range, and its end means that nothing
// was found. Unit ranges may hold null pointers, which are passed over and never returned as a
// match. The partition is the one pick here that reorders its range, so its test works on a copy.
class UnitRangePicksTest : public battle_test::LogicTest {
protected:
    // A computer unit at (x, 2); `bound` gives it the DP passive.
    static unit_ptr Unit(battle::system_t& system, int x, bool bound, double hp = 20.0) {
        auto made = Npc(system, kEnemyKind, 0, x, 2, hp);
        // Adding the passive is what makes a unit flagged; kind, row and side flags are the same
        // for all units made here.
        if (bound) made->add_passive(info::conditioninf_by_id(kDpBound), 5);
        return made;
    }
};

TEST_F(UnitRangePicksTest, FlaggedUnitsComeFirstAndTheAnswerIsTheFirstOfTheRest) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const unit_ptr plain_a = Unit(system, 1, false);
    const unit_ptr bound_a = Unit(system, 2, true);
    // Carries the passive but has just 0.5 hit points, which does not count as standing, so it
    // belongs with the rest.
    const unit_ptr fallen = Unit(system, 3, true, 0.5);
    const unit_ptr bound_b = Unit(system, 4, true);
    const unit_ptr plain_b = Unit(system, 5, false);
    struct case_t {
        const char* name;
        std::vector<unit_ptr> units;
        std::vector<unit_ptr> flagged;
    };
    const case_t cases[] = {
        {"mixed", {plain_a, bound_a, nullptr, fallen, bound_b, plain_b}, {bound_a, bound_b}},
        {"all flagged", {bound_a, bound_b}, {bound_a, bound_b}},
        {"none flagged", {plain_a, fallen, nullptr}, {}},
        {"empty", {}, {}},
    };
    for (const case_t& c : cases) {
        std::vector<unit_ptr> units = c.units;
        const auto split = logic::partition_flagged_first(units.begin(), units.end());
        const auto front = static_cast<std::size_t>(split - units.begin());
        // Must stop on a mismatch, since the comparisons below rely on the split being in the
        // right place.
        ASSERT_EQ(front, c.flagged.size()) << c.name;
        std::vector<unit_ptr> head(units.begin(), split);
        std::vector<unit_ptr> want = c.flagged;
        // Sorted by address before comparing, because the order inside the front part is not part
        // of what is checked.
        std::sort(head.begin(), head.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(head, want) << c.name;
        // Comparing the whole range with its input, nulls included, catches a partition that drops
        // or doubles an element while moving it.
        std::vector<unit_ptr> all = units, given = c.units;
        std::sort(all.begin(), all.end());
        std::sort(given.begin(), given.end());
        EXPECT_EQ(all, given) << c.name << ": every unit is still there once";
    }
}

TEST_F(UnitRangePicksTest, FirstUnitWithoutSideBit2) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    // 0x06 is binary 0110 and has bit 2 set; 0x0B is 1011, with every low bit but that one. So the
    // answer is index 2, past the marked unit and the null.
    const unit_ptr marked = Npc(system, kEnemyKind, 0x06, 1, 2);
    const unit_ptr other_bits = Npc(system, kEnemyKind, 0x0B, 2, 2);
    std::vector<unit_ptr> units{marked, nullptr, other_bits};
    EXPECT_EQ(logic::first_without_side_bit2(units.begin(), units.end()), units.begin() + 2);
    // Raw pointers this time: the search accepts them as well as shared ones.
    std::vector<battle::unit::unit_t*> only_marked{marked.get()};
    EXPECT_EQ(logic::first_without_side_bit2(only_marked.begin(), only_marked.end()),
              only_marked.end());
}

TEST_F(UnitRangePicksTest, TheFirstUnitOverlappingARectangle) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const unit_ptr left = Unit(system, 2, false);   // cell (2, 2)
    const unit_ptr right = Unit(system, 4, false);  // cell (4, 2)
    // The null in front shifts the indices, so left is 1 and right is 2.
    const std::vector<unit_ptr> units{nullptr, left, right};
    struct case_t {
        vessik::stratum::rect_t rect;
        std::ptrdiff_t found;  // index, 3 = none
    };
    // Edges are half open. The first rectangle covers column 3 alone, while the units cover
    // columns 2 and 4, so shared borders do not count as overlap.
    const case_t cases[] = {
        {{3, 2, 4, 3}, 3},  // between the two, touching both
        {{0, 0, 2, 5}, 3},  // ends at left's column
        {{2, 2, 3, 3}, 1},  // exactly left's cell
        {{1, 1, 6, 6}, 1},  // both: the earlier
        {{4, 0, 5, 9}, 2},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(logic::find_unit_overlapping(units.begin(), units.end(), c.rect) - units.begin(),
                  c.found)
            << c.rect.x0 << "," << c.rect.y0 << "," << c.rect.x1 << "," << c.rect.y1;
}

TEST(MaxByCellCount, TheFirstOfTheLargest) {
    // The entries hit 1, 3, 3 and 2 cells. Indices 1 and 2 tie, and the earlier one wins.
    std::vector<logic::target_entry_t> entries(4);
    entries[0].cells = {{0, 0}};
    entries[1].cells = {{1, 0}, {2, 0}, {3, 0}};
    entries[2].cells = {{4, 0}, {5, 0}, {6, 0}};
    entries[3].cells = {{7, 0}, {8, 0}};
    EXPECT_EQ(logic::max_by_cell_count(entries.begin(), entries.end()), entries.begin() + 1);
    // Starting at index 2 leaves 3 and 2 cells, so the first element of the range is itself the
    // answer.
    EXPECT_EQ(logic::max_by_cell_count(entries.begin() + 2, entries.end()), entries.begin() + 2);
    // An empty range gives back its end, which a caller must check before reading the entry.
    EXPECT_EQ(logic::max_by_cell_count(entries.end(), entries.end()), entries.end());
}

}  // namespace
