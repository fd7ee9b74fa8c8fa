// The paper talismans: the facing table, the cards' flights and turns, the
// hover crackle and the strike, the hold's burst, the pink cards' hearts,
// the states around the card's draw and the dispatcher's numbers.
#include "effect/spells/talismans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/marks/downer_marks.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/smoke_effects.h"
#include "graphics/device/d3d_application.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CTalismanAttack;
using efEffect::CTalismanGourai;
using efEffect::CTalismanHold;
using efEffect::CTalismanSexy;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kPi = std::numbers::pi_v<float>;
// Start and end differ on all three axes, so a coordinate that fails to move is noticed. The
// midpoint is (3, 6.5, 1.5).
constexpr float kStart[3] = {0, 1, 0};
constexpr float kEnd[3] = {6, 12, 3};

// The bolts of the crackle and the strike (lightning.h's timed bolt).
std::vector<CLightningVolt*> BoltsOfLife(double life) {
    std::vector<CLightningVolt*> out;
    for (CLightningVolt* bolt : Listed<CLightningVolt>())
        if (bolt->life == life) out.push_back(bolt);
    return out;
}

// Maps each waiting sound's name to its delays, in list order. A waiting effect has a negative
// time, hence the sign change. Sounds due at once are checked through g_soundThrottle instead.
std::map<std::string, std::vector<double>> DelayedSounds() {
    std::map<std::string, std::vector<double>> out;
    for (CSoundEffect* sound : Listed<CSoundEffect>()) out[sound->name].push_back(-sound->time);
    return out;
}

// Whether two angles give the same orientation.
bool SameFacing(float a, float b) {
    // The remainder brings the difference into -pi to pi, so a card that has made three whole
    // turns, 6 pi further on, compares equal to its start.
    return std::abs(std::remainder(a - b, 2 * kPi)) < 1e-4f;
}

// The tests mostly move a single card with Step instead of updating the whole list. Whatever the
// card spawns therefore keeps its initial time, and its delay can be read back later.
class TalismansTest : public effect_testing::PinnedEffectTest {
protected:
    TalismansTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 4, 4, 5})) {}
    // The card's picture, so that cards are made.
    void WithCardPicture() {
        CPathTable::Init(L"");
        AddFile("bmp\\effect\\fuda.png", Png({0xFFFFFFFFu}, 1, 1));
    }
    // Advances one effect as the engine does: time first, then Update.
    static bool Step(CEffect& effect, double dt) {
        effect.time += dt;
        return effect.Update(dt);
    }
};

TEST_F(TalismansTest, FacingTurnsTowardsTheLargerGroundDistance) {
    struct Case {
        float dx, dz, facing;
    };
    // The axis with the larger distance wins and its sign picks the direction: (3, 1) faces +x,
    // pi/2, and (1, -3) faces -z, pi. The tie (2, -2) goes to x, and no distance at all gives 0.
    const Case cases[] = {
        {3, 1, kPi / 2},  {-3, 1, -kPi / 2}, {1, 3, 0}, {1, -3, kPi},
        {2, -2, kPi / 2}, {-2, 2, -kPi / 2}, {0, 0, 0}, {0, -0.5f, kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz);
        // The points are offset by 1 and lie 12 units apart in height, so the result must come
        // from the ground difference alone.
        const float from[3] = {1, 5, 1};
        const float to[3] = {1 + c.dx, -7, 1 + c.dz};
        EXPECT_FLOAT_EQ(TalismanFacing(from, to), c.facing);
    }
}

