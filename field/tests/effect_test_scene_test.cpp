#include "field/effect_test_scene.h"

#include <gtest/gtest.h>

#include "effect/engine/effect_list.h"
#include "field/tests/field_fixture.h"

namespace {

using namespace ombrel;

TEST(EffectTestSceneTime, FramesAreCutToOneTwelfthAfterTheFastFactor) {
    struct case_t {
        double frame;
        bool fast;
        double scene;
    };
    for (const case_t c : {case_t{0.5, false, 1.0 / 12.0},
                           {0.5, true, 1.0 / 12.0},
                           {0.01, false, 0.01},
                           {0.01, true, 0.04},
                           {0.05, true, 1.0 / 12.0},
                           {1.0 / 12.0, false, 1.0 / 12.0}}) {
        SCOPED_TRACE(c.frame);
        EXPECT_DOUBLE_EQ(CEffTest::SceneFrameTime(c.frame, c.fast), c.scene);
    }
}

// Counts its updates; finishes after `frames` of them.
class CountingEffect : public CEffect {
public:
    CountingEffect(int frames, bool* deleted, std::int32_t mode)
        : CEffect(0, -1, -1, 0.0, mode), frames_(frames), deleted_(deleted) {}
    ~CountingEffect() override { *deleted_ = true; }
    bool Update(double) override { return ++updates < frames_; }
    void SetPosition(const float* p) override { std::copy(p, p + 3, position); }
    int updates = 0;
    float position[3] = {0, 0, 0};

private:
    int frames_;
    bool* deleted_;
};

class SceneEffectsTest : public FieldTest {
protected:
    void TearDown() override {
        ClearAllEffects();
        FieldTest::TearDown();
    }
};

TEST_F(SceneEffectsTest, SceneAdvancesItsOwnEffectsAndDeletesFinishedOnes) {
    auto player = std::make_shared<CObject>();
    player->id = -10;
    player->SetPosition(3, 4, 5);
    ObjectList().push_back(player);
    bool deleted = false;
    {
        CEffTest scene;
        scene.player = player;
        auto* effect = new CountingEffect(3, &deleted, /*mode=*/0);
        scene.AddEffect(effect, /*follow=*/true);
        scene.Update(1.0 / 60.0);
        EXPECT_EQ(effect->updates, 1);
        EXPECT_FLOAT_EQ(effect->position[1], 4.0f);
        EXPECT_DOUBLE_EQ(effect->time, 1.0 / 60.0);
        scene.Update(1.0 / 60.0);
        EXPECT_FALSE(deleted);
        scene.Update(1.0 / 60.0);
        EXPECT_TRUE(deleted);
        EXPECT_TRUE(scene.effects.empty());
        ObjectList().push_back(player);  // the scene's end empties the list
    }
}

TEST_F(SceneEffectsTest, EngineEffectIsKeptOnlyPlacedAndDeletedOnceLetGo) {
    bool deleted = false;
    CEffTest scene;
    auto* effect = new CountingEffect(100, &deleted, /*mode=*/1);
    ASSERT_NE(effect->flags & CEffect::kRegistered, 0u);
    scene.AddEffect(effect, /*follow=*/false);
    EXPECT_NE(effect->flags & CEffect::kKept, 0u);
    scene.Update(1.0 / 60.0);
    EXPECT_EQ(effect->updates, 0);  // the engine advances it, not the scene
    effect->Unregister();
    scene.Update(1.0 / 60.0);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(scene.effects.empty());
}

// An effect the scene advances that holds a sub-effect of the engine's list
// and deletes it with itself while it lives.
class HolderEffect : public CEffect {
public:
    HolderEffect(bool* deleted, bool* childDeleted)
        : CEffect(0, -1, -1, 0.0, /*mode=*/0),
          child(new CountingEffect(100, childDeleted, /*mode=*/1)),
          childSerial(child->serial),
          deleted_(deleted) {}
    ~HolderEffect() override {
        if (effects_alive(child, childSerial)) delete child;
        *deleted_ = true;
    }
    bool Update(double) override { return true; }
    CEffect* child;
    std::uint64_t childSerial;

private:
    bool* deleted_;
};

// The scene ends (the program's exit, a release, a second creation) while
// the effects it was handed still live: each is deleted exactly once, and
// one that a reset of the effect list deleted before is left alone.
TEST_F(SceneEffectsTest, SceneEndedWhileItsEffectsLiveDeletesEachOnce) {
    bool kept = false, holder = false, child = false, cleared = false;
    {
        CEffTest scene;
        scene.AddEffect(new CountingEffect(100, &kept, /*mode=*/1), /*follow=*/false);
        scene.AddEffect(new HolderEffect(&holder, &child), /*follow=*/false);
        scene.Update(1.0 / 60.0);
        UpdateAllEffects(1.0 / 60.0);
        EXPECT_FALSE(kept || holder || child);
    }
    EXPECT_TRUE(kept);
    EXPECT_TRUE(holder);
    EXPECT_TRUE(child);
    {
        CEffTest scene;
        scene.AddEffect(new CountingEffect(100, &cleared, /*mode=*/1), /*follow=*/false);
        ClearAllEffects();  // a reset of the whole list while the scene runs
        EXPECT_TRUE(cleared);
        scene.Update(1.0 / 60.0);
        EXPECT_TRUE(scene.effects.empty());
    }
}

TEST_F(SceneEffectsTest, ObjectsAskingForRemovalLeaveTheList) {
    CEffTest scene;
    auto stays = std::make_shared<CObject>();
    auto goes = std::make_shared<CObject>();
    goes->flags |= kObjectRemove;
    ObjectList() = {stays, goes};
    scene.Update(0.0);
    EXPECT_EQ(ObjectList(), std::vector<ObjectPtr>{stays});
}

}  // namespace
