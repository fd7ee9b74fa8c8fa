// Capturing: the capture skill's refusals and their lines, the attempt
// limit, a new valet queued for entry, a valet the party already has, and
// the capture after a kill with and without a roll.
#include <gtest/gtest.h>

#include <limits>

#include "battle/damage/hit_tests.h"
#include "battle/resolver/action_classes.h"
#include "battle/resolver/action_streams.h"
#include "battle/system/driver_requests.h"
#include "battle/tests/valet_test_support.h"
#include "data/records/valet_records.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace data = vessik::data;

// Checks the two ways an enemy becomes a valet: capture_t, the skill used on a standing enemy, and
// auto_capture_t, which runs after a kill. Each attempt builds a fresh action, sets the hit state
// in a subject record, applies the action and then reads the result, the carry code, the log
// lines, the pending valet and the capture list. The attempt counts (cvalet), the owned valets
// (dvalet) and the capture random stream outlive a single attempt, so tests reset them wherever an
// earlier attempt would change the next answer.
constexpr float kNoChance = std::numeric_limits<float>::quiet_NaN();

class CaptureActionsTest : public battle_test::ValetTest {
protected:
    void SetUp() override {
        ValetTest::SetUp();
        // Attempt counts live in a shared save section, so a count left by another test would
        // bring the limit closer here.
        data::sections().cvalet.change().clear();
    }
    // An enemy at full HP.
    std::shared_ptr<battle_test::act_unit_double_t> Enemy(std::uint32_t flags = kEnemySide) {
        // The column runs from 3 to 8 with the number of units already in the battle, so enemies
        // made one after another stand on different cells.
        auto made = Foe(*system_, 3 + static_cast<int>(system_->units.size()) % 6, 3, flags);
        made->raw_hp = made->max_hp();
        return made;
    }
    // One capture attempt of a fresh action on `target` with the act target
    // record's hit state `hit`; the record afterwards.
    act::subject_t Capture(const std::shared_ptr<battle::unit::unit_t>& target, std::int32_t hit,
                           bool* captured) {
        // The action keeps a pointer to this order, so the order is made first and has to outlive
        // the apply call.
        auto& order = Act();
        auto action = std::make_unique<logic::capture_t>(&order, user_, &identified_, use_.get(),
                                                         Effect(0, kNoChance), info::skillinf_t{});
        // The record goes in with the wanted hit state and comes back by value, so a test can see
        // what the action changed in hit_result and carry.
        act::subject_t subject(*target);
        subject.hit_result = hit;
        *captured = action->apply(subject, Target(target));
        return subject;
    }
    // Null while no valet waits to enter. The pointer leads into the live dungeon data, so the
    // tests fetch it again for each check.
    static const data::pending_valet_t* Pending() {
        return data::dungeon_instance().get().pending_valet.get();
    }
    // The battle's captures for the driver's "capture" events: {valet, cell}.
    std::vector<std::pair<std::int32_t, std::int32_t>>& Captures() {
        return battle::driver_requests(*system_).captures;
    }
};

TEST_F(CaptureActionsTest, ATargetAtZeroHpIsNeverCapturedAndGivesNoLine) {
    const auto foe = Enemy();
    foe->raw_hp = 0.0;
    // Starts as true so that the false checked below can only come from the action.
    bool captured = true;
    const act::subject_t subject = Capture(foe, 2, &captured);
    EXPECT_FALSE(captured);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(subject.carry, 0);
    EXPECT_EQ(subject.hit_result, 2);
}

