// The effect list: start delays and update groups, the first update at 0,
// drawing only after a true update, kept effects, slot reuse and placement,
// the hold group, effects made and deleted during the walk, and the alive
// test.
#include "effect/engine/effect_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace {

// An effect that records the dt of each update and its draws, and finishes
// when `finish` is set.
class ProbeEffect : public CEffect {
public:
    // The arguments come in another order than the base class takes them, and the draw mask is
    // fixed at -1, so every draw group matches. With the default mode 5 the constructor itself
    // puts the effect in the list; the tests rely on this when they only call new.
    explicit ProbeEffect(double start = 0, std::int32_t updateMask = 1, std::int32_t mode = 5,
                         std::int32_t layer = 16)
        : CEffect(layer, updateMask, -1, start, mode) {}
    // The callback runs before the base class's destructor, so it can delete another effect while
    // this one is still being torn down.
    ~ProbeEffect() override {
        if (on_delete) on_delete();
    }
    bool Update(double dt) override {
        // The dt is noted before the callback runs, so an update that starts other effects is
        // already on record.
        updates.push_back(dt);
        if (on_update) on_update();
        return !finish;
    }
    bool Draw() override {
        ++draws;
        return true;
    }

    std::vector<double> updates;
    int draws = 0;
    bool finish = false;
    std::function<void()> on_update;
    std::function<void()> on_delete;
};

class EffectListTest : public ::testing::Test {
protected:
    void SetUp() override { reset_effect_list_for_testing(); }
    void TearDown() override { reset_effect_list_for_testing(); }

    // The layer to draw is a global that the draw walk reads, so it is set for the one call and
    // put back to 16 afterwards.
    static void DrawLayer(std::int32_t layer) {
        g_drawLayer = layer;
        DrawEffectsOfPass(static_cast<std::uint32_t>(g_effects.size()));
        g_drawLayer = 16;
    }
    // This searches the list itself instead of trusting the effect's own slot field, so a test can
    // check that the two agree.
    static std::int32_t SlotOf(const CEffect* effect) {
        for (std::size_t i = 0; i < g_effects.size(); ++i)
            if (g_effects[i] == effect) return static_cast<std::int32_t>(i);
        return -1;
    }
};

