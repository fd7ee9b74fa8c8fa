// Reservations: the delay a created record gets, when the countdown fires
// it by its unit's speed, and which records a cancelling action removes.
#include "battle/actions/reservations.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "battle/resolver/action_factory.h"
#include "battle/tests/logic_test_support.h"
#include "data/save/data_store.h"
#include "data/save/floor_reserve.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// Creates reservation records through reservation_t and through the actions of kinds 87 to 89,
// then counts them down or cancels them and inspects what is left. The records live in one map in
// the global dungeon data, keyed by kind, which the fixture empties before and after each test.
// Creating and cancelling share one entry point, told apart by the sign of the turn count. The
// countdown looks at the record's unit for its speed, and a record leaves the map when it fires.
constexpr std::int32_t kFast = 0x24000201;  // kind 28, value 2
constexpr std::int32_t kSlow = 0x24000202;  // kind 28, value 0

class ReservationsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Each id needs a row in both tables: the condition row is what add_passive is given, and
        // the passive row of the same id carries kind 28 and its value.
        WriteRecords("table btCondition\nrecord\nid 0x24000201\nrecord\nid 0x24000202\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000201\nkind 28\nparam[0] 2\n"
            "record\nid 0x24000202\nkind 28\nparam[0] 0\n");
        data::dung2_instance().reservations.clear();
    }
    void TearDown() override {
        // The map outlives the fixture, so records left here would be seen by whatever runs next.
        data::dung2_instance().reservations.clear();
        LogicTest::TearDown();
    }

    static data::reserve_map_t& Map() { return data::dung2_instance().reservations; }

    template <int N>
    static void Run(const std::shared_ptr<battle::unit::unit_t>& user, std::int32_t reservation,
                    std::int32_t turns, std::int32_t type = 0) {
        // The effect's own id has bit 23 set, which matters when the reservation id is 0 and the
        // record is kept under a fallback id.
        logic::reserve_effect_t effect{0x10800050, reservation, turns, type};
        // True is expected for cancelling too, even when no record matches.
        EXPECT_TRUE(logic::reservation_t<N>(effect, user, nullptr).before_compute());
    }
    // (kind, reservation id) of each record, in map order.
    static std::vector<std::pair<std::int32_t, std::int32_t>> Records() {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        // Each entry is dereferenced, so this must not be called while the map holds an empty one.
        for (const auto& [kind, record] : Map()) out.emplace_back(kind, record->id);
        return out;
    }
};

TEST_F(ReservationsTest, ARecordFiresAtTheCountdownItsDelayAndItsUnitsSpeedGive) {
    const struct {
        const char* name;
        std::int32_t turns;
        std::int32_t condition;  // 0: normal speed
        bool gone;
        std::int32_t delay;
        int fires_at;
    } cases[] = {
        {"0 turns, normal speed", 0, 0, false, 1, 1},
        {"3 turns, normal speed", 3, 0, false, 7, 4},
        {"3 turns, fast", 3, kFast, false, 7, 7},
        {"3 turns, slow", 3, kSlow, false, 7, 7},
        {"3 turns, the unit gone", 3, kFast, true, 7, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 3);
        if (c.condition != 0) unit->add_passive(info::conditioninf_by_id(c.condition), 99);
        Run<1>(unit, 0x77, c.turns);
        ASSERT_EQ(Map().size(), 1u);
        // This refers into the map, so it has to be read before the countdown below removes the
        // record.
        const data::reserve_t<0>& record = *Map().begin()->second;
        EXPECT_EQ(record.third, c.delay);
        EXPECT_EQ(record.first, static_cast<std::int32_t>(unit->id()));
        // The local pointer keeps the unit alive, but the system no longer lists it. The fast
        // passive then has no effect and the record fires at 4, as at normal speed.
        if (c.gone) system.units.erase(unit->id());
        int countdowns = 0;
        battle::act::act_list_t acts;
        // The limit of 20 turns a record that never fires into a failed count instead of an
        // endless loop.
        while (!Map().empty() && countdowns < 20) {
            logic::count_down_reservations(acts, system, nullptr, {});
            ++countdowns;
        }
        EXPECT_EQ(countdowns, c.fires_at);
        EXPECT_TRUE(acts.empty()) << "a kind-1 record fires without an order";
        pushed_.clear();
        // Every case builds a floor of its own, so the battle is released before the next one
        // begins.
        battle::_BTL_Release();
    }
}