// Each row names what stands in the way, and the last column shows the hit state left behind: a
// state of 0 is raised to 1 on a miss, while 1 and 2 stay as they were.
TEST_F(CaptureActionsTest, RefusalsLogTheirLinesAndLeaveTheTarget) {
    struct row_t {
        const char* name;
        std::uint32_t flags;
        std::int32_t hit;
        std::int32_t attempts_before;  // the limit is 3
        std::vector<std::string> lines;
        std::int32_t hit_after;
    };
    const std::string away = "[ff8000]Imp[] slips away";
    const row_t rows[] = {
        {"a boss", kBossSide, 2, 0, {"[ff8000]Imp[] refuses"}, 2},
        {"a miss at full HP", kEnemySide, 2, 0, {away, "[ff8000]Imp[] is too strong"}, 2},
        {"a miss at full HP, not hit", kEnemySide, 0, 0, {away, "[ff8000]Imp[] is too strong"}, 1},
        {"the check passed, but not hit", kEnemySide, 1, 2, {away}, 1},
    };
    for (const row_t& row : rows) {
        // Cleared for each row, so that every row starts from exactly its own attempts_before and
        // not from what the previous row left.
        data::sections().cvalet.change().clear();
        if (row.attempts_before != 0)
            data::sections().cvalet.change()[kValet] = row.attempts_before;
        bool captured = true;
        const act::subject_t subject = Capture(Enemy(row.flags), row.hit, &captured);
        EXPECT_FALSE(captured) << row.name;
        EXPECT_EQ(Lines(), row.lines) << row.name;
        EXPECT_EQ(subject.carry, 0) << row.name;
        EXPECT_EQ(subject.hit_result, row.hit_after) << row.name;
        EXPECT_FALSE(data::valet_exists(kValet)) << row.name;
    }
    // Without a game style the same full-HP enemy gets a different single line. A failed EXPECT_EQ
    // does not leave the test, so the reset at the end still runs and later tests find the style
    // again.
    data::clear_game_style_for_testing();
    bool captured = true;
    Capture(Enemy(), 2, &captured);
    EXPECT_EQ(Lines(), std::vector<std::string>{"[ff8000]Imp[] cannot be caught"});
    data::reset_game_style();
}

TEST_F(CaptureActionsTest, TheLimitingAttemptCapturesANewValetAndQueuesItForEntry) {
    const auto foe = Enemy();
    // Two attempts are on record, so this one is the third and reaches the limit of 3. It succeeds
    // although the enemy is at full HP, where a first attempt misses.
    data::sections().cvalet.change()[kValet] = 2;  // the record's limit is 3
    // A copy of the stream's state, not a reference; comparing x with it afterwards shows whether
    // a number was drawn.
    const auto before = Stream(logic::kCaptureStream);
    bool captured = false;
    const act::subject_t subject = Capture(foe, 2, &captured);
    EXPECT_TRUE(captured);
    EXPECT_EQ(subject.carry, 1);
    EXPECT_EQ(Stream(logic::kCaptureStream).x, before.x);  // no roll
    EXPECT_TRUE(data::valet_exists(kValet));
    EXPECT_FALSE(data::sections().cvalet.get().contains(kValet));  // the count is reset
    ASSERT_NE(Pending(), nullptr);
    EXPECT_EQ(Pending()->valet_id, kValet);
    EXPECT_EQ(Pending()->x, 2);  // the player's cell
    EXPECT_EQ(Lines(), std::vector<std::string>{"[ff8000]Imp[] joins"});
    // Listed for the capture event at the player's cell (2, 2) of the
    // twelve-cell-wide floor.
    EXPECT_EQ(Captures(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{kValet, 26}}));
}

TEST_F(CaptureActionsTest, OnAQuietFloorANewValetJoinsQuietlyAndNothingIsCaughtAfterAKill) {
    QuietFloor();
    data::sections().cvalet.change()[kValet] = 2;
    bool captured = false;
    Capture(Enemy(), 2, &captured);
    EXPECT_TRUE(captured);
    EXPECT_EQ(Lines(), std::vector<std::string>{"[ff8000]Imp[] joins quietly"});

    // The capture above made the valet owned, and an owned valet is refused after a kill. Clearing
    // the section leaves the quiet floor as the only reason for the refusal below.
    data::sections().dvalet.change().clear();
    auto& order = Act();
    logic::auto_capture_t action(&order, user_, &identified_, use_.get(), info::skillinf_t{},
                                 info::skillinf_t{}, 1);
    const auto foe = Enemy();
    act::subject_t subject(*foe);
    subject.hit_result = 2;
    auto& target = Target(foe);
    // Damage of the full HP, hit state 2 and the attack mark 1 are the values that capture without
    // a roll on an ordinary floor.
    target.damage_taken = foe->max_hp();
    foe->raw_hp = 0.0;
    EXPECT_FALSE(action.apply(subject, target));
}

TEST_F(CaptureActionsTest, AValetThePartyHasLeavesWithCodeTwoAndNoEntryOrLine) {
    Own({kValet});
    data::sections().cvalet.change()[kValet] = 2;
    bool captured = false;
    const act::subject_t subject = Capture(Enemy(), 2, &captured);
    EXPECT_TRUE(captured);
    // The carry code tells the outcomes apart: 1 for a new valet, 2 for one already owned and 4
    // for a capture after a kill. The action answers true for all three.
    EXPECT_EQ(subject.carry, 2);
    EXPECT_EQ(Pending(), nullptr);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Captures().empty()) << "only a new valet raises the capture event";
}

