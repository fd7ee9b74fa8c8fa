// The visibility updates over the roster inside an action: each live unit
// in roster order, gone units unlinked.
#include "battle/view/roster_visibility.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/tests/view_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;

// Enemies are put on the roster by enlisting them, then one visibility update runs inside an
// action and its hide sub-orders are read back. The roster holds weak references, so a unit that
// has died keeps its entry until an update walks past it. Enlist sets the tracked state first,
// since enlist() works from it.
class RosterVisibilityTest : public battle_test::ViewTest {
protected:
    static void Enlist(battle::unit::enemy_unit_t& enemy) {
        enemy.tracked = true;
        enemy.enlist_state = -1;  // tracked from its creation: waits to be enlisted
        enemy.enlist();
    }
};

TEST_F(RosterVisibilityTest, LiveUnitsHideInRosterOrderAndGoneOnesLeaveTheRoster) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 2, 1);
    // Made first but enlisted last, so roster order and id order differ and the check below can
    // tell them apart.
    const auto later_id = Enemy(system, 4, 4);  // the lower id enlists last
    const auto first = Enemy(system, 5, 4);
    Enlist(*first);
    {
        // The block drops the test's own pointer after the unit is erased from the system, which
        // leaves the roster entry expired.
        auto gone = Enemy(system, 3, 3);
        Enlist(*gone);
        system.units.erase(gone->id());
    }
    Enlist(*later_id);
    // Three entries, the expired one included: the unit's end alone does not unlink it.
    ASSERT_EQ(battle::unit::pending_npc_units().size(), 3u);

    act::action_t action(&system, info::skillinf_t(), 0, 0, act::user_t(*player, false, false),
                         false);
    logic::update_roster_visibility_so(action);

    std::vector<vessik::gameid::UNIT_ID> hidden;
    for (const auto& sub : action.suborders)
        if (const auto* hides = dynamic_cast<const act::hides_so<7>*>(sub.get()))
            for (const auto& entry : hides->entries) hidden.push_back(std::get<0>(entry));
    // Compared as a vector, so a result sorted by id would fail.
    EXPECT_EQ(hidden, (std::vector<vessik::gameid::UNIT_ID>{first->id(), later_id->id()}));
    const auto& roster = battle::unit::pending_npc_units();
    ASSERT_EQ(roster.size(), 2u) << "the gone unit's entry was unlinked";
    EXPECT_EQ(roster[0].lock(), first);
    EXPECT_EQ(roster[1].lock(), later_id);
}

}  // namespace
