// Auras: emission by countdown, faint figures, stop requests, the twinkle's
// kept effect and an actor's aura slots.
#include "interface/aura/auras.h"

#include <gtest/gtest.h>

#include <limits>

#include "effect/engine/effect_list.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/tests/aura/presentation_fixture.h"

namespace {

using namespace vessik::Interface;
using interface_testing::PresentationTest;

// Puts auras on one actor and judges them by the billboards they leave in the effect engine, by a
// pulse's countdown or by the clock of a kept effect. SetUp writes the tables first because the
// actor is made from them. On fills the slot of a kind, Pass advances the auras and Slot reads one
// back. Stop requests are held by the actor, not by an aura, and last as long as their owner.
// TearDown drops the actor before the base destroys the scene objects it came from.
class AuraTest : public PresentationTest {
protected:
    void SetUp() override {
        PresentationTest::SetUp();
        // Record 2 starts its actor with the smoke and twinkle auras.
        WriteActors(
            "record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n"
            "record\nid 2\nkind_letter 83\nnumber 7\nscale 1\nflags 0x41\n");
        // The watery spray's sizes, and the twinkle's kept energy ball.
        WriteTable("btSingly",
                   "record\nid 36\neffect 0\nheight nan\nsize 2\nbody_height nan\nbody_size nan\n"
                   "aura_height 1\n"
                   "record\nid 38\neffect 683\nheight nan\nsize 2\nbody_height nan\n"
                   "body_size nan\naura_height 1\n");
        actor_ = AddActor(1, {2, 2});
        ASSERT_NE(actor_, nullptr);
        ASSERT_NE(actor_->figure(), nullptr);
    }
    void TearDown() override {
        actor_.reset();
        PresentationTest::TearDown();
    }
    std::shared_ptr<aura_t> Slot(std::int32_t kind) {
        // An actor has no aura set until it needs one, so null means either an empty slot or no
        // set at all.
        return actor_->auras() != nullptr ? actor_->auras()->slot(kind) : nullptr;
    }
    void On(std::int32_t kind) { actor_->set_aura(*core_, {kind, 1.0f, 1.0f}, true); }