class AutoCaptureTest : public CaptureActionsTest {
protected:
    // The capture after a kill of `foe`, with the hit state `hit`, damage
    // of `share` of its full HP and the attack mark `attacked`.
    bool AutoCapture(const std::shared_ptr<battle_test::act_unit_double_t>& foe, std::int32_t hit,
                     double share, std::uint8_t attacked, act::subject_t* out = nullptr) {
        auto& order = Act();
        logic::auto_capture_t action(&order, user_, &identified_, use_.get(), info::skillinf_t{},
                                     info::skillinf_t{}, attacked);
        act::subject_t subject(*foe);
        subject.hit_result = hit;
        auto& target = Target(foe);
        // Damage and remaining HP are set apart from each other: a share of 0.9 with 0 HP stands
        // for killing an enemy that was already hurt.
        target.damage_taken = share * foe->max_hp();
        foe->raw_hp = 0.0;
        const bool captured = action.apply(subject, target);
        if (out != nullptr) *out = subject;
        return captured;
    }
};

TEST_F(AutoCaptureTest, APlainLethalPartyHitCapturesWithoutARoll) {
    const auto before = Stream(logic::kCaptureStream);
    act::subject_t subject;
    EXPECT_TRUE(AutoCapture(Enemy(), 2, 1.0, 1, &subject));
    EXPECT_EQ(subject.carry, 4);
    EXPECT_EQ(Stream(logic::kCaptureStream).x, before.x);
    ASSERT_NE(Pending(), nullptr);
    EXPECT_EQ(Pending()->valet_id, kValet);
    EXPECT_EQ(Lines(), std::vector<std::string>{"[ff8000]Imp[] is caught"});
    EXPECT_EQ(Captures(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{kValet, 26}}));
}

// Only the attack mark differs from the capture without a roll above. The unmoved stream shows
// that the kill is turned down before any draw, not by an unlucky one.
TEST_F(AutoCaptureTest, WithoutTheAttackMarkAPlainKillCapturesNothing) {
    const auto before = Stream(logic::kCaptureStream);
    EXPECT_FALSE(AutoCapture(Enemy(), 2, 1.0, 0));
    EXPECT_EQ(Stream(logic::kCaptureStream).x, before.x);
    EXPECT_EQ(Pending(), nullptr);
}

TEST_F(AutoCaptureTest, ACriticalKillOrOneShortOfTheFullHpRollsTheRecordsChance) {
    // u = 0.0834 against the chance 0.5: captured, one draw of two steps.
    const struct {
        const char* name;
        std::int32_t hit;
        double share;
    } cases[] = {{"critical", 3, 1.0}, {"less than the full HP", 2, 0.9}};
    // The attack mark is 0 in both cases, so the capture has to come from the roll.
    for (const auto& c : cases) {
        // The first case leaves the valet owned, which would refuse the second case before its
        // roll.
        data::sections().dvalet.change().clear();
        // Both cases start from the same seed and so meet the same draw. A second engine advanced
        // by two steps gives the state the stream must end in.
        Stream(logic::kCaptureStream) = battle_test::Engine32(0x12345678);
        auto expected = battle_test::Engine32(0x12345678);
        expected.next();
        expected.next();
        EXPECT_TRUE(AutoCapture(Enemy(), c.hit, c.share, 0)) << c.name;
        EXPECT_EQ(Stream(logic::kCaptureStream).x, expected.x) << c.name;
    }
}

TEST_F(AutoCaptureTest, NoCaptureOfAnOwnedValetABossOrALivingEnemy) {
    EXPECT_FALSE(AutoCapture(Enemy(kBossSide), 2, 1.0, 1));
    Own({kValet});
    EXPECT_FALSE(AutoCapture(Enemy(), 2, 1.0, 1));
    // With the valet no longer owned, the enemy still being alive is the only reason left to
    // refuse.
    data::sections().dvalet.change().clear();
    const auto foe = Enemy();
    auto& order = Act();
    // Built by hand because AutoCapture always sets the enemy's HP to 0 before it applies the
    // action.
    logic::auto_capture_t action(&order, user_, &identified_, use_.get(), info::skillinf_t{},
                                 info::skillinf_t{}, 1);
    act::subject_t subject(*foe);
    subject.hit_result = 2;
    EXPECT_FALSE(action.apply(subject, Target(foe)));  // still standing
}

}  // namespace
