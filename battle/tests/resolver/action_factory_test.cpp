// The action factory's kind table: the class and mixins of every kind whose
// class is built, nothing for the kinds without a class and outside 2..91,
// and consecutive serials.
#include "battle/resolver/action_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "battle/actions/bomb_action.h"
#include "battle/actions/combine_actions.h"
#include "battle/actions/cremation_action.h"
#include "battle/actions/enemy_calls.h"
#include "battle/actions/floor_knowledge.h"
#include "battle/actions/floor_wide_actions.h"
#include "battle/actions/item_actions.h"
#include "battle/actions/item_loss_actions.h"
#include "battle/actions/knockback_action.h"
#include "battle/actions/message_action.h"
#include "battle/actions/move_actions.h"
#include "battle/actions/reservations.h"
#include "battle/actions/steal_action.h"
#include "battle/actions/summon_actions.h"
#include "battle/actions/sweets_action.h"
#include "battle/actions/take_action.h"
#include "battle/actions/trap_actions.h"
#include "battle/actions/unit_effect_actions.h"
#include "battle/actions/valet_reposition.h"
#include "battle/actions/valet_summons.h"
#include "battle/actions/vital_actions.h"
#include "battle/actions/warp_actions.h"
#include "battle/damage/attack_action.h"
#include "battle/damage/condition_actions.h"
#include "battle/damage/hit_tests.h"
#include "battle/damage/stat_actions.h"
#include "battle/resolver/action_classes.h"
#include "battle/tests/action_test_support.h"
#include "battle/tests/logic_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;

// A built kind: whether an action is of its class, and its mixins.
struct built_kind_t {
    // Answers by runtime type, so an object of a class derived from the named one would pass too.
    std::function<bool(const logic::action_t&)> is_class;
    // The flags stand for has_is_hit_t, has_global_before_compute_t and has_global_after_compute_t
    // in that order. A false is checked as strictly as a true.
    bool hit, before, after;
};

// Builds the class test of one table row. The class is fixed at compile time, which lets rows of
// different classes share one function type.
template <typename Class>
std::function<bool(const logic::action_t&)> Of() {
    // The pointer form of the cast gives null on a mismatch instead of throwing, and the
    // function's bool result turns that into false. The lambda captures nothing, so the copies in
    // the table depend on no other object.
    return [](const logic::action_t& action) { return dynamic_cast<const Class*>(&action); };
}

