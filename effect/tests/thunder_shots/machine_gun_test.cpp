// The machine-gun shot: the side its spark travels to and its flash
// reports, its frozen flash in a masked group, and the shot as the
// dispatcher hands it to an owner.
#include "effect/thunder_shots/machine_gun.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace {

using efEffect::CMachineGun;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 10};

class MachineGunTest : public effect_testing::EffectDeviceTest {};

// Advances an owned effect the way its owner does.
bool Advance(CEffect& effect, double dt) {
    effect.time += dt;
    return effect.Update(dt);
}

TEST_F(MachineGunTest, TheSparkTravelsAndTheFlashReportsItsHalfAtTheMuzzle) {
    // Length 4 and height 1; at half the life the flash is 2 half-widths
    // wide and lies on the side the direction gives.
    struct Case {
        float direction;
        float sparkToX;
        float left, right;
    };
    const Case cases[] = {
        {-1, 1 - 4, 1 - 2, 1},  // towards -x: the right half
        {0, 1, 1 - 2, 1},       // centred: the left half
        {1, 1 + 4, 1, 1 + 2},   // towards +x: the left half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        reset_effect_list_for_testing();
        CMachineGun gun(kAt, c.direction, 1, 4, 0.25, 0);
        const std::vector<CBillboard*> sparks = Particles(5);
        ASSERT_EQ(sparks.size(), 1u);
        EXPECT_FLOAT_EQ(sparks[0]->positionChannel.argA[0], c.sparkToX);
        EXPECT_FLOAT_EQ(sparks[0]->positionChannel.argA[2], kAt[2]);

        ASSERT_TRUE(Advance(gun, 0.125));
        std::vector<SEffectRect> records;
        gun.CollectRecords(records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_FLOAT_EQ(records[0].x0, c.left);
        EXPECT_FLOAT_EQ(records[0].x1, c.right);
        // Height 2 less a fifth at each end.
        EXPECT_FLOAT_EQ(records[0].y0, kAt[1] + 0.6f);
        EXPECT_FLOAT_EQ(records[0].y1, kAt[1] - 0.6f);
    }
    EXPECT_TRUE(g_soundThrottle.contains("ef044"));
}

TEST_F(MachineGunTest, AMaskedGunKeepsItsFlashFrozenButStillEndsAtItsLife) {
    CMachineGun gun(kAt, 1, 1, 4, 0.25, 0);
    vessik::core::effect_group_selector() = 0;
    const bool early = Advance(gun, 0.2);
    const float frozen = gun.flash->halfSize[0];
    const double flashTime = gun.flash->time;
    const bool late = Advance(gun, 0.05);
    vessik::core::effect_group_selector() = -1;
    EXPECT_TRUE(early);
    EXPECT_EQ(frozen, 0) << "the flash got no time";
    EXPECT_EQ(flashTime, 0);
    EXPECT_FALSE(late) << "its own time reached the life";
}

TEST_F(MachineGunTest, TheDispatchersShotBelongsToTheCallerWhoAdvancesAndDeletesIt) {
    EffectRequest request;
    request.id = 209;
    std::copy_n(kAt, 3, request.position.begin());
    request.scale = 2;
    request.angles[0] = -1;                              // the direction
    request.value = std::bit_cast<std::uint32_t>(6.0f);  // the length
    std::unique_ptr<CEffect> shot(CreateEffectById(request));
    auto* gun = dynamic_cast<CMachineGun*>(shot.get());
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->slot, -1) << "not in the effect list";
    EXPECT_FLOAT_EQ(gun->direction, -1);
    EXPECT_DOUBLE_EQ(gun->life, 0.25);
    EXPECT_FLOAT_EQ(gun->flash->param.halfSize[1], 0.5f) << "a quarter of the scale";
    EXPECT_FLOAT_EQ(gun->flash->sizeChannel.argA[0], 6);
    // Two flashes, five glow balls, a glow and the travelling spark.
    EXPECT_EQ(Particles(5).size(), 9u);
    int frames = 0;
    while (Advance(*shot, 1.0 / 32) && frames < 100) {
        UpdateAllEffects(1.0 / 32);
        ++frames;
    }
    EXPECT_EQ(frames, 7) << "ends with the eighth frame of 1/32 s";
    shot.reset();
    for (int i = 0; i < 30; ++i) UpdateAllEffects(1.0 / 60);
    EXPECT_EQ(effect_testing::AllParticles(), 0u) << "nothing left behind";
}

}  // namespace
