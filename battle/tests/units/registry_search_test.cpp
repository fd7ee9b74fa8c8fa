// The search over the unit registry: the first non-empty answer in
// registry order, skipping gone units.
#include "battle/units/registry_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

class RegistrySearchTest : public battle_test::LogicTest {
protected:
    // A unit at (x, y) registered under order key `rank`.
    std::shared_ptr<battle_test::plain_unit_t> Registered(battle::system_t& system, int x, int y,
                                                          std::uint32_t rank) {
        auto made = AddUnit(system, kEnemyKind, x, y, 0x02, 10.0);
        system.listeners.entries[{rank, false}] = made;
        return made;
    }
};

TEST_F(RegistrySearchTest, TheFirstUnitWithAnAnswerEndsTheSearch) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    // Registered out of position order: the registry's order decides.
    const auto third = Registered(system, 4, 2, 30);
    const auto first = Registered(system, 2, 2, 10);
    const auto second = Registered(system, 3, 2, 20);
    {
        auto gone = Registered(system, 3, 2, 15);
        system.units.erase(gone->id());
    }
    std::vector<const unit::unit_t*> asked;
    // The unit standing at column x or further east, as a walk asks for the
    // unit on the cell ahead.
    const auto at_or_past = [&](std::int32_t x) {
        return [&asked, x](unit::unit_t& candidate) -> unit::unit_t* {
            asked.push_back(&candidate);
            return candidate.area().x0 >= x ? &candidate : nullptr;
        };
    };
    EXPECT_EQ(logic::first_unit_result(system, at_or_past(3)), second.get());
    EXPECT_EQ(asked, (std::vector<const unit::unit_t*>{first.get(), second.get()}))
        << "the gone unit is not asked and the search stops at its answer";

    asked.clear();
    EXPECT_EQ(logic::first_unit_result(system, at_or_past(9)), nullptr);
    EXPECT_EQ(asked.size(), 3u) << "without an answer every live unit is asked";

    const std::optional<std::int32_t> none = logic::first_unit_result(
        system, [](unit::unit_t&) { return std::optional<std::int32_t>(); });
    EXPECT_FALSE(none.has_value());
    EXPECT_TRUE(third);
}

}  // namespace
