// Motion playback over a recording part: timelines built from the figure
// data, the player's steps and events on time, and the idle queue.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "figure/tests/figure_test_support.h"

namespace figure_testing {
namespace {

constexpr std::int32_t kBasic = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kStand = static_cast<std::int32_t>(0x80000001u);

class MotionPlayerTest : public FigureTest {
protected:
    // A figure over a part whose animations have the given lengths, its
    // motions those of `motions` (the JSON members of its figure record).
    std::shared_ptr<puppet::implement_t> Figure(const std::string& motions,
                                                std::map<std::string, double> lengths) {
        WritePuppet(R"({"E": {".EFFECT_1": {)" + motions + "}}}");
        auto part = std::make_unique<recording_part_t>();
        part->lengths = std::move(lengths);
        return MakeFigure(std::move(part));
    }
    static void Advance(puppet::implement_t& figure, double dt) {
        vessik::advance_info_t info;
        info.advancing = true;
        info.dt = dt;
        figure.advance(info);
    }
    static std::vector<std::string> TakeCalls(puppet::implement_t& figure) {
        return std::exchange(Part(figure).calls, {});
    }
};

TEST_F(MotionPlayerTest, TimelinesFollowTheStepKinds) {
    auto figure = Figure(R"("ZERO": [[9, 0, "A"], [9, 0, "B"], [8, "C"]],
                            "COUNTED": [[14, 3, 1.5, "SWING"]],
                            "STOPS": [[0], [65536], [1, 0]],
                            "TIMES": [[10, 2, "SWING"], [9, 0.25, "SWING"]])",
                         {{"SWING", 1.0}});
    {
        SCOPED_TRACE("zero-length steps keep their order on the next doubles");
        const auto motion = figure->find_anime("ZERO", false);
        std::vector<double> keys;
        for (const auto& [time, step] : motion->parts) keys.push_back(time);
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys[0], 0.0);
        EXPECT_EQ(keys[1], std::nextafter(0.0, 1.0));
        EXPECT_EQ(keys[2], std::nextafter(keys[1], 1.0));
        // A last plain play never ends.
        EXPECT_EQ(keys[3], std::numeric_limits<double>::infinity());
        EXPECT_EQ(motion->length, std::numeric_limits<double>::infinity());
    }
    struct Case {
        const char* motion;
        double length;
    };
    const Case cases[] = {
        // One pass of 1.0 s consumed by the start 1.5: 1 × 1.0 + (1.0 − 0.5).
        {"COUNTED", 1.5},
        // A stop step takes 0.5 s, one with bits 16 to 31 none.
        {"STOPS", 0.5},
        // Two counted passes, then a wait of 0.25 s.
        {"TIMES", 2.25},
        // An unknown name: one counted pass of the part's animation.
        {"SWING", 1.0},
        {"NOWHERE", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(figure->anime_length(c.motion), c.length) << c.motion;
}

TEST_F(MotionPlayerTest, StepsPlayInOrderAndAnEndlessMotionEndsOnlyItsSteps) {
    auto figure =
        Figure(R"("ZERO": [[9, 0, "A"], [9, 0, "B"], [8, "C"]])", {{"A", 1}, {"B", 1}, {"C", 1}});
    // The start fires the steps up to the next double above the first key;
    // the third waits for the first advance.
    EXPECT_TRUE(figure->play("ZERO", -1, 0.0).played);
    EXPECT_EQ(TakeCalls(*figure), (std::vector<std::string>{"play A", "play B"}));
    Advance(*figure, 1.0 / 60);
    EXPECT_EQ(TakeCalls(*figure), (std::vector<std::string>{"play C"}));
    ASSERT_TRUE(figure->player);
    EXPECT_TRUE(figure->player->ending);  // only the endless end marker is left
    Advance(*figure, 100.0);
    EXPECT_TRUE(figure->player && figure->player->is_explicit);
    EXPECT_TRUE(TakeCalls(*figure).empty());
}

TEST_F(MotionPlayerTest, ALeastLengthStretchesAMotionAndItsEndHandsOverToTheIdleMotion) {
    auto figure = Figure(R"("ONCE": [[10, 1, "SWING"]], "STAND": [[8, "STAND"]])",
                         {{"SWING", 1.0}, {"STAND", 2.0}});
    const auto stand = figure->add_passive("STAND", -1, nullptr, kStand, true, false);
    EXPECT_EQ(TakeCalls(*figure), (std::vector<std::string>{"play STAND random"}));
    const puppet::play_result_t result = figure->play("ONCE", -1, 3.0);
    EXPECT_TRUE(result.played);
    EXPECT_EQ(result.info->length, 1.0);
    EXPECT_EQ(TakeCalls(*figure), (std::vector<std::string>{"times SWING 0 1"}));
    for (int i = 0; i < 29; ++i) Advance(*figure, 0.1);  // 2.9 s
    EXPECT_TRUE(figure->player->is_explicit);
    Advance(*figure, 0.11);
    EXPECT_FALSE(figure->player->is_explicit);
    EXPECT_EQ(figure->current_passive.lock(), stand);
    EXPECT_EQ(TakeCalls(*figure), (std::vector<std::string>{"play STAND random"}));
}

TEST_F(MotionPlayerTest, TheIdleQueuePlaysTheHighestPriorityAndReturnsEqualEntries) {
    auto figure = Figure(R"("STAND": [[8, "STAND"]], "BASIC": [[8, "BASIC"]])",
                         {{"STAND", 1.0}, {"BASIC", 1.0}});
    const auto basic = figure->add_passive("BASIC", -1, nullptr, kBasic, true, false);
    const auto stand = figure->add_passive("STAND", -1, nullptr, kStand, true, false);
    EXPECT_EQ(TakeCalls(*figure),
              (std::vector<std::string>{"play BASIC random", "play STAND random"}));
    EXPECT_EQ(figure->current_passive.lock(), stand);

    // BASIC added once more does not take STAND's place.
    EXPECT_EQ(figure->add_passive("BASIC", -1, nullptr, kBasic, true, false), basic);
    const auto forced = figure->add_passive("BASIC", -1, nullptr, kBasic, true, true);
    EXPECT_NE(forced, basic);
    EXPECT_EQ(figure->passives.size(), 3u);
    EXPECT_TRUE(TakeCalls(*figure).empty());

    // An empty name belongs to no queue.
    EXPECT_NE(figure->add_passive("", -1, nullptr, kStand, true, false), nullptr);
    EXPECT_EQ(figure->passives.size(), 3u);
}

TEST_F(MotionPlayerTest, ADroppedIdleEntryPlaysOnUntilItsMotionEnds) {
    auto figure = Figure(R"("STAND": [[8, "STAND"]], "WAVE": [[10, 1, "WAVE"]])",
                         {{"STAND", 1.0}, {"WAVE", 1.0}});
    const auto stand = figure->add_passive("STAND", -1, nullptr, kStand, true, false);
    auto wave = figure->add_passive("WAVE", -1, nullptr, kStand + 1, false, false);
    EXPECT_EQ(TakeCalls(*figure),
              (std::vector<std::string>{"play STAND random", "times WAVE 0 1"}));
    wave.reset();
    Advance(*figure, 0.5);
    EXPECT_FALSE(figure->current_passive.expired());  // its player keeps it
    EXPECT_TRUE(TakeCalls(*figure).empty());
    Advance(*figure, 0.6);  // WAVE ends without restart; STAND is selected
    Advance(*figure, 0.01);
    EXPECT_EQ(figure->current_passive.lock(), stand);
    EXPECT_EQ(TakeCalls(*figure), (std::vector<std::string>{"stop", "play STAND random"}));
}

TEST_F(MotionPlayerTest, EventsAtOneTimeFireOnceInDataOrder) {
    auto figure = Figure(R"("HIT": {".A": [[9, 1.0, "HIT"]],
                                    ".E": [[1, 0.5, 2, 0.0], [1, 0.5, 1, 0.0], [1, 0.75, 3, 1.5]]})",
                         {{"HIT", 1.0}});
    vessik::puppet_t owner;
    owner.raw = figure.get();
    figure->puppet = &owner;
    std::vector<std::pair<std::int32_t, double>> fired;
    figure->event_callback = [&](vessik::puppet_t& who, std::int32_t id, double value) {
        EXPECT_EQ(&who, &owner);
        fired.emplace_back(id, value);
    };
    figure->play("HIT", -1, 0.0);
    Advance(*figure, 0.5);
    EXPECT_EQ(fired, (std::vector<std::pair<std::int32_t, double>>{{2, 0.0}, {1, 0.0}}));
    Advance(*figure, 0.5);
    Advance(*figure, 0.5);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired.back(), (std::pair<std::int32_t, double>{3, 1.5}));

    // Without an owner the callback events do nothing.
    figure->puppet = nullptr;
    figure->play("HIT", -1, 0.0);
    Advance(*figure, 1.0);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(MotionPlayerTest, AZeroLengthRestartingIdleMotionRestartsOncePerAdvance) {
    auto figure = Figure(R"("STAND": [[9, 0, "STAND"]])", {{"STAND", 1.0}});
    const auto stand = figure->add_passive("STAND", -1, nullptr, kStand, true, false);
    ASSERT_TRUE(figure->player);
    TakeCalls(*figure);
    for (int frame = 0; frame < 3; ++frame) {
        Advance(*figure, 1.0 / 60);
        EXPECT_EQ(TakeCalls(*figure), (std::vector<std::string>{"play STAND random"}));
        EXPECT_EQ(figure->current_passive.lock(), stand);
    }
}

}  // namespace
}  // namespace figure_testing
