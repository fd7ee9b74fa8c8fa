// Act unit views: what a view copies of a battle unit, how copies and moves
// treat its records, the HP change accumulator, the hit queries, and the
// number shown for an HP change.
#include "battle/acts/act_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "battle/acts/act_action.h"
#include "battle/acts/act_hp_change.h"
#include "battle/tests/act_test_support.h"

namespace {

namespace act = vessik::battle::act;
namespace unit = vessik::battle::unit;

// Checks the views that acts keep of battle units and the HP records attached to them. A view is a
// snapshot taken at construction, so later playback can use it apart from the unit. Copies share
// HP records and pileup links by pointer but own their crash record, and self has to point at the
// new object after a copy or a move. HP changes add up in one record on the view, whose
// display_value then yields the whole number to show. NaN marks a number that is not known.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ActUnitTest : public battle_test::ActTest {};

TEST_F(ActUnitTest, AViewCopiesWhatIsSeenOfItsUnit) {
    const auto plain = Unit();
    const auto hidden = Unit(kPlainKind, 0, /*hidden=*/true);
    const auto hidden_player = Unit(kPlainKind, /*flags=*/1, /*hidden=*/true);
    const auto silenced = Unit();
    // Without the condition in place the silenced row would test a plain unit, so the test stops
    // here.
    ASSERT_TRUE(silenced->add_passive(info::conditioninf_by_id(kSilencing), 3).exists);
    const auto holder = Unit(kPlainKind, 0, false, 1, 0);
    const auto held = Unit(kPlainKind, 0, false, 2, 0);
    // The holder comes first and the held unit second; only the second one's view reports
    // hold_state.
    unit::unit_t::hold(*holder, *held);

    struct case_t {
        const char* name;
        // A reference, so the shared pointers above have to outlive the table.
        const unit::unit_t& unit;
        bool concealed;
        bool no_voice;
        bool hold_state;
    };
    const case_t cases[] = {
        {"plain", *plain, false, false, false},
        {"hidden by the turn logic", *hidden, true, false, false},
        {"the player, never concealed", *hidden_player, false, false, false},
        {"under the silencing condition", *silenced, false, true, false},
        {"held by another unit", *held, false, false, true},
        {"the holder itself", *holder, false, false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const act::unit_t view(c.unit);
        EXPECT_EQ(view.id, c.unit.id());
        EXPECT_EQ(view.kind, kPlainKind);
        EXPECT_EQ(view.info, c.unit.current_record());
        EXPECT_EQ(view.flags, c.unit.flags());
        EXPECT_EQ(view.concealed, c.concealed);
        EXPECT_EQ(view.concealed_copy, c.concealed);
        EXPECT_EQ(view.no_voice, c.no_voice);
        EXPECT_EQ(view.hold_state, c.hold_state);
        // Derived from two sources: a unit counts as out of sight if it is concealed or held, so
        // the held row is true here although it is not concealed.
        EXPECT_EQ(view.out_of_sight, c.concealed || c.hold_state);
        EXPECT_FALSE(view.flag_a || view.flag_b || view.flag_c);
        const act::rect_t area{c.unit.area().x0, c.unit.area().y0, c.unit.area().x1,
                               c.unit.area().y1};
        EXPECT_EQ(view.cell, area);
        // The current place and the home place both start as the unit's area; later steps can move
        // them apart.
        EXPECT_EQ(view.home, area);
        // NaN, not 0, means that no offset was set, since 0 would be a usable value.
        EXPECT_TRUE(std::isnan(view.reaction_offset));
        EXPECT_FALSE(view.hp_change);
        EXPECT_FALSE(view.has_crash_record());
    }
}

TEST_F(ActUnitTest, ADefaultViewIsEmpty) {
    const act::unit_t view;
    EXPECT_EQ(view.id, 0u);
    EXPECT_EQ(view.kind, 0);
    EXPECT_FALSE(view.info);
    EXPECT_EQ(view.cell, act::rect_t{});
    EXPECT_EQ(view.home, act::rect_t{});
    EXPECT_TRUE(std::isnan(view.reaction_offset));
    EXPECT_EQ(view.fate, 0);
    EXPECT_TRUE(view.voices.empty());
}

TEST_F(ActUnitTest, AUserViewTakesItsDirectionAndTheConditionListsOnlyWhenAsked) {
    const auto u = Unit(kPlainKind, 0, false, 3, 4, /*facing=*/6);
    ASSERT_TRUE(u->add_passive(info::conditioninf_by_id(kSilencing), 3).exists);
    const act::user_t clean(*u, /*settle_after_face=*/true, /*conditions_dirty=*/false);
    EXPECT_EQ(clean.user_dir, 6);
    EXPECT_TRUE(clean.settle_after_face);
    EXPECT_FALSE(clean.conditions_dirty);
    // The unit does carry a condition, so an empty list shows that the copying was skipped and not
    // that there was nothing to copy.
    EXPECT_TRUE(clean.condition_marks.empty());
    EXPECT_FALSE(clean.defeater);

    const act::user_t dirty(*u, false, true);
    EXPECT_EQ(dirty.condition_marks, u->condition_marks());

    // A copy shares the defeater view.
    act::user_t with_defeater(*u, false, false);
    with_defeater.defeater = std::make_shared<act::detail::pre_unit_t>(*Unit(kLootKind));
    const act::user_t copy = with_defeater;
    // Equal pointers mean one shared defeater view, so a change made through one copy is seen
    // through the other.
    EXPECT_EQ(copy.defeater, with_defeater.defeater);
}

TEST_F(ActUnitTest, APileupLinkAppendsOnlyANonZeroVoice) {
    const auto u = Unit();
    const act::rect_t before{0, 0, 1, 1}, after{2, 0, 3, 1};
    const auto voiced = act::pileup_t::make(*u, before, after, 17);
    // The rectangle before the push becomes the cell and the one after it the home.
    EXPECT_EQ(voiced->cell, before);
    EXPECT_EQ(voiced->home, after);
    EXPECT_EQ(voiced->voices, std::vector<std::uint32_t>{17});
    EXPECT_EQ(voiced->share, 1.0);
    // A link made by the factory points at its own heap object, not at a temporary used to build
    // it.
    EXPECT_EQ(voiced->self, voiced.get());
    // 0 stands for no voice and must not enter the list as a number.
    EXPECT_TRUE(act::pileup_t::make(*u, before, after, 0)->voices.empty());
}

TEST_F(ActUnitTest, HitQueriesFollowTheHitResultAndLevel) {
    act::action_t action(nullptr, {}, 0, 0, act::user_t(*Unit(), false, false), false);
    for (const auto& [level, is_hit, is_strong] :
         {std::tuple{1, false, false}, std::tuple{2, true, false}, std::tuple{3, true, true}}) {
        SCOPED_TRACE(level);
        act::subject_t subject;
        subject.hit_result = level;
        EXPECT_EQ(subject.is_hit(), is_hit);
        EXPECT_EQ(subject.is_strong_hit(), is_strong);
        action.hit_level = level;
        // Level 2 is the first that counts as a hit and level 3 the first strong one. The action
        // applies the same hit bound to its own hit_level.
        EXPECT_EQ(action.has_hit(), is_hit);
    }
}

TEST_F(ActUnitTest, ACopySharesRecordsAndLinksAndOwnsItsCrashRecord) {
    act::subject_t source(*Unit());
    act::add_hp_change(source, 40.0, 30.0, 40.0, -10.0, 1);
    source.next_pileup = act::pileup_t::make(*Unit(), {}, {}, 0);
    source.crash_record.reset(std::make_unique<act::crash_record_t>());
    source.crash_record->pinned = true;
    source.voices = {1, 2};
    source.placements[5] = {};

    const act::subject_t copy = source;
    EXPECT_EQ(copy.hp_change, source.hp_change);
    EXPECT_EQ(copy.next_pileup, source.next_pileup);
    ASSERT_TRUE(copy.has_crash_record());
    // Two separate records with equal content: pinning one after the copy leaves the other
    // untouched.
    EXPECT_NE(copy.crash_record.get(), source.crash_record.get());
    EXPECT_TRUE(copy.crash_record->pinned);
    EXPECT_EQ(copy.voices, source.voices);
    // Copied blindly, self would still point at the source and dangle once that is gone.
    EXPECT_EQ(copy.self, &copy);

    act::subject_t moved = std::move(source);
    EXPECT_EQ(moved.hp_change, copy.hp_change);
    EXPECT_EQ(moved.self, &moved);
    EXPECT_TRUE(moved.has_crash_record());
    // Reading the source after the move is intended here: the view's move leaves it empty, so no
    // record or link stays reachable from two owners.
    EXPECT_TRUE(source.voices.empty());
    EXPECT_TRUE(source.placements.empty());
    EXPECT_FALSE(source.hp_change);
    EXPECT_FALSE(source.next_pileup);
    EXPECT_FALSE(source.has_crash_record());
}

TEST_F(ActUnitTest, HpChangesAccumulateIntoOneRecord) {
    act::unit_t view;
    act::add_hp_change(view, 100.0, 90.0, 1.0, 10.0, 7);
    act::add_hp_change(view, 90.0, 85.0, 2.0, 5.0, 8);
    ASSERT_TRUE(view.hp_change);
    EXPECT_EQ(view.hp_change->hp_before, 100.0);
    // The first start and the latest end frame the whole change, 100 to 85. The reference and the
    // tag come from the last call, while the amounts add up to 10 + 5 = 15.
    EXPECT_EQ(view.hp_change->hp_after, 85.0);
    EXPECT_EQ(view.hp_change->reference, 2.0);
    EXPECT_EQ(view.hp_change->total, 15.0);
    EXPECT_EQ(view.hp_change->tag, 8);
    EXPECT_FALSE(view.hp_change->flag);

    act::unit_t unknown_start;
    act::add_hp_change(unknown_start, kNaN, 90.0, 0.0, 10.0, 0);
    act::add_hp_change(unknown_start, 90.0, 85.0, 0.0, 5.0, 0);
    // An unknown start is filled by the next call that knows one, here 90. The amount of the first
    // call still counts, so the total stays 15.
    EXPECT_EQ(unknown_start.hp_change->hp_before, 90.0);
    EXPECT_EQ(unknown_start.hp_change->total, 15.0);
}

TEST(HpChangeDisplay, ShowsTheDistanceToABoundOrTheRealDifference) {
    constexpr double kHuge = std::numeric_limits<double>::max();
    const struct {
        const char* name;
        // The fields are HP before, HP after, maximum, amount and the total switch, in that order.
        act::hp_change_t change;
        std::int32_t shown;
    } cases[] = {
        {"plain loss", {50, 20, 100, -30, false}, -30},
        {"loss to 0 larger than the distance", {20, 0, 100, -35, false}, -35},
        {"loss to 0 smaller than the distance", {20, 0, 100, -10, false}, -20},
        {"total loss", {50, 0, 100, -30, true}, -50},
        {"gain to the maximum", {90, 100, 100, 30, false}, 30},
        {"a fraction counts as a gain", {99, 100, 100, 0.5, false}, 1},
        {"plain gain", {10, 25, 100, 15, false}, 15},
        {"total gain", {10, 20, 100, 5, true}, 90},
        {"a restored HP of the largest double", {kHuge, 10, 100, -5, false}, 10 - 2147483647},
        {"a loss beyond the int range", {10, 0, 100, -kHuge, false}, -2147483647 - 1},
        {"a NaN amount shows the difference", {50, 20, 100, kNaN, false}, -30},
        {"NaN HP counts as 0", {kNaN, kNaN, 100, -5, false}, -5},
    };
    // At a bound the larger of amount and distance counts: from 20 to 0, -35 stays -35 but -10
    // becomes -20. A total change shows the way to the bound, so 10 with a maximum of 100 gives
    // 90. Away from the bounds the real difference is shown. Values beyond the int range are cut
    // first, so the largest double counts as 2147483647 and 10 after it gives 10 - 2147483647.
    for (const auto& c : cases) EXPECT_EQ(c.change.display_value(), c.shown) << c.name;
}

}  // namespace
