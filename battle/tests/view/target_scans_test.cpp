// The view scans: which objects the room scan and the radius scan record as
// seen and marked, the floor's reveal flag, the hide list, and the
// encounter bookkeeping of enemies that leave and come back into sight.
#include "battle/view/target_scans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "battle/tests/view_test_support.h"
#include "battle/view/logic_view_entries.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using IdSet = std::set<vessik::gameid::UNIT_ID>;

// Each test lays out units and objects on the view floor, runs one of two scans and reads the
// record it fills. The room scan goes by the player's room as well as by reach, the radius scan by
// reach alone. A scan also leaves traces outside the record: a hide token on each object it hides,
// and the sets of out-of-sight and encountered enemies in system.view. That is why several tests
// scan, move a unit and scan again.
class TargetScansTest : public battle_test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        SetSight(2);
    }
    // The scan takes the pending pointer by reference and empties it; a null one is accepted and
    // stays null. Reach is 2, the same as the sight set in SetUp.
    logic::scoped_t RoomScan(battle::system_t& system, const battle::unit::unit_t& player,
                             std::unique_ptr<std::set<std::int32_t>> pending = nullptr) {
        logic::scoped_t record;
        logic::scan_targets_in(record, system, player, 2, pending, 0);
        EXPECT_FALSE(pending) << "the pending set is consumed";
        return record;
    }
    logic::scoped_t RadiusScan(battle::system_t& system, const battle::unit::unit_t& player) {
        logic::scoped_t record;
        logic::scan_all_targets(record, system, player, 2);
        return record;
    }
};

TEST_F(TargetScansTest, TheRoomScanShowsEveryObjectAndMarksThoseInTheRoomOrInReach) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 2, 2);
    const auto near = Enemy(system, 4, 4);
    const auto far = Enemy(system, 12, 2);
    // It stands next to the player, so its absence from the marks below can come only from the
    // tracked and hidden flags.
    const auto hidden = Enemy(system, 3, 2);  // in the room, but not present
    hidden->tracked = true;
    battle::unit_ai_get(*hidden).hidden = true;
    const auto in_room = Object(system, kPlainObjectKind, 5, 1);
    const auto in_corridor = Object(system, kPlainObjectKind, 11, 2);
    // The token marks the unit as hidden. The scan has to take it off the unit and move it into
    // the record's discards; the weak copy below identifies it there without keeping it alive.
    far->hide_token = std::make_shared<std::int32_t>(0);  // hidden by an earlier scan
    const std::weak_ptr<std::int32_t> far_token = far->hide_token;

    logic::scoped_t record = RoomScan(system, *player);
    // The enemy at (12, 2) loses its token but gets no mark, being neither in the room nor within
    // reach: being shown and being marked are separate results.
    EXPECT_EQ(record.markers, (IdSet{near->id(), in_room->id()}));
    EXPECT_TRUE(record.markers_dirty);
    EXPECT_TRUE(record.leaving.empty()) << "nothing is hidden in a lit room";
    EXPECT_FALSE(far->hide_token);
    ASSERT_EQ(record.discards.size(), 1u);
    EXPECT_EQ(record.discards[0], far_token.lock());

    // The pending set and the floor's reveal flag add to the marks; floor
    // objects are never revealed by the flag.
    record = RoomScan(system, *player,
                      std::make_unique<std::set<std::int32_t>>(
                          std::set<std::int32_t>{static_cast<std::int32_t>(in_corridor->id())}));
    EXPECT_EQ(record.markers, (IdSet{near->id(), in_room->id(), in_corridor->id()}));
    // With this flag the enemy at (12, 2) is marked too. The object at (11, 2) drops out again,
    // because the pending set that named it belonged to the previous scan.
    SetFloorFlags(0x200);
    record = RoomScan(system, *player);
    EXPECT_EQ(record.markers, (IdSet{near->id(), far->id(), in_room->id()}));
    EXPECT_EQ(record.markers.count(player->id()), 0u);
}