// The kinds whose classes are built so far, with the class and mixins the
// factory's table gives them.
const std::map<std::int32_t, built_kind_t>& BuiltKinds() {
    // Built on the first call and shared by later ones. A missing kind has a meaning: the loop
    // over the kinds then expects a null action. Of the 90 kinds from 2 to 91, 74 have a row and
    // 16 do not. Giving one of those 16 a class means adding its row here and taking the kind out
    // of the list in the test of the empty kinds. Kinds 87 to 89 share a template but are separate
    // types, so a mix-up between them is caught.
    static const std::map<std::int32_t, built_kind_t> kinds = {
        {2, {Of<logic::attack_t>(), true, true, false}},
        {3, {Of<logic::repair_t>(), false, false, false}},
        {4, {Of<logic::condition_t>(), true, false, false}},
        {5, {Of<logic::refresh_t>(), false, false, true}},
        {6, {Of<logic::balloon_t>(), false, false, false}},
        {7, {Of<logic::warp_t>(), false, true, false}},
        {8, {Of<logic::level_t>(), true, false, false}},
        {9, {Of<logic::curse_t>(), true, false, false}},
        {11, {Of<logic::capture_t>(), true, false, false}},
        {12, {Of<logic::summon_t>(), false, true, false}},
        {13, {Of<logic::call_t>(), false, false, false}},
        {14, {Of<logic::refine_t>(), false, true, false}},
        {15, {Of<logic::append_t>(), false, true, false}},
        {16, {Of<logic::detector_t>(), false, true, false}},
        {17, {Of<logic::retreat_t>(), false, true, false}},
        {18, {Of<logic::cremation_t>(), false, true, false}},
        {19, {Of<logic::remove_t>(), false, true, false}},
        {20, {Of<logic::dash_t>(), false, true, false}},
        {21, {Of<logic::knockback_t>(), false, false, true}},
        {22, {Of<logic::combine_t>(), false, false, false}},
        {23, {Of<logic::oust_t>(), true, false, false}},
        {24, {Of<logic::mutant_t>(), false, false, false}},
        {25, {Of<logic::rev_log_t>(), false, false, false}},
        {26, {Of<logic::down_mtg_t>(), false, false, false}},
        {27, {Of<logic::forget_map_t>(), false, true, false}},
        {28, {Of<logic::inflict_t>(), false, true, false}},
        {29, {Of<logic::forget_item_t>(), false, false, false}},
        {30, {Of<logic::hit_t>(), true, false, false}},
        {31, {Of<logic::alert_t>(), false, true, false}},
        {32, {Of<logic::drop_items_t>(), false, false, false}},
        {34, {Of<logic::sacrifice_t>(), false, false, false}},
        {35, {Of<logic::add_zone_t>(), true, false, false}},
        {36, {Of<logic::appraise_t>(), true, false, false}},
        {37, {Of<logic::steal_t>(), true, false, false}},
        {38, {Of<logic::req_step_t>(), false, false, false}},
        {41, {Of<logic::e_summon_t>(), false, false, false}},
        {42, {Of<logic::absorb_t>(), false, false, true}},
        {45, {Of<logic::take_bomb_t>(), false, true, false}},
        {47, {Of<logic::greed_t>(), false, false, false}},
        {49, {Of<logic::swap_t>(), false, false, false}},
        {51, {Of<logic::walk_t>(), false, true, false}},
        {52, {Of<logic::dealert_t>(), false, true, false}},
        {55, {Of<logic::repos_valet_t>(), false, true, true}},
        {56, {Of<logic::loss_t>(), false, true, false}},
        {58, {Of<logic::add_tp_t>(), false, false, true}},
        {59, {Of<logic::add_trap_t>(), false, true, false}},
        {61, {Of<logic::copy_conditions_t>(), false, false, false}},
        {62, {Of<logic::take_t>(), true, false, false}},
        {63, {Of<logic::add_trap_fr_t>(), false, true, false}},
        {65, {Of<logic::usage_rate_t>(), false, false, false}},
        {66, {Of<logic::add_trap_ex_t>(), false, true, false}},
        {67, {Of<logic::jamming_t>(), false, true, false}},
        {68, {Of<logic::drop_equip_t>(), false, true, false}},
        {69, {Of<logic::message_t>(), false, true, false}},
        {70, {Of<logic::unequip_t>(), true, false, false}},
        {71, {Of<logic::r_summon_t>(), false, true, false}},
        {72, {Of<logic::dark_kfh_t>(), false, true, false}},
        {73, {Of<logic::y_summon_t>(), false, false, false}},
        {75, {Of<logic::s_summon_t>(), false, true, false}},
        {76, {Of<logic::the_world_t>(), false, true, false}},
        {77, {Of<logic::z_summon_t>(), false, false, false}},
        {78, {Of<logic::sweets_t>(), false, true, false}},
        {79, {Of<logic::decurse_t>(), false, true, false}},
        {80, {Of<logic::append_vital_t>(), true, false, false}},
        {81, {Of<logic::anacoustic_t>(), false, true, false}},
        {82, {Of<logic::deanacoustic_t>(), false, true, false}},
        {83, {Of<logic::reset_hunger_t>(), false, true, false}},
        {84, {Of<logic::handover_t>(), false, false, true}},
        {86, {Of<logic::ensuite_t>(), false, false, true}},
        {87, {Of<logic::reserve_t<1>>(), false, true, false}},
        {88, {Of<logic::reserve_t<2>>(), false, true, false}},
        {89, {Of<logic::reserve_t<3>>(), false, true, false}},
        {90, {Of<logic::add_trap_eff_t>(), false, true, false}},
        {91, {Of<logic::nothing_t>(), false, false, false}},
    };
    return kinds;
}

