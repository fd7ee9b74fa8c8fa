// A heavy weapon hit from a pinned engine state, pinned as a golden file:
// the start values and channel arguments of every particle, wave ring, bolt
// and delayed sound it makes, in the order it makes them. Saved battles
// replay effects from the engine's state, so a reordered draw shows here.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "effect/engine/sound_effect.h"
#include "effect/hits/weapon_hits.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"
#include "graphics/device/d3d_application.h"
#include "tests/support/build_paths.h"

namespace {

// Turns a tween into a fixed word by comparing it with the known ones, so the golden text does not
// depend on the raw value. Tweens missing from the table all print as "other" and cannot be told
// apart; a new one needs a row here.
const char* TweenName(BillboardTween tween) {
    struct Named {
        BillboardTween tween;
        const char* name;
    };
    const Named names[] = {{TweenNone, "none"},
                           {TweenFloatTo, "float-to"},
                           {TweenVec2To, "vec2-to"},
                           {TweenVec3To, "vec3-to"},
                           {TweenVec4To, "vec4-to"},
                           {TweenVec3By, "vec3-by"},
                           {TweenAlphaEnvelope, "envelope"},
                           {TweenVec3Ballistic, "ballistic"}};
    for (const Named& n : names)
        if (n.tween == tween) return n.name;
    return "other";
}

// Works like TweenName, but a null curve is a valid entry and prints as "-", which keeps it
// distinct from "other".
const char* CurveName(EaseFunction curve) {
    struct Named {
        EaseFunction curve;
        const char* name;
    };
    const Named names[] = {{nullptr, "-"},          {EaseLinear, "linear"}, {EaseSqrt, "sqrt"},
                           {EaseSquare, "square"},  {EaseRoot4, "root4"},   {EaseCube, "cube"},
                           {EaseSinHalf, "sinhalf"}};
    for (const Named& n : names)
        if (n.curve == curve) return n.name;
    return "other";
}

// Puts a space before each number, so pieces can be joined without separators. Nine significant
// digits are enough to tell any two floats apart, so even a change in the last bit alters the
// text.
std::string Floats(const float* values, int count) {
    std::string out;
    char text[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, " %.9g", double(values[i]));
        out += text;
    }
    return out;
}

// An unused channel adds no line, which keeps leftover arguments out of the golden text. Otherwise
// width says how many values of argA and argB to print, with a slash between: a size channel could
// read "size vec2-to sqrt 1 2 / 3 4". It must not exceed the length of either array.
std::string Channel(const char* name, const BillboardChannel& channel, int width) {
    if (channel.tween == TweenNone) return "";
    return std::string("  ") + name + " " + TweenName(channel.tween) + " " +
           CurveName(channel.curve) + Floats(channel.argA.data(), width) + " /" +
           Floats(channel.argB.data(), width) + "\n";
}

// The head goes through snprintf for the mixed number formats, and the float arrays are appended
// by Floats. Any change of wording, spacing or order here changes the whole golden file.
std::string Describe(const CBillboard& b) {
    char head[160];
    std::snprintf(head, sizeof head,
                  "billboard layer %d life %.9g time %.9g depth %d colour %08x\n", b.layer, b.life,
                  b.time, int(b.zEnable), b.param.colour);
    std::string out = head;
    // The single angle is passed by address as an array of one.
    out += "  at" + Floats(b.param.position.data(), 3) + " size" +
           Floats(b.param.halfSize.data(), 2) + " angle" + Floats(&b.param.angle, 1) + " uv" +
           Floats(b.param.uvRect.data(), 4) + "\n";
    out += Channel("position", b.positionChannel, 3) + Channel("size", b.sizeChannel, 2) +
           Channel("angle", b.angleChannel, 1) + Channel("colour", b.colourChannel, 4) +
           Channel("alpha", b.alphaChannel, 1);
    return out;
}

