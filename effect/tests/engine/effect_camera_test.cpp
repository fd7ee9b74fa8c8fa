// The effect camera track (its evaluation and its hold) and the fog factor of
// the camera record.
#include "effect/engine/effect_camera.h"

#include <gtest/gtest.h>

namespace {

// Every float of the key gets the same number, so a single expected value can be compared against
// all of them.
CameraKey Key(float value, std::uint32_t word = 0) {
    CameraKey key;
    for (float& v : key.values) v = value;
    key.word = word;
    return key;
}

// The track and the camera record are reached through functions that return references, so what
// one test writes would still be there for the next one. TearDown puts both back.
class CameraTrackTest : public ::testing::Test {
protected:
    void TearDown() override {
        ResetCameraPath();
        EffectCamera() = {};
    }
};

TEST_F(CameraTrackTest, EvaluatesTheKeyAtAPointOfTheTimeLine) {
    struct Case {
        const char* name;
        int keys;
        double total;
        double x;
        float expected;  // every one of the 13 floats; keys are 0, 10, 20...
    };
    const Case cases[] = {
        {"one key", 1, 1, 0.5, 0},
        {"two keys by x alone", 2, 1, 0.25, 2.5f},
        {"two keys at the end", 2, 1, 1, 10},
        {"before the start", 3, 1, -0.5, 0},
        {"second segment's start", 3, 1, 0.5, 10},
        {"almost the end", 3, 1, 0.999, 10 + 10 * 0.998f},
        {"the end", 3, 1, 1, 20},
        {"total 0 shows the last key", 3, 0, 0.2, 20},
        {"total 0 with two keys", 2, 0, 0, 10},
    };
    for (const Case& c : cases) {
        CameraPath track;
        track.total = c.total;
        for (int i = 0; i < c.keys; ++i) track.keys.push_back(Key(10.0f * i));
        // Two keys keep the times 0 and 0.5, yet x = 0.25 must give 2.5 and not 5, because a track
        // of two keys is blended by x alone. Three keys do use their times: x = 0.999 lies (0.999
        // - 0.5) / 0.5 = 0.998 of the way from 10 to 20.
        track.keyTimes = {0, 0.5, 1};
        track.keyTimes.resize(static_cast<std::size_t>(c.keys));
        // No case expects -1, so a float that the evaluation leaves unwritten fails the check.
        CameraKey out = Key(-1);
        EvaluateCameraTrack(track, &out, c.x);
        for (float v : out.values) EXPECT_NEAR(v, c.expected, 1e-4) << c.name;
    }
}

TEST_F(CameraTrackTest, AnEmptyTrackWritesNothing) {
    CameraPath track;
    // With a total of 1 the track is empty only for want of keys, which keeps this apart from the
    // total 0 cases above.
    track.total = 1;
    CameraKey out = Key(7, 9);
    EvaluateCameraTrack(track, &out, 0.5);
    EXPECT_EQ(out.values[12], 7);
    EXPECT_EQ(out.word, 9u);
}

TEST_F(CameraTrackTest, TheLastHolderEmptiesTheTrackAndTheHoldNeverGoesBelowZero) {
    CameraPath& track = GetEffectCameraTrack();
    track.keys = {Key(1), Key(2)};
    track.secondKeys = {Key(3)};
    track.keyTimes = {0, 1};
    track.total = 1;
    track.useCount = 2;
    ReleaseCameraTrackHold();
    EXPECT_EQ(track.useCount, 1);
    EXPECT_EQ(track.keys.size(), 2u) << "one holder is left";
    ReleaseCameraTrackHold();
    EXPECT_EQ(track.useCount, 0);
    EXPECT_TRUE(track.keys.empty());
    EXPECT_TRUE(track.secondKeys.empty());
    EXPECT_TRUE(track.keyTimes.empty());
    EXPECT_EQ(track.total, 0);
    // A release without a holder must leave the count at 0, since a negative count would throw off
    // the next holders.
    ReleaseCameraTrackHold();
    EXPECT_EQ(track.useCount, 0);
}

TEST_F(CameraTrackTest, ARunningPathStopsOnceItReachesItsEnd) {
    CameraPath& track = GetEffectCameraTrack();
    track.keys = {Key(0), Key(10)};
    track.keyTimes = {0, 1};
    track.total = 1;
    track.duration = 2;
    // One second of a duration of 2 gives x = 0.5, half way between 0 and 10.
    AdvanceCameraPath(1);
    EXPECT_NEAR(track.current.values[0], 5, 1e-5);
    EXPECT_EQ(track.duration, 2);
    // The steps add up to 2.5, past the duration of 2, so the path shows its last key exactly
    // instead of running beyond it. A duration of 0 marks it as stopped.
    AdvanceCameraPath(1.5);
    EXPECT_EQ(track.current.values[0], 10);
    EXPECT_EQ(track.duration, 0) << "stopped";
}

// The fog factor of a vertex at depth z, in the top byte of its colour.
TEST_F(CameraTrackTest, FogFactorByMode) {
    struct Case {
        std::int32_t mode;
        float densityOrStart, end, depth;
        std::uint32_t expected;
    };
    // Linear fog is (end - depth) / (end - start): (110 - 60) / 100 = 0.5, and 0.5 * 255 = 127.5
    // is cut to 127, or 0x7F. Depth 5 gives 1.05 and depth 200 gives -0.9, hence the clamping at
    // both ends. The factor replaces the 0xAB of the colour passed in, while the lower three bytes
    // stay as they are.
    const Case cases[] = {
        {3, 10, 110, 60, 0x7F123456u},   // linear, half way: 127
        {3, 10, 110, 5, 0xFF123456u},    // before the start: clamped to 1
        {3, 10, 110, 200, 0x00123456u},  // past the end: 0
        {1, 0, 0, 50, 0xFF123456u},      // exponential of density 0: no fog
        {2, 0.1f, 0, 0, 0xFF123456u},    // squared exponential at depth 0
        {0, 10, 110, 60, 0xAB123456u},   // no fog mode: unchanged
    };
    for (const Case& c : cases) {
        SEffectCamera& camera = EffectCamera();
        camera.fogMode = c.mode;
        camera.fogDensityOrStart = c.densityOrStart;
        camera.fogEnd = c.end;
        EXPECT_EQ(ApplyEffectFog(0xAB123456u, c.depth), c.expected) << "mode " << c.mode;
    }
}

}  // namespace