TEST_F(TargetScansTest, TheRadiusScanHidesWhatIsOutOfReachOnceAndShowsItAgainInReach) {
    battle::system_t& system = ViewFloor();
    // Reach is 2 from x = 8: the enemy at x = 10 is just inside, while the enemy at x = 2 and the
    // object at x = 12 are outside and get hidden.
    const auto player = Player(system, 8, 2);
    const auto near = Enemy(system, 10, 2);
    const auto far = Enemy(system, 2, 2);
    const auto object = Object(system, kPlainObjectKind, 12, 2);

    logic::scoped_t record = RadiusScan(system, *player);
    EXPECT_EQ(record.markers, (IdSet{near->id()}));
    ASSERT_EQ(record.leaving.size(), 2u);
    EXPECT_EQ(std::get<0>(record.leaving[0]), far->id());
    EXPECT_EQ(std::get<1>(record.leaving[0]), 0.0);
    // The entry refers to the token weakly and the unit owns it, so the entry expires once the
    // unit is shown again and nobody else holds the token.
    EXPECT_EQ(std::get<2>(record.leaving[0]).lock(), far->hide_token);
    EXPECT_EQ(std::get<0>(record.leaving[1]), object->id());
    EXPECT_FALSE(player->hide_token) << "the player's unit is never recorded";

    // Already hidden: no second entry.
    EXPECT_TRUE(RadiusScan(system, *player).leaving.empty());

    // One cell away diagonally, so within reach: the next scan clears the token and marks the
    // enemy.
    Place(*far, 7, 3);
    record = RadiusScan(system, *player);
    EXPECT_FALSE(far->hide_token);
    EXPECT_EQ(record.markers, (IdSet{near->id(), far->id()}));
}

TEST_F(TargetScansTest, TheFloorFlagRevealsEnemiesWithoutKind85ButNotObjects) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 8, 2);
    const auto plain = Enemy(system, 2, 2);
    const auto unrevealed = Enemy(system, 2, 4);
    // The flag set below would reveal this enemy as it does the plain one; the passive is the one
    // difference in kind between them.
    ASSERT_TRUE(unrevealed->add_passive(info::conditioninf_by_id(kHidden85), 99).exists);
    const auto object = Object(system, kPlainObjectKind, 1, 1);
    SetFloorFlags(0x200);

    const logic::scoped_t record = RadiusScan(system, *player);
    EXPECT_EQ(record.markers, (IdSet{plain->id()}));
    EXPECT_FALSE(plain->hide_token);
    EXPECT_TRUE(unrevealed->hide_token);
    EXPECT_TRUE(object->hide_token);

    // The object rule: only unit-table kind 1 with the floor flag.
    EXPECT_TRUE(logic::revealed_by_floor(*plain, logic::kRevealByObject));
    EXPECT_FALSE(logic::revealed_by_floor(*plain, logic::kRevealNone));
    EXPECT_FALSE(logic::revealed_by_floor(*object, logic::kRevealEnemies));
    // Without the flag kRevealByObject no longer reveals the enemy, while kRevealEnemies does so
    // regardless of the flag.
    SetFloorFlags(0);
    EXPECT_FALSE(logic::revealed_by_floor(*plain, logic::kRevealByObject));
    EXPECT_TRUE(logic::revealed_by_floor(*plain, logic::kRevealEnemies));
}

TEST_F(TargetScansTest, AnEnemyBackInSightBecomesAnEncounterUnlessItNaps) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 8, 2);
    const auto awake = Enemy(system, 2, 2);
    const auto napping = Enemy(system, 2, 4);
    battle::view_bookkeeping_t& view = system.view;

    // This first scan puts both enemies into out_of_sight, from which the later scan takes those
    // that come back.
    RadiusScan(system, *player);
    EXPECT_EQ(view.out_of_sight, (IdSet{awake->id(), napping->id()}));

    // The nap starts while the enemy is out of sight. On its return it leaves out_of_sight like
    // the other one but does not enter the encounters.
    ASSERT_TRUE(napping->add_passive(info::conditioninf_by_id(kNap), 99).exists);
    Place(*awake, 9, 3);
    Place(*napping, 7, 3);
    logic::scoped_t record = RadiusScan(system, *player);
    EXPECT_TRUE(view.out_of_sight.empty());
    EXPECT_EQ(view.encounters, (IdSet{awake->id()}));
    // The view refers to the token weakly; the record's discards hold it, so it lasts as long as
    // the record or whatever takes over that list.
    const auto token = view.encounter_token.lock();
    ASSERT_TRUE(token);
    EXPECT_EQ(std::count(record.discards.begin(), record.discards.end(), token), 1)
        << "the record keeps the encounter token";

    // Hidden again: out of sight, no longer an encounter.
    Place(*awake, 2, 2);
    RadiusScan(system, *player);
    EXPECT_EQ(view.out_of_sight, (IdSet{awake->id()}));
    EXPECT_TRUE(view.encounters.empty());
}

// This is the same leaving and returning as in the test before. The option must be off before the
// first scan, or out_of_sight would already be filled.
TEST_F(TargetScansTest, WithTheEncounterOptionOffTheSetsAreUntouched) {
    ::settings_values().BtlExclamation = 0;
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 8, 2);
    const auto enemy = Enemy(system, 2, 2);
    RadiusScan(system, *player);
    Place(*enemy, 9, 3);
    RadiusScan(system, *player);
    EXPECT_TRUE(system.view.out_of_sight.empty());
    EXPECT_TRUE(system.view.encounters.empty());
    EXPECT_TRUE(system.view.encounter_token.expired());
}

}  // namespace