// Each card flies in a straight line; only the attack card keeps its angle,
// the others turn three whole times and end as they started.
TEST_F(TalismansTest, CardsFlyStraightAndOnlyTheAttackCardKeepsItsFacing) {
    WithCardPicture();
    const float facing = kPi / 2;
    struct Case {
        const char* name;
        CEffect* effect;
        double flight;
        double life;
        double midTurn;  // the turn half-way through the flight
    };
    // The attack card ends on arrival, the other two after 0.4 + 1.6 = 2.0 s. Half-way through its
    // flight the hold card has made half of three turns, 3 pi; the gourai card has not begun to
    // turn.
    std::vector<Case> cases = {
        {"attack", new CTalismanAttack(kStart, kEnd, facing, 0.4, 1.0f), 0.4, 0.4, 0},
        {"gourai", new CTalismanGourai(kStart, kEnd, facing, 0.4, 1.6, 1.0f), 0.4, 2.0, 0},
        {"hold", new CTalismanHold(kStart, kEnd, facing, 0.4, 1.6, 1.0f), 0.4, 2.0, 3 * kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* card = dynamic_cast<efEffect::CTalismanCard*>(c.effect);
        ASSERT_NE(card->talisman, nullptr);
        EXPECT_EQ(card->layer, 2);
        // The half height is the size passed in and the half width a fixed fraction of it. The
        // loaded picture is a single pixel, so the proportion does not come from the image.
        EXPECT_FLOAT_EQ(card->talisman->param.halfSize[0], 0.33536586f);
        EXPECT_FLOAT_EQ(card->talisman->param.halfSize[1], 1.0f);
        EXPECT_DOUBLE_EQ(card->talisman->life, c.life);
        EXPECT_TRUE(Step(*c.effect, 0));
        EXPECT_TRUE(Step(*c.effect, c.flight / 2));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(card->talisman->position[i], (kStart[i] + kEnd[i]) / 2, 1e-5) << i;
        EXPECT_NEAR(card->talisman->angle, facing + c.midTurn, 1e-4);
        double t = c.flight / 2;
        bool alive = true;
        // Small steps until Update reports the end. The limit of 5 s keeps a card that never ends
        // from hanging the test.
        while (alive && t < 5) {
            alive = Step(*c.effect, 0.05);
            t += 0.05;
        }
        // The end is only noticed at a step, so it may come up to one step of 0.05 s late.
        EXPECT_NEAR(t, c.life, 0.05 + 1e-9) << "ends once its time reaches its duration";
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(card->talisman->position[i], kEnd[i]);
        EXPECT_TRUE(SameFacing(card->talisman->angle, facing)) << card->talisman->angle;
        if (std::string(c.name) == "attack") {
            EXPECT_FLOAT_EQ(card->talisman->angle, facing) << "never turned";
        }
        // Step frees nothing, so the test deletes the card itself once it has read the final
        // state.
        delete c.effect;
    }
}

TEST_F(TalismansTest, TheGouraiCardTurnsOnlyWhileItHovers) {
    WithCardPicture();
    // A flight of 0.3 s and a hover of 1.7 s, starting from an angle of 1.0 so that an angle reset
    // to 0 would show.
    auto* card = new CTalismanGourai(kStart, kEnd, 1.0f, 0.3, 1.7, 1.0f);
    Step(*card, 0);
    Step(*card, 0.3);
    EXPECT_FLOAT_EQ(card->talisman->angle, 1.0f) << "no turn in flight";
    Step(*card, 0.85);  // half the hover: an eighth of three turns
    // Half the hover gives 0.5 cubed = 0.125 of the turn, so it starts slowly and speeds up. An
    // eighth of 6 pi is 0.75 pi.
    EXPECT_NEAR(card->talisman->angle, 1.0f + 0.125f * 6 * kPi, 1e-3);
}

// The crackle runs one frame behind on signed tick floors: the second
// update makes one batch at the start, none earlier.
TEST_F(TalismansTest, TheFirstCrackleComesInTheSecondUpdateAtTheStart) {
    // No picture is loaded here: the crackle comes from the effect itself and does not need the
    // card's billboard.
    auto* card = new CTalismanGourai(kStart, kEnd, 0, 0.3, 1.7, 1.0f);
    Step(*card, 0);
    EXPECT_TRUE(BoltsOfLife(0.4).empty());
    Step(*card, 1.0 / 60);
    const std::vector<CLightningVolt*> bolts = BoltsOfLife(0.4);
    ASSERT_EQ(bolts.size(), 3u);
    for (CLightningVolt* bolt : bolts) {
        // An exact match although the card has already flown for 1/60 s: the batch is placed for
        // the previous frame's time, which was 0.
        EXPECT_EQ(bolt->start, (EffectPoint{kStart[0], kStart[1], kStart[2]}));
        EXPECT_EQ(bolt->taperEnds, 1);
        EXPECT_GE(bolt->segments, 4);
        EXPECT_LE(bolt->segments, 7);
    }
    // Within a batch the second bolt is half as wide as the first.
    EXPECT_FLOAT_EQ(bolts[0]->width, 1 / 3.0f);
    EXPECT_FLOAT_EQ(bolts[1]->width, 0.5f / 3);
}

TEST_F(TalismansTest, ALongHoverFramePlacesSeveralCrackleBatchesAtTheEnd) {
    auto* card = new CTalismanGourai(kStart, kEnd, 0, 0.3, 1.7, 1.0f);
    Step(*card, 0);
    // Ten steps bring the card to 1.0 s, well into its hover; the crackle made on the way is set
    // aside below.
    for (int i = 0; i < 10; ++i) Step(*card, 0.1);
    const std::vector<CLightningVolt*> before = BoltsOfLife(0.4);
    // Comparing pointers is enough to find the new bolts, because Step touches only the card and
    // no earlier bolt is freed whose address could be used again.
    const std::set<CLightningVolt*> earlier(before.begin(), before.end());
    Step(*card, 0.5);  // 1.0 s to 1.5 s: the ticks 1.0, 1.15 and 1.3 of 0.15 s
    std::vector<CLightningVolt*> bolts;
    for (CLightningVolt* bolt : BoltsOfLife(0.4))
        if (!earlier.contains(bolt)) bolts.push_back(bolt);
    // Three ticks with three bolts each.
    ASSERT_EQ(bolts.size(), 9u);
    const float u = 1.5f / 2;
    // The reach grows with the share of life since arrival. At 1.5 s of 2 s, u is 0.75, less the
    // flight's 0.15 leaves 0.6, so reach is 1/3 x 2.2 = 0.733. All nine bolts use the frame's u,
    // not that of their own tick.
    const float reach = 1 / 3.0f * (1 + 2 * (u - 0.15f));
    for (CLightningVolt* bolt : bolts) {
        EXPECT_EQ(bolt->start, (EffectPoint{kEnd[0], kEnd[1], kEnd[2]}));
        const float length =
            std::hypot(bolt->end[0] - kEnd[0], bolt->end[1] - kEnd[1], bolt->end[2] - kEnd[2]);
        EXPECT_NEAR(length, 2 * reach, 1e-4);
    }
}

// Effect 447: seven cards at height 12 over the target, the strike, its
// puff and thunder ball 0.9 of the hover after the arrival: at 1.83 s.
TEST_F(TalismansTest, Effect447GathersSevenCardsAtHeightTwelveAndStrikesAt183) {
    // The cards are aimed at secondPoint, and the scale of 2 is the radius of their circle.
    EffectRequest request;
    request.id = 447;
    request.position = {0, 0, 0};
    request.secondPoint = {-8, 2, 3};
    request.scale = 2;
    CreateEffectById(request);
    EXPECT_TRUE(g_soundThrottle.contains("ef933"));
    const std::vector<CTalismanGourai*> cards = Listed<CTalismanGourai>();
    ASSERT_EQ(cards.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        // Six cards stand 60 degrees apart on the circle, and the seventh, k = 6, goes to its
        // middle.
        const double theta = static_cast<double>(k) * std::numbers::pi / 3;
        const float x = k == 6 ? -8 : -8 + 2 * static_cast<float>(std::cos(theta));
        const float z = k == 6 ? 3 : 3 + 2 * static_cast<float>(std::sin(theta));
        EXPECT_NEAR(cards[k]->end[0], x, 1e-5);
        EXPECT_EQ(cards[k]->end[1], 12.0f);
        EXPECT_NEAR(cards[k]->end[2], z, 1e-5);
        // From the origin to the target dx = -8 outweighs dz = 3, so the cards face -x.
        EXPECT_FLOAT_EQ(cards[k]->angle, -kPi / 2);
        EXPECT_DOUBLE_EQ(cards[k]->duration, 2.0);
        EXPECT_FLOAT_EQ(cards[k]->flightShare, 0.15f);
    }

    // The arrival at 0.15 of 2 s (the share narrowed to a float), the
    // strike 0.9 x 1.7 s later.
    reset_effect_list_for_testing();
    // A single card with the same timing as effect 447's, stepped alone so that the delays of what
    // it spawns stay readable.
    auto* card = new CTalismanGourai(kStart, kEnd, 0, 0.3, 1.7, 1.0f);
    double t = 0;
    Step(*card, 0);
    // Fine steps find the moment of arrival, when the ball is created; the limit of 1 s ends the
    // search if none comes.
    while (Listed<CThunderBall>().empty() && t < 1) {
        Step(*card, 0.01);
        t += 0.01;
    }
    ASSERT_EQ(Listed<CThunderBall>().size(), 1u);
    EXPECT_GE(t, 0.3);
    EXPECT_LT(t, 0.31 + 1e-9);
    const CThunderBall& ball = *Listed<CThunderBall>()[0];
    // The ball is created on arrival with its delay as a negative time. Arrival plus delay is 0.3
    // + 0.9 x 1.7 = 1.83 s; the tolerance covers the share held as a float.
    EXPECT_NEAR(0.3 - ball.time, 1.83, 1e-6);
    // The strike lands just above the ground below the card, not at the card's own height of 12.
    EXPECT_EQ(ball.position, (EffectPoint{kEnd[0], 0.1f, kEnd[2]}));
    EXPECT_FLOAT_EQ(ball.size, 9.6f);
    const std::vector<CLightningVolt*> strike = BoltsOfLife(1.0);
    ASSERT_EQ(strike.size(), 3u);
    for (CLightningVolt* bolt : strike) {
        EXPECT_NEAR(0.3 - bolt->time, 1.83, 1e-6);
        EXPECT_EQ(bolt->end, (EffectPoint{kEnd[0], 0.1f, kEnd[2]}));
    }
    const auto later = DelayedSounds();
    // A missing name makes at() throw, which fails the test as well.
    for (const char* name : {"ef146b", "ef931", "ef930b"})
        EXPECT_NEAR(0.3 + later.at(name).at(0), 1.83, 1e-6) << name;
    EXPECT_NEAR(later.at("ef153").at(0), 0.09 * 1.7, 1e-6);
    EXPECT_TRUE(g_soundThrottle.contains("ef104"));
}

// Without its picture no card is made: nothing is drawn, yet the hold's
// glows, rings, smoke and failure mark come on arrival, the burst at 80 %
// of the hold.
TEST_F(TalismansTest, AFailedCardDrawsNothingWhileItsArrivalEffectsCome) {
    auto* hold = new CTalismanHold(kStart, kEnd, 0, 0.3, 1.5, 1.0f);
    ASSERT_EQ(hold->talisman, nullptr);
    Step(*hold, 0);
    // 0.2 s is still inside the flight of 0.3 s, so nothing may have appeared; the next step
    // passes the arrival.
    Step(*hold, 0.2);
    EXPECT_TRUE(Particles(6).empty());
    Step(*hold, 0.2);
    // The factor stays a float so that the product matches to the last digits of a double; the
    // burst is 1.2 s after arrival.
    const double burst = 0.8f * 1.5;
    ASSERT_EQ(Particles(6).size(), 1u) << "the white circle";
    EXPECT_DOUBLE_EQ(Particles(6)[0]->life, 1.5);
    std::vector<double> ringDelays;
    // Layer 5 is not reserved for the rings, so they are picked out by their life of 0.6 s. They
    // start at 1.2, 1.35 and 1.5 s.
    for (CBillboard* b : Particles(5))
        if (b->life == 0.6) ringDelays.push_back(-b->time);
    ASSERT_EQ(ringDelays.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ringDelays[std::size_t(i)], burst + 0.15 * i, 1e-9);
    EXPECT_EQ(Particles(2).size(), 60u) << "the smoke puffs";
    ASSERT_EQ(Listed<efEffect::CSmoke>().size(), 1u);
    EXPECT_DOUBLE_EQ(Listed<efEffect::CSmoke>()[0]->time, -burst);
    ASSERT_EQ(Listed<efEffect::CBatFailItem>().size(), 1u);
    EXPECT_DOUBLE_EQ(Listed<efEffect::CBatFailItem>()[0]->time, -(burst + 0.2));
    EXPECT_FLOAT_EQ(Listed<efEffect::CBatFailItem>()[0]->size, 2 / 3.0f);

    // Clears the records so that only draws made by this Draw call are counted. It must still
    // report success although it has no billboard.
    backend_->ClearRecords();
    d3d_app->device->BeginScene();
    EXPECT_TRUE(hold->Draw());
    d3d_app->device->EndScene();
    EXPECT_TRUE(backend_->draws().empty());
    delete hold;
}

TEST_F(TalismansTest, TheCardDrawsUnlitAtIdentityAndBothStatesComeBack) {
    WithCardPicture();
    gpu::Device* device = d3d_app->device;
    // The device starts with a shifted world matrix and lighting on, the opposite of what the card
    // draws with. A state left unset or not restored therefore shows up.
    gpu::Matrix moved = gpu::MatrixIdentity();
    moved.m[3][0] = 5;
    device->SetTransform(gpu::kTsWorld, &moved);
    device->SetRenderState(gpu::kRsLighting, 1);
    const float near[3] = {0, 0, 4};
    const float far[3] = {0, 0, 6};
    auto* card = new CTalismanAttack(near, far, 0, 0.3, 1.0f);
    Step(*card, 0);
    backend_->ClearRecords();
    device->BeginScene();
    EXPECT_TRUE(card->Draw());
    device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    // The recorded state is the one in force at the moment of the draw; the device's own state is
    // read back afterwards.
    EXPECT_EQ(backend_->draws()[0].state.render[gpu::kRsLighting], 0u);
    EXPECT_EQ(backend_->draws()[0].state.world.m[3][0], 0);
    std::uint32_t lighting = 0;
    device->GetRenderState(gpu::kRsLighting, &lighting);
    EXPECT_EQ(lighting, 1u);
    gpu::Matrix world;
    device->GetTransform(gpu::kTsWorld, &world);
    EXPECT_EQ(world.m[3][0], 5);
}

// Effect 446: three pink cards to the circle's -x point, 0.05 s apart;
// six hearts and a pink glow at each of 80 points twice round the circle.
TEST_F(TalismansTest, Effect446ThrowsThreePinkCardsAndRingsTheCircleWithHearts) {
    WithCardPicture();
    EffectRequest request;
    request.id = 446;
    // The circle's centre is (2, 0, 1) and its radius 3, so its -x point is (-1, 0, 1).
    request.position = {2, 0, 1};
    request.scale = 3;
    CreateEffectById(request);
    const std::vector<CTalismanSexy*> cards = Listed<CTalismanSexy>();
    ASSERT_EQ(cards.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(cards[k]->time, -0.05 * static_cast<double>(k));
        EXPECT_EQ(cards[k]->end, (std::array<float, 3>{-1, 0, 1}));
        ASSERT_NE(cards[k]->talisman, nullptr);
        EXPECT_EQ(cards[k]->talisman->param.colour, 0xffffa0f0u);
        EXPECT_DOUBLE_EQ(cards[k]->talisman->life, 0.3);
    }
    std::size_t hearts = 0;
    for (CBillboard* b : Particles(5))
        if (b->param.colour == 0xc8c86496u && b->life == 0.4) {
            ++hearts;
            const float r = std::hypot(b->param.position[0] - 2, b->param.position[2] - 1);
            EXPECT_NEAR(r, 3, 1e-4);
            // The first hearts wait for the cards' flight of 0.3 s and each further point adds
            // 0.02 s, so the last of the 80 comes at 1.88 s. Six at each point make the 480
            // counted below.
            EXPECT_GE(-b->time, 0.3 - 1e-9);
            EXPECT_LE(-b->time, 0.3 + 0.02 * 79 + 1e-9);
        }
    EXPECT_EQ(hearts, 480u);
    for (const char* name : {"ef037", "ef044"}) EXPECT_TRUE(g_soundThrottle.contains(name));
    const auto later = DelayedSounds();
    // Comparing the whole list also checks that each sound is queued exactly once.
    for (const char* name : {"ef071", "ef075", "ef108", "ef112", "ef70z2"})
        EXPECT_EQ(later.at(name), std::vector<double>{0.3}) << name;

    // The first card has no delay, so stepping it begins its flight at once. Half of the 0.3 s
    // flight is half of three turns.
    CTalismanSexy& first = *cards[0];
    Step(first, 0);
    EXPECT_TRUE(Step(first, 0.15));
    EXPECT_NEAR(first.talisman->angle, 3 * kPi, 1e-4);
    EXPECT_FALSE(Step(first, 0.15)) << "ends on arrival";
}

TEST_F(TalismansTest, Effects445And450PlaceTheirCardsAsTheTableSays) {
    EffectRequest request;
    request.position = {0, 0, 0};
    request.secondPoint = {1, 7, -9};
    request.scale = 2;
    request.id = 445;
    CreateEffectById(request);
    const std::vector<CTalismanHold*> holds = Listed<CTalismanHold>();
    ASSERT_EQ(holds.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const double theta = static_cast<double>(k) * std::numbers::pi / 3;
        EXPECT_NEAR(holds[k]->end[0], 1 + 2 * std::cos(theta), 1e-5);
        // The target is at height 7, yet the cards stop at 3.
        EXPECT_EQ(holds[k]->end[1], 3.0f) << "an absolute height";
        EXPECT_NEAR(holds[k]->end[2], -9 + 2 * std::sin(theta), 1e-5);
        // The hold cards get a fixed angle: TalismanFacing would give pi here, since dz = -9
        // outweighs dx = 1.
        EXPECT_EQ(holds[k]->angle, 0.0f);
        EXPECT_DOUBLE_EQ(holds[k]->flightTime, 0.3);
        EXPECT_DOUBLE_EQ(holds[k]->holdTime, 1.5);
        EXPECT_FLOAT_EQ(holds[k]->size, 1.0f);
    }
    for (const char* name : {"ef037", "ef044"}) EXPECT_TRUE(g_soundThrottle.contains(name));

    reset_effect_list_for_testing();
    // Only the id changes. Effect 450 sends its single card to secondPoint itself, height 7
    // included.
    request.id = 450;
    CreateEffectById(request);
    const std::vector<CTalismanAttack*> attacks = Listed<CTalismanAttack>();
    ASSERT_EQ(attacks.size(), 1u);
    EXPECT_EQ(attacks[0]->end, request.secondPoint);
    EXPECT_DOUBLE_EQ(attacks[0]->duration, 0.3);
}

}  // namespace
