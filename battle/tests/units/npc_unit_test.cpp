// Computer units: which of them take part in the visibility updates, the
// pending list they wait in, and their presence while the turn logic hides
// them.
#include "battle/units/npc_unit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/tests/battle_test_support.h"
#include "battle/tests/unit_double.h"
#include "battle/units/enemy_unit.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"

namespace {

namespace unit = vessik::battle::unit;
using unit::visibility_change_t;

constexpr std::int32_t kPlain = 200;
// The passive record written in SetUp shares this id, which is how the unit gets it.
constexpr std::int32_t kTracked = 201;  // has a kind-91 passive

using test_npc_t = battle_test::npc_double_t<unit::npc_unit_t>;

// Records the acts of the visibility updates.
class recording_acts_t final : public unit::visibility_acts_i {
public:
    // Only whether a viewer was passed goes into the text, not which one.
    void hide(unit::npc_unit_t& /*unit*/, const unit::unit_t* viewer) override {
        acts.push_back(viewer ? "hide for viewer" : "hide");
    }
    void show(unit::npc_unit_t& /*unit*/, const unit::unit_t* viewer) override {
        acts.push_back(viewer ? "show for viewer" : "show");
    }
    void hide_batched(unit::npc_unit_t& /*unit*/) override { acts.push_back("hide batched"); }
    void show_batched(unit::npc_unit_t& /*unit*/) override { acts.push_back("show batched"); }

    std::vector<std::string> acts;
};

// The list of pending units is shared by the whole process, so it is emptied before and after each
// test. Otherwise a unit enlisted by one test would still be counted by the next.
class NpcUnitTest : public battle_test::UnitTablesTest {
protected:
    void SetUp() override {
        UnitTablesTest::SetUp();
        unit::pending_npc_units().clear();
        WriteRecords(
            "table btUnit\n"
            "record\nid 200\nkind 1\nbase_stat[0] 40\n"
            "record\nid 201\nkind 1\nbase_stat[0] 40\n");
        WriteRecords(
            "table btPassive\nrecord\nid 201\nkind 91\n"
            // the default passive every unit may get
            "record\nid 0x24010003\nkind 92\n");
    }
    void TearDown() override {
        unit::pending_npc_units().clear();
        UnitTablesTest::TearDown();
    }

    // The id is the same for each unit made here, so tests tell units apart by pointer and not by
    // id.
    static unit::unit_args_t Args(std::int32_t record, std::uint32_t flags = 0,
                                  unit::cell_t cell = {}) {
        unit::unit_args_t args;
        args.id = 0x20000001;
        args.record = info::find_unitinf(record);
        args.flags = flags;
        args.cell = cell;
        return args;
    }
    // Builds a real enemy, whose tracked mark comes from its record's passives. Npc() below sets
    // that mark by hand instead.
    std::shared_ptr<unit::enemy_unit_t> Enemy(std::int32_t record, std::uint32_t flags = 0,
                                              unit::cell_t cell = {}) {
        return std::make_shared<unit::enemy_unit_t>(Args(record, flags, cell),
                                                    unit::enemy_creation_t{true, 1, {}}, engine_);
    }
    // Uses the plain record in both cases and sets the two fields as the enemy's creation would
    // leave them: -1 for a tracked unit still waiting to be enlisted, 1 for one with nothing to
    // wait for.
    static std::shared_ptr<test_npc_t> Npc(bool tracked) {
        auto npc = std::make_shared<test_npc_t>(Args(kPlain));
        npc->tracked = tracked;
        npc->enlist_state = tracked ? -1 : 1;
        return npc;
    }