TEST_F(ReservationsTest, EachKindKeepsWhatItsRecordNeeds) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 3);
    Run<3>(unit, 0, 1);
    Run<2>(unit, 0x42, 2, /*type=*/9);
    // Kind 2 comes first in the map; without a reservation id the effect's
    // own id with bit 23 cleared stands in.
    EXPECT_EQ(Records(),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 0x42}, {3, 0x10000050}}));
    // The map hands out the common base type; the cast proves that the record really has the type
    // of its kind, with the additional fields.
    const auto* release = dynamic_cast<const data::reserve_t<2>*>(Map().begin()->second.get());
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->fourth, 9);
    // Two turns give 2 * 2 + 1 = 5.
    EXPECT_EQ(release->third, 5);
    const auto* hold =
        dynamic_cast<const data::reserve_t<3>*>(std::next(Map().begin())->second.get());
    ASSERT_NE(hold, nullptr);
    // These are the last two numbers passed to Npc above.
    EXPECT_EQ(std::make_pair(hold->fourth, hold->fifth), std::make_pair(2, 3));
}

TEST_F(ReservationsTest, CancellingRemovesOnlyRecordsOfItsKindAndReservationId) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 3);
    Run<1>(unit, 0x42, 1);
    Run<1>(unit, 0x43, 1);
    Run<1>(unit, 0x42, 2);
    Run<2>(unit, 0x42, 1);
    Run<3>(unit, 0x42, 1);
    Run<1>(unit, 0, 1);  // kept under 0x10000050

    // Both kind-1 records under 0x42 go, whatever their delays, while kinds 2 and 3 under the same
    // id remain.
    Run<1>(unit, 0x42, -1);
    EXPECT_EQ(Records(), (std::vector<std::pair<std::int32_t, std::int32_t>>{
                             {1, 0x43}, {1, 0x10000050}, {2, 0x42}, {3, 0x42}}));
    // Cancelling compares with the reservation id itself: without one
    // nothing matches, not even the record made under the fallback id.
    Run<1>(unit, 0, -1);
    EXPECT_EQ(Map().size(), 4u);
    Run<3>(unit, 0x42, -1);
    Run<2>(unit, 0x42, -1);
    EXPECT_EQ(Records(),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 0x43}, {1, 0x10000050}}));
}

TEST_F(ReservationsTest, AnEmptyEntryIsDroppedAndTheOthersStillCountDown) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 3);
    // Key 1 sorts before the kind-2 record, so the countdown meets the empty entry first and must
    // get past it.
    Map().emplace(1, nullptr);
    Run<2>(unit, 0x42, 1);
    battle::act::act_list_t acts;
    logic::count_down_reservations(acts, system, nullptr, {});
    ASSERT_EQ(Map().size(), 1u);
    // One turn gives a delay of 3, and one countdown at normal speed leaves 1. The next takes it
    // below 0 and the record fires.
    EXPECT_EQ(Map().begin()->second->third, 1);
    logic::count_down_reservations(acts, system, nullptr, {});
    EXPECT_TRUE(Map().empty());
}

}  // namespace

// The actions of kinds 87 to 89 read their row: p0 the reservation id
// (unset: none), p1 the turns, p2 the type; a negative count cancels.
TEST_F(ReservationsTest, TheActionsTakeTheirNumbersFromTheEffectRow) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    logic::participant_t user(Npc(system, kEnemyKind, 0x0100, 2, 3));
    const auto run = [&](std::int32_t kind, std::int32_t id, std::int32_t turns,
                         std::int32_t type) {
        std::array<std::uint8_t, info::skillinf_t::kRecordSize> row{};
        const std::int32_t words[] = {0x10800050, kind, id, turns, type};
        std::memcpy(row.data(), &words[0], 4);
        // Sixteen bytes from offset 28 hold four words in a row: the kind at 28, then p0, p1 and
        // p2 at 32, 36 and 40. All other bytes of the row stay 0.
        std::memcpy(row.data() + 28, &words[1], 16);
        const auto action =
            logic::make_action(nullptr, &user, nullptr, nullptr, info::skillinf_t(row.data()), {});
        // A failure here leaves only the lambda, and the test goes on with its next step.
        ASSERT_NE(action, nullptr);
        auto& hook = dynamic_cast<logic::has_global_before_compute_t&>(*action);
        logic::target_list_t targets;
        EXPECT_TRUE(hook.global_before_compute(targets));
    };
    run(88, 0x42, 2, 9);
    // INT32_MIN marks p0 as unset, so the record gets the fallback id: 0x10800050 without bit 23
    // is 0x10000050. Made second, it still comes first in the map because kind 87 creates key 1.
    run(87, INT32_MIN, 0, 0);
    EXPECT_EQ(Records(),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 0x10000050}, {2, 0x42}}));
    const auto* release =
        dynamic_cast<const data::reserve_t<2>*>(std::next(Map().begin())->second.get());
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->third, 5);
    EXPECT_EQ(release->fourth, 9);
    run(88, 0x42, -1, 0);
    EXPECT_EQ(Records(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 0x10000050}}));
}
