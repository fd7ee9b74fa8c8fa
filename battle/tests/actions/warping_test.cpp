// A relocation for a skill used from another place: where it stands the
// unit while it lives and where it puts it back when it ends; the warp a
// computer unit observes: its destination, its shared relocation, the
// skills it lets through and whether the observer notices it.
#include "battle/actions/warping.h"

#include <gtest/gtest.h>

#include "battle/ai/unit_skill_list.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_hold.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;
using unit::area_t;

const std::vector<std::string> kRoom = {
    "############", "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#",
    "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#", "############",
};

class WarpingTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 300\nkind 1\nsize 1\n"
            "record\nid 301\nkind 1\nsize 1\n"
            "record\nid 500\nkind 1\nsize 2\n");
        const data::dung2_value_t& floor = data::dung2_instance();
        saved_ = {floor.flag, floor.change_counter1, floor.change_counter2, floor.states};
    }
    void TearDown() override {
        data::dung2_value_t& floor = data::dung2_instance();
        floor.flag = saved_.flag;
        floor.change_counter1 = saved_.counter1;
        floor.change_counter2 = saved_.counter2;
        floor.states = saved_.states;
        LogicTest::TearDown();
    }
    // The floor-state values the warp reads, put back after each test.
    struct saved_floor_t {
        bool flag = false;
        std::int32_t counter1 = 0, counter2 = 0;
        decltype(data::dung2_value_t::states) states;
    } saved_;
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

// The observer's warp reads the warping unit's destination from the floor
// state's map by its record id, within the floor's 144 cells.
TEST_F(WarpingTest, TheObserversWarpGoesWhereTheFloorStateSaysTheUnitWent) {
    battle::system_t& system = Floor(kRoom);
    const auto observer = Npc(system, 300, 0, 2, 3);
    observer->place(observer->area(), 6);
    const auto warper = Npc(system, 301, 0, 7, 8);
    data::dung2_value_t& floor = data::dung2_instance();
    const logic::warp_end_t none{vessik::stratum::grid_none, vessik::stratum::grid_none, 5};
    struct case_t {
        const char* name;
        bool entry;
        std::int32_t index;
        logic::warp_end_t to;
    };
    const case_t cases[] = {
        {"no entry: the unit's own cell", false, 0, {7, 8, 4}},
        {"first cell", true, 0, {0, 0, 5}},
        {"last cell", true, 143, {11, 11, 5}},
        {"the cell count", true, 144, none},
        {"beyond", true, 1000, none},
    };
    for (const case_t& c : cases) {
        floor.states.clear();
        if (c.entry) floor.states[301] = {c.index, 5};
        const logic::warpable_t warp(warper, observer);
        EXPECT_EQ(warp.ends.from, (logic::warp_end_t{2, 3, 6})) << c.name;
        EXPECT_EQ(warp.ends.to, c.to) << c.name;
        EXPECT_EQ(warp.unrestricted, 0) << c.name;
        EXPECT_EQ(warp.has_destination, 1) << c.name;
        EXPECT_EQ(warp.observer_of(*observer), observer) << c.name;
        EXPECT_EQ(warp.observer_of(*warper), nullptr) << c.name;
    }
}

TEST_F(WarpingTest, TheRelocationIsSharedAndEnteredOnceInTheObserversList) {
    battle::system_t& system = Floor(kRoom);
    const auto observer = Npc(system, 300, 0, 2, 2);
    const auto warper = Npc(system, 301, 0, 6, 5);
    auto& locators = vessik::battle::unit_ai_get(*observer).warp_locators;

    logic::warpable_t warp(warper, observer);
    std::shared_ptr<logic::warping_t> first = warp.warping();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(observer->area(), (area_t{6, 5, 7, 6})) << "the observer stands where it went";
    EXPECT_EQ(first->target().lock(), warper);
    EXPECT_EQ(warp.warping(), first);
    ASSERT_EQ(locators.size(), 1u);
    EXPECT_EQ(locators[0].lock(), first);

    // Once the first is gone, a new one takes the dead entry's place.
    first.reset();
    EXPECT_EQ(observer->area(), (area_t{2, 2, 3, 3}));
    const std::shared_ptr<logic::warping_t> second = warp.warping();
    ASSERT_EQ(locators.size(), 1u);
    EXPECT_EQ(locators[0].lock(), second);

    // Not enabled: no relocation, nothing entered.
    logic::warpable_t plain;
    EXPECT_EQ(plain.warping(), nullptr);
    EXPECT_EQ(plain.unrestricted, 1);
    EXPECT_EQ(plain.ends.to, (logic::warp_end_t{}));
    EXPECT_EQ(locators.size(), 1u);
}

