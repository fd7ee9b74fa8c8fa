// The effect test as a player opens it, for tests that show effects in the
// running program: the sample title's "effect test" button is clicked, the
// walk-around scene runs over the sample field (with the sample effects 164
// and 36 its script starts), and the test starts any effect by number
// through the scene's own script function. The tests share one started
// program: each opens the scene from the title and leaves it to the title
// again, so that the next one finds the title as a fresh program shows it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "app/frame_hooks.h"
#include "app/main/tests/fixed_random_seeds.h"
#include "app/main/tests/program_run_fixture.h"
#include "app/main/tests/shared_program_fixture.h"
#include "core/process.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/ice_wind_stone/tempest.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/cut_in.h"
#include "field/effect_test_scene.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/math.h"
#include "scenario/player/scenario_host.h"
#include "scenario/title/title_screen.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"

namespace program_run {

// Where a world point shows in the game picture (its top left the back
// buffer's), with the device's camera of the last frame.
inline gpu::Vector3 OnScreen(const float* point) {
    return gpu::Vec3Project({point[0], point[1], point[2]}, d3d_app->viewport, d3d_app->projection,
                            d3d_app->view, gpu::MatrixIdentity());
}

// Pixels in the square of `radius` around (x, y) that differ clearly
// between two pictures of one size.
inline int ChangedNear(const app::captured_picture_t& a, const app::captured_picture_t& b, int x,
                       int y, int radius) {
    int count = 0;
    for (int row = std::max(0, y - radius); row < std::min(a.height, y + radius); ++row)
        for (int column = std::max(0, x - radius); column < std::min(a.width, x + radius);
             ++column) {
            const std::size_t i = std::size_t(row) * std::size_t(a.width) + std::size_t(column);
            int difference = 0;
            for (int shift : {0, 8, 16})
                difference +=
                    std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255));
            count += difference > 48;
        }
    return count;
}

// The last effect of type T in the running list, or null.
template <typename T>
T* FindEffect() {
    T* found = nullptr;
    for (CEffect* effect : g_effects)
        if (auto* typed = dynamic_cast<T*>(effect)) found = typed;
    return found;
}

// How many effects of type T the running list holds.
template <typename T>
int CountEffects() {
    int count = 0;
    for (CEffect* effect : g_effects) count += dynamic_cast<T*>(effect) != nullptr;
    return count;
}

// Deletes every effect of type T in the running list (each unregisters
// itself), so that a test sees the others without it.
template <typename T>
void RemoveEffects() {
    std::vector<CEffect*> found;
    for (CEffect* effect : g_effects)
        if (dynamic_cast<T*>(effect) != nullptr) found.push_back(effect);
    for (CEffect* effect : found) delete effect;
}

// Keeps the effects that lie over the whole screen out of the frames from
// now on: deletes every cut-in (its two light bands are its own and go with
// it) and ends every screen plane on the billboard layers (the flash a
// cut-in leaves there lives on without it), so that the managers drop them
// at their next update.
inline void RemoveScreenWideOverlays() {
    RemoveEffects<efEffect::CCutIn>();
    for (CVertexMgr* manager : g_vertexMgrs) {
        if (manager == nullptr) continue;
        for (CBillboard* billboard : manager->billboards())
            if (auto* plane = dynamic_cast<C2DPlane*>(billboard);
                plane != nullptr && plane->projected == 0) {
                plane->time = plane->life;
                plane->afterLifeMask = 0;
            }
    }
}

// The overlays above and the tempest, which darkens the whole field from
// 1.5 s on and throws stones and lightning far around it.
inline void RemoveScreenWideEffects() {
    RemoveScreenWideOverlays();
    RemoveEffects<efEffect::CTempest>();
}

// The same around a projected point.
inline int ChangedAround(const app::captured_picture_t& a, const app::captured_picture_t& b,
                         const gpu::Vector3& at, int radius) {
    return ChangedNear(a, b, int(at.x), int(at.y), radius);
}

class EffectTestRunTest : public solvenk::testing::SharedProgramTest {
protected:
    // The frames after the click until the scene runs, at most.
    static constexpr int kOpeningFrames = 60;

    // Whether the effect test scene is the top process.
    static bool EffectTestOnTop() {
        const auto& list = ProcessList();
        return ombrel::EffTestScene() != nullptr && !list.empty() &&
               list.back() == ombrel::EffTestProcess();
    }

