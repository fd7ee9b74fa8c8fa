// The battle logic's services for the actions: the presentation action of a
// use, pushing sub-orders, the condition-mark refresh inside an action, the
// reservation sweeps, the marker-condition test, the AI's memory test and
// the search of act target records.
#include "battle/resolver/action_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_controllers.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;

// Each test starts with one enemy unit, an act of that unit with no sub-orders pushed yet, and no
// reservations, so the tests can compare whole lists instead of looking for single entries.
class ActionServicesTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // The reservations belong to a shared save record, not to the floor, so a new floor does
        // not empty them. They are cleared at both ends to keep out records of earlier tests and
        // leave none behind.
        vessik::data::dung2_instance().reservations.clear();
        system_ = &FloorAt(kWideRoom, 1001, 3);
        // The unit must exist first, because the act's user view on the next line is made from it.
        user_ = Npc(*system_, kEnemyKind, unit::kOrdinaryEnemyFlag, 2, 2);
        action_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                                  act::user_t(*user_, false, false), false);
    }
    void TearDown() override {
        vessik::data::dung2_instance().reservations.clear();
        LogicTest::TearDown();
    }
    // A suborder told apart by its timing index.
    static std::unique_ptr<act::suborder_t> Marked(std::int32_t mark) {
        return std::make_unique<act::show_log_t<0>>(act::text_t(), std::weak_ptr<void>(), mark);
    }
    // Reads the list back as the numbers given to Marked. The cast to a reference throws if
    // another sort of sub-order is in the list, so use this only where every entry came from
    // Marked.
    std::vector<std::int32_t> Marks() const {
        std::vector<std::int32_t> marks;
        for (const auto& sub : action_->suborders)
            marks.push_back(dynamic_cast<const act::show_log_t<0>&>(*sub).timing);
        return marks;
    }
    // The kind is a template argument because it selects the record's type as well as its key, and
    // using it for both keeps the two in step. Several records may share a kind: the sweep test
    // stores two of kind 2 and two of kind 3.
    template <int Kind>
    static void Reserve(std::uint32_t unit_id, std::int32_t id) {
        auto record = std::make_unique<vessik::data::reserve_t<Kind>>();
        record->first = static_cast<std::int32_t>(unit_id);
        record->id = id;
        record->third = 5;
        vessik::data::dung2_instance().reservations.emplace(Kind, std::move(record));
    }
    // (kind, unit id, reservation id) of each record, in map order.
    static std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> Records() {
        std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> out;
        // Records come out by rising kind, and those of one kind in the order they were added, so
        // expected lists can be written out in full.
        for (const auto& [kind, record] : vessik::data::dung2_instance().reservations)
            out.emplace_back(kind, record->first, record->id);
        return out;
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle_test::act_unit_double_t> user_;
    std::unique_ptr<act::action_t> action_;
};

TEST_F(ActionServicesTest, PushingInFrontKeepsTheOthersInOrderAndNullAddsNothing) {
    logic::push_sub_order_front(*action_, Marked(1));
    EXPECT_EQ(Marks(), std::vector<std::int32_t>{1}) << "alone on an empty list";
    // From here the list goes from {1} to {1, 2, 3}, and the push in front makes it {4, 1, 2, 3}.
    // A swap with the first entry would give another order.
    logic::push_sub_order(*action_, Marked(2));
    logic::push_sub_order(*action_, Marked(3));
    logic::push_sub_order_front(*action_, Marked(4));
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{4, 1, 2, 3}));
    // A null order is dropped by both functions. Storing it would leave an entry that Marks could
    // not dereference.
    logic::push_sub_order(*action_, nullptr);
    logic::push_sub_order_front(*action_, nullptr);
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{4, 1, 2, 3}));
}

TEST_F(ActionServicesTest, AWarpDestinationGivesTheActionItsWarpRecord) {
    // The player has to be on the floor, since the warp record's serial is checked against the
    // player's id and not the id of the act's user.
    const auto player = AddPlayer(*system_, kPlayerKind, 5, 3);
    const act::user_t view(*user_, false, false);
    // The third argument decides voice_always: 7 sets it here, and the 0 in the second call leaves
    // it off. Without a destination there is no warp record at all.
    const auto plain = logic::make_action_act(system_, view, 7, nullptr, 2, {}, 9);
    EXPECT_TRUE(plain->voice_always);
    EXPECT_EQ(plain->voice_timing, 2);
    EXPECT_EQ(plain->value, 9);
    EXPECT_EQ(plain->warp, nullptr);

    auto destination = std::make_shared<vessik::Interface::warp_description_t>();
    const auto warping = logic::make_action_act(system_, view, 0, destination, 0, {}, 0);
    EXPECT_FALSE(warping->voice_always);
    ASSERT_NE(warping->warp, nullptr);
    // The same object is expected, so the description is shared with the caller and not copied.
    EXPECT_EQ(warping->warp->description, destination);
    EXPECT_EQ(warping->warp->serial, static_cast<std::int32_t>(player->id()));
}

