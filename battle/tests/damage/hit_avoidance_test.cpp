// The avoidance of an action's target: a fallen target, an unavoidable
// effect, the kept answer, the guard, the summed evasion and the effect's
// own percentage, with the chances drawn from the actions' chance stream.
#include "battle/damage/hit_avoidance.h"

#include <gtest/gtest.h>

#include "battle/resolver/action_streams.h"
#include "battle/tests/hit_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using battle_test::HitTest;

const std::vector<std::string> kFloor = {
    "########",  //
    "#111111#",  //
    "#111111#",  //
    "########",  //
};

constexpr std::int32_t kGuard = 0x24000700;     // kind 36
constexpr std::int32_t kEvadeA = 0x24000701;    // kind 105: 0.2, second value 0.9
constexpr std::int32_t kEvadeB = 0x24000702;    // kind 105: 0.3
constexpr std::int32_t kEvadeAll = 0x24000703;  // kind 105: 1.0

// The hit-test answers of an action.
class answers_t final : public logic::has_is_hit_t {
public:
    bool is_hit(logic::participant_t& /*target*/) override { return true; }
};

// The tests take a fresh unit from Enemy, describe an effect with Rule and ask avoids. The answer
// is kept by unit id in an answers_t and the marks stay in the target's flags, so reusing either
// one would carry an earlier row's result into the next.
class HitAvoidanceTest : public HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        // The last list holds a passive's two values. kEvadeB's second value is 0 so that the row
        // with both class bits can tell two rules apart: the larger value of each passive gives
        // 0.9 + 0.3 = 1.2, while the second values alone would give 0.9.
        Passives({{kGuard, 36},
                  {kEvadeA, 105, {}, {0.2f, 0.9f}},
                  {kEvadeB, 105, {}, {0.3f, 0.0f}},
                  {kEvadeAll, 105, {}, {1.0f, 1.0f}}});
        system_ = &Floor(kFloor);
    }
    // An enemy with the conditions `given`, `hp` HP.
    logic::participant_t& Enemy(const std::vector<std::int32_t>& given, double hp = 20.0) {
        // The column runs through 1 to 6, the width of the floor inside its border: with no unit
        // present it is 1, with five it is 6, with six it is 1 again.
        const auto made = Foe(*system_, 1 + static_cast<int>(system_->units.size()) % 6, 2);
        made->raw_hp = hp;
        for (const std::int32_t id : given) Give(*made, id);
        return Target(made);
    }
    // An effect of class bits `bits` (byte 32), byte 33 and a miss
    // percentage (byte 41).
    logic::avoid_effect_t Rule(std::uint8_t bits, std::uint8_t certain, std::int8_t percent) {
        // The percentage travels as an unsigned byte, so -50 is stored as 206 and has to be read
        // back as signed; read as unsigned it would be over 100 and avoid for certain.
        return {
            Row({{32, bits}, {33, certain}, {41, static_cast<std::uint8_t>(percent)}}), false, {}};
    }

    battle::system_t* system_ = nullptr;
};

TEST_F(HitAvoidanceTest, FallenTargetsAvoidAndUnavoidableEffectsReachTheLiving) {
    struct row_t {
        const char* name;
        double hp;
        std::vector<std::int32_t> given;
        std::uint8_t certain;
        std::int8_t percent;
        bool avoids;
    };
    // The first row has percentage 0, so only the fallen state can make it avoid, even against
    // byte 33. In the second both the evasion of 1.0 and the percentage of 100 ask for an
    // avoidance, and byte 33 overrules them. The remaining rows lie at or beyond the ends of the
    // range, where the result is fixed without a random number.
    const row_t rows[] = {
        {"a fallen target, unavoidable effect", 0.5, {}, 0x08, 0, true},
        {"a living target, unavoidable effect", 20, {kEvadeAll}, 0x08, 100, false},
        {"percentage 100", 20, {}, 0, 100, true},
        {"percentage 0 never avoids by chance", 20, {}, 0, 0, false},
        {"a negative percentage", 20, {}, 0, -50, false},
    };
    for (const row_t& row : rows) {
        answers_t answers;
        auto& target = Enemy(row.given, row.hp);
        const auto s11 = Stream(logic::kChanceStream);
        EXPECT_EQ(logic::avoids(answers, target, Rule(0x01, row.certain, row.percent)), row.avoids)
            << row.name;
        EXPECT_EQ(answers.unit_answers.at(target.unit->id()), row.avoids ? 1 : 0) << row.name;
        EXPECT_EQ(Stream(logic::kChanceStream), s11) << row.name << ": no draw";
    }
}