    // Waits for the sample title, clicks its "effect test" button (result
    // 5) and runs frames from clock time `at` on until the scene is on top;
    // whether it is.
    bool OpenEffectTest(double& at) {
        for (int i = 0; i < 40 && title_screen() == nullptr; ++i) RunFrameAt(at += 0.1);
        if (!ClickTitleButton(5)) return false;
        for (int i = 0; i < kOpeningFrames && !EffectTestOnTop(); ++i) RunFrameAt(at += 1.0 / 30);
        return EffectTestOnTop();
    }

    // Calls `_EFFTEST_StartEffect(number, <arguments>)` in the script host,
    // as a script does: `arguments` are the Lua arguments after the number
    // (offset from the player, scale, follow, then the optional ones).
    // Whether the call ran and answered true.
    static bool StartEffect(int number, const std::string& arguments = "0, 3, 0, 1, false") {
        CLuaScript* host = GetScriptHost();
        if (host == nullptr) return false;
        lua_State* L = host->state();
        const std::string call =
            "return _EFFTEST_StartEffect(" + std::to_string(number) + ", " + arguments + ")";
        if (luaL_dostring(L, call.c_str()) != 0) {
            lua_pop(L, 1);
            return false;
        }
        const bool started = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return started;
    }

    // Runs `frames` frames of 1/30 s on from clock time `at` and answers the
    // last, kept as the test picture `png_name` for a person to look at.
    app::captured_picture_t ShowFrames(double& at, int frames, const char* png_name) {
        const app::captured_picture_t shown = FramesAt(at, frames, 1.0 / 30);
        solvenk::testing::SaveTestPng(shown.pixels.data(), shown.width, shown.height, png_name);
        return shown;
    }

    // Which of the effects the scene's script starts as it opens stay. The
    // script's cut-in sweeps its bands and flash over the whole screen for
    // more than a second, so a comparison of two pictures anywhere on the
    // screen sees it rather than the effect under test.
    enum class OpeningEffects { kAll, kWithoutScreenWide };

    // Opens the effect test from the title of the shared program (the
    // script's effects, the cut-in among them, stand as the scene comes on
    // top), keeps the screen-wide ones out unless told, starts effect
    // `number` (none for 0) with `arguments`, and runs `body` with the
    // clock time of the last frame; then leaves the scene for the title.
    // The run fails when the scene does not open or the effect does not
    // start; a program that does not come back to the title ends, and the
    // next test starts its own.
    void RunEffectTest(int number, const std::string& arguments,
                       const std::function<void(double& at)>& body,
                       OpeningEffects opening = OpeningEffects::kWithoutScreenWide) {
        // The effects draw their sizes, angles and paths from the
        // program-wide engine: fixed, a spark of another effect never
        // crosses a spot the test reads on one run in a hundred.
        const solvenk::testing::FixedRandomSeeds seeds;
        // A fresh program's first frames run from 20 s on; a shared one's
        // clock goes on from where the last test left it.
        double at = std::max(now_, 20.0);
        RunOnProgram([&] {
            ASSERT_TRUE(OpenEffectTest(at)) << LogText();
            if (opening == OpeningEffects::kWithoutScreenWide) RemoveScreenWideEffects();
            if (number != 0) {
                ASSERT_TRUE(StartEffect(number, arguments)) << LogText();
            }
            body(at);
        });
        // A failed test ends the program as it ends: nothing to put back.
        if (HasFailure()) return;
        bool back = false;
        RunOnProgram([&] { back = BackToTitle(at); });
        if (!back) EndProgramAfterTest();
    }

private:
    // Leaves the scene as a player does (a right click) when it is still on
    // top, runs frames until the title shows again, three seconds at most,
    // and deletes the effects the test left; whether the title shows with
    // no scene behind it.
    bool BackToTitle(double& at) {
        if (EffectTestOnTop()) {
            PointerTo(200, 200);
            RawButton(/*button=*/1, /*released=*/false);
            RunFrameAt(at += 1.0 / 30);
            RawButton(/*button=*/1, /*released=*/true);
        }
        for (int frame = 0; frame < 90 && title_screen() == nullptr; ++frame)
            RunFrameAt(at += 1.0 / 30);
        ClearAllEffects();
        return title_screen() != nullptr && ombrel::EffTestProcess() == nullptr;
    }
};

}  // namespace program_run
