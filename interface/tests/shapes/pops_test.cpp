// Pops over cells: the timing of each kind (fade-in, hold, fade-out, rise
// and scale), a request started before the end, frames without time, the
// exclamation's spring, and the pop rows' pictures.
#include "interface/shapes/pops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/pre_shared.h"
#include "core/scene_core.h"

namespace {

namespace Interface = vessik::Interface;

// Records what the pop asks of its shape.
class recording_shape_t final : public Interface::shape_t {
public:
    // The position arrives already in pixels, so a test can compare heights without knowing how a
    // cell maps to the screen.
    void set_position(float px, float py) override {
        x = px;
        y = py;
    }
    void set_scale(float s) override {
        scale = s;
        ++scales;
    }
    void set_alpha(double a) override { alpha = a; }

    // NaN equals nothing, itself included, so a check on a value the pop never set fails instead
    // of passing by chance.
    float x = NAN, y = NAN, scale = NAN;
    double alpha = NAN;
    int scales = 0;
};

class PopsTest : public ::testing::Test {
protected:
    // The fixture lets go of its core first, so it holds none while the scene core's test reset
    // runs.
    void TearDown() override {
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
    }
    // Plays one frame by hand: dt is in seconds and no clock is read, so a test picks its exact
    // moments.
    void Advance(double dt, bool advancing = true) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.advancing = advancing;
        info.running = true;
        core_->advancers().call_each(info);
    }
    // A pop already destroyed and one still alive without an owner both count as gone; the weak
    // pointer does not prolong its life.
    static bool Attached(const std::weak_ptr<Interface::pop_any_t>& pop) {
        const auto live = pop.lock();
        return live && live->owner() != nullptr;
    }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
};

// With 0.37 s held and a 0.33 s fade, 0.535 s lies 0.165 s into the fade, which is half of it,
// hence alpha 0.5.
TEST_F(PopsTest, AFlashPopIsWholeAtOnceHoldsThenFadesWithoutScaling) {
    auto shape = std::make_shared<recording_shape_t>();
    std::weak_ptr<Interface::pop_any_t> pop =
        Interface::make_pop_any(*core_, {2, 3}, Interface::pop_spec(2), nullptr, shape);
    EXPECT_EQ(shape->alpha, 1.0) << "full alpha at creation";
    EXPECT_EQ(shape->scale, 0.66f);
    struct step_t {
        double to;
        double alpha;
    };
    double at = 0.0;
    // Held to 0.37 s, then down over 0.33 s.
    for (const step_t& s : {step_t{0.2, 1.0}, step_t{0.36, 1.0}, step_t{0.535, 0.5}}) {
        Advance(s.to - at);
        at = s.to;
        EXPECT_NEAR(shape->alpha, s.alpha, 1e-9) << s.to;
    }
    Advance(0.0);
    EXPECT_EQ(pop.lock()->elapsed(), 0.535) << "a frame without time does not move it";
    EXPECT_EQ(shape->scales, 1) << "the scale is set once";
    // This brings the pop to 0.735 s, past its end at 0.7 s.
    Advance(0.2);
    EXPECT_FALSE(Attached(pop)) << "gone after 0.7 s";
}

TEST_F(PopsTest, TheStandardPopRisesGrowsAndFadesIn) {
    auto shape = std::make_shared<recording_shape_t>();
    Interface::make_pop_any(*core_, {2, 3}, Interface::pop_spec(0), nullptr, shape);
    // Read after creation, so the rise is measured from wherever the cell and the offset put the
    // pop.
    const float start_y = shape->y;
    EXPECT_EQ(shape->alpha, 0.0);
    EXPECT_FLOAT_EQ(shape->scale, std::pow(0.25f, 0.2f));
    Advance(1.4);
    EXPECT_NEAR(shape->y - start_y, -75.0f, 1e-3f) << "risen by 75 design pixels";
    EXPECT_EQ(shape->scale, 1.0f);
    EXPECT_EQ(shape->alpha, 1.0);
}

TEST_F(PopsTest, ARequestStartsThreeTenthsBeforeThePopEnds) {
    int started = 0;
    auto request = std::make_unique<Interface::pop_request_t>();
    request->start = [&] { ++started; };
    Interface::make_pop_any(*core_, {1, 1}, Interface::pop_spec(0), std::move(request),
                            std::make_shared<recording_shape_t>());
    // The steps reach 2.19, 2.21 and 2.31 s: just before the start, just after it, and later while
    // the pop still runs, which shows the request starts once.
    Advance(2.19);
    EXPECT_EQ(started, 0);
    Advance(0.02);
    EXPECT_EQ(started, 1) << "at 2.2 s of 2.5 s";
    Advance(0.1);
    EXPECT_EQ(started, 1);
}

TEST_F(PopsTest, EveryOtherKindIsTheShortPop) {
    // Below the range, just past the last kind, and far beyond it; comparing addresses shows that
    // one shared spec is returned.
    for (const int kind : {-1, 5, 99})
        EXPECT_EQ(&Interface::pop_spec(kind), &Interface::pop_spec(1));
    EXPECT_EQ(Interface::pop_spec(3).rise, -100.0f);
    EXPECT_EQ(Interface::pop_spec(4).y_offset, -40.0f);
}

TEST(ExclamationTest, TheMarkSpringsUpDipsAndSettles) {
    struct case_t {
        double at;
        float factor;
    };
    for (const case_t& c : {case_t{0.0, 0.05f}, case_t{0.075, 0.525f}, case_t{0.15, 1.0f},
                            case_t{0.25, 0.95f}, case_t{0.35, 1.0f}, case_t{0.9, 1.0f}})
        EXPECT_NEAR(Interface::exclamation_stretch(c.at), c.factor, 1e-6f) << c.at;
}

}  // namespace
