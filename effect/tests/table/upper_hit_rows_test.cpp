// The effect numbers of the upper hits, bubbles and blood: what each builds
// and hands back, and that a holder keeping the handed-back effects leaves
// nothing behind.
#include "effect/table/upper_hit_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"
#include "effect/thunder_shots/lightning_volt.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CBubblePoison;
using efEffect::CTwinkleBom;
using efEffect::CUpperHitEx;
using efEffect::CUpperHitEx2;
using effect_testing::Listed;

class UpperHitRowsTest : public effect_testing::EffectDeviceTest {};

// The angle put into each request. The hits must carry it unchanged as their push, while the
// bubble streams turn it into the direction (sin, 0, cos), about (0.479, 0, 0.878).
constexpr float kYaw = 0.5f;

EffectRequest Request(std::int32_t id) {
    EffectRequest r;
    r.id = id;
    r.position = {1, 2, 10};
    r.angles = {kYaw, 0, 0};
    r.scale = 2;
    // A float passed by its bits, since the field is an unsigned integer. The last test replaces
    // it with zero to cover effects without a life.
    r.value = std::bit_cast<std::uint32_t>(6.0f);
    return r;
}

TEST_F(UpperHitRowsTest, UpperHitNumbersHandBackTheirHitWithTheirSchemes) {
    struct Case {
        std::int32_t id;
        std::uint8_t rising;
        std::uint8_t orange;
    };
    // The requests differ in nothing but the number, so the two flags must come from the row: 131
    // sets both, 133 just the orange one, 156 neither.
    for (const Case& c : {Case{131, 1, 1}, Case{133, 0, 1}, Case{156, 0, 0}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        // The cast gives null both when nothing came back and when the effect is of another type,
        // so the assert below covers the two cases.
        auto* hit = dynamic_cast<CUpperHitEx*>(CreateEffectById(Request(c.id)));
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->rising, c.rising);
        EXPECT_EQ(hit->orange, c.orange);
        EXPECT_FLOAT_EQ(hit->push, kYaw);
        EXPECT_FLOAT_EQ(hit->size, 2);
        // The hit is handed back and registered as well: the caller gets a pointer to an effect
        // that the list also runs.
        EXPECT_NE(hit->flags & CEffect::kRegistered, 0u);
    }
}

TEST_F(UpperHitRowsTest, SpawnerNumbersBuildTheirPartsAndHandBackOnlyTheVolt) {
    struct Case {
        std::int32_t id;
        bool volt;         // a lightning volt handed back
        std::size_t runs;  // lightning runs (a volt shoots three)
        std::size_t twinkles;
        std::size_t upper2;
        std::size_t bubbles;
    };
    // 151 makes nine runs, as many as three volts shoot, but hands nothing back. The rows of zeros
    // build none of the four counted types; for them the test checks that the number has a row and
    // that the call returns null.
    const Case cases[] = {
        {130, false, 0, 0, 0, 0}, {150, false, 0, 0, 0, 0}, {132, false, 0, 0, 0, 0},
        {134, false, 0, 0, 0, 0}, {135, false, 0, 0, 0, 0}, {152, false, 0, 0, 0, 0},
        {136, true, 3, 2, 0, 0},  {153, true, 3, 2, 0, 0},  {151, false, 9, 0, 0, 0},
        {605, false, 0, 0, 1, 0}, {655, false, 0, 0, 1, 0}, {578, false, 0, 0, 0, 1},
        {579, false, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        // Needed for the all-zero cases, whose other expectations would also hold for a number
        // that builds nothing at all.
        ASSERT_NE(FindEffectRow(c.id), nullptr);
        CEffect* back = CreateEffectById(Request(c.id));
        if (c.volt) {
            auto* volt = dynamic_cast<efEffect::CLightningVolt*>(back);
            ASSERT_NE(volt, nullptr);
            EXPECT_NE(volt->flags & CEffect::kRegistered, 0u);
        } else {
            EXPECT_EQ(back, nullptr);
        }
        // All four counts are checked for each number, so a part that turns up under the wrong row
        // fails as surely as a missing one.
        EXPECT_EQ(Listed<CLightningRun>().size(), c.runs);
        EXPECT_EQ(Listed<CTwinkleBom>().size(), c.twinkles);
        EXPECT_EQ(Listed<CUpperHitEx2>().size(), c.upper2);
        EXPECT_EQ(Listed<CBubblePoison>().size(), c.bubbles);
    }
}

TEST_F(UpperHitRowsTest, FramedUpperHitsAndBubbleStreamsTakeTheirColours) {
    // The four are created into one list with no reset between them, and the checks below rely on
    // creation order: index 0 belongs to 605 or 578, index 1 to 655 or 579.
    CreateEffectById(Request(605));
    CreateEffectById(Request(655));
    CreateEffectById(Request(578));
    CreateEffectById(Request(579));
    const auto hits = Listed<CUpperHitEx2>();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]->blue, 0);
    EXPECT_EQ(hits[1]->blue, 1);
    const auto streams = Listed<CBubblePoison>();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]->colour, 0xc832c832u);
    EXPECT_EQ(streams[1]->colour, 0xc8c86432u);
    for (CBubblePoison* stream : streams) {
        EXPECT_FLOAT_EQ(stream->direction[0], std::sin(kYaw));
        EXPECT_FLOAT_EQ(stream->direction[1], 0);
        EXPECT_FLOAT_EQ(stream->direction[2], std::cos(kYaw));
        EXPECT_FLOAT_EQ(stream->size, 2);
    }
}

// The holder sets the kept bit, advances until the list lets go, then
// deletes; the sanitizers see anything left behind. A request without a
// value (as the effect test sends) gives the volt and its runs no life.
TEST_F(UpperHitRowsTest, KeptEffectsHandedBackLeaveNothingBehind) {
    // These are the numbers that the tests above expect to hand an effect back: three upper hits
    // and two volts.
    for (const std::int32_t id : {131, 133, 136, 153, 156})
        for (const float value : {6.0f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << id << " with value " << value);
            reset_effect_list_for_testing();
            EffectRequest request = Request(id);
            request.value = std::bit_cast<std::uint32_t>(value);
            CEffect* held = CreateEffectById(request);
            ASSERT_NE(held, nullptr);
            // Has to be set before the first update. An effect without life may leave the list
            // right there, and without the bit the list would delete it while the test still holds
            // the pointer.
            held->flags |= CEffect::kKept;
            const std::uint64_t serial = held->serial;
            int frames = 0;
            // The first update passes no time and the rest 1/30 s each, so an effect has just
            // under 20 s to leave the list before the check below fails.
            for (; effects_alive(held, serial) && frames < 600; ++frames)
                UpdateAllEffects(frames == 0 ? 0 : 1.0 / 30);
            EXPECT_LT(frames, 600);
            // Asked before the delete, as it shows that the object still exists and is the test's
            // to free.
            EXPECT_TRUE(live_effect_serial(held).has_value()) << "kept, not deleted by the list";
            delete held;
            // Clears whatever the effect left in the list, after the held one is gone, so that the
            // next value starts empty.
            reset_effect_list_for_testing();
        }
}

}  // namespace