    vessik::battle::engine64_t engine_;
};

// The two records differ only in id and in the kind 91 passive, so the passive alone accounts for
// the different state. Both units start fully visible and without a hide token.
TEST_F(NpcUnitTest, AKind91PassiveMakesAnEnemyTrackedAndWaitingToBeEnlisted) {
    struct case_t {
        std::int32_t record;
        bool tracked;
        std::int32_t enlist_state;
    };
    for (const case_t& c : {case_t{kPlain, false, 1}, case_t{kTracked, true, -1}}) {
        SCOPED_TRACE(c.record);
        const auto enemy = Enemy(c.record);
        EXPECT_EQ(enemy->tracked, c.tracked);
        EXPECT_EQ(enemy->enlist_state, c.enlist_state);
        EXPECT_EQ(enemy->visibility_value, 1.0);
        EXPECT_EQ(enemy->hide_token, nullptr);
    }
}

TEST_F(NpcUnitTest, AnUntrackedUnitIsNeverEnlistedNorAsked) {
    const auto npc = Npc(/*tracked=*/false);
    // Were the unit asked, this answer would produce a hide act. The empty lists below thus show
    // that the tracked mark is tested before the question.
    npc->answer = visibility_change_t::hidden;
    recording_acts_t acts;
    npc->enlist();
    npc->update_visibility(acts, true, nullptr);
    npc->update_visibility_batched(acts);
    EXPECT_TRUE(npc->asked.empty());
    EXPECT_TRUE(acts.acts.empty());
    EXPECT_TRUE(unit::pending_npc_units().empty());
    EXPECT_EQ(npc->enlist_state, 1);
}

TEST_F(NpcUnitTest, ATrackedUnitIsEnlistedOnceAndEmitsWhatItsChangeAnswers) {
    struct case_t {
        visibility_change_t answer;
        bool batched;
        bool with_viewer;
        std::vector<std::string> acts;
        // The value expected in each recorded question: true for batched updates, false for the
        // direct ones, which pass false themselves.
        bool asked_with;
    };
    const auto viewer = Npc(false);
    // The answer picks the act, and the viewer or the batched call picks its variant. The value 7
    // matches no enumerator and must emit nothing, just like none.
    for (const case_t& c : {
             case_t{visibility_change_t::none, false, false, {}, false},
             case_t{visibility_change_t::hidden, false, false, {"hide"}, false},
             case_t{visibility_change_t::shown, false, true, {"show for viewer"}, false},
             case_t{visibility_change_t::hidden, true, false, {"hide batched"}, true},
             case_t{visibility_change_t::shown, true, false, {"show batched"}, true},
             case_t{static_cast<visibility_change_t>(7), false, false, {}, false},
         }) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.answer) << " " << c.batched);
        // The cases share the one pending list, so without this the size check would count units
        // of earlier cases.
        unit::pending_npc_units().clear();
        const auto npc = Npc(/*tracked=*/true);
        npc->answer = c.answer;
        recording_acts_t acts;
        // The second round separates what repeats from what happens once: the unit is asked and
        // emits again, but its place in the list is taken only the first time.
        for (int round = 0; round < 2; ++round) {
            if (c.batched)
                npc->update_visibility_batched(acts);
            else
                npc->update_visibility(acts, false, c.with_viewer ? viewer.get() : nullptr);
        }
        // Two rounds give the case's acts twice over, so "hide" is expected as "hide", "hide".
        std::vector<std::string> expected = c.acts;
        expected.insert(expected.end(), c.acts.begin(), c.acts.end());
        EXPECT_EQ(acts.acts, expected);
        EXPECT_EQ(npc->asked, (std::vector<bool>{c.asked_with, c.asked_with}));
        // An assertion that stops the test, because the next line reads the first element.
        ASSERT_EQ(unit::pending_npc_units().size(), 1u) << "enlisted once";
        // The list holds weak pointers, so an entry does not keep its unit alive and has to be
        // locked before use.
        EXPECT_EQ(unit::pending_npc_units()[0].lock(), npc);
        // Enlisting moves the state from -1 to 1, the value an untracked unit has from the start.
        EXPECT_EQ(npc->enlist_state, 1);
    }
}

// Two separate reasons make a unit absent: a hidden mark on a tracked unit, or a cell off the
// floor without flag 0x0100. The last case has that flag and is still absent, because the mark
// applies whatever the flags say.
TEST_F(NpcUnitTest, PresenceFollowsTheHiddenMarkOfTrackedUnitsAndTheFloor) {
    struct case_t {
        std::int32_t record;
        bool hidden;
        std::uint32_t flags;
        std::int32_t x;
        bool present;
    };
    for (const case_t& c : {
             case_t{kPlain, true, 0, 0, true},  // an untracked unit ignores the mark
             case_t{kTracked, true, 0, 0, false},
             case_t{kTracked, false, 0, 0, true},
             case_t{kPlain, false, 0, -1, false},      // off the floor
             case_t{kPlain, false, 0x0100, -1, true},  // an ordinary enemy
             case_t{kTracked, true, 0x0100, -1, false},
         }) {
        SCOPED_TRACE(testing::Message()
                     << c.record << " " << c.hidden << " " << c.flags << " " << c.x);
        // The row is 3 throughout, so x alone puts the unit on or off the floor.
        const auto enemy = Enemy(c.record, c.flags, {c.x, 3});
        // The hidden mark is a field of the ai controller, so the unit needs one before the mark
        // can be set.
        enemy->controllers().ai = std::make_shared<vessik::battle::logic::ai_t>();
        enemy->controllers().ai->hidden = c.hidden;
        // The flag needs both the mark and a tracked unit; a plain unit with the mark set still
        // reports false.
        EXPECT_EQ(enemy->controller_flag(), c.hidden && c.record == kTracked);
        EXPECT_EQ(enemy->is_present(), c.present);
    }
    const auto npc = Npc(/*tracked=*/true);
    EXPECT_TRUE(npc->is_present()) << "no controller, nothing hides it";
}

// Bits 0x0400, 0x0004 and 0x0008 each bring in the default passive on their own, while 0 and
// 0x0100 do not. The record's kind 91 passive stays in all five cases, so the default is added to
// the list and does not replace it.
TEST_F(NpcUnitTest, TheDefaultPassiveJoinsTheRecordsOnlyForMutantsAndFormUnits) {
    struct case_t {
        std::uint32_t flags;
        bool with_default;
    };
    for (const case_t& c : {case_t{0x0000, false}, case_t{0x0100, false}, case_t{0x0400, true},
                            case_t{0x0004, true}, case_t{0x0008, true}}) {
        SCOPED_TRACE(c.flags);
        const auto enemy = Enemy(kTracked, c.flags);
        EXPECT_TRUE(enemy->has_passive(91)) << "the record's own passive";
        EXPECT_EQ(enemy->has_passive(92), c.with_default);
    }
}

}  // namespace
