/*
 * Checks field objects from their angles up to the process that runs a scene. Objects are found
 * through the global object list and moved by motion tracks in a second global list, which
 * CObject::Update steps through by the time it is given. Both lists outlive a test, so the
 * fixture's TearDown empties them. Easing functions come from a global Lua host that exists only
 * between its creation and destruction, and one test depends on its absence at the start.
 */
#include "field/field_object.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "field/game_proc.h"
#include "field/tests/field_fixture.h"
#include "script/lua_script.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

using namespace ombrel;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using ObjectTest = FieldTest;

// The list shares ownership with the caller, so the object lives until the fixture clears the
// list, even if the test drops its pointer.
std::shared_ptr<CObject> NewListed() {
    auto object = std::make_shared<CObject>();
    ObjectList().push_back(object);
    return object;
}

TEST_F(ObjectTest, SetDirectionTakesAnyIntegerModuloEight) {
    struct case_t {
        int d;
        float yaw;
    };
    // Direction counts eighths of a turn: 9 wraps to 1, a yaw of kPi / 4. Negative values wrap
    // upwards, -3 to 5, which the plain % of C++ would not do, as it keeps the sign.
    for (const case_t c : {case_t{0, 0.0f},
                           {4, kPi},
                           {9, kPi / 4},
                           {-1, 7 * kPi / 4},
                           {-8, 0.0f},
                           {-3, 5 * kPi / 4}}) {
        SCOPED_TRACE(c.d);
        CObject object;
        object.SetDirection(c.d);
        EXPECT_FLOAT_EQ(object.GetYaw(), c.yaw);
    }
}

TEST_F(ObjectTest, YawToDirectionSplitsTheCircleInEightAroundZero) {
    struct case_t {
        float yaw;
        int direction;
    };
    // Each direction covers kPi / 4 centred on its yaw, so the first border lies at kPi / 8, about
    // 0.3927: 0.39 still gives 0 and 0.4 gives 1. 6.2 is just short of a full turn and is 0 again.
    for (const case_t c : {case_t{-0.1f, 0},
                           {0.4f, 1},
                           {6.2f, 0},
                           {kPi, 4},
                           {-kPi / 2, 6},
                           {0.39f, 0},
                           {-7.0f, 7}}) {
        SCOPED_TRACE(c.yaw);
        EXPECT_EQ(YawToDirection(c.yaw), c.direction);
    }
}

TEST_F(ObjectTest, WrapPeriodicLandsInZeroToPeriod) {
    struct case_t {
        float value, period, wrapped;
    };
    for (const case_t c : {case_t{-10.0f, 360.0f, 350.0f},
                           {-370.0f, 360.0f, 350.0f},
                           {-720.0f, 360.0f, 0.0f},
                           {725.0f, 360.0f, 5.0f},
                           {-1.0f, 4.0f, 3.0f}}) {
        SCOPED_TRACE(c.value);
        const float r = WrapPeriodic(c.value, c.period);
        EXPECT_NEAR(r, c.wrapped, 1e-3f);
        EXPECT_GE(r, 0.0f);
        // The period itself is excluded: -720 with period 360 must give 0, not 360.
        EXPECT_LT(r, c.period);
    }
}

