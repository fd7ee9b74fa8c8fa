// A relocation for a skill used from another place: where it stands the
// unit while it lives and where it puts it back when it ends.
#include "battle/warping.h"

#include <gtest/gtest.h>

#include "battle/tests/party_test_support.h"
#include "battle/unit_hold.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using unit::area_t;

const std::vector<std::string> kRoom = {
    "############", "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#",
    "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#", "############",
};

class WarpingTest : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 300\nkind 1\nsize 1\n"
            "record\nid 500\nkind 1\nsize 2\n");
    }
    // From (2, 2) facing 4 to (6, 5) facing 1.
    static constexpr logic::warp_ends_t kEnds{{2, 2, 4}, {6, 5, 1}};
};

TEST_F(WarpingTest, TheUnitStandsAtTheDestinationUntilTheLastOwnerLetsGo) {
    battle::system_t& system = Floor(kRoom);
    const auto u = AddUnit(system, 300, 2, 2);
    logic::warpable_t warp(kEnds, {}, u);
    std::shared_ptr<logic::warping_t> first = warp.warping();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(u->area(), (area_t{6, 5, 7, 6}));
    EXPECT_EQ(u->direction(), 1);

    // A second user shares the same relocation; the unit stays away until
    // both have let go.
    std::shared_ptr<logic::warping_t> second = warp.warping();
    EXPECT_EQ(second, first);
    first.reset();
    EXPECT_EQ(u->area(), (area_t{6, 5, 7, 6}));
    second.reset();
    EXPECT_EQ(u->area(), (area_t{2, 2, 3, 3}));
    EXPECT_EQ(u->direction(), 4);

    // The default helper has no destination and makes no relocation.
    logic::warpable_t plain;
    EXPECT_EQ(plain.warping(), nullptr);
    EXPECT_EQ(plain.unrestricted, 1);
}

TEST_F(WarpingTest, FinishThenDestructionPutsTheUnitBackOnce) {
    battle::system_t& system = Floor(kRoom);
    const auto u = AddUnit(system, 300, 2, 2);
    auto warping = std::make_shared<logic::warping_t>(kEnds, std::weak_ptr<unit::unit_t>{}, u);
    warping->finish();
    EXPECT_EQ(u->area(), (area_t{2, 2, 3, 3}));
    // Moved by something else after the relocation ended: destruction must
    // not put it back a second time.
    u->place({8, 8, 9, 9}, 0);
    warping.reset();
    EXPECT_EQ(u->area(), (area_t{8, 8, 9, 9}));
    EXPECT_EQ(u->direction(), 0);
}

TEST_F(WarpingTest, AUnitHeldAtTheDestinationEndsOnItsHoldersCell) {
    struct case_t {
        const char* name;
        unit::cell_t holder;
        logic::warp_end_t from;
        area_t area;
        std::int32_t facing;
    };
    const case_t cases[] = {
        // From (2, 2) toward the holder's centre (8, 2): east.
        {"toward the holder", {8, 2}, {2, 2, 4}, {8, 2, 9, 3}, 2},
        // The old cell is the holder's centre: no direction, old facing.
        {"no direction", {2, 2}, {2, 2, 5}, {2, 2, 3, 3}, 5},
        // No old cell: no direction either.
        {"no old cell",
         {8, 8},
         {vessik::stratum::grid_none, vessik::stratum::grid_none, 6},
         {8, 8, 9, 9},
         6},
    };
    for (const case_t& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto u = AddUnit(system, 300, c.from.x == vessik::stratum::grid_none ? 1 : c.from.x,
                               c.from.y == vessik::stratum::grid_none ? 1 : c.from.y);
        {
            logic::warping_t warping({c.from, {5, 5, 0}}, {}, u);
            const auto holder = AddUnit(system, 300, c.holder.x, c.holder.y);
            unit::hug_t::make(*holder, *u);
        }
        EXPECT_EQ(u->area(), c.area) << c.name;
        EXPECT_EQ(u->direction(), c.facing) << c.name;
        battle::_BTL_Release();
    }
}

TEST_F(WarpingTest, AHolderEndsOnItsHoldsAnchorAndSizeTwoCoversFourCells) {
    battle::system_t& system = Floor(kRoom);
    const auto big = AddUnit(system, 500, 1, 1);
    logic::warping_t warping({{1, 1, 3}, {5, 7, 2}}, {}, big);
    EXPECT_EQ(big->area(), (area_t{5, 7, 7, 9}));

    const auto held = AddUnit(system, 300, 8, 5);
    const auto hold = unit::hug_t::make(*big, *held);
    hold->anchor = {3, 4};
    warping.finish();
    EXPECT_EQ(big->area(), (area_t{3, 4, 5, 6}));
    EXPECT_EQ(big->direction(), 3);
}

TEST_F(WarpingTest, AUnitThatIsGoneIsIgnored) {
    battle::system_t& system = Floor(kRoom);
    auto u = AddUnit(system, 300, 2, 2);
    logic::warpable_t warp(kEnds, {}, u);
    auto warping = warp.warping();
    system.units.erase(u->id());
    u.reset();
    warping->finish();
    warping.reset();
    EXPECT_EQ(warp.warping(), nullptr) << "no relocation for a user that is gone";
}

}  // namespace
