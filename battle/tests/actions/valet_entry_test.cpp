// Companions entering the battle: who may come, the orders of an entrance,
// the pending companion of the expedition's record, a companion summoned as
// a participant, the companions sent away for a summon, and the calls of
// resting companions.
#include "battle/actions/valet_entry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "battle/actions/valet_summons.h"
#include "battle/acts/act_orders.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/tests/valet_test_support.h"
#include "battle/units/companion_line.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/valet_unit.h"
#include "data/records/valet_records.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace data = vessik::data;

// Index of the random stream that the random call steps and that the pending companion test checks
// for being left alone.
constexpr std::size_t kValetStream = 24;

// Keeps the list of orders that an entrance appends to, and builds effect rows for the summoning
// actions. In the expected lines kValet is Sprite, kSecondValet is Wisp and kCalledValet is Pixie.
class ValetEntryTest : public battle_test::ValetTest {
protected:
    void TearDown() override {
        // Members are destroyed only after TearDown has returned, so without this the orders would
        // keep their units beyond the base class's cleanup.
        acts_.clear();  // its orders hold units
        ValetTest::TearDown();
    }
    // Without a text id the entrance line is the plain one. An id adds the name of a second
    // companion to it.
    std::shared_ptr<battle::unit::unit_t> Enter(std::int32_t id, std::int32_t text_id = 0) {
        return logic::enter_valet(*system_, acts_, id, 0, text_id);
    }
    // An effect row of `kind` with integers 1 to 3.
    info::skillinf_t Summon(std::int32_t kind, std::int32_t p1, std::int32_t p2, std::int32_t p3) {
        // Effect() already puts p1 into the row, so only the kind at byte 28 and the other two
        // integers at 36 and 40 are left to write. The bytes are handed out as const, hence the
        // cast.
        auto row = Effect(p1, 0.0f);
        auto* bytes = const_cast<std::uint8_t*>(row.bytes());
        std::memcpy(bytes + 28, &kind, 4);
        std::memcpy(bytes + 36, &p2, 4);
        std::memcpy(bytes + 40, &p3, 4);
        return row;
    }
    act::act_list_t acts_;
};

TEST_F(ValetEntryTest, NoValetComesForIdZeroAnUnownedIdOrOneAlreadyOnTheFloor) {
    Own({kValet});
    // This entrance has to succeed, since it puts kValet on the floor for the last case of the
    // loop. The orders are then cleared and the number of added units noted, so that any trace of
    // a refused entrance shows.
    ASSERT_NE(Enter(kValet), nullptr);
    acts_.clear();
    const std::size_t entered = system_->added_units.size();
    for (const std::int32_t id : {0, kSecondValet, kValet}) {
        EXPECT_EQ(Enter(id), nullptr) << id;
        EXPECT_TRUE(acts_.empty()) << id;
        EXPECT_EQ(system_->added_units.size(), entered) << id;
    }
}

// Other code can rely on the position of each order, so the test reads them by index. The cockpit
// order must carry the id and HP of the unit that was really created, not just the record's id.
TEST_F(ValetEntryTest, AnEntranceAppendsDiscardSinglyCockpitAndLineInThatOrder) {
    Own({kValet});
    const auto unit = Enter(kValet, kSecondValet);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(acts_.size(), 4u);
    const auto* discard = As<act::discard_t>(acts_, 0);
    ASSERT_NE(discard, nullptr);
    ASSERT_EQ(discard->objects.size(), 1u);
    EXPECT_EQ(discard->objects[0], player_);  // the last living member
    const auto* singly = As<act::singly_od>(acts_, 1);
    ASSERT_NE(singly, nullptr);
    EXPECT_EQ(singly->singly_id, 35);
    const auto* cockpit = As<act::add_valet_cockpit_t>(acts_, 2);
    ASSERT_NE(cockpit, nullptr);
    EXPECT_EQ(cockpit->kind, kValet);
    EXPECT_EQ(cockpit->unit, unit->id());
    EXPECT_DOUBLE_EQ(cockpit->hp_max, unit->max_hp());
    EXPECT_EQ(TextOf(acts_, 3), "[80ffff]Sprite[] for Wisp");

    // The newcomer waits for the next round and counts as entered.
    const auto& ai = battle::unit_ai_get(*unit);
    EXPECT_TRUE(ai.summoned && ai.skill_used && ai.moved && ai.third_round && ai.done);
    ASSERT_FALSE(system_->added_units.empty());
    // The list of added units holds weak pointers, so the entry is locked before it is compared.
    // The owning entry is the one in system_->units, checked next.
    EXPECT_EQ(system_->added_units.back().lock(), unit);
    EXPECT_TRUE(system_->units.contains(unit->id()));
}

