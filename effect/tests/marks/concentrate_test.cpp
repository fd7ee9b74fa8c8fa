// Concentration lines: one ray replayed from a pinned engine, its random
// draws taken in their order.
#include "effect/marks/concentrate.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_resources.h"
#include "effect/tests/effect_fixture.h"

namespace {

using effect_testing::Particles;
using vessik::core::global_random_state;
using vessik::core::kUnitFloatRange;
using vessik::core::random_u32;
using vessik::core::random_uniform_float;

// Lets a CConcentrate make a single ray, rewinds the random engine to its state before that update
// and repeats the draws by hand to predict each field of the ray. The prediction holds only while
// both sides draw the same kinds of numbers in the same order.
class ConcentrateTest : public effect_testing::PinnedEffectTest {
protected:
    ConcentrateTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({1, 9, 8, 4})) {}
    static float U() { return random_uniform_float(kUnitFloatRange); }
};

TEST_F(ConcentrateTest, ARayTakesItsDrawsInOrder) {
    const float at[3] = {1, 2, 10};
    new efEffect::CConcentrate(at, 40, 0.2f, 0xc86464c8, 2, 0.15, 0.005);
    UpdateAllEffects(0);
    const vessik::core::xorshift128_t before = global_random_state();
    // One step of the 0.005 s passed above brings exactly one ray.
    UpdateAllEffects(0.005);
    const std::vector<CBillboard*> rays = Particles(2);
    ASSERT_EQ(rays.size(), 1u);
    const CBillboard& ray = *rays[0];

    global_random_state() = before;
    const double life = 0.5 + 0.4 * RandomUnit();
    const float angle = U() * 6.2831853f;
    const std::uint32_t w = random_u32();
    const float anchorY = 1.1f + 0.7f * U();
    const float k = (0.5f + 0.5f * U()) * 0.2f;
    const float startWidth = U() * k;
    // The result is unused, but the draw must stay, or the length would take the wrong number.
    random_u32();  // picks one of the two pictures (none load here)
    const float length = (0.5f + 0.5f * U()) * 40;
    EXPECT_DOUBLE_EQ(ray.life, life);
    EXPECT_FLOAT_EQ(ray.param.angle, angle);
    // Whole-number scaling keeps the alpha between 200 * 200 / 255 = 156 and 200 * 254 / 255 =
    // 199.
    EXPECT_EQ(ray.param.colour, (0xc8u * (200 + w % 55) / 255) << 24 | 0x6464c8u);
    EXPECT_FLOAT_EQ(ray.param.anchor[1], anchorY);
    EXPECT_FLOAT_EQ(ray.param.halfSize[0], startWidth);
    EXPECT_EQ(ray.param.halfSize[1], 0);
    EXPECT_FLOAT_EQ(ray.sizeChannel.argA[0], k);
    // The ray starts with no length and grows to between 20 and 40.
    EXPECT_FLOAT_EQ(ray.sizeChannel.argA[1], length);
    EXPECT_EQ(ray.sizeChannel.curve, &EaseSqrt);
    EXPECT_EQ(ray.zEnable, 0);
}

}  // namespace
