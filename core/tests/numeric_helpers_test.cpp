// The shared numeric helpers at their edges.
#include "core/numeric_helpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using vessik::core::float_step_away;

// Checks small numeric and input helpers against values written out by hand or computed a second
// way. Each test stands alone and runs its helper over a set of cases, with no state shared
// between them. Results are compared bit by bit where a plain float comparison would hide a
// difference, and with a tolerance where trigonometry rounds.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A cell rectangle as the floor grid lays it out.
struct cell_rect_t {
    std::int32_t x0, y0, x1, y1;
};

TEST(NumericHelpersTest, FloatStepAwayGivesTheNextFloatAbove) {
    struct step_case_t {
        float x;
        std::uint32_t expected_bits;
    };
    const step_case_t cases[] = {
        {-1.0f, std::bit_cast<std::uint32_t>(-0.99999994f)},
        {0.0f, 1u},   // 1.4e-45, the smallest subnormal
        {-0.0f, 1u},  // both zeros step to the same place
        {1.0f, std::bit_cast<std::uint32_t>(1.0000001f)},
        {-kInf, std::bit_cast<std::uint32_t>(-std::numeric_limits<float>::max())},
        {std::numeric_limits<float>::max(), std::bit_cast<std::uint32_t>(kInf)},
        {-std::numeric_limits<float>::denorm_min(), 0x80000000u},  // to -0.0
        {kInf, std::bit_cast<std::uint32_t>(kInf)},
    };
    for (const auto& c : cases) {
        const float stepped = float_step_away(c.x);
        // Compares bits because -0.0f == 0.0f: a plain comparison could not tell the expected
        // 0x80000000, one step above the negative subnormal closest to zero, from positive zero.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(stepped), c.expected_bits) << c.x;
        // Positive infinity steps to itself, so a strict "greater" check would fail for it; the
        // infinities are covered by the bit comparison alone.
        if (std::isfinite(c.x)) {
            EXPECT_GT(stepped, c.x) << c.x;
            EXPECT_EQ(stepped, std::nextafter(c.x, kInf)) << c.x;
        }
    }
    EXPECT_TRUE(std::isnan(float_step_away(std::numeric_limits<float>::quiet_NaN())));
}

TEST(NumericHelpersTest, KeyTriggeredOnlyOnTheFrameTheKeyWentDown) {
    std::array<std::uint8_t, 256> keys{}, previous{};
    keys[0x41] = 0x80;  // went down now
    keys[0x42] = 0x80;  // held since before
    previous[0x42] = 0x80;
    previous[0x43] = 0x80;  // released now
    keys[0x44] = 0x7F;      // only low bits
    keys[0xFF] = 0x80;
    struct key_case_t {
        unsigned key;
        bool triggered;
    };
    // Only bit 0x80 means down, so 0x7F does not trigger. Keys 0x100 and 300 lie beyond the
    // 256-entry arrays and must give false instead of being used as an index.
    for (const auto& c : {key_case_t{0x41, true}, key_case_t{0x42, false}, key_case_t{0x43, false},
                          key_case_t{0x44, false}, key_case_t{0xFF, true}, key_case_t{0x100, false},
                          key_case_t{300, false}})
        EXPECT_EQ(vessik::core::key_triggered(keys, previous, c.key), c.triggered) << c.key;
}

TEST(NumericHelpersTest, RectDiffersOnEachOfItsFourValues) {
    const cell_rect_t base{1, 2, 3, 4};
    EXPECT_FALSE(vessik::core::rect_differs(base, base));
    for (int field = 0; field < 4; ++field) {
        cell_rect_t other = base;
        // Pointers into the copy let the loop raise one field at a time, so a comparison that
        // skipped a field would fail with that field's number. Both argument orders are tried.
        std::int32_t* values[] = {&other.x0, &other.y0, &other.x1, &other.y1};
        *values[field] += 1;
        EXPECT_TRUE(vessik::core::rect_differs(base, other)) << field;
        EXPECT_TRUE(vessik::core::rect_differs(other, base)) << field;
    }
}

TEST(NumericHelpersTest, TransformByMatchesTheClosedForm) {
    constexpr float kPi = std::numbers::pi_v<float>;
    struct polar_t {
        float yaw, pitch, distance;
    };
    for (const auto& c :
         {polar_t{0.0f, 0.0f, 0.0f}, polar_t{0.0f, 0.0f, 10.0f}, polar_t{kPi / 2, 0.0f, 10.0f},
          polar_t{0.0f, kPi / 4, 10.0f}, polar_t{kPi / 3, -kPi / 6, 7.5f},
          polar_t{-2.0f, 1.0f, -3.0f}, polar_t{1.0f, 0.5f, 0.0f}}) {
        const gpu::Vector3 v = vessik::core::vec3_transform_by(c.yaw, c.pitch, c.distance);
        const float d = c.distance;
        // Yaw 0 points along +z and yaw pi/2 along +x, so a distance of 10 at pitch 0 gives about
        // (0, 0, 10) and (10, 0, 0). With a positive distance, a positive pitch makes y negative;
        // a negative distance reverses the whole vector.
        EXPECT_NEAR(v.x, d * std::cos(c.pitch) * std::sin(c.yaw), 1e-5f);
        EXPECT_NEAR(v.y, -d * std::sin(c.pitch), 1e-5f);
        EXPECT_NEAR(v.z, d * std::cos(c.pitch) * std::cos(c.yaw), 1e-5f);
    }
}

}  // namespace