TEST_F(EffectListTest, StartDelayAndUpdateGroupsUnderFramesOfAFifthOfASecond) {
    struct Case {
        const char* name;
        double start;
        int selected;  // the update groups receiving time; the effect is in 1
        std::vector<double> updates;
        double time;  // after five frames
    };
    // The delay of -0.5 goes to -0.3, -0.1 and then +0.1, which is set to 0. An effect that starts
    // at once also gets 0 in its first frame, so five frames of 0.2 make 0.8 and not 1.0. Selector
    // 2 shares no bit with group 1: a started effect is still updated, but with 0, while a delayed
    // one neither counts down nor updates.
    const Case cases[] = {
        // The delay ends in frame 3, whose update gets 0 and drops the
        // overshoot of 0.1; frames 4 and 5 run.
        {"delayed", -0.5, -1, {0.0, 0.2, 0.2}, 0.4},
        {"at once", 0, -1, {0.0, 0.2, 0.2, 0.2, 0.2}, 0.8},
        {"masked", 0, 2, {0.0, 0.0, 0.0, 0.0, 0.0}, 0},
        {"masked and delayed", -0.5, 2, {}, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        vessik::core::effect_group_selector() = c.selected;
        auto* effect = new ProbeEffect(c.start);
        for (int frame = 0; frame < 5; ++frame) UpdateAllEffects(0.2);
        // The frame's dt reaches the effect unchanged, so exact equality holds here; the time is a
        // sum and needs the tolerant comparison.
        EXPECT_EQ(effect->updates, c.updates);
        EXPECT_DOUBLE_EQ(effect->time, c.time);
    }
}

TEST_F(EffectListTest, DelayEndsWithTimeExactlyZeroAndDrawsOnlyAfterATrueUpdate) {
    auto* effect = new ProbeEffect(-0.5);
    // Two frames bring the time from -0.5 to about -0.1, so the effect has not been updated and
    // must not draw.
    for (int frame = 0; frame < 2; ++frame) {
        UpdateAllEffects(0.2);
        DrawLayer(16);
    }
    EXPECT_EQ(effect->draws, 0);
    UpdateAllEffects(0.2);
    // The comparison is exact because the time is set to 0 at the end of the delay, not left at
    // the remainder.
    EXPECT_EQ(effect->time, 0.0);
    DrawLayer(16);
    EXPECT_EQ(effect->draws, 1);

    DrawLayer(15);
    EXPECT_EQ(effect->draws, 1) << "another layer draws nothing";
    auto* fresh = new ProbeEffect();
    DrawLayer(16);
    EXPECT_EQ(fresh->draws, 0) << "not updated yet";
}

TEST_F(EffectListTest, FinishedKeptEffectIsOnlyUnregisteredOthersAreDeleted) {
    bool deleted = false;
    auto* plain = new ProbeEffect();
    plain->finish = true;
    plain->on_delete = [&] { deleted = true; };
    auto kept = std::make_unique<ProbeEffect>();
    kept->finish = true;
    // The flag leaves the deletion to the holder, here the unique_ptr. If the list deleted this
    // effect as well, it would be freed twice.
    kept->flags |= CEffect::kKept;
    const std::int32_t keptSlot = kept->slot;

    UpdateAllEffects(0.1);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(g_effects[static_cast<std::size_t>(keptSlot)], nullptr);
    EXPECT_EQ(kept->flags & CEffect::kRegistered, 0u);
    EXPECT_NE(kept->flags & CEffect::kHasRun, 0u);
    EXPECT_EQ(kept->slot, keptSlot) << "the slot is remembered";
    // Both effects have left layer 16, the deleted one and the one that was only unregistered.
    EXPECT_EQ(g_layerLiveCount[16], 0);
}

TEST_F(EffectListTest, FreedSlotsAreReusedLastFreedFirstAndRegisteringTwiceDoesNothing) {
    std::vector<ProbeEffect*> effects;
    for (int i = 0; i < 10; ++i) effects.push_back(new ProbeEffect());
    delete effects[3];
    delete effects[7];
    auto* first = new ProbeEffect();
    auto* second = new ProbeEffect();
    // The free slots work as a stack: 3 is freed first and 7 last, so 7 is handed out first. With
    // both filled again the list has not grown.
    EXPECT_EQ(first->slot, 7);
    EXPECT_EQ(second->slot, 3);
    EXPECT_EQ(g_effects.size(), 10u);

    // The effect is registered already, so the call reports success without taking a second slot
    // or counting the effect twice.
    EXPECT_TRUE(first->RegisterEffect(5));
    first->Unregister();
    // A second call must not put slot 7 on the free stack again, or two later effects would be
    // given the same slot.
    first->Unregister();
    EXPECT_EQ(g_freeEffectSlots, std::vector<std::int32_t>{7});
    EXPECT_EQ(g_layerLiveCount[16], 9);
    delete first;
    EXPECT_EQ(g_layerLiveCount[16], 9) << "deleting an unregistered effect frees nothing";
}

TEST_F(EffectListTest, RegistrationModesPlaceByLayer) {
    auto* a = new ProbeEffect();
    auto* hole = new ProbeEffect();
    auto* b = new ProbeEffect();
    delete hole;  // slot 1 free
    struct Case {
        const char* name;
        std::int32_t mode, layer;
        std::int32_t slot;  // -1: refused
    };
    // The cases share one list and build on each other, so their order matters. Slot 1 stays free
    // while the first two effects go to the end as 3 and 4, and only the last case fills it.
    const Case cases[] = {
        {"mode 5, layer 1: the end", 5, 1, 3},         {"mode 3: the end", 3, 16, 4},
        {"mode 0: not registered", 0, 16, -1},         {"mode 6: refused", 6, 16, -1},
        {"mode 5, layer 16: the free slot", 5, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* effect = new ProbeEffect(0, 1, c.mode, c.layer);
        EXPECT_EQ(effect->slot, c.slot);
        EXPECT_EQ(SlotOf(effect), c.slot);
        // An effect that was not registered is unknown to the list, so the test has to delete it.
        if (c.slot == -1) {
            EXPECT_EQ(effect->flags, 0u);
            delete effect;
        }
    }
    EXPECT_EQ(SlotOf(a), 0);
    EXPECT_EQ(SlotOf(b), 2);
}

TEST_F(EffectListTest, FrontInsertionMovesEffectsWithTheirSlotsAndFreeSlots) {
    auto* a = new ProbeEffect();
    auto* hole = new ProbeEffect();
    auto* b = new ProbeEffect();
    delete hole;
    // Everything moves up by one: a goes from 0 to 1, b from 2 to 3, and the free slot from 1 to
    // 2. Each effect's own slot field and the free stack must move along with the list, or a later
    // delete would clear the wrong entry.
    auto* front = new ProbeEffect(0, 1, /*mode=*/2);
    EXPECT_EQ(front->slot, 0);
    EXPECT_EQ(a->slot, 1);
    EXPECT_EQ(b->slot, 3);
    EXPECT_EQ(g_freeEffectSlots, std::vector<std::int32_t>{2});

    // Mode 4 with layer 2 also goes to the front, so a second shift follows: front is now at 1, a
    // at 2 and b at 4.
    auto* layer2 = new ProbeEffect(0, 1, /*mode=*/4, /*layer=*/2);
    EXPECT_EQ(layer2->slot, 0);
    EXPECT_EQ(front->slot, 1);
    // A moved effect frees its own new slot, not its neighbour's.
    delete a;
    EXPECT_EQ(g_effects[2], nullptr);
    EXPECT_EQ(SlotOf(front), 1);
    EXPECT_EQ(SlotOf(b), 4);
    delete b;
    EXPECT_EQ(g_effects[4], nullptr);
    EXPECT_EQ(SlotOf(layer2), 0);
}

TEST_F(EffectListTest, HoldFlagPutsNewEffectsInGroupTwoAndIsClearedAfterAnUpdate) {
    g_effectHold = 1;
    // Mode 0 keeps these two out of the list, so they can live on the stack. The group is chosen
    // in the constructor all the same, and a mask of all groups is left as it is.
    ProbeEffect ordinary(0, 1, /*mode=*/0);
    ProbeEffect everyGroup(0, -1, /*mode=*/0);
    g_effectHold = 0;
    EXPECT_EQ(ordinary.updateMask, 2u);
    EXPECT_EQ(everyGroup.updateMask, 0xFFFFFFFFu);

    // A group-2 effect's update runs under the hold: what it starts joins
    // group 2. Afterwards the flag is cleared, even if it was set before.
    auto* held = new ProbeEffect(0, 2);
    ProbeEffect* child = nullptr;
    held->on_update = [&] {
        // The callback runs at each update, and the check limits it to one child.
        if (child == nullptr) child = new ProbeEffect(0, 1);
    };
    // The flag is set beforehand to show that the update clears it instead of putting the old
    // value back.
    g_effectHold = 1;
    UpdateAllEffects(0.1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->updateMask, 2u);
    EXPECT_EQ(g_effectHold, 0);
}

TEST_F(EffectListTest, EffectsMadeDuringTheWalkRunNowOnlyInAFreedSlotAboveIt) {
    auto* maker = new ProbeEffect();
    auto* hole = new ProbeEffect();
    auto* last = new ProbeEffect();
    // This effect only keeps slot 2 taken, so that the freed slot 1 lies inside the list and not
    // at its end.
    static_cast<void>(last);
    delete hole;
    ProbeEffect* inHole = nullptr;
    ProbeEffect* appended = nullptr;
    maker->on_update = [&] {
        // The second walk updates the maker again, and without this return it would make two more
        // effects.
        if (inHole != nullptr) return;
        inHole = new ProbeEffect();
        appended = new ProbeEffect();
    };
    UpdateAllEffects(0.1);
    // The walk is at slot 0 when slot 1 is filled, so it still comes to the new effect in the same
    // frame. Slot 3 was added behind the end the walk had at its start and has to wait for the
    // next frame.
    EXPECT_EQ(inHole->slot, 1);
    EXPECT_EQ(inHole->updates.size(), 1u);
    EXPECT_EQ(appended->slot, 3);
    EXPECT_TRUE(appended->updates.empty());
    UpdateAllEffects(0.1);
    EXPECT_EQ(appended->updates.size(), 1u);
}

TEST_F(EffectListTest, ClearSurvivesADestructorDeletingASubEffect) {
    int deletions = 0;
    auto* parent = new ProbeEffect();
    auto* child = new ProbeEffect();
    auto* elder = new ProbeEffect();
    child->on_delete = [&] { ++deletions; };
    elder->on_delete = [&] { ++deletions; };
    // The parent stands in slot 0 and deletes the child in slot 1 while the list is being cleared.
    // The clearing must then find that slot empty; a total of 3 deletions shows that none ran
    // twice.
    parent->on_delete = [&] {
        ++deletions;
        delete child;
    };
    // Volume and sound throttle get values other than their defaults, so the checks below show
    // that clearing the effects resets them too.
    g_volumePercent = 40;
    g_soundThrottle["ef051"] = 0.05;
    ClearAllEffects();
    EXPECT_EQ(deletions, 3);
    EXPECT_TRUE(g_effects.empty());
    EXPECT_TRUE(g_freeEffectSlots.empty());
    EXPECT_EQ(g_layerLiveCount[16], 0);
    EXPECT_TRUE(g_soundThrottle.empty());
    EXPECT_EQ(g_volumePercent, 100);
}

TEST_F(EffectListTest, SoundThrottleAgesWithFrameTimeOnly) {
    g_soundThrottle["a"] = 0.05;
    g_soundThrottle["b"] = 0.2;
    UpdateAllEffects(0);
    EXPECT_EQ(g_soundThrottle.size(), 2u);
    // Each entry loses the frame's time: 0.05 falls to 0 and is dropped, while 0.2 falls to 0.15.
    UpdateAllEffects(0.05);
    EXPECT_EQ(g_soundThrottle.count("a"), 0u);
    EXPECT_DOUBLE_EQ(g_soundThrottle["b"], 0.15);
}

TEST_F(EffectListTest, AStalePointerWhoseAddressANewEffectTookIsNotAlive) {
    // Building both effects in the same storage forces the second to take the first one's address,
    // which with plain new would be left to chance.
    alignas(ProbeEffect) unsigned char storage[sizeof(ProbeEffect)];
    auto* old = new (storage) ProbeEffect();
    // The serial is copied while the effect lives, because it must not be read from the object
    // after its destruction. The address alone cannot tell the old effect from the new one; the
    // serial can.
    const std::uint64_t oldSerial = old->serial;
    EXPECT_TRUE(effects_alive(old, oldSerial));
    old->~ProbeEffect();
    EXPECT_FALSE(effects_alive(old, oldSerial));
    auto* reused = new (storage) ProbeEffect();
    ASSERT_EQ(static_cast<void*>(reused), static_cast<void*>(old));
    EXPECT_FALSE(effects_alive(old, oldSerial));
    EXPECT_TRUE(effects_alive(reused, reused->serial));
    // The destructor has to be called by hand, as the storage does not do it. It also takes the
    // effect off the list before the storage goes out of scope.
    reused->~ProbeEffect();
}

}  // namespace