// Mode 0 ignores the id. Modes 1 and 2 name the second companion, with different wording, and fall
// back to the plain line when there is no usable id; in mode 1 that covers the id 1 as well as 0.
TEST_F(ValetEntryTest, TheEntranceLineFollowsTheModeAndTheId) {
    Own({kValet});
    const auto unit = Enter(kValet);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(TextOf(acts_, 3), "[80ffff]Sprite[] comes");  // mode 2 without an id
    const struct {
        std::int32_t mode, id;
        const char* line;
    } cases[] = {
        {0, kSecondValet, "[80ffff]Sprite[] comes"},
        {1, 0, "[80ffff]Sprite[] comes"},
        {1, 1, "[80ffff]Sprite[] comes"},
        {1, kSecondValet, "[80ffff]Sprite[] with Wisp"},
        {2, kSecondValet, "[80ffff]Sprite[] for Wisp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(logic::valet_entry_text(*unit, c.mode, c.id).c_str()), c.line)
            << c.mode << " " << c.id;
}

TEST_F(ValetEntryTest, TheResolverBringsInThePendingValetAndTakesADepartedRecordFirst) {
    Own({kValet});
    logic::effect_resolver_t resolver;
    EXPECT_FALSE(resolver.enter_pending_valet(*system_, acts_));  // nothing waits

    // A departed companion whose table offers nobody: its record goes,
    // nobody comes and the valet stream is not touched.
    data::dungeon_level_t departed;
    departed.id = kValet;
    data::dungeon_instance().change().level = departed;
    // This is a copy of the engine, so the comparison below is against the state from before the
    // call.
    const auto before = Stream(kValetStream);
    EXPECT_FALSE(resolver.enter_pending_valet(*system_, acts_));
    // The departed record is used up even though nobody came, so it cannot be taken a second time.
    EXPECT_FALSE(data::dungeon_instance().get().level.has_value());
    EXPECT_EQ(Stream(kValetStream).x, before.x);
    EXPECT_TRUE(acts_.empty());

    data::dungeon_instance().change().pending_valet =
        std::make_shared<const data::pending_valet_t>(data::pending_valet_t{kValet, 2, 2, 0});
    EXPECT_TRUE(resolver.enter_pending_valet(*system_, acts_));
    // The pending companion goes through the same entrance as a direct one, which appends four
    // orders.
    EXPECT_EQ(acts_.size(), 4u);
    EXPECT_TRUE(battle::is_unit_alive(*system_, kValet, false));
}

// Unlike an entrance, a summon during an action writes its cockpit and line as sub-orders of that
// action. It also adds the newcomer to the target list and hands back the list's own participant
// through the last argument.
TEST_F(ValetEntryTest, ASummonedValetJoinsTheTargetsWithItsCockpitAndLine) {
    Own({kValet});
    auto& order = Act();
    logic::target_list_t targets;
    logic::participant_t* added = nullptr;
    const auto unit =
        logic::summon_valet(*system_, order, targets, kValet, 0, {2, 2}, 0, 0, &added);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(added, targets.back().get());
    EXPECT_EQ(added->unit, unit.get());
    bool cockpit = false;
    for (const auto& sub : order.suborders)
        if (const auto* c = dynamic_cast<const act::add_valet_cockpit_so*>(sub.get()))
            cockpit = c->unit == unit->id() && c->kind == kValet;
    EXPECT_TRUE(cockpit);
    EXPECT_EQ(Lines(), std::vector<std::string>{"[80ffff]Sprite[] comes"});
}

// Members are checked against the subjects the order already has: one with hit result 1 was
// reached without effect and is spared. For each one sent away the order gains a subject with
// carry 3 and hit result 2, and its entry in the member list is set to null.
TEST_F(ValetEntryTest, ASummonSendsAwayEveryMemberButOneReachedWithoutEffect) {
    Own({kValet, kSecondValet});
    const auto first = Enter(kValet);
    const auto second = Enter(kSecondValet);
    ASSERT_TRUE(first && second);
    auto& order = Act();
    // Entered before the call, because the dismissal looks up this result to decide who stays. The
    // subjects are read by index later, since adding another may move them in memory.
    order.subjects.emplace_back(*second).hit_result = 1;

    auto members = logic::roster_members(*system_, false);
    ASSERT_EQ(members.size(), 2u);  // the player is no member
    logic::dismiss_for_summon(*system_, members, order, false);
    EXPECT_FALSE(system_->units.contains(first->id()));
    EXPECT_TRUE(system_->units.contains(second->id()));
    ASSERT_EQ(order.subjects.size(), 2u);
    EXPECT_EQ(order.subjects[0].carry, 0);  // skipped
    EXPECT_EQ(order.subjects[1].id, first->id());
    EXPECT_EQ(order.subjects[1].carry, 3);
    EXPECT_EQ(order.subjects[1].hit_result, 2);
    EXPECT_EQ(Lines(), std::vector<std::string>{"[80ffff]Sprite[] leaves"});
    EXPECT_EQ(members[0], nullptr);

    // Silently: no line.
    auto rest = std::vector<std::shared_ptr<battle::unit::unit_t>>{second};
    // With any other result than 1 the spared valet loses its protection, so the second call
    // removes it.
    order.subjects[0].hit_result = 0;
    logic::dismiss_for_summon(*system_, rest, order, true);
    EXPECT_FALSE(system_->units.contains(second->id()));
    EXPECT_EQ(Lines().size(), 1u);
}

// The call takes as many resting valets as it can, at most the number in the row's first integer,
// and succeeds if at least one came. With two resting, three wanted gives two and one wanted gives
// one.
TEST_F(ValetEntryTest, ARandomCallTakesRestingValetsUpToItsCountAndStepsTheStreamOnce) {
    struct row_t {
        const char* name;
        std::vector<std::int32_t> owned;
        std::int32_t wanted;
        std::size_t came;
    };
    const row_t rows[] = {
        {"three wanted, two resting", {kValet, kSecondValet}, 3, 2},
        {"one wanted", {kValet, kSecondValet}, 1, 1},
        {"none resting", {}, 3, 0},
    };
    for (const row_t& row : rows) {
        data::sections().dvalet.change().clear();
        for (const std::int32_t id : row.owned) Own({id});
        Stream(kValetStream) = battle_test::Engine32(0x2468ACE1);
        // A twin engine with the same seed, moved on by one step, gives the state the stream must
        // have after the call. That holds for each row, even the one where nobody rests.
        auto expected = battle_test::Engine32(0x2468ACE1);
        expected.next();
        auto& order = Act();
        logic::r_summon_t action(&order, user_, &identified_, use_.get(),
                                 Summon(71, row.wanted, 0, 0), info::skillinf_t{});
        logic::target_list_t targets;
        EXPECT_EQ(action.global_before_compute(targets), row.came > 0) << row.name;
        EXPECT_EQ(targets.size(), row.came) << row.name;
        EXPECT_EQ(Stream(kValetStream).x, expected.x) << row.name;
        // The enemies' floor summon is wanted again after any such call.
        EXPECT_EQ(data::dungeon_instance().get().valets_summoned, 1) << row.name;
        // Reset so that the next row's value of 1 comes from its own call. The valets are then
        // taken off the floor, as a valet already standing there could not come again.
        data::dungeon_instance().change().valets_summoned = 0;
        for (const auto& target : targets) system_->units.erase(target->unit->id());
    }
}

// The summon menu's choice comes in the use's value: the valets in battle
// leave (text 233) before it comes (text 88), and it is the only target.
TEST_F(ValetEntryTest, ASummonReplacesTheValetsInBattleByTheOneTheUseNames) {
    Own({kValet, kSecondValet, kCalledValet});
    const auto first = Enter(kValet);
    const auto second = Enter(kSecondValet);
    ASSERT_TRUE(first && second);
    auto& order = Act();
    // The id is taken from the use, so the integers of the row can stay 0.
    use_->value = kCalledValet;
    logic::summon_t action(&order, user_, &identified_, use_.get(), Summon(12, 0, 0, 0),
                           info::skillinf_t{});
    logic::target_list_t targets;
    // An old target is put in on purpose: the summon has to drop it, leaving the newcomer as the
    // single entry.
    targets.push_back(std::make_unique<logic::participant_t>(first));
    ASSERT_TRUE(action.global_before_compute(targets));
    EXPECT_FALSE(system_->units.contains(first->id()));
    EXPECT_FALSE(system_->units.contains(second->id()));
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0]->unit->base_record().id(), kCalledValet);
    // The focus of the order moves to the newcomer's place.
    EXPECT_EQ(order.focus_rect_ref->x0, targets[0]->unit->area().x0);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Both departures come before the arrival. Which of the two leaves first is left open, as only
    // the verb is checked.
    EXPECT_NE(lines[0].find("leaves"), std::string::npos);
    EXPECT_NE(lines[1].find("leaves"), std::string::npos);
    EXPECT_EQ(lines[2], "[80ffff]Pixie[] comes");
}