// Tries the known kinds in turn and describes the first that fits. An effect of another kind gives
// empty text, so it leaves no trace in the golden file until a branch is added for it.
std::string Describe(const CEffect& effect) {
    char head[160];
    if (auto* model = dynamic_cast<const CEffectModel*>(&effect)) {
        std::snprintf(head, sizeof head, "model layer %d life %.9g time %.9g colours %08x %08x\n",
                      model->layer, model->life, model->time, model->param.topColour,
                      model->param.bottomColour);
        return head + std::string("  scale") + Floats(model->param.scale.data(), 3) + "\n" +
               Channel("scale", model->scaleChannel, 3);
    }
    if (auto* bolt = dynamic_cast<const CLightningRun*>(&effect)) {
        std::snprintf(head, sizeof head, "bolt life %.9g time %.9g width %.9g jitter %.9g\n",
                      bolt->life, bolt->time, double(bolt->width), double(bolt->jitter));
        return head + std::string("  through") + Floats(bolt->through.data(), 3) + " end" +
               Floats(bolt->end.data(), 3) + "\n";
    }
    // A waiting sound has a negative time, so the sign is flipped to print the delay: -0.1 reads
    // "after 0.1".
    if (auto* sound = dynamic_cast<const CSoundEffect*>(&effect)) {
        std::snprintf(head, sizeof head, "sound %s after %.9g\n", sound->name.c_str(),
                      -sound->time);
        return head;
    }
    return "";
}

// Compares with the golden file, or rewrites it with SOLVENK_UPDATE_GOLDEN=1.
void ExpectGolden(const std::string& name, const std::string& text) {
    // The golden file is found through the source path, so an update writes to the same place the
    // comparison reads from.
    const std::filesystem::path path = solvenk::testing::source_path("effect/tests/golden") / name;
    // Only the variable's presence counts, so even a value of 0 switches to rewriting. Nothing is
    // compared in that mode; run again without it to check.
    if (std::getenv("SOLVENK_UPDATE_GOLDEN")) {
        // Written and read in binary, so line ends stay a single "\n" on Windows and the strings
        // can match byte for byte.
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A failed assertion leaves only this function; the caller goes on to its own counts.
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << name << " changed";
}

class WeaponHitGoldenTest : public effect_testing::PinnedEffectTest {
protected:
    // A different seed changes the drawn values, so the golden file must be rewritten with it.
    WeaponHitGoldenTest()
        : PinnedEffectTest(vessik::core::xorshift128_t::seed({0x5EED, 1, 2, 3})) {}
};

// The heavy grade of the dispatcher at size 2, a swing of 60 degrees, the
// camera facing +z.
TEST_F(WeaponHitGoldenTest, AHeavyWeaponHitIsPinnedToTheDraw) {
    ASSERT_NE(d3d_app, nullptr);
    // Copies, because d3d_app is shared with whatever runs next. They are put back right after the
    // spawn, before any check.
    const gpu::Vector3 view = d3d_app->view_direction, up = d3d_app->up;
    d3d_app->view_direction = {0, 0, 1};
    d3d_app->up = {0, 1, 0};
    const float at[3] = {1, 2, 10};
    // No update follows, so the text below holds start values, before any channel has moved them.
    SpawnWeaponHit(at, true, 2, 60, 1, 3.0f, 4, true, 4, 0);
    d3d_app->view_direction = view;
    d3d_app->up = up;

    std::string text;
    // Particles are written first and the effect list second. The text therefore pins the order
    // within each list, not how the two interleaved.
    for (const CBillboard* b : effect_testing::Particles(5)) text += Describe(*b);
    for (const CEffect* effect : g_effects) text += Describe(*effect);
    ExpectGolden("weapon_hit_heavy.txt", text);

    // What the recipe lays down whatever the draws: 3 streaks, 2 star
    // flashes, 12 sparks and 3 screen rings; 2 wave rings, 30 bolts and 6
    // delayed sounds.
    EXPECT_EQ(effect_testing::Particles(5).size(), 20u);
    // These totals do not come from the golden file, so rewriting it cannot hide a lost or extra
    // effect. Each successful cast adds 1 and each failed one 0.
    std::size_t models = 0, bolts = 0, sounds = 0;
    for (const CEffect* effect : g_effects) {
        models += dynamic_cast<const CEffectModel*>(effect) != nullptr;
        bolts += dynamic_cast<const CLightningRun*>(effect) != nullptr;
        sounds += dynamic_cast<const CSoundEffect*>(effect) != nullptr;
    }
    EXPECT_EQ(models, 2u);
    EXPECT_EQ(bolts, 30u);
    EXPECT_EQ(sounds, 6u);
}

}  // namespace