TEST_F(ObjectTest, ThreeValueFormBesidePivotSetsTheRotation) {
    CObject object;
    // Despite its name the three-value SetPivot writes the rotation in x, y, z order and leaves
    // the pivot at zero.
    object.SetPivot(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(object.GetPivot()[0], 0.0f);
    EXPECT_EQ(object.GetPivot()[2], 0.0f);
    EXPECT_FLOAT_EQ(object.GetRotation()[0], 0.1f);
    EXPECT_FLOAT_EQ(object.GetRotation()[1], 0.2f);
    // The three-value rotation takes yaw first.
    object.SetRotation(1.0f, 2.0f, 3.0f);
    // The first argument, 1, lands in the yaw at index 1, and the second, 2, at index 0.
    EXPECT_FLOAT_EQ(object.GetRotation()[0], 2.0f);
    EXPECT_FLOAT_EQ(object.GetYaw(), 1.0f);
}

TEST_F(ObjectTest, ObjectListFindsByPointerAndByIdAndGrowsLinks) {
    auto a = NewListed();
    auto b = NewListed();
    a->id = 7;
    b->id = 7;
    // Two objects may carry the same id; the search answers the one listed first.
    EXPECT_EQ(FindObjectById(7), a);
    EXPECT_EQ(FindObjectById(8), nullptr);
    EXPECT_EQ(FindObjectShared(b.get()), b);
    CObject outside;
    EXPECT_EQ(FindObjectShared(&outside), nullptr);
    // Setting link 2 on an object without links grows the vector to three entries and fills the
    // skipped ones with 0.
    SetObjectLink(a.get(), 2, -10);
    EXPECT_EQ(a->link_ids, (std::vector<std::int32_t>{0, 0, -10}));
}

// Type 7 sets the position. A NaN value leaves its axis alone, and a duration of 0 applies the
// values at once.
SMotionKey PositionKey(double start, double duration, float x, float y, float z) {
    SMotionKey key;
    key.type = 7;
    key.start = start;
    key.duration = duration;
    key.values[0] = x;
    key.values[1] = y;
    key.values[2] = z;
    return key;
}

TEST_F(ObjectTest, MotionKeysMoveThePositionAlongTheTrack) {
    auto object = NewListed();
    SMotionTrack track;
    track.object = object;
    track.keys.push_back(PositionKey(0.0, 0.0, 10.0f, 20.0f, 30.0f));  // jumps at once
    track.keys.push_back(PositionKey(0.0, 2.0, kNaN, 0.0f, kNaN));     // y only, linear
    MotionTracks().push_back(track);
    object->Update(1.0);
    EXPECT_FLOAT_EQ(object->position[0], 10.0f);  // NaN axis keeps the earlier key
    EXPECT_FLOAT_EQ(object->position[1], 10.0f);  // half way from 20 to 0
    EXPECT_FLOAT_EQ(object->position[2], 30.0f);
}

TEST_F(ObjectTest, EndKeyErasesTheTrackAndEmptyTracksGo) {
    auto object = NewListed();
    SMotionTrack track;
    track.object = object;
    SMotionKey end;
    end.type = 1;
    // The end key has no duration to wait for, so the first update removes the whole track.
    track.keys.push_back(end);
    MotionTracks().push_back(track);
    SMotionTrack empty;
    auto other = NewListed();
    empty.object = other;
    MotionTracks().push_back(empty);
    object->Update(0.1);
    EXPECT_EQ(FindMotionTrack(object.get()), nullptr);
    // A track without keys has nothing to step, so the answer is false and the track is gone
    // afterwards.
    EXPECT_FALSE(StepMotionTrack(other.get(), 0.1));
    EXPECT_TRUE(MotionTracks().empty());
}

TEST_F(ObjectTest, UpdateWithoutTrackChangesNothing) {
    auto object = NewListed();
    object->SetPosition(1, 2, 3);
    object->Update(1.0);
    EXPECT_EQ(object->position[0], 1.0f);
    EXPECT_EQ(object->position[2], 3.0f);
}

TEST_F(ObjectTest, CallEasingScriptCallsTheGlobalFunction) {
    EXPECT_FLOAT_EQ(CallEasingScript("square", 0.5), 0.5f);  // no host: p
    CLuaScript& host = CreateScriptHost();
    host.Open();
    ASSERT_EQ(luaL_dostring(host.state(),
                            "function square(p) return p * p end\n"
                            "function word(p) return 'x' end"),
              0);
    struct case_t {
        const char* name;
        float result;
    };
    // An empty or missing name gives p back unchanged, while a function whose result is no number
    // gives 0.
    for (const case_t c :
         {case_t{"square", 0.25f}, {"", 0.5f}, {"word", 0.0f}, {"missing", 0.5f}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(CallEasingScript(c.name, 0.5), c.result);
    }
    // The host is global; left alive, it would change what later calls without a host expect.
    DestroyScriptHost();
}

class CountingScene : public CGameMain {
public:
    void Update(double) override { ++updates; }
    void Draw() override { ++draws; }
    int updates = 0;
    int draws = 0;
};

TEST_F(ObjectTest, ProcessWhoseSceneIsGoneAnswersOne) {
    CGameProc<CountingScene>* holder = nullptr;
    {
        auto* process = new CGameProc<CountingScene>("FieldTestProc", &holder);
        holder = process;
        process->Update(0.1);
        EXPECT_EQ(process->scene->updates, 1);
        // The process outlives its scene here, so every entry point has to cope with a null scene
        // and answer 1.
        process->scene.reset();
        EXPECT_EQ(process->Update(0.1), 1);
        EXPECT_EQ(process->Draw(), 1);
        EXPECT_EQ(process->Input(nullptr, 6, 1, 0), 1);
        // Releasing deletes the process and clears the holder through the address given at
        // construction; the local pointer must not be used after this.
        ReleaseProcess(process);
    }
    EXPECT_EQ(holder, nullptr);
}

}  // namespace