// The refusal has to be decided before anyone is sent away; otherwise the valet in battle would be
// lost without a replacement. The call returns false, adds no target and leaves just the refusal
// line.
TEST_F(ValetEntryTest, OnAQuietFloorASummonIsRefusedAndTheValetsStay) {
    Own({kValet, kCalledValet});
    const auto member = Enter(kValet);
    ASSERT_NE(member, nullptr);
    QuietFloor();
    auto& order = Act();
    use_->value = kCalledValet;
    logic::summon_t action(&order, user_, &identified_, use_.get(), Summon(12, 0, 0, 0),
                           info::skillinf_t{});
    logic::target_list_t targets;
    EXPECT_FALSE(action.global_before_compute(targets));
    EXPECT_TRUE(targets.empty());
    EXPECT_TRUE(system_->units.contains(member->id()));
    EXPECT_FALSE(battle::is_unit_alive(*system_, kCalledValet, false));
    EXPECT_EQ(Lines(), std::vector<std::string>{"[ff8000]Pixie[] cannot come"});
}

TEST_F(ValetEntryTest, ACalledValetReplacesTheMembersAndBecomesTheOnlyTarget) {
    // kCalledValet is not among the owned ones: this call takes its id from the row and works
    // without ownership, unlike the entrance above.
    Own({kValet});
    data::pc_section().level = data::pc_section().best_level = 7;
    const auto member = Enter(kValet);
    ASSERT_NE(member, nullptr);
    auto& order = Act();
    logic::s_summon_t action(&order, user_, &identified_, use_.get(),
                             Summon(75, kCalledValet, 0, 0), info::skillinf_t{});
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(member));
    ASSERT_TRUE(action.global_before_compute(targets));
    EXPECT_FALSE(system_->units.contains(member->id()));  // sent away silently
    ASSERT_EQ(targets.size(), 1u);
    const battle::unit::unit_t& called = *targets[0]->unit;
    EXPECT_EQ(called.base_record().id(), kCalledValet);
    // The line names Sprite, the valet that was just replaced, and there is no separate line for
    // its departure.
    EXPECT_EQ(Lines(), std::vector<std::string>{"[80ffff]Pixie[] with Sprite"});
    EXPECT_EQ(order.focus_rect_ref->x0, called.area().x0);
    // It took the player's level triple.
    EXPECT_EQ(data::valet_level(kCalledValet), 7);

    // Used again while the called valet stands: it is sent away, nobody comes.
    auto& again = Act();
    // The row names kValet, which is free to come again, so an empty target list shows that the
    // recall merely dismisses. It still returns true, so true from this action does not mean that
    // somebody arrived, and this time the departure does get a line.
    logic::s_summon_t recall(&again, user_, &identified_, use_.get(), Summon(75, kValet, 0, 0),
                             info::skillinf_t{});
    logic::target_list_t none;
    EXPECT_TRUE(recall.global_before_compute(none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(system_->units.contains(called.id()));
    EXPECT_EQ(Lines(), std::vector<std::string>{"[80ffff]Pixie[] leaves"});
}

// The quiet floor stops the call by id but not the random call of resting valets, so the two
// actions must not share one check.
TEST_F(ValetEntryTest, OnAQuietFloorACallIsRefusedButRestingValetsStillCome) {
    Own({kValet});
    QuietFloor();
    auto& order = Act();
    logic::s_summon_t call(&order, user_, &identified_, use_.get(), Summon(75, kCalledValet, 0, 0),
                           info::skillinf_t{});
    logic::target_list_t targets;
    EXPECT_FALSE(call.global_before_compute(targets));
    EXPECT_EQ(Lines(), std::vector<std::string>{"[ff8000]Pixie[] cannot come"});
    EXPECT_FALSE(battle::is_unit_alive(*system_, kCalledValet, false));

    // A new order for the second action, so that it does not write into the one that holds the
    // refusal.
    auto& second = Act();
    logic::r_summon_t rest(&second, user_, &identified_, use_.get(), Summon(71, 1, 0, 0),
                           info::skillinf_t{});
    EXPECT_TRUE(rest.global_before_compute(targets));
    EXPECT_TRUE(battle::is_unit_alive(*system_, kValet, false));
}

}  // namespace