// Only a participant is prepared, with no act: the factory has to choose and build a class from
// the effect record alone.
class ActionFactoryTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        system_ = &Floor({"#####", "#111#", "#####"});
        user_ = std::make_unique<logic::participant_t>(Npc(*system_, kEnemyKind, 0x100, 1, 1));
    }
    void TearDown() override {
        // Fixture members would otherwise be destroyed only after TearDown has returned. The reset
        // drops the participant while the base fixture's floor is still in place.
        user_.reset();
        LogicTest::TearDown();
    }
    // The second record is left empty and the first and fourth arguments are null, so the kind in
    // `effect` is the only thing that can select a class. It also means that each built class must
    // be constructible with those nulls.
    std::unique_ptr<logic::action_t> Make(const info::skillinf_t& effect) {
        return logic::make_action(nullptr, user_.get(), &identified_, nullptr, effect,
                                  info::skillinf_t{});
    }

    battle::system_t* system_ = nullptr;
    std::unique_ptr<logic::participant_t> user_;
    logic::identified_items_t identified_;
};

TEST_F(ActionFactoryTest, EachKindGivesItsClassWithItsMixinsOrNothing) {
    // The range reaches past both ends of 2..91. Of its 94 kinds, 74 must give an action and 20
    // must give null: the 16 gaps in the table and -1, 0, 1 and 92.
    for (std::int32_t kind = -1; kind <= 92; ++kind) {
        // The checks below carry no text of their own, so the trace is what tells which kind
        // failed.
        SCOPED_TRACE(kind);
        // Declared before the action, so the row is destroyed after it and its record is there for
        // as long as the action is.
        const battle_test::effect_row_t row(kind);
        const auto action = Make(row.record());
        const auto built = BuiltKinds().find(kind);
        // A kind absent from the table must give null, and there is then nothing further to
        // inspect.
        if (built == BuiltKinds().end()) {
            EXPECT_EQ(action, nullptr);
            continue;
        }
        // An ASSERT because the lines below dereference the action. A failure ends the whole test,
        // so the later kinds go untried.
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(built->second.is_class(*action));
        // Each mixin is compared on its own. Kind 2 must have the hit test and the before step but
        // no after step, while kind 55 must have both steps and no hit test.
        EXPECT_EQ(dynamic_cast<logic::has_is_hit_t*>(action.get()) != nullptr, built->second.hit);
        EXPECT_EQ(dynamic_cast<logic::has_global_before_compute_t*>(action.get()) != nullptr,
                  built->second.before);
        EXPECT_EQ(dynamic_cast<logic::has_global_after_compute_t*>(action.get()) != nullptr,
                  built->second.after);
        // Two records went in, and the action must hold the one with the kind, not the empty one.
        EXPECT_EQ(action->effect, row.record());
        EXPECT_EQ(action->user, user_.get());
    }
}

TEST_F(ActionFactoryTest, TheResolutionsOwnKindsAndTheEmptyKindsGiveNothing) {
    // Written out by hand rather than taken from the table, so a row added there by mistake is
    // contradicted here. Kinds 60, 64 and 74 are the ones that the bad condition, hug condition
    // and auto capture constructors put in their own rows, yet the factory does not build them.
    // The two extremes check that the range test holds for any 32-bit value; computing kind - 2
    // first, for example, would overflow on INT32_MIN.
    for (const std::int32_t kind : {1,  10, 33, 39, 40, 43, 44, 46, 48,        50,       53,
                                    54, 57, 60, 64, 74, 85, 0,  92, INT32_MIN, INT32_MAX}) {
        const battle_test::effect_row_t row(kind);
        EXPECT_EQ(Make(row.record()), nullptr) << kind;
    }
}

// Kind 91 serves here because its class has none of the three mixins, which leaves identity,
// serial and record as the things to compare.
TEST_F(ActionFactoryTest, TwoRecordsOfOneKindGiveTwoActionsWithConsecutiveSerials) {
    const battle_test::effect_row_t first(91);
    const battle_test::effect_row_t second(91);
    const auto a = Make(first.record());
    const auto b = Make(second.record());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both actions are alive at this point, so different addresses prove two objects and not
    // memory used again.
    EXPECT_NE(a.get(), b.get());
    // Nothing is built between the two calls, so the step must be exactly one. The serial itself
    // is left open, since this fixture does not set the counter.
    EXPECT_EQ(b->serial, a->serial + 1);
    EXPECT_EQ(a->effect, first.record());
    EXPECT_EQ(b->effect, second.record());
}

}  // namespace