TEST_F(HitAvoidanceTest, TheFirstAnswerIsKeptAndAMarkedTargetAvoidsWithoutOne) {
    answers_t answers;
    auto& target = Enemy({});
    EXPECT_TRUE(logic::avoids(answers, target, Rule(0, 0, 100)));
    // Computed afresh, a percentage of 0 would answer false, so true here comes from the entry the
    // call before left.
    EXPECT_TRUE(logic::avoids(answers, target, Rule(0, 0, 0))) << "kept";
    auto& other = Enemy({});
    EXPECT_FALSE(logic::avoids(answers, other, Rule(0, 0, 0)));
    EXPECT_FALSE(logic::avoids(answers, other, Rule(0, 0x08, 100))) << "kept";

    // A target already marked evaded avoids; nothing is kept for it.
    answers_t fresh;
    auto& marked = Enemy({});
    marked.flags[logic::kEvadedFlag] = 1;
    // Byte 33 and a percentage of 0 both speak for reaching the target, so the flag has to be
    // looked at before either.
    EXPECT_TRUE(logic::avoids(fresh, marked, Rule(0, 0x08, 0)));
    EXPECT_TRUE(fresh.unit_answers.empty());
}

TEST_F(HitAvoidanceTest, EvasionValuesAddUpByTheEffectsClassBits) {
    // u = 0.4870 from this state: 0.2 + 0.3 evades, 0.3 alone does not.
    struct row_t {
        const char* name;
        std::vector<std::int32_t> given;
        std::uint8_t bits;
        bool evades;
        std::uint32_t stream_after;
    };
    // The last column shows whether a number was drawn: 0x2468ACE1 is the seed untouched. The sum
    // 1.2 needs no draw because it is certain, and the sum 0 needs none because it is impossible.
    const row_t rows[] = {
        {"0.2 + 0.3 by the first values", {kEvadeA, kEvadeB}, 0x01, true, 0x7CAB265Fu},
        {"0.3 alone", {kEvadeB}, 0x01, false, 0x7CAB265Fu},
        {"0.9 + 0.3, the larger value of each", {kEvadeA, kEvadeB}, 0x03, true, 0x2468ACE1u},
        {"no class bit: no value applies", {kEvadeA, kEvadeB}, 0x00, false, 0x2468ACE1u},
    };
    for (const row_t& row : rows) {
        Stream(logic::kChanceStream) = battle_test::Engine32(0x2468ACE1);
        answers_t answers;
        auto& target = Enemy(row.given);
        EXPECT_EQ(logic::avoids(answers, target, Rule(row.bits, 0, 0)), row.evades) << row.name;
        EXPECT_EQ(target.flags[logic::kEvadedFlag], row.evades ? 1 : 0) << row.name;
        EXPECT_EQ(Stream(logic::kChanceStream).x, row.stream_after) << row.name;
    }

    // The percentage is drawn from the same stream: u = 0.2109 < 0.6.
    Stream(logic::kChanceStream) = battle_test::Engine32(0x13579BDF);
    answers_t answers;
    EXPECT_TRUE(logic::avoids(answers, Enemy({}), Rule(0, 0, 60)));
    EXPECT_EQ(Stream(logic::kChanceStream).x, 0x35FE9531u);
}

TEST_F(HitAvoidanceTest, AGuardPassiveGuardsPlainGuardableEffects) {
    struct row_t {
        const char* name;
        std::uint8_t bits;
        bool item_source;
        std::int32_t guard_check;
        bool tried;
        bool guarded;
    };
    // The guard holds only where the effect has class bit 0x01 and the check answers 0. The third
    // row still counts as tried and still asks the check, so the mark does not depend on the class
    // bit; an item source keeps both from happening.
    const row_t rows[] = {
        {"a guardable plain effect", 0x01, false, 0, true, true},
        {"the guard check answers 2", 0x01, false, 2, true, false},
        {"not guardable", 0x02, false, 0, true, false},
        {"applied through an item", 0x01, true, 0, false, false},
    };
    for (const row_t& row : rows) {
        answers_t answers;
        auto& target = Enemy({kGuard});
        // Answers the row's state and counts how often it is asked.
        struct check_t final : logic::guard_check_i {
            check_t(std::int32_t state, int& asked) : state(state), asked(asked) {}
            std::int32_t guard_state() const override {
                ++asked;
                return state;
            }
            std::int32_t state;
            // A reference lets the const guard_state count its calls. The check must not outlive
            // the int it refers to, which is declared just before it in the same row.
            int& asked;
        };
        int asked = 0;
        const check_t check(row.guard_check, asked);
        logic::avoid_effect_t effect = Rule(row.bits, 0, 0);
        effect.item_source = row.item_source;
        effect.guard_check = &check;
        EXPECT_EQ(logic::avoids(answers, target, effect), row.guarded) << row.name;
        EXPECT_EQ(target.flags[logic::kGuardTriedFlag], row.tried ? 1 : 0) << row.name;
        EXPECT_EQ(target.flags[logic::kGuardedFlag], row.guarded ? 1 : 0) << row.name;
        EXPECT_EQ(asked, row.tried ? 1 : 0) << row.name;
    }
}

}  // namespace