TEST_F(ActionServicesTest, GaugeShakeAndFadeInPushesCarryTheCallersValues) {
    logic::push_show_hp(*action_, *user_, 12.5, 40.0, 3, true);
    logic::push_shake_so(*action_, 6.0, 0.5, true, 0.25);
    // The entry refers to the token weakly, so this local must stay alive for the lock() below to
    // return it. The second entry has an empty reference and must be carried all the same.
    auto token = std::make_shared<std::int32_t>(0);
    std::vector<act::show_entry_t> entries = {{user_->id(), token}, {77u, {}}};
    logic::push_shows_so<3>(*action_, std::move(entries), true, false, 9);
    // std::move alone changes nothing, so an empty vector shows that the push really took the
    // entries over.
    EXPECT_TRUE(entries.empty());
    ASSERT_EQ(action_->suborders.size(), 3u);

    const auto& hp = dynamic_cast<const act::show_hp_t&>(*action_->suborders[0]);
    // The side is the unit's whole flag word, cast to a signed number.
    EXPECT_EQ(hp.side, static_cast<std::int32_t>(user_->flags()));
    EXPECT_EQ(hp.unit, user_->id());
    EXPECT_EQ(hp.hp_after, 12.5);
    EXPECT_EQ(hp.hp_max, 40.0);
    EXPECT_EQ(hp.footer_arg, 3);
    EXPECT_TRUE(hp.immediate);

    const auto& shake = dynamic_cast<const act::shake_so&>(*action_->suborders[1]);
    EXPECT_EQ(shake.amplitude, 6.0);
    EXPECT_EQ(shake.duration, 0.5);
    EXPECT_TRUE(shake.late);
    EXPECT_EQ(shake.lead, 0.25);

    const auto& shows = dynamic_cast<const act::shows_so<3>&>(*action_->suborders[2]);
    // The timing is the template argument 3, not one of the values passed in the call.
    EXPECT_EQ(shows.timing, 3);
    ASSERT_EQ(shows.entries.size(), 2u);
    EXPECT_EQ(shows.entries[0].first, user_->id());
    EXPECT_EQ(shows.entries[0].second.lock(), token);
    EXPECT_EQ(shows.entries[1].first, 77u);
    EXPECT_TRUE(shows.fade_opt_a);
    EXPECT_FALSE(shows.fade_opt_b);
    EXPECT_EQ(shows.fade_arg, 9);
}

TEST_F(ActionServicesTest, OrderBuildersStartFromNothingShown) {
    const auto shown = logic::make_show_consumed(42);
    EXPECT_EQ(shown->unit, 42u);
    // NaN marks a gauge value that has not been filled in. It is unequal to itself, so a plain
    // equality check could not find it.
    EXPECT_TRUE(std::isnan(shown->hp));
    EXPECT_TRUE(std::isnan(shown->hp_max));
    EXPECT_TRUE(std::isnan(shown->dp));
    EXPECT_TRUE(std::isnan(shown->dp_max));
    // Integers have no NaN, so their unset mark is the lowest 32-bit value. The cast makes both
    // sides unsigned for the comparison.
    for (const std::int32_t value : {shown->mp, shown->tp, shown->mp_max, shown->tp_max})
        EXPECT_EQ(static_cast<std::uint32_t>(value), 0x80000000u);
    EXPECT_EQ(shown->speech, nullptr);

    const auto gone = logic::make_del_unit_actor(9);
    // The id goes into `target`; `unit` and `units` stay empty, so code reading those two finds
    // nothing.
    EXPECT_EQ(gone->target, 9u);
    EXPECT_EQ(gone->time, 0.0);
    EXPECT_EQ(gone->unit, 0u);
    EXPECT_TRUE(gone->units.empty());

    const auto object = std::make_shared<int>(3);
    const auto discard = logic::make_discard(*user_, object);
    EXPECT_EQ(discard->unit, user_->id());
    ASSERT_EQ(discard->objects.size(), 1u);
    EXPECT_EQ(discard->objects[0], object);
    // One reference is this local and the other is the order's, so the order shares ownership and
    // no further copy is left over.
    EXPECT_EQ(object.use_count(), 2);

    // The two orders are of different classes, and the casts to their common base let one list
    // hold both.
    for (const act::toppable_t* order : {static_cast<const act::toppable_t*>(gone.get()),
                                         static_cast<const act::toppable_t*>(discard.get())}) {
        EXPECT_FALSE(order->chain_by_unit);
        EXPECT_TRUE(order->wait_for_actors);
    }
}

TEST_F(ActionServicesTest, TheMarkRefreshGivesEveryUnitOneSubOrderInIdOrder) {
    const auto second = Npc(*system_, kEnemyKind, 0, 4, 2);
    const auto player = AddPlayer(*system_, kPlayerKind, 5, 3);
    logic::refresh_condition_marks(*system_, *action_);
    std::vector<std::uint32_t> refreshed;
    for (const auto& sub : action_->suborders) {
        const auto* icons = dynamic_cast<const act::actor_condition_so*>(sub.get());
        // Besides guarding the next line, this proves that the refresh pushes nothing but icon
        // orders.
        ASSERT_NE(icons, nullptr);
        refreshed.push_back(icons->unit);
    }
    std::vector<std::uint32_t> ids{user_->id(), second->id(), player->id()};
    // Sorting the expected ids keeps the test independent of how ids are handed out to the units.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(refreshed, ids);
}