    // A second owner beside the scene's actor list; a test that wants the actor gone has to reset
    // this as well.
    std::shared_ptr<actor_t> actor_;
};

TEST_F(AuraTest, PulseEmitsAtItsFirstAdvanceThenOncePerPeriod) {
    On(2);
    EXPECT_EQ(Billboards(), 0u);
    // A frame in which the game stands still does not set off even the first spray.
    Pass(0.0, /*advancing=*/false);
    EXPECT_EQ(Billboards(), 0u);
    Pass(1.0 / 60);
    const std::size_t first = Billboards();
    EXPECT_GT(first, 0u);
    // Half of the 0.1 s period, so no new spray is due.
    Pass(0.05);
    EXPECT_EQ(Billboards(), first);
    // However long the frame, one spray.
    Pass(5.0);
    // Fifty periods fit into 5 s, yet the missed ones are not made up for. The first spray's
    // billboards still count, so the total just doubles.
    EXPECT_EQ(Billboards(), 2 * first);
}

TEST_F(AuraTest, FaintFigureEmitsNothingButKeepsCounting) {
    On(2);
    const auto* pulse = dynamic_cast<const pulse_aura_t*>(Slot(2).get());
    ASSERT_NE(pulse, nullptr);
    // 0.25 is the limit and itself still counts as faint; the slightly larger value further down
    // emits.
    actor_->figure()->raw->opacity = 0.25f;
    Pass(1.0 / 60);
    EXPECT_EQ(Billboards(), 0u);
    // The first advance restarted the countdown at the full period although no spray came out.
    EXPECT_DOUBLE_EQ(pulse->countdown(), 0.1);
    actor_->figure()->raw->opacity = 0.2500001f;
    // Uses up exactly the 0.1 s left, so the next spray is due in this frame.
    Pass(0.1);
    EXPECT_GT(Billboards(), 0u);
}

TEST_F(AuraTest, LiveStopRequestFreezesTheCountdownUntilItsOwnerGoes) {
    On(2);
    const auto* pulse = dynamic_cast<const pulse_aura_t*>(Slot(2).get());
    ASSERT_NE(pulse, nullptr);
    // Takes the first emission out of the way without counting any time, which leaves the
    // countdown at a full 0.1.
    Pass(0.0);
    auto owner = std::make_shared<int>(0);
    actor_->stop_passive(owner, true);
    Pass(0.05);
    EXPECT_DOUBLE_EQ(pulse->countdown(), 0.1);
    // A newer request without a stop lets it count again.
    auto colour_only = std::make_shared<int>(0);
    // The newest living request decides. The older stop is still alive, but the countdown runs
    // from 0.1 to 0.05.
    actor_->stop_passive(colour_only, false);
    Pass(0.05);
    EXPECT_DOUBLE_EQ(pulse->countdown(), 0.05);
    // With the newer request gone the older stop rules again, so the next 0.05 s is not counted.
    colour_only.reset();
    Pass(0.05);
    EXPECT_DOUBLE_EQ(pulse->countdown(), 0.05);
    // No Pass is needed here: whether the actor is stopped follows directly from the owner's life.
    owner.reset();
    EXPECT_FALSE(actor_->passive_stopped());
}

TEST_F(AuraTest, StopRequestOutlivesANewFigure) {
    auto owner = std::make_shared<int>(0);
    actor_->stop_passive(owner, true);
    ASSERT_TRUE(actor_->halted());
    const vessik::puppet_t* before = actor_->figure();
    // Changing the record and size gives the actor another figure. The request must carry over to
    // it, or a halted actor would start moving in the middle of the stop.
    actor_->modify(2, 2.0f, 1.0f);
    ASSERT_NE(actor_->figure(), before);
    EXPECT_TRUE(actor_->halted());
    EXPECT_TRUE(actor_->passive_stopped());
}

TEST_F(AuraTest, TwinkleKeepsItsEffectAndFeedsItNoTimeWhileStopped) {
    On(4);
    const auto* twinkle = dynamic_cast<const resident_aura_t*>(Slot(4).get());
    ASSERT_NE(twinkle, nullptr);
    ASSERT_NE(twinkle->effect(), nullptr);
    // The effect is not in the engine's own list, so the aura alone feeds it time and can hold it
    // still by feeding none.
    ASSERT_FALSE(twinkle->effect_registered());
    Pass(0.1);
    const double before = twinkle->effect()->time;
    auto owner = std::make_shared<int>(0);
    actor_->stop_passive(owner, true);
    Pass(0.1);
    EXPECT_EQ(twinkle->effect()->time, before);
    owner.reset();
    Pass(0.1);
    EXPECT_GT(twinkle->effect()->time, before);
}

TEST_F(AuraTest, OneAuraPerKindAndOnlyKindsOfTheSlots) {
    On(5);
    // A weak pointer, so that the test does not itself keep the replaced aura alive.
    const std::weak_ptr<aura_t> first = Slot(5);
    On(5);
    EXPECT_TRUE(first.expired());
    EXPECT_NE(Slot(5), nullptr);
    On(13);
    EXPECT_NE(Slot(5), nullptr);
    EXPECT_NE(Slot(13), nullptr);
    // Outside the 22 slots nothing changes; kind 0 holds no aura.
    for (const std::int32_t kind : {-1, 0, 22, 1000}) {
        // -1 and 22 lie just outside the valid slots 0 to 21. Switching on and switching off must
        // both leave the other auras as they are.
        On(kind);
        actor_->set_aura(*core_, {kind, 1.0f, 1.0f}, false);
    }
    EXPECT_EQ(Slot(0), nullptr);
    EXPECT_NE(Slot(13), nullptr);
    actor_->set_aura(*core_, {5, 1.0f, 1.0f}, false);
    EXPECT_EQ(Slot(5), nullptr);
    // These kinds are 7 apart but their variants 12 apart, so a variant cannot be had by
    // subtracting a fixed base from the kind.
    EXPECT_EQ(element_variant_of(14), 0);
    EXPECT_EQ(element_variant_of(21), 12);
}

TEST_F(AuraTest, ErasedActorTakesItsAurasAlong) {
    On(5);
    const std::weak_ptr<aura_t> red = Slot(5);
    const std::size_t warm = aura_warmup_list().size();
    EXPECT_GT(warm, 0u);
    // Takes the actor out of the scene's list only; its auras die with the last owner, which is
    // the fixture's pointer reset next.
    implement_->actors().erase_actor(1);
    actor_.reset();
    EXPECT_TRUE(red.expired());
    Pass(1.0);
    EXPECT_EQ(Billboards(), 0u);
}

TEST_F(AuraTest, NewActorStartsWithTheAurasOfItsInitAndRecord) {
    auto init = std::make_shared<unit_actor_init_t>();
    init->unit = 2;
    // This record's flags bring kinds 1 and 4, while the init asks for kind 5; the actor must
    // start with all three.
    init->record_id = 2;
    init->cell = {4, 4};
    init->aura = {5, 2.0f, 3.0f};
    const std::shared_ptr<actor_t> actor = implement_->actors().add_actor(init);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->auras(), nullptr);
    for (const std::int32_t kind : {1, 4, 5}) {
        // The factors given in the init, 2 and 3, apply to the record's auras too, not only to the
        // init's own.
        ASSERT_NE(actor->auras()->slot(kind), nullptr) << kind;
        EXPECT_EQ(actor->auras()->slot(kind)->factors(), (aura_factors_t{2.0f, 3.0f})) << kind;
    }
    EXPECT_EQ(actor->auras()->slot(3), nullptr);
    // Plain actors start with none.
    EXPECT_EQ(actor_->auras(), nullptr);
}

}  // namespace
