// Golden files of particles: every live particle's start values and channel
// set-ups as text, one line a particle in the managers' order, compared with
// a file under effect/tests/golden, or rewritten with SOLVENK_UPDATE_GOLDEN=1.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "effect/engine/tweens.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/spray_spawners.h"
#include "tests/support/build_paths.h"
#include "vlib/easing.h"

namespace effect_testing {

// Finds the tween by comparing function pointers and returns the name that the golden lines carry.
// These names are part of the stored text, so renaming one changes every golden file that mentions
// it. A tween absent from the table comes out as "other", so a new one needs its own entry to be
// told apart.
inline std::string GoldenTweenName(BillboardTween tween) {
    const std::pair<BillboardTween, const char*> known[] = {{TweenNone, "none"},
                                                            {TweenFloatTo, "FloatTo"},
                                                            {TweenVec2To, "Vec2To"},
                                                            {TweenVec3To, "Vec3To"},
                                                            {TweenVec4To, "Vec4To"},
                                                            {TweenFloatBy, "FloatBy"},
                                                            {TweenVec3By, "Vec3By"},
                                                            {TweenVec4By, "Vec4By"},
                                                            {TweenAlphaEnvelope, "AlphaEnvelope"},
                                                            {TweenVec3Ballistic, "Vec3Ballistic"},
                                                            {TweenVec3ToArc, "Vec3ToArc"},
                                                            {TweenVec3Parabola, "Vec3Parabola"},
                                                            {AnimOrbit, "Orbit"}};
    for (const auto& [function, name] : known)
        if (function == tween) return name;
    return "other";
}

// Works like GoldenTweenName, but a null curve is a valid entry here and prints as "-", which
// keeps a channel set without a curve apart from one whose curve is not listed.
inline std::string GoldenCurveName(EaseFunction curve) {
    const std::pair<EaseFunction, const char*> known[] = {{nullptr, "-"},
                                                          {EaseLinear, "Linear"},
                                                          {EaseSinQuarter, "SinQuarter"},
                                                          {EaseSinHalf, "SinHalf"},
                                                          {EaseSqrt, "Sqrt"},
                                                          {EaseRoot4, "Root4"},
                                                          {EaseRoot8, "Root8"},
                                                          {EaseRoot16, "Root16"},
                                                          {EaseSquare, "Square"},
                                                          {EaseCube, "Cube"},
                                                          {EaseAbsSinHalf, "AbsSinHalf"},
                                                          {EaseRandomOff, "RandomOff"},
                                                          {EaseFastBlink, "FastBlink"}};
    for (const auto& [function, name] : known)
        if (function == curve) return name;
    return "other";
}

// One line a particle: layer, life, start time, time rate, depth test, the
// start block, then each channel that is set.
inline std::string DescribeParticles() {
    std::ostringstream out;
    // Nine significant digits are enough to tell any two different floats apart, so 0.1f prints as
    // 0.100000001. Doubles such as the life are shortened to the same nine digits, and 0.1 prints
    // as 0.1.
    const auto number = [&](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", v);
        out << text;
    };
    // Writes a bracketed, comma-separated group such as (1,2,3). The opening bracket comes from
    // the first element, so n must be at least 1.
    const auto numbers = [&](const float* v, int n) {
        for (int i = 0; i < n; ++i) {
            out << (i == 0 ? "(" : ",");
            number(v[i]);
        }
        out << ")";
    };
    // The order of layers and of particles within a layer is part of the text: a spawner that
    // makes the same particles in another order no longer matches its file.
    for (std::int32_t layer = 0; layer < 16; ++layer) {
        for (const CBillboard* b : Particles(layer)) {
            out << "L" << layer << " life ";
            number(b->life);
            out << " t ";
            number(b->time);
            out << " rate ";
            number(b->speed);
            out << " z" << int(b->zEnable) << " at ";
            numbers(b->param.position.data(), 3);
            out << " half ";
            numbers(b->param.halfSize.data(), 2);
            out << " pivot ";
            numbers(b->param.anchor.data(), 2);
            out << " angle ";
            number(b->param.angle);
            char colour[16];
            // Eight zero-padded hex digits keep the alpha byte visible even when it is small. With
            // the leading space and the terminator this takes 10 of the 16 bytes.
            std::snprintf(colour, sizeof colour, " %08x", unsigned(b->param.colour));
            out << colour << " uv ";
            numbers(b->param.uvRect.data(), 4);
            const std::pair<const char*, const BillboardChannel*> channels[] = {
                {"position", &b->positionChannel}, {"size", &b->sizeChannel},
                {"pivot", &b->anchorChannel},      {"angle", &b->angleChannel},
                {"colour", &b->colourChannel},     {"alpha", &b->alphaChannel},
                {"uv", &b->uvRectChannel}};
            for (const auto& [name, channel] : channels) {
                // Channels that are not set add nothing to the line, so setting one more channel
                // lengthens only the lines of the particles that use it.
                if (channel->tween == TweenNone) continue;
                out << " | " << name << " " << GoldenTweenName(channel->tween) << " "
                    << GoldenCurveName(channel->curve) << " ";
                // All four components of both arguments are written, even for a tween that works
                // on a single float, so a change in any component shows.
                numbers(channel->argA.data(), 4);
                numbers(channel->argB.data(), 4);
            }
            out << "\n";
        }
    }
    return out.str();
}

// Compares `text` with the golden file `name`, or rewrites the file when
// SOLVENK_UPDATE_GOLDEN is set.
inline void ExpectGolden(const std::string& name, const std::string& text) {
    const std::filesystem::path path = solvenk::testing::source_path("effect/tests/golden") / name;
    // Only the variable's presence is tested, so a value of 0 also rewrites. In this mode nothing
    // is compared.
    if (std::getenv("SOLVENK_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, which flushes the file. Binary
        // mode here and in the read below keeps each line end a single "\n" on every platform, so
        // the strings compare byte for byte.
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A missing golden file fails here and leaves this function only; the calling test runs on.
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << "the particles of " << name << " changed";
}

}  // namespace effect_testing