TEST_F(WarpingTest, TheSkillTestAndTheFilterLetOnlyWarpSkillsThrough) {
    // 0x10000701 warps (byte 84 bit 5), 0x10000702 also has byte 81 bit 1,
    // 0x10000703 lacks byte 84 bit 5; 0x10000799 has no record.
    WriteRecords(
        "table btSkill\n"
        "record\nid 0x10000701\nflag_bytes[8] 0x20\n"
        "record\nid 0x10000702\nflag_bytes[8] 0x20\nflag_bytes[5] 0x02\n"
        "record\nid 0x10000703\nflag_bytes[8] 0x10\n"
        "record\nid 0x10000704\nflag_bytes[8] 0x20\n");
    const auto list = [] {
        std::vector<logic::skill_list_entry_t> entries;
        for (std::uint32_t id : {0x10000704u, 0x10000702u, 0x10000799u, 0x10000703u, 0x10000701u})
            entries.push_back({{id}, 0, 1});
        return entries;
    };
    const auto ids = [](const std::vector<logic::skill_list_entry_t>& entries) {
        std::vector<std::uint32_t> out;
        for (const auto& entry : entries) out.push_back(entry.skill.id);
        return out;
    };
    battle::system_t& system = Floor(kRoom);
    const auto observer = Npc(system, 300, 0, 2, 2);
    const auto warper = Npc(system, 301, 0, 6, 5);
    const logic::warpable_t warp(warper, observer);
    const logic::warpable_t plain;

    auto filtered = list();
    warp.filter(filtered);
    EXPECT_EQ(ids(filtered), (std::vector<std::uint32_t>{0x10000704u, 0x10000701u}));
    auto untouched = list();
    plain.filter(untouched);
    EXPECT_EQ(ids(untouched), ids(list()));

    for (const std::int32_t id : {0x10000701, 0x10000702, 0x10000703}) {
        EXPECT_TRUE(plain.admits(info::skillinf_by_id(id))) << std::hex << id;
        EXPECT_EQ(warp.admits(info::skillinf_by_id(id)), id == 0x10000701) << std::hex << id;
    }
}

// The observer notices a warp that is new to its controller, near enough
// (the perception reach 2) and without the three entries that blind it.
TEST_F(WarpingTest, TheObserverNoticesANewWarpNearby) {
    WriteRecords(
        "table btCondition\nrecord\nid 0x24000003\nrecord\nid 0x24000006\n"
        "record\nid 0x24000007\n");
    WriteRecords(
        "table btPassive\nrecord\nid 0x24000003\nkind 1\nrecord\nid 0x24000006\nkind 1\n"
        "record\nid 0x24000007\nkind 1\n");
    struct case_t {
        const char* name;
        std::uint32_t warper_flags;
        bool party_flag;          // the floor's party-warp flag
        std::int32_t party_mark;  // the observer's noted party-warp counter
        bool entry;               // the map holds the warper
        std::int32_t other_mark;  // the observer's noted value of the map
        int distance;             // cells east of the observer
        std::int32_t entry_held;  // an entry of the observer (0 none)
        bool noticed;
    };
    // The floor's counters are 7 (party warps) and 9 (the map's value).
    const case_t cases[] = {
        {"party warp, new", 0x01, true, 6, false, 9, 2, 0, true},
        {"party warp, flag clear", 0x01, false, 6, false, 9, 2, 0, false},
        {"party warp, already noted", 0x01, true, 7, true, 8, 2, 0, false},
        {"other warp, new", 0x100, false, 7, true, 8, 1, 0, true},
        {"other warp, no entry", 0x100, true, 6, false, 8, 1, 0, false},
        {"other warp, already noted", 0x100, true, 6, true, 9, 1, 0, false},
        {"too far", 0x01, true, 6, false, 9, 3, 0, false},
        {"entry 0x24000003", 0x01, true, 6, false, 9, 1, 0x24000003, false},
        {"entry 0x24000006", 0x01, true, 6, false, 9, 1, 0x24000006, false},
        {"entry 0x24000007", 0x100, false, 7, true, 8, 1, 0x24000007, false},
    };
    for (const case_t& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto observer = Npc(system, 300, 0, 2, 2);
        const auto warper = Npc(system, 301, c.warper_flags, 2 + c.distance, 2);
        if (c.entry_held != 0) observer->add_passive(info::conditioninf_by_id(c.entry_held), 5);
        data::dung2_value_t& floor = data::dung2_instance();
        floor.flag = c.party_flag;
        floor.change_counter1 = 7;
        floor.change_counter2 = 9;
        floor.states.clear();
        if (c.entry) floor.states[301] = {vessik::stratum::grid_index({4, 4}), 0};
        vessik::battle::logic::ai_t& noted = vessik::battle::unit_ai_get(*observer);
        noted.first_floor_mark = c.party_mark;
        noted.second_floor_mark = c.other_mark;

        const logic::warpable_t warp(warper, observer);
        EXPECT_EQ(warp.notices(*observer), c.noticed) << c.name;
        EXPECT_FALSE(warp.notices(*warper)) << c.name << ": only the observer notices";
        battle::_BTL_Release();
    }
}

}  // namespace