TEST_F(ActionServicesTest, SweepsRemoveTheirUnitsRecordsButAUnitKeepsItsHolds) {
    const std::uint32_t mine = user_->id();
    // The second id needs no unit behind it, because the sweep that uses it takes plain ids.
    const std::uint32_t other = mine + 100;
    Reserve<1>(mine, 11);
    Reserve<2>(mine, 12);
    Reserve<3>(mine, 13);
    Reserve<2>(other, 22);
    Reserve<3>(other, 23);

    // This sweep is narrower than the next one: of the unit's three records only kind 2 goes, and
    // kinds 1 and 3 stay.
    logic::release_unit_reservations(*user_, *action_);
    const auto m = static_cast<std::int32_t>(mine);
    const auto o = static_cast<std::int32_t>(other);
    using record_t = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
    EXPECT_EQ(Records(), (std::vector<record_t>{{1, m, 11}, {2, o, 22}, {3, m, 13}, {3, o, 23}}))
        << "only the unit's kind-2 record went";

    // Given a set of ids, the sweep removes each kind they have, here 2 and 3, and leaves the
    // first unit's two records alone.
    logic::release_reservations_in({other}, *action_);
    EXPECT_EQ(Records(), (std::vector<record_t>{{1, m, 11}, {3, m, 13}}));
    logic::release_all_reservations(*action_);
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(action_->suborders.empty()) << "no release list, no erasure";
}

TEST_F(ActionServicesTest, TheMarkerConditionTestFallsBackToTheCallersAnswer) {
    const auto holder = Npc(*system_, kEnemyKind, 0, 4, 2);
    // Both units are entered as listeners and neither has a marker yet, so the two calls below
    // must return exactly the answer passed in.
    system_->listeners.entries[{1, false}] = user_;
    system_->listeners.entries[{2, false}] = holder;
    EXPECT_FALSE(logic::any_unit_has_marker_condition(*system_, false));
    EXPECT_TRUE(logic::any_unit_has_marker_condition(*system_, true));
    for (const std::int32_t marker : {0x24000012, 0x24000021}) {
        // Emptied on each pass so that the second marker is tested alone and not helped by the
        // first. One unit having either id is enough, even with false as the fallback.
        holder->table.clear();
        vessik::data::timed_passive_t entry;
        entry.id = marker;
        holder->table.emplace(0, entry);
        EXPECT_TRUE(logic::any_unit_has_marker_condition(*system_, false)) << std::hex << marker;
    }
}

TEST_F(ActionServicesTest, TheAiRemembersWhatItsUnitUsed) {
    const auto player = AddPlayer(*system_, kPlayerKind, 5, 3);
    logic::ai_t& ai = *user_->controllers().ai;
    ai.used_skills = {0x10000100};
    // A sense of 1 asks whether the skill was used, -1 whether it was not, and 0 asks nothing and
    // is always true. With only 0x10000100 remembered, 0x10000101 gives false for 1 and true for
    // -1.
    const struct {
        std::int32_t id, sense;
        bool npc_answer;
    } cases[] = {
        {0x10000100, 1, true},  {0x10000101, 1, false}, {0x10000100, -1, false},
        {0x10000101, -1, true}, {0x10000101, 0, true},
    };
    for (const auto& c : cases) {
        // Reset on each pass because a nonzero sense switches it on; otherwise the last case, with
        // sense 0, would still see the flag of the case before it.
        ai.tracking_used_skills = false;
        EXPECT_EQ(logic::ai_remembers(*user_, c.id, c.sense), c.npc_answer)
            << c.id << " " << c.sense;
        EXPECT_EQ(ai.tracking_used_skills, c.sense != 0) << "only a real question starts tracking";
        EXPECT_TRUE(logic::ai_remembers(*player, c.id, c.sense)) << "the player always agrees";
    }
}

TEST_F(ActionServicesTest, TheLastTargetRecordOfTheUnitIsFound) {
    const auto other = Npc(*system_, kEnemyKind, 0, 4, 2);
    // The list is filled completely before iterators are taken, since growing the vector could
    // invalidate them.
    std::vector<act::subject_t> subjects;
    subjects.emplace_back(*user_);
    subjects.emplace_back(*other);
    subjects.emplace_back(*user_);
    // The user is at positions 0 and 2. The whole range gives 2, and the range that stops before 2
    // gives 0.
    EXPECT_EQ(logic::find_last_by_id(subjects.begin(), subjects.end(), *user_),
              subjects.begin() + 2);
    EXPECT_EQ(logic::find_last_by_id(subjects.begin(), subjects.begin() + 2, *user_),
              subjects.begin());
    // Only the other unit's record is in this range, so the result is the end that was passed in.
    // That is not subjects.end(), and here it even points at a record of the user, so callers must
    // compare with their own end.
    EXPECT_EQ(logic::find_last_by_id(subjects.begin() + 1, subjects.begin() + 2, *user_),
              subjects.begin() + 2);
}

}  // namespace
